// The Yes/No/Quit question box and the Ok acknowledgement box.
#pragma once

#include <cstdint>

#include "ui/screen.h"

namespace tpx {

struct Program;

enum class Answer : std::uint8_t { No, Yes, Quit };

// Rows 7-17, columns 33-68; question lines at box rows 2 and 3 in
// QUESTION_TEXT.
inline constexpr TextWindow QUESTION_BOX{nullptr, 7, 33, 17, 68, 0x71, 0x71, SINGLE_FRAME};
inline constexpr AttrPair QUESTION_TEXT = RED_ON_GREY;

// Rows 7-19, columns 31-70.
inline constexpr TextWindow ACKNOWLEDGE_BOX{nullptr, 7, 31, 19, 70, 0xE1, 0xE1, SINGLE_FRAME};

// Clears the question box interior and draws its frame with the shadow;
// the caller then writes its question lines.
void openQuestionBox(Program& p);

// The box is already drawn with its question. Answers from Y, N, Q, Esc or a
// click on a bar; on return the whole work area is blank.
Answer askQuestion(Program& p);
// Draws the box with the two-minute warning question, then as askQuestion.
Answer askTwoMinuteWarning(Program& p);

// Shows `count` consecutive NUL-terminated lines in the acknowledgement box
// and returns when the user dismisses it (Enter, Esc, O or the Ok bar).
void acknowledge(Program& p, AttrText lines, int count);

}  // namespace tpx
