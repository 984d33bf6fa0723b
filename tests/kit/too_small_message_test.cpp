// The too-small message: what it says, and its lines broken between words
// at every width, so that no number is cut in two.
#include "kit/too_small_message.h"

#include <gtest/gtest.h>

namespace vellorin::kit {
namespace {

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : " ") + line;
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
    const std::vector<std::string> lines = WrapWords(message, width);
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
  EXPECT_EQ(WrapWords(TooSmallMessage("terminal", 70, 20), 69),
            (std::vector<std::string>{"Please make the terminal at least 80 columns by 25 rows; it is 70 by",
                                      "20. Press Esc to leave."}));
  EXPECT_EQ(WrapWords(TooSmallMessage("terminal", 40, 10), 39),
            (std::vector<std::string>{"Please make the terminal at least 80", "columns by 25 rows; it is 40 by 10.",
                                      "Press Esc to leave."}));
}

TEST(WrapWords, AWordLongerThanALineIsCutAndRunsSpacesTogether) {
  EXPECT_EQ(WrapWords("ab  abcdefgh c", 3), (std::vector<std::string>{"ab", "abc", "def", "gh", "c"}));
  EXPECT_EQ(WrapWords("", 5), std::vector<std::string>{});
  EXPECT_EQ(WrapWords("a b", 0), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace vellorin::kit
