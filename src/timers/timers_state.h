// State of the timer screens beside TimingState: names and the race's rows.
#pragma once

#include <cstdint>

#include "ui/edit_field.h"

namespace tpx {

inline constexpr int FINISHER_COUNT = 8;
inline constexpr std::uint32_t MAX_COUNTDOWN_HOURS = 512408;

// A count-down duration; a down timer is used in a run when its setting is
// not zero.
struct CountDownSetting {
    std::uint32_t hours = 0;  // 0 to MAX_COUNTDOWN_HOURS
    std::uint16_t minutes = 0, seconds = 0;
    bool used() const { return hours != 0 || minutes != 0 || seconds != 0; }
};

struct TimersState {
    // Up and down timers.
    EditField<38> eventName1, eventName2;
    // The High timer's event name; the race timer uses it for its event.
    EditField<40> highEventName;
    std::uint16_t raceMode = 0;

    // Race timer.
    std::uint16_t finishRow = 9;      // work-area row of the next finish time
    std::uint16_t finishesLeft = 8;
    EditField<25> finisherNames[FINISHER_COUNT];

    // Down timer.
    CountDownSetting countDown[2];
    std::uint16_t gameMode = 0;    // FFFFh: Down Timer 1 as a game clock
    std::uint8_t fieldCursor = 0;  // setting box: hours, minutes, seconds of timer 1, then of timer 2
    // The set-up screen (screen rows 2 to 19) while the setting box covers it.
    std::uint16_t setUpSave[18 * 58]{};

    // Football game timer.
    EditField<46> gameName;
};

}  // namespace tpx
