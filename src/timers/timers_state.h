// State of the timer screens beside TimingState: names and the race's rows.
#pragma once

#include <cstdint>

#include "ui/edit_field.h"

namespace tpx {

inline constexpr int FINISHER_COUNT = 8;

struct TimersState {
    // Up timer.
    EditField<38> eventName1, eventName2;
    // The High timer's event name; the race timer uses it for its event.
    EditField<40> highEventName;
    std::uint16_t raceMode = 0;

    // Race timer.
    std::uint16_t finishRow = 9;      // work-area row of the next finish time
    std::uint16_t finishesLeft = 8;
    EditField<25> finisherNames[FINISHER_COUNT];
};

}  // namespace tpx
