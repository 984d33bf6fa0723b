// The four ways the defaults editor asks: a beep, the Enter wait, the number
// question and the key question. They write at the cursor through the
// console, in the current attribute and window, and refuse with a beep every
// answer outside the set they are given.
#pragma once

#include <cstdint>
#include <string_view>

#include "defaults/answer_set.h"

namespace vellorin::defaults {

// The refusal sound: 200 Hz for 50 ms.
void ShortBeep();

// Returns after Enter; every other key is dropped without echo or sound.
void WaitForEnter();

// Writes the prompt and reads numbers until one is allowed; a refused answer,
// an empty line too, beeps, is erased, and the prompt is written again where
// it began.
std::int16_t AskNumber(std::string_view prompt, const AnswerSet& allowed);

// Writes the prompt once and reads keys, upper-cased, until one is allowed;
// echoes it and ends the line. An extended key answers 0.
std::uint8_t AskKey(std::string_view prompt, const AnswerSet& allowed);

// What a typed line holds where a number is expected.
struct TypedNumber {
  enum class Kind { Blank, Malformed, WellFormed } kind = Kind::Blank;
  std::int32_t value = 0;  // WellFormed only
};

// Judges the first run of non-blank characters of a line (at most its first
// 32): an optional sign, then decimal digits or $ and hexadecimal digits,
// within signed 32 bits. The rest of the line does not count.
TypedNumber NumberInLine(std::string_view line);

}  // namespace vellorin::defaults
