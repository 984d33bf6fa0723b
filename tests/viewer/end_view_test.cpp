// End: the view it shows is the one reached by pressing Down from the top
// until the end of the text comes into view, the same rows in the same
// colours, read from one block however long the document.
#include <gtest/gtest.h>

#include <random>

#include "tests/viewer/test_support.h"

namespace vellorin::stub {
namespace {

using testing::DocumentFile;
using testing::OpenScripted;
using testing::PageSnapshot;
using testing::ScriptedScroller;

constexpr WindowBytes kWide{2, 1, 79, 24};       // the example record's 78 x 24
constexpr WindowBytes kFramed{19, 3, 62, 22};    // inside a narrow border, 44 x 20

// A page as the reader sees it: the top row's file position, where the
// end of the text is, and every cell of the window, glyph and colour.
struct View {
  std::int64_t topPos;
  std::uint8_t endX, endY;
  std::vector<std::uint16_t> cells;
  std::vector<std::string> lines;

  bool operator==(const View&) const = default;
};

View Capture(const PageSnapshot& page, const CursorWindow& w) {
  View view{page.topPos, page.endX, page.endY, {}, page.lines};
  for (int row = w.WinY1; row <= w.WinY2; ++row) {
    for (int column = w.WinX1; column <= w.WinX2; ++column) {
      view.cells.push_back(static_cast<std::uint16_t>(kit::ScreenChar(row, column) |
                                                      kit::ScreenAttr(row, column) << 8));
    }
  }
  return view;
}

// The view after Down from the top until the end is in view, and the view
// after Home and End from there; also how many blocks End read.
struct DownAndEnd {
  View down;
  View end;
  std::int64_t endBlockStart;
};

DownAndEnd PressDownThenEnd(const std::string& text, WindowBytes window,
                            std::array<std::uint8_t, 4> codes = testing::kCodes,
                            TextCharset charset = TextCharset::CodePage437) {
  DocumentFile doc(text);
  ScriptedScroller& s = OpenScripted(doc, window, codes, charset);
  DownAndEnd result{};
  int stage = 0;  // 0 going down, 1 gone home, 2 gone to the end
  s.script = [&](const PageSnapshot& page, std::size_t) -> ScrollCommand {
    switch (stage) {
      case 0:
        if (page.endX == 100) return ScrollLineDown;
        result.down = Capture(page, s);
        stage = 1;
        return ScrollTop;
      case 1:
        stage = 2;
        return ScrollBottom;
      default:
        result.end = Capture(page, s);
        result.endBlockStart = page.blockStart;
        return ScrollQuit;
    }
  };
  Viewer.ShowFrom(0);
  Viewer.Close();
  return result;
}

std::string Rows(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "row " + std::to_string(i) + "\r\n";
  return text;
}

// Words and paragraphs of every length a reader's text has, with TABs,
// form feeds and the colour codes ~ + { } in the middle of words.
std::string Prose(std::size_t size, unsigned seed, bool colours) {
  std::mt19937 rng(seed);
  std::string text;
  while (text.size() < size) {
    const unsigned pick = rng() % 100;
    if (colours && pick < 6) {
      text += "~+{}"[rng() % 4];
    } else if (pick < 8) {
      text += '\t';
    } else if (pick < 9) {
      text += '\f';
    } else {
      const int length = 1 + static_cast<int>(rng() % 11);
      for (int i = 0; i < length; ++i) text += static_cast<char>('a' + rng() % 26);
      text += rng() % 12 == 0 ? "\r\n" : " ";
    }
  }
  text.resize(size - 2);
  return text + "\r\n";
}

// UTF-8 prose: accented letters, wide characters, combining marks and the
// colour codes, in paragraphs.
std::string Utf8Prose(std::size_t size, unsigned seed) {
  static const char* const kWords[] = {"caf\u00e9", "\u6771\u4eac", "na\u0308ive", "\u00fcber", "word",
                                       "\u0391\u03b8\u03ae\u03bd\u03b1", "~red", "+green", "\U0001F600"};
  std::mt19937 rng(seed);
  std::string text;
  while (text.size() < size) {
    text += kWords[rng() % std::size(kWords)];
    text += rng() % 10 == 0 ? "\r\n" : " ";
  }
  return text + "\r\n";
}

class EndViewTest : public ::testing::Test {
 protected:
  void SetUp() override { kit::Start(backend); }
  void TearDown() override { Viewer.Close(); }
  kit::TestBackend backend;
};

TEST_F(EndViewTest, EndShowsWhatDownFromTheTopShowsFirstWithTheEndInView) {
  struct Case {
    const char* name;
    std::string text;
    WindowBytes window = kWide;
    std::array<std::uint8_t, 4> codes = testing::kCodes;
    TextCharset charset = TextCharset::CodePage437;
  };
  const Case cases[] = {
      {"30 rows", Rows(30)},
      {"60 rows", Rows(60)},
      {"100 rows", Rows(100)},
      {"rows in a framed window", Rows(100), kFramed},
      {"a text that fits", Rows(10)},
      {"exactly a window of rows", Rows(24)},
      {"one row more than the window", Rows(25)},
      {"prose of one block", Prose(9000, 1, false)},
      {"prose of many blocks", Prose(120000, 2, false)},
      {"prose with colour codes", Prose(60000, 3, true)},
      {"colour codes in a framed window", Prose(60000, 4, true), kFramed},
      {"codes switched off", Prose(30000, 5, true), kWide, testing::kNoCodes},
      // The block End loads starts close to the end: a block step and a
      // few rows, and a block step and a little less than a third of one.
      {"just past a block step", Prose(13332 + 300, 6, false)},
      {"a block's worth before the end", Prose(2 * 13332 + 6000, 7, false)},
      {"rows ending in an empty paragraph", Rows(50) + "\r\n\r\n"},
      // A text that does not end with a paragraph end shows its last byte
      // only at the top of a page, and Down comes to rest there.
      {"no paragraph end at the end", Rows(40) + "last"},
      // In UTF-8 rows are counted in columns, a wide character takes two
      // and a mark none, and the block End reads may begin inside a
      // character.
      {"UTF-8 prose of many blocks", Utf8Prose(90000, 8), kWide, testing::kCodes, TextCharset::Utf8},
      {"UTF-8 in a framed window", Utf8Prose(30000, 9), kFramed, testing::kCodes, TextCharset::Utf8},
      {"UTF-8 after a paragraph longer than a block", Utf8Prose(20000, 10) + std::string(40000, 'x') +
       "\r\n" + Utf8Prose(7000, 11), kWide, testing::kCodes, TextCharset::Utf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DownAndEnd seen = PressDownThenEnd(c.text, c.window, c.codes, c.charset);
    EXPECT_EQ(seen.end, seen.down);
    EXPECT_FALSE(seen.end.lines.empty());
  }
}

TEST_F(EndViewTest, TheEndIsOnTheWindowsLastRow) {
  const DownAndEnd seen = PressDownThenEnd(Rows(100), kWide);
  ASSERT_EQ(seen.end.lines.size(), 24u);
  EXPECT_EQ(seen.end.lines.front(), "row 77");
  EXPECT_EQ(seen.end.lines.back(), "row 100");
  EXPECT_EQ(seen.end.endY, 24);
  EXPECT_EQ(seen.end.endX, 2 + 7 - 1);
}

TEST_F(EndViewTest, ATextThatFitsIsShownFromTheTop) {
  const DownAndEnd seen = PressDownThenEnd(Rows(10), kWide);
  EXPECT_EQ(seen.end.lines.front(), "row 1");
  EXPECT_EQ(seen.end.lines[9], "row 10");
  EXPECT_EQ(seen.end.lines[10], "");
}

// A million rows: End reads the one block that holds the end, and shows
// the last 24 rows.
TEST_F(EndViewTest, AMillionRowsEndWithTheLastOnTheLastRow) {
  DocumentFile doc(Rows(1000000));
  ScriptedScroller& s = OpenScripted(doc, kWide);
  s.script = [](const PageSnapshot&, std::size_t call) { return call == 0 ? ScrollBottom : ScrollQuit; };
  Viewer.ShowFrom(0);
  const PageSnapshot& end = s.pages.back();
  ASSERT_EQ(end.lines.size(), 24u);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(end.lines[static_cast<std::size_t>(i)], "row " + std::to_string(999977 + i));
  EXPECT_EQ(end.blockStart, Viewer.LastBlockStart);
  EXPECT_GE(Viewer.TextEnd - end.blockStart, 20000 - 13332);
}

// A paragraph longer than what the block holds before the end has no start
// to lay out from in that block: its rows run from the block's first
// character, and the end is still on the last row.
TEST_F(EndViewTest, AParagraphLongerThanTheBlockIsLaidOutFromTheBlocksStart) {
  std::string text;
  for (int i = 0; text.size() < 60000; ++i) text.append("w").append(std::to_string(i % 1000)).append(" ");
  text += "\r\n";
  DocumentFile doc(text);
  ScriptedScroller& s = OpenScripted(doc, kWide);
  s.script = [](const PageSnapshot&, std::size_t call) { return call == 0 ? ScrollBottom : ScrollQuit; };
  Viewer.ShowFrom(0);
  const PageSnapshot& end = s.pages.back();
  EXPECT_GT(end.topPos, Viewer.LastBlockStart);
  EXPECT_EQ(end.endY, 24);
  EXPECT_NE(end.lines.back(), "");
  EXPECT_FALSE(end.atTop);
}

}  // namespace
}  // namespace vellorin::stub
