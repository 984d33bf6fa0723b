#include "viewer/printing/progress.h"

#include <algorithm>

namespace vellorin::stub {
namespace {

// Bytes a print line takes before any line says otherwise: a little less
// than the 70 a full line can hold.
constexpr double kFirstGuess = 60.0;

}  // namespace

void PrintProgress::Line(std::int64_t consumed, bool last) {
  ++lines_;
  consumed_ = std::max(consumed_, consumed);
  known_ = known_ || last;
}

std::uint64_t PrintProgress::Total() const {
  if (known_) return lines_;
  const double perLine = lines_ > 0 && consumed_ > 0 ? static_cast<double>(consumed_) / static_cast<double>(lines_)
                                                     : kFirstGuess;
  const double left = static_cast<double>(std::max<std::int64_t>(textLength_ - consumed_, 0)) / perLine;
  // The text ends with a line of its own, the empty one at its end.
  return lines_ + static_cast<std::uint64_t>(left + 0.5) + 1;
}

std::string PrintProgress::Text() const {
  return "Printing line " + std::to_string(lines_) + (known_ ? " of " : " of about ") +
         std::to_string(Total());
}

}  // namespace vellorin::stub
