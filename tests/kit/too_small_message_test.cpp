// The too-small message: what it says, and its lines broken between words
// at every width, so that no number is cut in two.
#include "kit/too_small_message.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace vellorin::kit {
namespace {

// The lines of WrapWords, one string each.
std::vector<std::string> Lines(std::string_view text, int width) {
  const std::string wrapped = WrapWords(text, width);
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < wrapped.size();) {
    const std::size_t end = std::min(wrapped.find('\n', at), wrapped.size());
    lines.push_back(wrapped.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text.append(text.empty() ? "" : " ").append(line);
  return text;
}

TEST(TooSmallMessage, SaysTheSizeNeededTheSizeThereIsAndThatEscLeaves) {
  EXPECT_EQ(TooSmallMessage("terminal", 70, 20),
            "Please make the terminal at least 80 columns by 25 rows; it is 70 by 20. Press Esc to leave.");
  EXPECT_EQ(TooSmallMessage("window", 40, 10),
            "Please make the window at least 80 columns by 25 rows; it is 40 by 10. Press Esc to leave.");
}

TEST(TooSmallMessage, BreaksBetweenWordsAtEveryWidth) {
  const std::string message = TooSmallMessage("terminal", 70, 20);
  for (int width = 10; width <= 100; ++width) {
    SCOPED_TRACE(width);
    const std::vector<std::string> lines = Lines(message, width);
    for (const std::string& line : lines) {
      EXPECT_LE(line.size(), static_cast<std::size_t>(width));
      EXPECT_NE(line.front(), ' ');
      EXPECT_NE(line.back(), ' ');
    }
    // Put back together at the breaks, the lines are the message: every
    // break was a space, so "70 by 20." and every other word is whole.
    EXPECT_EQ(Joined(lines), message);
  }
}

TEST(TooSmallMessage, LinesAt70And40Columns) {
  EXPECT_EQ(Lines(TooSmallMessage("terminal", 70, 20), 69),
            (std::vector<std::string>{"Please make the terminal at least 80 columns by 25 rows; it is 70 by",
                                      "20. Press Esc to leave."}));
  EXPECT_EQ(Lines(TooSmallMessage("terminal", 40, 10), 39),
            (std::vector<std::string>{"Please make the terminal at least 80", "columns by 25 rows; it is 40 by 10.",
                                      "Press Esc to leave."}));
}

TEST(WrapWords, AWordLongerThanALineIsCutAndRunsSpacesTogether) {
  EXPECT_EQ(Lines("ab  abcdefgh c", 3), (std::vector<std::string>{"ab", "abc", "def", "gh", "c"}));
  EXPECT_EQ(WrapWords("", 5), "");
  EXPECT_EQ(Lines("a b", 0), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace vellorin::kit
