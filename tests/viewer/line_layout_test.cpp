// The line layout, case by case: rows laid out over a text in a
// window, compared cell by cell.
#include <gtest/gtest.h>

#include <memory>

#include "tests/viewer/test_support.h"

namespace vellorin::stub {
namespace {

using testing::DocumentFile;
using testing::kCodes;
using testing::kColours;
using testing::kNoCodes;
using testing::ScreenText;

constexpr std::uint8_t kColour1 = 0x71;
constexpr std::uint8_t kColour2 = 0x74;

// A scroller over a text, its page drawn from a buffer index as the page
// loop draws it.
class Layout {
 public:
  Layout(std::string_view text, WindowBytes window, std::array<std::uint8_t, 4> codes = kCodes)
      : doc_(text) {
    kit::Start(backend_);
    TextBuffer.assign(20001, 0);
    std::copy(text.begin(), text.end(), TextBuffer.begin());
    const std::int64_t start = doc_.TextStart();
    const std::int64_t end = start + static_cast<std::int64_t>(text.size()) - 1;
    s = TextScroller::New(window, kColours, codes, 4500, 15500, start, start, end, doc_.Path());
  }
  TextScroller& DrawPage(std::int32_t topOffset = 0) {
    s->TopOffset = topOffset;
    s->TopPos = doc_.TextStart() + topOffset;
    ScanPos = static_cast<std::uint16_t>(topOffset - 1);
    s->PageCount = 0;
    for (std::uint8_t row = 1; row <= s->Height; ++row) s->DrawRow(row);
    return *s;
  }
  // Row r of the window, blank cells as spaces.
  std::string Row(int r) const { return ScreenText(s->WinY1 + r - 1, s->WinX1, s->WinX2); }
  std::uint8_t Char(int r, int cell) const { return kit::ScreenChar(s->WinY1 + r - 1, s->WinX1 + cell - 1); }
  std::uint8_t Attr(int r, int cell) const { return kit::ScreenAttr(s->WinY1 + r - 1, s->WinX1 + cell - 1); }

  Owned<TextScroller> s;

