// The number reading of the defaults editor over any line: a number judged
// well formed holds only a sign, digits or $ and hex digits, and its value
// is the one those characters spell.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "defaults/prompted_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const auto number = vellorin::defaults::NumberInLine(line);
  if (number.kind != vellorin::defaults::TypedNumber::Kind::WellFormed) return 0;
  std::size_t i = 0;
  while (i < line.size() && static_cast<std::uint8_t>(line[i]) <= 32) ++i;
  std::string_view run = line.substr(i, 32);
  run = run.substr(0, std::min(run.size(), static_cast<std::size_t>(std::find_if(run.begin(), run.end(), [](char c) {
                                                return static_cast<std::uint8_t>(c) <= 32;
                                              }) - run.begin())));
  bool negative = false;
  if (!run.empty() && (run[0] == '+' || run[0] == '-')) {
    negative = run[0] == '-';
    run.remove_prefix(1);
  }
  const bool hex = !run.empty() && run[0] == '$';
  if (hex) run.remove_prefix(1);
  if (run.empty()) std::abort();
  std::int64_t value = 0;
  for (char c : run) {
    const bool ok = hex ? std::isxdigit(static_cast<unsigned char>(c)) : std::isdigit(static_cast<unsigned char>(c));
    if (!ok) std::abort();
    const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10);
    value = value * (hex ? 16 : 10) + digit;
    if (value > (std::int64_t{1} << 33)) return 0;  // beyond 32 bits: the reader decides how to refuse
  }
  if (negative) value = -value;
  if (value != number.value) std::abort();
  return 0;
}
