// What the host learns before the emulated PC starts: its own settings (the
// TPX_ environment variables), the data directory that is drive C:, the
// country information from the locale, and the terminal from its
// description and size, without entering full-screen mode.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host/host_render.h"
#include "platform/profile.h"

namespace tpx {

struct HostSettings {
    std::string printer;        // TPX_PRINTER: path, device node or "|command"
    std::string serialDevice;   // TPX_SERIAL "device:line", e.g. /dev/ttyS0:CTS
    std::string serialLine;     // "CTS" or "DCD"
    std::string dataDirectory;  // resolved drive C:
    bool sound = true;          // TPX_SOUND=bell: the terminal bell only
};

// Reads the TPX_ variables and resolves the data directory, creating it
// when needed (create false: only says where it would be). Returns false
// with a message when no directory can be used.
bool readHostSettings(HostSettings& s, bool create, std::string& error);

// The data directory: override if given; else the executable's directory
// when writable and not that of an installed program (one whose prefix holds
// share/doc/temporix); else $XDG_DATA_HOME/temporix or ~/.local/share/temporix.
std::string chooseDataDirectory(const char* override, const std::string& exeDir, const char* xdgDataHome,
                                const char* home, bool create, std::string& error);

// A separator character as code page 437, or the fallback when the locale
// gives none or one the code page cannot show. Space-like separators become
// a space; FFh is never returned.
char separatorFromCodepoint(char32_t cp, bool present, char fallback);
// The text of the time format between the hours and the minutes ("%H.%M"
// -> "."), in the locale's encoding; empty when there is none.
std::string timeSeparatorText(const char* timeFormat);
// Fills the country separators of the profile from the current locale.
void countryFromLocale(MachineProfile& p);

// Makes the terminal's character set UTF-8 when the locale leaves it at
// C/POSIX; returns false when the glyphs must be ASCII look-alikes.
bool chooseUtf8Terminal(const char* term);

// Inside tmux or screen with an 8-colour TERM ("screen"), the multiplexer
// itself takes 256 colours: the name of a richer description of it to use
// instead, or null to keep TERM.
const char* richerMultiplexerTerm(const char* term, bool insideTmux, bool (*known)(const char*));
// Whether the terminal database has a description of this name.
bool terminalKnown(const char* name);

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
