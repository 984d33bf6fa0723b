#include "viewer/printing/progress.h"

#include <algorithm>
#include <cstdio>

namespace vellorin::stub {
namespace {

// Bytes a print line takes before any line says otherwise: a little less
// than the 70 a full line can hold.
constexpr std::uint64_t kFirstGuess = 60;

}  // namespace

void PrintProgress::Line(std::int64_t consumed, bool last) {
  ++lines_;
  consumed_ = std::max(consumed_, consumed);
  known_ = known_ || last;
}

// Whole bytes a line are exact enough for an estimate, and keep the
// arithmetic in integers.
std::uint64_t PrintProgress::Total() const {
  if (known_) return lines_;
  const auto consumed = static_cast<std::uint64_t>(std::max<std::int64_t>(consumed_, 0));
  const std::uint64_t perLine = lines_ > 0 && consumed > 0 ? std::max<std::uint64_t>((consumed + lines_ / 2) / lines_, 1)
                                                           : kFirstGuess;
  const auto left = static_cast<std::uint64_t>(std::max<std::int64_t>(textLength_ - consumed_, 0));
  // The text ends with a line of its own, the empty one at its end.
  return lines_ + (left + perLine / 2) / perLine + 1;
}

// Formatted by the C library's snprintf, which the stub carries already.
std::string PrintProgress::Text() const {
  char text[64];
  std::snprintf(text, sizeof text, "Printing line %llu of %s%llu", static_cast<unsigned long long>(lines_),
                known_ ? "" : "about ", static_cast<unsigned long long>(Total()));
  return text;
}

}  // namespace vellorin::stub
