// The answers a question accepts: a set over the byte values 0 to 255.
#pragma once

#include <bitset>
#include <cstdint>
#include <string_view>

namespace vellorin::defaults {

using AnswerSet = std::bitset<256>;

// Every value from first to last, both included.
inline AnswerSet AnswerRange(std::uint8_t first, std::uint8_t last) {
  AnswerSet set;
  for (int value = first; value <= last; ++value) set.set(static_cast<std::size_t>(value));
  return set;
}

// The character codes of the given characters.
inline AnswerSet AnswerChars(std::string_view chars) {
  AnswerSet set;
  for (char c : chars) set.set(static_cast<std::uint8_t>(c));
  return set;
}

// Whether a typed number is allowed; a value outside 0 to 255 never is.
inline bool Allows(const AnswerSet& set, std::int32_t value) {
  return value >= 0 && value <= 255 && set.test(static_cast<std::size_t>(value));
}

}  // namespace vellorin::defaults
