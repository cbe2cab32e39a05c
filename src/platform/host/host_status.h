// The status service on the host: the terminal's title text, the live file
// for broadcast overlays (TPX_LIVE_FILE) and the alarm command
// (TPX_ON_ALARM). A thread of its own writes the file and starts and reaps
// the commands, so the program never waits for either.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/status.h"
#include "platform/timeline.h"

namespace tpx {

// Code page 437 up to its NUL (or n bytes) as UTF-8, the display's glyphs.
std::string cp437ToUtf8(const std::uint8_t* s, std::size_t n);

// The title of the terminal window: during a run the figures of its running
// timers and the product name ("0:12:03 – Temporix ◄► 16"); otherwise the
// product name and the screen's function ("Temporix ◄► 16 – Up Timer").
std::string statusTitle(const StatusText& s, const std::string& product);
// A title for a terminal without UTF-8: the ASCII look-alikes of its glyphs
// ("0:12:03 - Temporix <> 16"), as the screen shows them there.
std::string asciiTitle(const std::string& utf8);
// The live file's text: one "label: time" line per timer of the run, UTF-8;
// empty before any timer of a run has started.
std::string liveFileText(const StatusText& s);
// Writes a temporary file beside path and renames it over path, so a reader
// sees the old text or the new, never a part.
bool replaceFile(const std::string& path, const std::string& text, std::string& error);
// Whether replaceFile can work there: makes and removes the temporary file
// the first replacement makes (its name is longer than path's).
bool canReplaceFile(const std::string& path, std::string& error);
// The environment of an alarm command: this one's, with TPX_ALARM, TPX_EVENT
// (UTF-8) and TPX_TIMER set from the alarm.
std::vector<std::string> alarmEnvironment(char** environment, const Alarm& a);

class HostStatus {
public:
    // The live file is replaced at most this often.
    static constexpr Nanos LIVE_FILE_INTERVAL = 1'000'000'000;
    // A change waits this long for the next one: a timer's start and its
    // first tick are one text, not two seconds apart (a down timer's
    // remaining time loses its whole second at once).
    static constexpr Nanos LIVE_FILE_SETTLE = 100'000'000;

    HostStatus(std::string liveFile, std::string alarmCommand);
    ~HostStatus();
    HostStatus(const HostStatus&) = delete;
    HostStatus& operator=(const HostStatus&) = delete;

    // Any thread; neither waits for the file or the command.
    void update(const StatusText& s);
    void alarm(const Alarm& a);
    // The latest report and its count of reports so far.
    std::uint64_t generation();
    StatusText latest();
    // Writes the last text still owed to the live file; the commands started
    // go on by themselves.
    void stop();

private:
    void run();
    void wake();
    void spawn(const Alarm& a);
    // When the text owed is due; 0 when nothing is owed.
    Nanos liveDue();
    void writeLive(Nanos now, bool final = false);

    std::string liveFile_, command_;
    std::mutex mutex_;
    StatusText latest_{};
    std::uint64_t generation_ = 0;
    std::string liveOwed_, liveWritten_;
    Nanos lastWrite_ = 0;
    Nanos owedSince_ = 0;  // since when the file is behind
    std::deque<Alarm> alarms_;
    bool stopping_ = false;
    int wakeFd_ = -1;
    std::vector<std::pair<int, int>> children_;  // pid, pidfd
    std::thread thread_;
};

}  // namespace tpx
