// The terminal thread reads the raw terminal, decodes keys and mouse reports
// and posts them to the machine; it enters full-screen mode when the program
// first draws, renders the visible page when video memory changed (at most
// about 60 frames a second), and gives the terminal back as it was on every
// way out. The foreground draws the frame itself as it goes to sleep when
// the screen is free (presentFrame): the two take turns under one mutex.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include <termios.h>

#include "platform/host/host_input.h"
#include "platform/host/host_render.h"
#include "platform/host/host_screen.h"
#include "platform/machine.h"

namespace tpx {

class HostBackend;

// Events the machine holds not yet dispatched, at most: the host waits
// before it posts more, so its queue, kept in time order, stays short.
constexpr std::size_t MAX_MACHINE_INPUT = 512;
// Posts one decoded input stamped t; false, and nothing posted, when the
// machine already holds MAX_MACHINE_INPUT events not yet dispatched.
bool postInput(Machine& m, const HostInput& in, Nanos t);

struct TerminalOptions {
    ColourMode colours = ColourMode::Base16;
    bool mouse = true;
    bool utf8 = true;
    // The terminal takes CSI n SP q though its description has no Ss.
    bool cursorStyle = false;
    // The window title follows the status service (OSC 0), and the user's
    // title comes back at the end.
    bool title = false;
    std::string product;  // UTF-8, for the title
};

class HostTerminal {
public:
    static constexpr Nanos ESCAPE_DELAY = 25'000'000;
    static constexpr Nanos FRAME_INTERVAL = 16'666'667;
    // How long a termination request waits for the program to end itself.
    static constexpr Nanos TERMINATION_GRACE = 1'000'000'000;
    // Longest time a burst of keys waits for room in the BIOS buffer.
    static constexpr Nanos KEY_HOLD_LIMIT = 500'000'000;
    // Least time between two beeps for input dropped when the queue is full.
    static constexpr Nanos OVERFLOW_BEEP_INTERVAL = 250'000'000;
    // How often a program running in the background looks whether it is
    // in the foreground again.
    static constexpr Nanos FOREGROUND_CHECK_INTERVAL = 500'000'000;
    // How long a terminal asked to grow at the start has before the notice
    // shows (a window manager takes a moment to resize a window).
    static constexpr Nanos RESIZE_WAIT = 250'000'000;

    explicit HostTerminal(const TerminalOptions& options);
    ~HostTerminal();
    HostTerminal(const HostTerminal&) = delete;
    HostTerminal& operator=(const HostTerminal&) = delete;

    // Raw mode, the signals and the crash handlers. Call before any other
    // thread exists, so every thread inherits the blocked signals.
    bool begin(std::string& error);
    void start(Machine& m, HostBackend& backend);
    // After start, before the program runs: a terminal smaller than 80 x 25
    // is asked to become that size (CSI 8 ; 25 ; 80 t); if it stays smaller
    // the size notice shows until it is large enough. Returns 0 to run the
    // program, or the exit code: 1 for Esc, q or Ctrl-C at the notice,
    // 128 + the signal that ended the wait.
    int awaitRoom();
    // The program has ended: leave full screen, give the terminal back.
    void stop();

    // Any thread.
    void consoleWrite(const std::uint8_t* data, std::size_t n);
    void bell();
    // Cheap: wakes the thread only when video memory changed since the last
    // frame.
    void videoMaybeChanged();
    // The foreground, as it goes to sleep: draws the changed frame itself
    // when the screen is free, ours and due for a frame, so a redraw costs
    // no wake-up of the terminal thread; otherwise wakes that thread as
    // videoMaybeChanged does. Never waits for the terminal thread.
    void presentFrame();
    // The status service has a new report (the title may change).
    void statusChanged();

private:
    void run();
    void wake();
    void handleSignals(Nanos& killAt, int& killSignal);
    // A stop from outside (SIGTSTP): the terminal given back as at the end,
    // then the process stops. On SIGCONT in the foreground: raw mode, full
    // screen and the whole picture; in the background: nothing.
    void suspend();
    void resume();
    bool inForeground() const;
    bool programHasDrawn() const;
    void enterFullScreen();
    void leaveFullScreen();
    void setUpColours();
    // The exact mode's 16 terminal colours from the palette now.
    void applyPalette();
    // One frame, with the pointer of its moment.
    void draw(const PointerLook& pointer);
    // When the next frame may be drawn as far as the pointer is concerned.
    Nanos pointerSettledAt(const PointerLook& look, Nanos now);
    void drawNotice();
    // The start's wait for room (terminal thread): opens it with 0 (run)
    // or an exit code.
    void openGate(int code);
    // Whether a terminal asked to grow took the request: the first size seen
    // after it is the size asked for.
    void noteSize(int rows, int cols);
    // The size before the request, back at the end where the terminal took it.
    void giveSizeBack();
    void updateTitle();
    // A decoded input into the pending queue (or dropped, with the beep).
    void queue(const HostInput& in);
    // True when the input is taken (posted, or dropped behind the notice).
    bool post(const HostInput& in);
    int keysAccepted();