 private:
  kit::TestBackend backend_;
  DocumentFile doc_;
};

struct RowsCase {
  const char* name;
  std::string text;
  std::uint8_t width;
  std::vector<std::string> rows;             // window rows, blanks as spaces
  std::vector<std::uint16_t> rowLengths;     // characters consumed per row
};

class LayoutRows : public ::testing::TestWithParam<RowsCase> {};

TEST_P(LayoutRows, RowsAsTheLayoutBreaksThem) {
  const RowsCase& c = GetParam();
  const auto height = static_cast<std::uint8_t>(c.rows.size());
  Layout layout(c.text, {1, 1, c.width, height});
  TextScroller& s = layout.DrawPage();
  for (std::size_t r = 0; r < c.rows.size(); ++r) {
    EXPECT_EQ(layout.Row(static_cast<int>(r) + 1), c.rows[r]) << "row " << r + 1;
  }
  for (std::size_t r = 0; r < c.rowLengths.size(); ++r) {
    EXPECT_EQ(s.RowLength[r], c.rowLengths[r]) << "row " << r + 1;
  }
}

const std::string kTab(1, '\x09');

INSTANTIATE_TEST_SUITE_P(
    Part14, LayoutRows,
    ::testing::Values(
        // The space ends the row it belongs to; the pair goes with row 2.
        RowsCase{"TwoWordsInFourColumns", "ab cd\r\n", 4, {"ab  ", "cd  "}, {3, 4}},
        // The last column taken by a word's last letter: the word still moves.
        RowsCase{"WordOfExactlyTheWidth", "a bcde\r\n", 4, {"a   ", "bcde", "    "}, {2, 4, 2}},
        RowsCase{"WordFillingTheLastColumn", "ab cd\r\n", 5, {"ab   ", "cd   "}, {3, 4}},
        RowsCase{"LongWordCut", "abcdefghij\r\n", 4, {"abcd", "efgh", "ij  "}, {4, 4, 4}},
        RowsCase{"UnixLineFeedsRunTogether", "ab\ncd\nef", 10, {"abcde     ", "          "}, {7, 0}},
        RowsCase{"FormFeedMeasuredNotPainted", "ab\x0c" "cd e\r\n", 4, {"abc ", "d e "}, {4, 5}},
        RowsCase{"TabInTheMiddle", "ab\tc\r\n", 10, {"ab\tc      "}, {6}},
        RowsCase{"LoneCarriageReturnTakesNoColumn", "ab\rcd\r\n", 10, {"abcd      "}, {7}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineLayout, ParagraphTabPaintsThreeBlanksThenItsGlyph) {
  Layout layout("\tab\r\n", {1, 1, 10, 1});
  layout.DrawPage();
  const std::vector<std::uint8_t> cells = {0, 0, 0, 9, 'a', 'b', 0};
  for (std::size_t k = 0; k < cells.size(); ++k) EXPECT_EQ(layout.Char(1, int(k) + 1), cells[k]) << k;
  EXPECT_EQ(layout.s->RowLength[0], 5);
  EXPECT_TRUE(layout.s->IndentTab);
}

TEST(LineLayout, CodeThenTabIsStillAParagraphTabWithBlanksInTheColourBefore) {
  Layout layout("+\tab\r\n", {1, 1, 10, 1});
  layout.DrawPage();
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(layout.Char(1, k), 0);
    EXPECT_EQ(layout.Attr(1, k), kColour1) << k;
  }
  EXPECT_EQ(layout.Char(1, 4), 9);
  EXPECT_EQ(layout.Attr(1, 4), kColour2);
  EXPECT_EQ(layout.Char(1, 5), 'a');
}

TEST(LineLayout, LetterThenTabPutsTheBlanksBeforeTheLetter) {
  Layout layout("a\tbc\r\n", {1, 1, 10, 1});
  layout.DrawPage();
  const std::vector<std::uint8_t> cells = {0, 0, 0, 'a', 9, 'b', 'c', 0};
  for (std::size_t k = 0; k < cells.size(); ++k) EXPECT_EQ(layout.Char(1, int(k) + 1), cells[k]) << k;
}

TEST(LineLayout, TwoTabsMeasureEightColumnsAndPaintFive) {
  Layout layout("\t\tabc\r\n", {1, 1, 10, 2});
  layout.DrawPage();
  const std::vector<std::uint8_t> cells = {0, 0, 0, 9, 9, 'a', 'b', 0, 0, 0};
  for (std::size_t k = 0; k < cells.size(); ++k) EXPECT_EQ(layout.Char(1, int(k) + 1), cells[k]) << k;
  EXPECT_EQ(layout.s->RowLength[0], 4);
  EXPECT_EQ(layout.Row(2), "c         ");
}

TEST(LineLayout, CodeMidWordTakesNoColumnAndSwitchesTheRest) {
  Layout layout("ab+cd ef\r\n", {1, 1, 4, 2});
  layout.DrawPage();
  EXPECT_EQ(layout.Row(1), "abcd");
  EXPECT_EQ(layout.Attr(1, 2), kColour1);
  EXPECT_EQ(layout.Attr(1, 3), kColour2);
  EXPECT_EQ(layout.Attr(1, 4), kColour2);
  EXPECT_EQ(layout.Attr(2, 1), kColour2);  // the colour runs on across rows
}

TEST(LineLayout, CodesOffWhenTheFirstCodeIsZero) {
  Layout layout("a+b{c\r\n", {1, 1, 10, 1}, kNoCodes);
  layout.DrawPage();
  EXPECT_EQ(layout.Row(1), "a+b{c     ");
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(layout.Attr(1, k), kColour1);
}

// "+first para" then "second para" on the next row of a 12-column window.
const std::string kTwoParagraphs = "+first one\r\nsecond one\r\n";

TEST(LineLayout, TopRowReachedDownwardsStartsInColourOne) {
  Layout layout(kTwoParagraphs, {1, 1, 12, 2});
  layout.DrawPage(12);  // the first character after the pair
  EXPECT_EQ(layout.Row(1), "second one  ");
  EXPECT_EQ(layout.Attr(1, 1), kColour1);
}

TEST(LineLayout, TopRowStartingWithTheLineFeedTakesThePreviousParagraphsColour) {
  Layout layout(kTwoParagraphs, {1, 1, 12, 2});
  layout.DrawPage(11);  // the line feed, where LinesBack leaves the top
  EXPECT_EQ(layout.Row(1), "second one  ");
  EXPECT_EQ(layout.Attr(1, 1), kColour2);
}

TEST(LineLayout, ColourRunsOnAcrossParagraphsWithinAPage) {
  Layout layout(kTwoParagraphs, {1, 1, 12, 2});
  layout.DrawPage(0);
  EXPECT_EQ(layout.Attr(2, 1), kColour2);
}

TEST(LineLayout, TopRowInsideAParagraphFindsItsCode) {
  Layout layout("aa {bb cc dd\r\n", {1, 1, 3, 1});
  layout.DrawPage(10);  // "dd"
  EXPECT_EQ(layout.Row(1), "dd ");
  EXPECT_EQ(layout.Attr(1, 1), 0x70);
}

TEST(LineLayout, EndColumnZeroWhenTheLastRowHoldsOnlyThePair) {
  Layout layout("abcd\r\n", {3, 2, 6, 4});
  TextScroller& s = layout.DrawPage();
  EXPECT_EQ(layout.Row(1), "abcd");
  EXPECT_TRUE(s.EndReached);
  EXPECT_EQ(s.EndCol, 0);
  EXPECT_EQ(s.EndRow, 2);
  EXPECT_EQ(s.PageCount, 6);
}

TEST(LineLayout, EndColumnCountsThePaintedCellsOfTheLastRow) {
  Layout layout("ab cd\r\n", {1, 1, 4, 3});
  TextScroller& s = layout.DrawPage();
  EXPECT_EQ(s.EndCol, 2);
  EXPECT_EQ(s.EndRow, 2);
  EXPECT_EQ(layout.Row(3), "    ");
}

TEST(LineLayout, TextNotEndingInThePairStopsBeforeItsLastByte) {
  Layout layout("abc de", {1, 1, 10, 2});
  TextScroller& s = layout.DrawPage();
  EXPECT_EQ(layout.Row(1), "abc d     ");
  EXPECT_EQ(s.PageCount, 5);
  // The last byte shows only as the first character of the top row.
  layout.DrawPage(5);
  EXPECT_EQ(layout.Row(1), "e         ");
}

TEST(LineLayout, RowOfMoreThan255CharactersIsHeldWhole) {
  // 300 code characters take no column: the row consumes them all.
  const std::string text = std::string(300, '+') + "ab\r\n";
  Layout layout(text, {1, 1, 10, 1});
  TextScroller& s = layout.DrawPage();
  EXPECT_EQ(s.RowLength[0], 304);
  EXPECT_EQ(layout.Row(1), "ab        ");
}

TEST(LineLayout, NarrowWindowNeverWritesRightOfItsEdge) {
  Layout layout("\t\tabcdef\r\n", {10, 1, 12, 3});
  kit::Video()[2 * 12] = '#';  // the cell right of the window, row 1
  layout.DrawPage();
  EXPECT_EQ(kit::ScreenChar(1, 13), '#');
  EXPECT_EQ(kit::ScreenChar(2, 13), ' ');
}

struct BackCase {
  const char* name;
  std::string text;
  std::uint8_t width, height;
  std::int32_t top;   // buffer index of the top row
  std::uint8_t lines;
  std::int32_t expected;
};

class LinesBackCases : public ::testing::TestWithParam<BackCase> {};

TEST_P(LinesBackCases, MovesTheTopBack) {
  const BackCase& c = GetParam();
  Layout layout(c.text, {1, 1, c.width, c.height});
  TextScroller& s = layout.DrawPage(c.top);
  EXPECT_EQ(s.LinesBack(c.lines), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Part14, LinesBackCases,
    ::testing::Values(
        BackCase{"AtTheVeryStart", "ab cd ef\r\n", 4, 2, 0, 1, 0},
        BackCase{"OneRowInTheFirstParagraph", "ab cd ef\r\n", 4, 2, 3, 1, -3},
        BackCase{"TwoRowsForAPage", "ab cd ef\r\n", 4, 2, 6, 2, -6},
        BackCase{"PageUpStopsAtTheStart", "ab cd ef\r\n", 4, 2, 3, 2, -3},
        // Searching back from far enough: the paragraph's first line carries
        // its line feed, so one row up from "gh" lands on the line feed.
        BackCase{"OneRowBackInAFoundParagraph", "aaaaaaaa\r\nbb cc\r\ngh\r\n", 4, 1, 17, 1, -4},
        BackCase{"FirstLineCarriesTheLineFeed", "aaaaaaaa\r\nbb cc\r\ngh\r\n", 4, 1, 17, 2, -8}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellorin::stub
