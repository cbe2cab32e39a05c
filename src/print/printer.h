// Printer output through the BIOS, one character at a time, with the Printer
// Error Reporting System, the printing box and the "Printing Paused." box,
// and the close and delete calls the printing code shares.
#pragma once

#include <cstdint>

#include "help/extended_error.h"

namespace tpx {

struct Program;
struct InputEvent;

// INT 17h status byte of printer 0.
std::uint8_t readPrinterStatus(Program& p);
// Sends c unless the status shows a fault or no printer; true when sent.
bool sendPrinterChar(Program& p, std::uint8_t c);
// The next three return true when done, false when the user cancelled.
// A character is either printed or the caller told to stop, never lost.
bool printChar(Program& p, std::uint8_t c);
// CR, then n LF.
bool printLineEnd(Program& p, int n);
// A NUL-terminated string; Esc, Q or the Quit bar of the printing box cancel
// between two characters.
bool printString(Program& p, const std::uint8_t* text);
// One print is one job for the printer's far end (one spooler job): a print
// begins it before its first character and ends it after its last; a job
// that stopped (cancelled, quit, a failed form feed) is dropped, so nothing
// more of it is sent.
void beginPrintJob(Program& p);
// Waits until the printer has taken the whole job (a print command has
// taken every byte and exited with status 0). A fault brings the printer
// error report, as for a character: Retry has the job sent again, Cancel
// gives it up. true when done, false when cancelled (the caller drops the
// job). With the printing box open, Esc, Q and its Quit bar cancel too.
bool endPrintJob(Program& p, bool boxed);
void dropPrintJob(Program& p);
// printerAnswer := 4, or the report of the first fault the status shows
// with the user's choice (Retry 0, Cancel 1) in printerAnswer.
void checkPrinterStatus(Program& p);

// "Printing Of" reportFileName "In Progress" with its Quit bar; closed by
// closePrintingBox.
void openPrintingBox(Program& p);
void closePrintingBox(Program& p);
// Quit-bar tracking: a release on the bar becomes Esc (011Bh).
InputEvent pollPrintingQuit(Program& p, InputEvent e);
// Polls the input once (no idle: the printer has work); true when the event
// cancels a printing job (Esc or the Quit bar, Q; with enterCancels, Enter).
bool printingCancelRequested(Program& p, bool enterCancels);
// Between pages under /P: waits for C or the Continue bar.
void showPrintingPaused(Program& p);

// DOS close (3Eh) and delete (41h) through callDos; a failure is reported
// (a cancelled critical error too) and Abort ends the program.
DosOutcome closeFile(Program& p, std::uint16_t handle);
DosOutcome deleteFile(Program& p, const char* path);

}  // namespace tpx

namespace tpx {

// Appends `size` bytes to a data file (dataFilePaths[pathIndex]), creating
// it when it cannot be opened and the start-up drive has room (otherwise the
// program error noRoomCode); a short write (disk full) is cut back so that
// the file keeps whole records only, and reported as error 27h. The file is
// closed on every path once open.
void appendToDataFile(Program& p, int pathIndex, const std::uint8_t* data, std::uint16_t size,
                      std::uint16_t noRoomCode);

}  // namespace tpx
