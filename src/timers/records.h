// The results of a lap run and of a split run: fixed-size little-endian
// records, the same bytes in memory and in the record files.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/byte_record.h"

namespace tpx {

// One record of TPX16.LAP.
struct LapRecord : ByteRecord<8327> {
    static constexpr int ELAPSED = 0;         // ChronoCount at the last lap key
    static constexpr int NEXT_LAP = 8;        // laps + 1, 1 to 1,025
    static constexpr int LAP_TABLE = 12;      // 1,025 ChronoCounts, entry 0 is 0
    static constexpr int DECIMALS = 8212;     // 2 (Low) or 4 (Medium)
    static constexpr int NAME_LENGTH = 8214;  // 0 to 38
    static constexpr int NAME = 8216;         // 38 characters, space padded
    static constexpr int SPACES = 8254;       // 40 spaces, then 00h
    static constexpr int START_DATE = 8295;   // 11 characters, then 00h
    static constexpr int START_TIME = 8307;   // 20 bytes: the moment time text, then 00h
    static constexpr int NAME_SIZE = 38, START_TIME_SIZE = 20;
    static constexpr int MAX_LAPS = 1024;

    std::uint64_t elapsedAtLastLap() const { return get(ELAPSED, 8); }
    std::uint32_t nextLap() const { return static_cast<std::uint32_t>(get(NEXT_LAP, 4)); }
    std::uint64_t lap(int k) const { return get(LAP_TABLE + 8 * k, 8); }
    std::uint16_t decimals() const { return static_cast<std::uint16_t>(get(DECIMALS, 2)); }
    std::uint16_t nameLength() const { return static_cast<std::uint16_t>(get(NAME_LENGTH, 2)); }
    void setElapsedAtLastLap(std::uint64_t v) { put(ELAPSED, 8, v); }
    void setNextLap(std::uint32_t v) { put(NEXT_LAP, 4, v); }
    void setLap(int k, std::uint64_t v) { put(LAP_TABLE + 8 * k, 8, v); }
    void setDecimals(std::uint16_t v) { put(DECIMALS, 2, v); }
    // The name space padded to 38 characters, its length in the length field.
    void setName(const char* text, int length);

    // A record of no laps: everything zero but the space fields.
    static LapRecord empty();
};

// One record of TPX16.SWH.
struct SplitRecord : ByteRecord<8937> {
    static constexpr int NEXT_ENTRY = 0;      // moments + 1, 1 to 1,025
    static constexpr int START_DATE = 4, START_TIME = 15, STOP_DATE = 26, STOP_TIME = 37;  // 11 characters each
    static constexpr int TOTAL_TIME = 48;     // 15 characters
    static constexpr int RUN_HOUR = 63, RUN_MINUTE = 67, RUN_SECOND = 71, RUN_DAY = 75;
    static constexpr int EVENT1_TOTAL = 79, EVENT2_TOTAL = 87;
    static constexpr int MOMENTS = 95;        // 1,025 ChronoCounts of the total count
    static constexpr int SEGMENT_COUNTS = 8295;  // count of the j-th event 2 segment at 8,294 + j
    static constexpr int TOTAL_COUNT = 8807;
    // Fields of 16-bit length, 11 characters and 00h.
    static constexpr int SOURCE = 8811, CALL_LETTERS = 8825, FREQUENCY = 8839, CITY = 8853, STATE = 8867;
    // Fields of 16-bit length, 25 characters and 00h.
    static constexpr int EVENT1_NAME = 8881, EVENT2_NAME = 8909;
    static constexpr int SHORT_FIELD = 11, NAME_FIELD = 25, MOMENT_FIELD = 11, TOTAL_FIELD = 15;
    static constexpr int MAX_MOMENTS = 1024, MAX_SEGMENT_COUNTS = 512;

    std::uint32_t nextEntry() const { return static_cast<std::uint32_t>(get(NEXT_ENTRY, 4)); }
    std::uint64_t moment(int k) const { return get(MOMENTS + 8 * k, 8); }
    std::uint64_t event1Total() const { return get(EVENT1_TOTAL, 8); }
    std::uint64_t event2Total() const { return get(EVENT2_TOTAL, 8); }
    // Count of the j-th event 2 segment, j = 1 to 512.
    std::uint8_t segmentCount(int j) const { return bytes[SEGMENT_COUNTS - 1 + j]; }
    std::uint32_t totalCount() const { return static_cast<std::uint32_t>(get(TOTAL_COUNT, 4)); }
    void setNextEntry(std::uint32_t v) { put(NEXT_ENTRY, 4, v); }
    void setMoment(int k, std::uint64_t v) { put(MOMENTS + 8 * k, 8, v); }
    void setEventTotals(std::uint64_t event1, std::uint64_t event2) {
        put(EVENT1_TOTAL, 8, event1);
        put(EVENT2_TOTAL, 8, event2);
    }
    void setSegmentCount(int j, std::uint8_t v) { bytes[SEGMENT_COUNTS - 1 + j] = v; }
    void setTotalCount(std::uint32_t v) { put(TOTAL_COUNT, 4, v); }
    // A length-prefixed field: the text space padded to `width` characters.
    void setField(int at, int width, const char* text);
};

// The records in memory: filled by the lap and split runs, replaced by each
// record read from a file.
struct RecordState {
    LapRecord lapRecord = LapRecord::empty();
    SplitRecord splitRecord{};
};

}  // namespace tpx
