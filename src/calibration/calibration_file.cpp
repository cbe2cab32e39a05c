#include "calibration/calibration_file.h"

#include <cstring>

#include "core/services.h"
#include "help/extended_error.h"
#include "program.h"
#include "text/cp437.h"
#include "text/error_messages.h"
#include "ui/panels.h"
#include "ui/screen.h"

namespace tpx {

namespace {

const char* calPath(Program& p) { return p.shell.dataFilePaths[CAL_FILE]; }

// A start-up step that failed: reported by callDos's rules, then the end
// with exit code 1, for a start that could not complete is no success
// (Abort in the critical error report ends with 2 on its own).
void orEnd(Program& p, DosOutcome o) {
    if (!dosSucceeded(p, o)) shutdown(p, 1);
}

bool closeHandle(Program& p, std::uint16_t handle) {
    Regs r;
    r.setAh(0x3E);
    r.bx = handle;
    return dosSucceeded(p, callDos(p, r));
}

// Reads up to 64 bytes into t; a shorter file fills only what it holds, the
// rest keeps what t held.
DosOutcome readTable(Program& p, std::uint16_t handle, CalibrationTable& t) {
    std::uint8_t buf[CalibrationTable::SIZE];
    Regs r;
    r.setAh(0x3F);
    r.bx = handle;
    r.cx = CalibrationTable::SIZE;
    r.buffer = buf;
    const DosOutcome o = callDos(p, r);
    if (o == DosOutcome::Success)
        std::memcpy(t.bytes, buf, r.ax <= CalibrationTable::SIZE ? r.ax : CalibrationTable::SIZE);
    return o;
}

// Writes the 64 bytes of t at the file pointer: true when all were written
// (a short write is reported as a full disk).
bool writeTable(Program& p, std::uint16_t handle, const CalibrationTable& t) {
    Regs r;
    r.setAh(0x40);
    r.bx = handle;
    r.cx = CalibrationTable::SIZE;
    r.input = t.bytes;
    if (!dosSucceeded(p, callDos(p, r))) return false;
    if (r.ax >= CalibrationTable::SIZE) return true;
    reportProgramError(p, 0x40, ERROR_DISK_FULL, CLASS_OUT_OF_RESOURCE, ACTION_CORRECT_THEN_RETRY, LOCUS_BLOCK_DEVICE);
    return false;
}

// The entries a save writes one by one: each level's figures and date as one
// (never half of one run and half of another), and the PS/2 answer. The
// reserved bytes stay as the file holds them.
void takeChangedEntries(const Program& p, CalibrationTable& file) {
    const int entries[4][2] = {{0, 20}, {20, 20}, {40, 20}, {CalibrationTable::PS2_OFFSET, p.edition.ps2AnswerBytes}};
    for (const auto& e : entries)
        if (std::memcmp(p.calibration.bytes + e[0], p.calibrationAsFiled.bytes + e[0], e[1]) != 0)
            std::memcpy(file.bytes + e[0], p.calibration.bytes + e[0], e[1]);
}

}  // namespace

void loadCalibrationFile(Program& p) {
    setReportFileName(p, ".CAL");
    Regs r;
    r.ax = 0x3DA0;
    r.input = calPath(p);
    DosOutcome o = callDos(p, r);
    if (o == DosOutcome::Success) {
        const std::uint16_t handle = r.ax;
        orEnd(p, readTable(p, handle, p.calibration));
        if (!closeHandle(p, handle)) shutdown(p, 1);
        p.calibrationAsFiled = p.calibration;
        return;
    }
    if (o == DosOutcome::Aborted) shutdown(p, 2);
    if (o == DosOutcome::Cancelled) shutdown(p, 1);
    std::uint32_t free = 0;
    if (!freeDiskSpace(p, p.shell.startDirectory[0], free)) shutdown(p, 1);
    if (free < CalibrationTable::SIZE) {
        reportProgramError(p, 0x36, ERROR_NO_ROOM_FOR_CAL, CLASS_OUT_OF_RESOURCE, ACTION_ABORT_WITH_CLEANUP,
                           LOCUS_BLOCK_DEVICE);
        shutdown(p, 1);
    }
    r = Regs{};
    r.setAh(0x5B);
    r.cx = 0;
    r.input = calPath(p);
    orEnd(p, callDos(p, r));
    const std::uint16_t handle = r.ax;
    static const CalibrationTable DEFAULTS = CalibrationTable::defaults();
    const bool written = writeTable(p, handle, DEFAULTS);
    const bool closed = closeHandle(p, handle);
    if (!written) {
        // A file that never got its record (a full disk, a file-size limit)
        // goes again, so the next start creates it afresh.
        r = Regs{};
        r.setAh(0x41);
        r.input = calPath(p);
        callDos(p, r);
    }
    if (!written || !closed) shutdown(p, 1);
    p.calibrationAsFiled = DEFAULTS;
}

bool saveCalibrationFile(Program& p) {
    setDosClockFromRtc(p);
    setReportFileName(p, ".CAL");
    // Read and write, deny all: no other instance reads or writes the file
    // until this one has put its changes in.
    Regs r;
    r.ax = 0x3D92;
    r.input = calPath(p);
    if (!dosSucceeded(p, callDos(p, r))) return false;
    const std::uint16_t handle = r.ax;
    // Another instance on the same directory may have saved since this one
    // read the file: its entries stay, only what changed here is written.
    CalibrationTable merged = CalibrationTable::defaults();
    bool written = dosSucceeded(p, readTable(p, handle, merged));
    if (written) {
        takeChangedEntries(p, merged);
        r = Regs{};
        r.ax = 0x4200;
        r.bx = handle;
        r.cx = r.dx = 0;
        written = dosSucceeded(p, callDos(p, r)) && writeTable(p, handle, merged);
    }
    written = closeHandle(p, handle) && written;
    if (written) {
        p.calibration = merged;
        p.calibrationAsFiled = merged;
    }
    return written;
}

void drawCalibrationSummary(Program& p) {
    static const char* const LINES[21] = {
        "Calibrate provides three levels of calibration: Low,",
        "Medium, and High. Each level provides a greater degree",
        "of precision for measuring time.",
        "",
        "Calibration:   Ticks/Second  Seconds/Tick  Cal. Date",
        "",
        "",
        "",
        "",
        "",
        "Since no two computers operate at exactly the same",
        "speed, the figures above may be different from those",
        "of another computer. Calibration may also be affected",
        "by temperature, humidity, and the age of a computer.",
        "It is recommended that calibration be performed every",
        "six months. Calibration figures and dates are kept and",
        nullptr,
        "",
        "To ensure that start and stop errors are discounted it",
        "is recommended that the calibration process for each",
        "precision level be run for at least 24 hours.",
    };
    char fileLine[60];
    std::snprintf(fileLine, sizeof fileLine, "maintained in a file called %s.CAL.", p.edition.stem);
    for (int i = 0; i < 21; ++i) {
        const char* line = LINES[i] ? LINES[i] : fileLine;
        if (*line) writeText(p, ascii(line), &WORK_AREA, static_cast<std::uint8_t>(1 + i), 2, 0xFF, 0x07);
    }
    static const char* const LEVELS[3] = {"LOW:", "MEDIUM:", "HIGH:"};
    LayoutState& l = p.layouts;
    for (int level = 0; level < 3; ++level) {
        const std::uint8_t row = static_cast<std::uint8_t>(7 + level);
        writeText(p, ascii(LEVELS[level]), &WORK_AREA, row, 2, YELLOW_ON_BLUE);
        const std::uint64_t tps = p.calibration.ticksPerSecond(level);
        if (tps == 0) {
            writeText(p, ascii("Not Calibrated"), &WORK_AREA, row, 15, YELLOW_ON_BLUE);
            continue;
        }
        countToDigits(l.scratch, tps, 20);
        writeText(p, ascii(formatTicksPerSecond(l) + T4_SHOWN_FROM), &WORK_AREA, row, 10, YELLOW_ON_BLUE);
        std::uint64_t spt = p.calibration.secondsPerTick(level);
        if (level == HIGH) spt /= 10000;
        countToDigits(l.scratch, spt, 12);
        writeText(p, ascii(formatSeconds(l) + S10_DECIMAL_AT), &WORK_AREA, row, 32, YELLOW_ON_BLUE);
        DateRecord d{};
        d.dayNumber = p.calibration.calibrationDate(level);
        dayNumberToDate(d);
        char two[3] = {0, 0, 0};
        formatTwoDigits(d.day, two);
        writeText(p, ascii(two), &WORK_AREA, row, 45, YELLOW_ON_BLUE);
        if (d.month >= 1 && d.month <= 12) writeText(p, MONTH_ABBREVIATIONS[d.month - 1], &WORK_AREA, row, 48, YELLOW_ON_BLUE);
        char year[8];
        std::snprintf(year, sizeof year, "%04u", static_cast<unsigned>(d.year % 10000));
        writeText(p, ascii(year), &WORK_AREA, row, 52, YELLOW_ON_BLUE);
    }
}

bool requireCalibration(Program& p, PrecisionLevel level) {
    if (p.calibration.secondsPerTick(level) != 0) return true;
    setReportFileName(p, ".CAL");
    reportProgramError(p, 0x3F, static_cast<std::uint16_t>(ERROR_NO_LOW_CALIBRATION + int{level}), CLASS_OUT_OF_RESOURCE,
                       ACTION_CORRECT_THEN_RETRY, LOCUS_BLOCK_DEVICE);
    return false;
}

}  // namespace tpx
