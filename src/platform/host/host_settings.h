// What the host learns before the emulated PC starts: its own settings (the
// TPX_ environment variables), the data directory that is drive C:, the
// country information from the locale, and the terminal from its
// description and size, without entering full-screen mode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/host_overlay.h"
#include "platform/host/host_render.h"
#include "platform/profile.h"

namespace tpx {

// TPX_SOUND: off, silent; bell, the terminal bell once a chime; on (or
// unset), a tone through the sound server where one answers, with the bell.
enum class SoundMode { Off, Bell, On };
bool parseSoundSetting(const char* setting, SoundMode& mode, std::string& error);

struct HostSettings {
    std::string printer;        // TPX_PRINTER: path, device node or "|command"
    bool printerRaw = false;    // TPX_PRINTER_RAW: code page 437 bytes to a file or command too
    std::string serialDevice;   // TPX_SERIAL "device:line", e.g. /dev/ttyS0:CTS
    std::string serialLine;     // "CTS" or "DCD"
    std::string dataDirectory;  // resolved drive C:
    SoundMode sound = SoundMode::On;  // TPX_SOUND
    bool title = true;          // TPX_TITLE=off: the terminal's title is left alone
    std::string alarmCommand;   // TPX_ON_ALARM: a shell command run on each alarm
    std::string liveFile;       // TPX_LIVE_FILE: absolute path of the live file
    std::string notice;         // a line for standard error once the terminal is given back
    std::string overlay;        // TPX_OVERLAY as given: the overlay page's address (empty: none)
    OverlayAddress overlayAddress;
};

// Reads and checks the TPX_ variables and resolves the data directory,
// creating it when needed and copying into it the data files an earlier
// version kept beside the program (create false: only says where it would
// be). `stem` names the data files ("TPX16"). Returns false with one line
// naming the setting and what is wrong with it, or saying why no directory
// can be used.
bool readHostSettings(HostSettings& s, const char* stem, bool create, std::string& error);

// The data directory: TPX_DATA_DIR if given (never another one: an unusable
// one is an error); else $XDG_DATA_HOME/temporix (an absolute one) or
// ~/.local/share/temporix. Never the program's own directory.
std::string chooseDataDirectory(const char* override, const char* xdgDataHome, const char* home, bool create,
                                std::string& error);
// The file in a data directory that names the directories data files were
// copied from.
inline constexpr const char* ADOPTED_RECORD = ".copied-from";
// Earlier versions kept the data files beside the program: those of `names`
// in `fromDir` that `toDir` lacks are copied there, once for each `fromDir`
// (remembered in toDir's ADOPTED_RECORD, so a file deleted later is not
// brought back). `copied` gets the names copied. False when a copy or the
// record cannot be written (no half file is left; the next start tries
// again).
bool adoptOldDataFiles(const std::string& fromDir, const std::string& toDir, const std::vector<std::string>& names,
                       std::vector<std::string>& copied, std::string& error);

// A setting's value as its error line shows it: the first SHOWN_VALUE_MAX
// characters of the locale, then an ellipsis ("\u2026" in UTF-8, else "...")
// when there is more, so a huge value does not flood the line.
inline constexpr std::size_t SHOWN_VALUE_MAX = 64;
std::string shownSettingValue(const std::string& value);

// TPX_SERIAL "device[:CTS|:DCD]" (CTS when no line is named).
bool parseSerialSetting(const std::string& setting, std::string& device, std::string& line, std::string& error);
// Whether TPX_PRINTER can plainly not work: a command that is empty, a file
// that cannot be created or written, a device node that is missing or
// closed to this user. What may change while the program runs (a printer
// switched off) is left to the printer's status.
bool checkPrinterSetting(const std::string& setting, std::string& error);
// TPX_LIVE_FILE: a file (not a directory) in a directory that exists and
// takes new files (the temporary file of each replacement); made absolute
// against the current directory.
bool checkLiveFileSetting(const std::string& setting, std::string& path, std::string& error);

// A separator character as code page 437, or the fallback when the locale
// gives none or one the code page cannot show. Space-like separators become
// a space; FFh is never returned.
char separatorFromCodepoint(char32_t cp, bool present, char fallback);
// The text of the time format between the hours and the minutes ("%H.%M"
// -> "."), in the locale's encoding; empty when there is none.
std::string timeSeparatorText(const char* timeFormat);
// Fills the country separators of the profile from the current locale.
void countryFromLocale(MachineProfile& p);

// Whether the character set of the current locale (LC_CTYPE) is UTF-8.
bool localeIsUtf8();
// Whether the terminal gets UTF-8: only under a UTF-8 locale, and never for
// a terminal type that has none (vt100, dumb); otherwise the glyphs are
// ASCII look-alikes, on the screen and in the title.
bool chooseUtf8Terminal(const char* term);
// NO_COLOR set and not empty: the monochrome display, as on a terminal
// without colours.
bool noColourWanted(const char* noColor);

// Inside tmux or screen with an 8-colour TERM ("screen"), the multiplexer
// itself takes 256 colours: the name of a richer description of it to use
// instead, or null to keep TERM.
const char* richerMultiplexerTerm(const char* term, bool insideTmux, bool (*known)(const char*));
// Whether the terminal database has a description of this name.
bool terminalKnown(const char* name);
// Whether a terminal of this type takes the cursor-style sequence
// (CSI n SP q) even where its description has no Ss for it.
bool takesCursorStyle(const char* term, bool insideTmux);
// Whether it shows a window title set by OSC 0 (tmux: the pane title).
bool takesTitle(const char* term, bool insideTmux);

struct TerminalProbe {
    bool ok = false;
    std::string error;
    int rows = 25, cols = 80;  // the real size
    ColourMode colours = ColourMode::Mono;
    bool mouse = false;
};
TerminalProbe probeTerminal(int fd);
// The display the emulated PC shows the program.
void applyProbe(const TerminalProbe& t, MachineProfile& p);

}  // namespace tpx