    TerminalOptions options_;
    ColourMode mode_;
    Machine* machine_ = nullptr;
    HostBackend* backend_ = nullptr;
    std::thread thread_;
    int wakeFd_ = -1, signalFd_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<bool> wakePending_{false};
    std::atomic<unsigned> bells_{0};  // bells asked for and not yet rung
    static constexpr unsigned MAX_BELLS_AT_ONCE = 8;
    std::atomic<bool> statusPending_{false};
    std::uint64_t titleGeneration_ = 0;
    std::string title_;  // as last sent
    bool titlePushed_ = false;
    std::atomic<std::uint32_t> renderedGeneration_{0};
    std::uint32_t startGeneration_ = 0;
    std::uint8_t startMode_ = 3;
    Nanos lastKeyStamp_ = 0;
    Nanos lastOverflowBeep_ = 0;
    PendingInput pending_;
    bool biosKeyboardSeen_ = true;
    bool began_ = false;
    termios rawTermios_{};
    // Given back on a stop, or in the background: the terminal is not ours,
    // so nothing reads, writes or changes it (consoleWrite holds its text).
    std::atomic<bool> away_{false};
    bool resumeFullScreen_ = false;  // full screen again when it is ours

    // Full screen (terminal thread; the flag is read by consoleWrite).
    std::mutex consoleMutex_;
    std::atomic<bool> fullScreen_{false};
    bool fullScreenFailed_ = false;
    char heldConsole_[8192];
    std::size_t heldLength_ = 0;
    bool resized_ = false;
    bool tooSmall_ = false;

    // The start: the program waits until the terminal is large enough.
    std::mutex gateMutex_;
    std::condition_variable gateCv_;
    int gate_ = -1;           // -1 waiting, 0 run, else the exit code
    bool awaiting_ = false;   // terminal thread: the gate is still closed
    bool sizeAsked_ = false;  // the request was sent
    bool sizeSeen_ = false;   // a size after the request was seen
    bool sizeTaken_ = false;  // ... and it was the size asked for
    int fromRows_ = 0, fromCols_ = 0, askedRows_ = 0, askedCols_ = 0;

    // Held by whichever thread writes to the screen: the terminal thread for
    // all it does between two polls, the foreground while it draws a frame
    // (presentFrame). It guards everything below.
    std::mutex screenMutex_;
    Nanos lastFrame_ = 0;
    bool framePending_ = false;  // a frame is owed from frameDue_ on
    Nanos frameDue_ = 0;
    // Rendering state.
    TerminalScreen screen_;
    Palette palette_{};
    // Each code page 437 glyph as the terminal is sent it, and whether the
    // terminal gives it one cell.
    std::array<std::array<char, 4>, 256> glyphs_{};
    std::array<std::uint8_t, 256> glyphLength_{};
    std::array<bool, 256> glyphSingle_{};
    int cursorStyle_ = -1;  // last cursor style sent
    std::string cursorStyleCap_;
    PointerLook pointer_;  // as the last frame drew it
    Nanos pointerHiddenSince_ = 0;
    // What the terminal shows now: only cells that differ are drawn again,
    // and nothing is sent when nothing differs.
    std::array<std::uint16_t, 25 * 80> drawnCells_{};
    bool drawnValid_ = false;
    bool drawnBlink_ = true;
    std::uint16_t drawnSegment_ = 0, drawnStart_ = 0;
    std::uint32_t drawnPalette_ = 0;
};

}  // namespace tpx
