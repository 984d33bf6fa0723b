#include "defaults/prompted_input.h"

#include <algorithm>
#include <string>

#include "kit/screen.h"

namespace vellorin::defaults {
namespace {

constexpr unsigned kBeepHertz = 200;
constexpr unsigned kBeepMs = 50;
constexpr std::size_t kLongestJudgedRun = 32;
constexpr std::int64_t kLargestMagnitude = std::int64_t{1} << 31;  // of a negative 32-bit value

// Every code up to the space counts as a blank before and after a number.
bool IsBlank(char c) { return static_cast<std::uint8_t>(c) <= 32; }

// Only the letters a to z change.
std::uint8_t UpperCase(std::uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 32) : c;
}

// The value of a digit in the given base, or -1 when it is none.
int DigitValue(char c, int base) {
  int value = -1;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  return value < base ? value : -1;
}

// The first run of non-blank characters, cut to the length that is judged.
std::string_view FirstRun(std::string_view line) {
  std::size_t start = 0;
  while (start < line.size() && IsBlank(line[start])) ++start;
  std::size_t end = start;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  return line.substr(start, std::min(end - start, kLongestJudgedRun));
}

// Sign, then decimal digits or $ and hexadecimal ones, and nothing else.
TypedNumber JudgeRun(std::string_view run) {
  const TypedNumber malformed{TypedNumber::Kind::Malformed};
  const bool negative = !run.empty() && run.front() == '-';
  if (!run.empty() && (run.front() == '-' || run.front() == '+')) run.remove_prefix(1);
  int base = 10;
  if (!run.empty() && run.front() == '$') {
    base = 16;
    run.remove_prefix(1);
  }
  if (run.empty()) return malformed;
  // Widened to 64 bits so a value just past the 32-bit range is still seen.
  std::int64_t magnitude = 0;
  for (char c : run) {
    const int digit = DigitValue(c, base);
    if (digit < 0) return malformed;
    magnitude = magnitude * base + digit;
    if (magnitude > kLargestMagnitude) return malformed;
  }
  if (!negative && magnitude == kLargestMagnitude) return malformed;
  return {TypedNumber::Kind::WellFormed, static_cast<std::int32_t>(negative ? -magnitude : magnitude)};
}

// Blanks the rows from the one the prompt began on down to the cursor's,
// all of an answer that wrapped, and puts the cursor where the prompt began.
void EraseAttempt(int column, int row) {
  const int lastRow = kit::CursorRow();
  kit::MoveCursor(column, row);
  kit::ClearToEndOfLine();
  for (int next = row + 1; next <= lastRow; ++next) {
    kit::MoveCursor(1, next);
    kit::ClearToEndOfLine();
  }
  kit::MoveCursor(column, row);
}

}  // namespace

void ShortBeep() {
  kit::ToneOn(kBeepHertz);
  kit::PauseMs(kBeepMs);
  kit::ToneOff();
}

void WaitForEnter() {
  while (kit::ReadKeyChar() != 13) {
  }
}

// Enter moves on only once the answer is accepted: a refused one, an empty
// line included, is erased and the prompt written again in place, so the
// next answer is typed, and echoed, right behind its question.
std::int16_t AskNumber(std::string_view prompt, const AnswerSet& allowed) {
  const int column = kit::CursorColumn();
  const int row = kit::CursorRow();
  while (true) {
    kit::Write(prompt);
    const TypedNumber typed = NumberInLine(kit::ReadLine(kit::LineEnd::AfterEcho));
    if (typed.kind == TypedNumber::Kind::WellFormed && Allows(allowed, typed.value)) {
      kit::WriteLine();
      return static_cast<std::int16_t>(typed.value);
    }
    ShortBeep();
    EraseAttempt(column, row);
  }
}

std::uint8_t AskKey(std::string_view prompt, const AnswerSet& allowed) {
  kit::Write(prompt);
  while (true) {
    const std::uint8_t answer = UpperCase(kit::ReadKeyChar());
    // An extended key's scan code follows; it is no answer of its own.
    if (answer == 0) kit::ReadKeyChar();
    if (allowed.test(answer)) {
      kit::Write(std::string_view(reinterpret_cast<const char*>(&answer), 1));
      kit::WriteLine();
      return answer;
    }
    ShortBeep();
  }
}

TypedNumber NumberInLine(std::string_view line) {
  const std::string_view run = FirstRun(line);
  if (run.empty()) return {};
  return JudgeRun(run);
}

}  // namespace vellorin::defaults
