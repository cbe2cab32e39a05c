#include "ui/question.h"

#include "base/input_event.h"
#include "core/input.h"
#include "platform/bios/key_codes.h"

namespace tpx {
namespace {

// The main screen's work area: its interior, rows 3-23 and columns 23-78,
// is what the question box leaves blank.
constexpr TextWindow WORK_AREA{nullptr, 2, 22, 24, 79, 0x17, 0x1F, BLANK_FRAME};

constexpr auto NO_LABEL = "  N`1Fo   "_cp;
constexpr auto YES_LABEL = "  Y`1Fes  "_cp;
constexpr auto QUIT_LABEL = "  Q`1Fuit "_cp;
constexpr auto OK_LABEL = "   O`1Fk  "_cp;
constexpr std::uint8_t HOT_KEY_ATTR = 0x1E;

enum : int { BAR_NO, BAR_YES, BAR_QUIT };
constexpr CommandBar QUESTION_BARS[] = {
    {NO_LABEL.bytes, 7, 3, HOT_KEY_ATTR, 7},
    {YES_LABEL.bytes, 7, 14, HOT_KEY_ATTR, 7},
    {QUIT_LABEL.bytes, 7, 25, HOT_KEY_ATTR, 7},
};
constexpr int QUESTION_BAR_COUNT = 3;

// The Ok bar answers the mouse on box columns 17 to 22.
constexpr CommandBar OK_BAR{OK_LABEL.bytes, 10, 17, HOT_KEY_ATTR, 6};

// Letters count only with a character code above 40h, so Alt combinations
// and extended keys with the same scan code do nothing.
bool isLetterKey(const InputEvent& e, std::uint8_t scan) { return e.scan() == scan && e.character() > 0x40; }

}  // namespace

void openQuestionBox(Program& p) {
    scrollInterior(p, QUESTION_BOX, 0x0600);
    drawFrame(p, QUESTION_BOX, true, 0);
}

Answer askQuestion(Program& p) {
    for (const CommandBar& bar : QUESTION_BARS) drawBar(p, QUESTION_BOX, bar, Look::Normal);
    BarTracker tracker;
    // Typing done before the box appeared must not answer it.
    flushKeyboard(p);
    Answer answer;
    for (;;) {
        const InputEvent e = waitEvent(p);
        if (e.isMouse()) {
            if (e.released()) {
                // Only a release on the bar row counts; the bar under the
                // pointer decides, whichever bar was pressed.
                if (e.row - QUESTION_BOX.top != QUESTION_BARS[0].row) continue;
                const int hit = trackRelease(p, tracker, QUESTION_BOX, QUESTION_BARS, QUESTION_BAR_COUNT, e.col, e.row);
                if (hit < 0) continue;
                answer = hit == BAR_NO ? Answer::No : hit == BAR_YES ? Answer::Yes : Answer::Quit;
                break;
            }
            trackPress(p, tracker, QUESTION_BOX, QUESTION_BARS, QUESTION_BAR_COUNT, e.col, e.row);
            continue;
        }
        if (e.scan() == SCAN_ESC || isLetterKey(e, SCAN_Q)) {
            answer = Answer::Quit;
            break;
        }
        if (isLetterKey(e, SCAN_N)) {
            answer = Answer::No;
            break;
        }
        if (isLetterKey(e, SCAN_Y)) {
            answer = Answer::Yes;
            break;
        }
    }
    scrollInterior(p, WORK_AREA, 0x0600);
    return answer;
}

Answer askTwoMinuteWarning(Program& p) {
    openQuestionBox(p);
    writeText(p, "Use Two Minute Warning"_cp, &QUESTION_BOX, 2, 7, QUESTION_TEXT);
    writeText(p, "in 2nd and 4th Quarters?"_cp, &QUESTION_BOX, 3, 6, QUESTION_TEXT);
    return askQuestion(p);
}

void acknowledge(Program& p, AttrText lines, int count) {
    scrollInterior(p, ACKNOWLEDGE_BOX, 0x0600);
    drawFrame(p, ACKNOWLEDGE_BOX, true, 0);
    writeTextLines(p, lines, ACKNOWLEDGE_BOX, count, 1, 4, CURRENT, 0x0F);
    drawBar(p, ACKNOWLEDGE_BOX, OK_BAR, Look::Normal);
    BarTracker tracker;
    for (;;) {
        const InputEvent e = waitEvent(p);
        if (e.isMouse()) {
            if (e.released()) {
                if (barUnder(ACKNOWLEDGE_BOX, &OK_BAR, 1, e.col, e.row) == 0) return;
                continue;
            }
            trackPress(p, tracker, ACKNOWLEDGE_BOX, &OK_BAR, 1, e.col, e.row);
            continue;
        }
        if (e.scan() == SCAN_ENTER || e.scan() == SCAN_ESC || isLetterKey(e, SCAN_O)) return;
    }
}

}  // namespace tpx
