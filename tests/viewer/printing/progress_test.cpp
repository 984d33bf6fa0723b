// The progress of a printout: the total estimated from the part of the text
// printed so far, exact once the end of the text is reached.
#include "viewer/printing/progress.h"

#include <gtest/gtest.h>

namespace vellorin::stub {
namespace {

TEST(PrintProgress, EstimatesTheTotalUntilTheEndOfTheText) {
  struct Case {
    const char* name;
    std::int64_t textLength;
    std::vector<std::pair<std::int64_t, bool>> lines;  // bytes consumed, last
    std::string text;
  };
  const Case cases[] = {
      {"before the first line: 60 bytes a line", 6000, {}, "Printing line 0 of about 101"},
      {"a line of 50 bytes", 100000, {{50, false}}, "Printing line 1 of about 2001"},
      {"lines of 40 bytes on average", 100000, {{30, false}, {80, false}}, "Printing line 2 of about 2501"},
      {"the end of the text", 100, {{60, false}, {100, false}, {101, true}}, "Printing line 3 of 3"},
      {"a text that is all read", 100, {{60, false}, {100, false}}, "Printing line 2 of about 3"},
      {"an empty text", 0, {{1, true}}, "Printing line 1 of 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrintProgress progress(c.textLength);
    for (const auto& [consumed, last] : c.lines) progress.Line(consumed, last);
    EXPECT_EQ(progress.Text(), c.text);
  }
}

// A document of a gibibyte and more: no overflow, and the estimate keeps to
// the bytes a line so far.
TEST(PrintProgress, ABigDocument) {
  PrintProgress progress(std::int64_t{5} << 30);
  for (int i = 1; i <= 1000; ++i) progress.Line(i * 64, false);
  EXPECT_EQ(progress.Total(), (std::uint64_t{5} << 30) / 64 + 1);
  EXPECT_FALSE(progress.Known());
}

}  // namespace
}  // namespace vellorin::stub
