// The page loop: where the top row goes for each command, the
// water marks and the block requests, and what GetCommand is told.
#include <gtest/gtest.h>

#include "tests/viewer/test_support.h"

namespace vellorin::stub {
namespace {

using testing::DocumentFile;
using testing::OpenScripted;
using testing::PageSnapshot;
using testing::ScriptedScroller;
using testing::UniformParagraphs;

// Reading the window as X1, Y1, X2, Y2, it is 78 columns (2 to 79) by 24 rows, which is why 78*3
// bytes fill exactly three rows below.
constexpr WindowBytes kWide{2, 1, 79, 24};

// Each test starts the test backend before opening a viewer and closes the shared Viewer
// afterwards, so no open document carries over into the next test.
class PageLoopTest : public ::testing::Test {
 protected:
  void SetUp() override { kit::Start(backend); }
  void TearDown() override { Viewer.Close(); }
  kit::TestBackend backend;
};

// Commands from a list, then Esc.
ScriptedScroller::Script Commands(std::vector<ScrollCommand> list) {
  // The list is captured by value, so it outlives the call. Once the calls pass its end, every
  // answer is ScrollQuit, which ends ShowFrom's loop.
  return [list](const PageSnapshot&, std::size_t call) {
    return call < list.size() ? list[call] : ScrollQuit;
  };
}

TEST_F(PageLoopTest, FirstPageStartsAtTheTextStartAtTheTop) {
  DocumentFile doc(UniformParagraphs(21, 20, 1000));
  ScriptedScroller& s = OpenScripted(doc, kWide);
  Viewer.ShowFrom(0);
  // One snapshot means the first command asked for already ended the loop.
  ASSERT_EQ(s.pages.size(), 1u);
  EXPECT_EQ(s.pages[0].topOffset, 0);
  EXPECT_EQ(s.pages[0].topPos, doc.TextStart());
  EXPECT_TRUE(s.pages[0].atTop);
  // The first row's 19 characters plus the two-byte pair make the 21 bytes before the next row
  // start.
  EXPECT_EQ(s.pages[0].lines[0], std::string(19, 'f'));
}

// 100 in both coordinates stands for an end that is not on the page.
TEST_F(PageLoopTest, PageNotReachingTheEndPasses100And100) {
  DocumentFile doc(UniformParagraphs(21, 20, 5000));
  ScriptedScroller& s = OpenScripted(doc, kWide);
  Viewer.ShowFrom(0);
  EXPECT_EQ(s.pages[0].endX, 100);
  EXPECT_EQ(s.pages[0].endY, 100);
}

// 234 'w' fill rows 1 to 3, so the pair sits alone on row 4: endY = 4, and endX = WinX1 - 1 = 1,
// left of any cell.
TEST_F(PageLoopTest, EndOnARowOfOnlyThePairPassesTheColumnLeftOfTheWindow) {
  // Three rows of text; the pair alone on row 4.
  DocumentFile doc(std::string(78 * 3, 'w') + "\r\n");
  ScriptedScroller& s = OpenScripted(doc, kWide);
  Viewer.ShowFrom(0);
  EXPECT_EQ(s.pages[0].endX, 1);  // WinX1 - 1
  EXPECT_EQ(s.pages[0].endY, 4);
}

// "three" on the second row ends in cell 5: endX = WinX1 + 5 - 1 = 9 and endY = WinY1 + 2 - 1 = 4.
TEST_F(PageLoopTest, EndInViewPassesTheLastPaintedCell) {
  DocumentFile doc("one two\r\nthree\r\n");
  ScriptedScroller& s = OpenScripted(doc, {5, 3, 40, 10});
  Viewer.ShowFrom(0);
  EXPECT_EQ(s.pages[0].endX, 5 + 5 - 1);
  EXPECT_EQ(s.pages[0].endY, 3 + 2 - 1);
}

TEST_F(PageLoopTest, LineDownBeyondTheHighWaterMarkMovesTheBlockFirst) {
  // Row starts at 21 + 20k: one of them is 15501.
  DocumentFile doc(UniformParagraphs(21, 20, 60000));
  ScriptedScroller& s = OpenScripted(doc, kWide);
  // Pages down while a whole page of 24 twenty-byte rows still stays at or below 15501, then steps
  // one row at a time. One step down from 15501 crosses the mark, and the script quits as soon as
  // block 2 shows, so the last two snapshots are the crossing.
  s.script = [](const PageSnapshot& p, std::size_t) -> ScrollCommand {
    if (p.blockNumber > 1) return ScrollQuit;
    if (p.topOffset + 24 * 20 <= 15501) return ScrollPageDown;
    return ScrollLineDown;
  };
  Viewer.ShowFrom(0);
  const PageSnapshot& before = s.pages[s.pages.size() - 2];
  const PageSnapshot& after = s.pages.back();
  // After the move the block starts 13332 bytes in, so the top offset is rebased: 15521 - 13332 =
  // 2189. The first row matching the old second row shows that the view moved by exactly one row.
  EXPECT_EQ(before.topOffset, 15501);
  EXPECT_EQ(before.blockNumber, 1);
  EXPECT_EQ(after.blockNumber, 2);
  EXPECT_EQ(after.blockStart, doc.TextStart() + 13332);
  EXPECT_EQ(after.topOffset, 15501 - 13332 + 20);
  EXPECT_EQ(after.topPos, doc.TextStart() + 15521);
  EXPECT_EQ(after.lines[0], before.lines[1]);
}

// A top exactly at 15500 is not past the mark, so the next line down (to 15520) stays in block 1.
TEST_F(PageLoopTest, AtTheHighWaterMarkItselfNoBlockMoves) {
  // Row starts at 20k: 15500 is one of them.
  DocumentFile doc(UniformParagraphs(20, 20, 60000));
  ScriptedScroller& s = OpenScripted(doc, kWide);
  s.script = [](const PageSnapshot& p, std::size_t) -> ScrollCommand {
    if (p.topOffset > 15500) return ScrollQuit;
    if (p.topOffset + 24 * 20 <= 15500) return ScrollPageDown;
    return ScrollLineDown;
  };
  Viewer.ShowFrom(0);
  EXPECT_EQ(s.pages[s.pages.size() - 2].topOffset, 15500);
  EXPECT_EQ(s.pages.back().topOffset, 15520);
  EXPECT_EQ(s.pages.back().blockNumber, 1);
}

// With no earlier block to load, a line up from 4499 just steps back one 20-byte row to 4479. The
// page ups that follow must come to rest at the text start.
TEST_F(PageLoopTest, LineUpBelowTheLowWaterMarkInTheFirstBlockStaysInIt) {
  // Row starts at 19 + 20k: 4499 is one of them.
  DocumentFile doc(UniformParagraphs(19, 20, 60000));
  ScriptedScroller& s = OpenScripted(doc, kWide);
  bool wentUp = false;
  s.script = [&wentUp](const PageSnapshot& p, std::size_t) -> ScrollCommand {
    if (wentUp) return p.atTop ? ScrollQuit : ScrollPageUp;
    if (p.topOffset == 4499) {
      wentUp = true;
      return ScrollLineUp;
    }
    return p.topOffset + 24 * 20 <= 4499 ? ScrollPageDown : ScrollLineDown;
  };
  Viewer.ShowFrom(0);
  auto it = std::find_if(s.pages.begin(), s.pages.end(),
                         [](const PageSnapshot& p) { return p.topOffset == 4499; });
  ASSERT_NE(it, s.pages.end());
  ASSERT_NE(it + 1, s.pages.end());
  EXPECT_EQ((it + 1)->topOffset, 4479);
  EXPECT_EQ((it + 1)->blockNumber, 1);
  EXPECT_EQ(s.pages.back().topOffset, 0);
  EXPECT_EQ(s.pages.back().topPos, doc.TextStart());
  EXPECT_TRUE(s.pages.back().atTop);
}

TEST_F(PageLoopTest, UpAtTheVeryStartRedrawsTheSamePage) {
  DocumentFile doc(UniformParagraphs(21, 20, 5000));
  ScriptedScroller& s = OpenScripted(doc, kWide);
  s.script = Commands({ScrollLineUp, ScrollPageUp});
  Viewer.ShowFrom(0);
  // The first page, then one redraw each for LineUp and PageUp, all unchanged.
  ASSERT_EQ(s.pages.size(), 3u);
  for (const PageSnapshot& p : s.pages) {
    EXPECT_EQ(p.topOffset, 0);
    EXPECT_EQ(p.topPos, doc.TextStart());
    EXPECT_TRUE(p.atTop);
    EXPECT_EQ(p.lines, s.pages[0].lines);
  }
}

// Line down moves by the first row's 21 bytes, page down by 24 rows of 20, and line up back one
// row to 481. Page up then goes back 24 rows, 23 of 20 plus the first of 21, and lands exactly on
// 0.
TEST_F(PageLoopTest, StepSizesOfTheCommands) {
  DocumentFile doc(UniformParagraphs(21, 20, 5000));
  ScriptedScroller& s = OpenScripted(doc, kWide);
  s.script = Commands({ScrollLineDown, ScrollPageDown, ScrollLineUp, ScrollPageUp});
  Viewer.ShowFrom(0);
  ASSERT_EQ(s.pages.size(), 5u);
  EXPECT_EQ(s.pages[1].topOffset, 21);
  EXPECT_EQ(s.pages[2].topOffset, 21 + 24 * 20);
  EXPECT_EQ(s.pages[3].topOffset, 21 + 23 * 20);
  EXPECT_EQ(s.pages[4].topOffset, 0);
}

TEST_F(PageLoopTest, BottomPutsTheEndOfATextShorterThanABlockOnTheLastRow) {
  std::string text;
  // About 5000 bytes of space-separated words, so there are row breaks and the text is shorter
  // than one block.
  for (int i = 0; text.size() < 5000; ++i) text += "word" + std::to_string(i) + " ";
  text += "\r\n";
  DocumentFile doc(text);
  ScriptedScroller& s = OpenScripted(doc, kWide);
  s.script = Commands({ScrollBottom});
  Viewer.ShowFrom(0);
  ASSERT_EQ(s.pages.size(), 2u);
  const PageSnapshot& bottom = s.pages[1];
  EXPECT_EQ(bottom.topPos, doc.TextStart() + bottom.topOffset);
  EXPECT_EQ(bottom.endY, 24);
  EXPECT_NE(bottom.lines.back(), "");
  // A row start: the byte before the view is the space that ends a row.
  EXPECT_EQ(text[static_cast<std::size_t>(bottom.topPos - doc.TextStart() - 1)], ' ');
  EXPECT_FALSE(bottom.atTop);
}

// End in a later block whose view starts at the block's first character
// (the one paragraph there has fewer rows than the window): TopPos is the
// block's file position, AtTop is false, and no row shows a byte of the
// block before.
TEST_F(PageLoopTest, BottomAtTheStartOfALaterBlockKeepsTopPosTrue) {
  // Spaces every 7 bytes from offset 50 let the 13332-byte first block break into rows. The codes
  // that follow take no column, so the last block's only visible paragraph is "zzzz".
  std::string text(13332, 'q');
  for (std::size_t i = 50; i < text.size(); i += 7) text[i] = ' ';
  text += std::string(6690, '~') + "zzzz\r\n";  // colour codes take no room
  DocumentFile doc(text);
  ScriptedScroller& s = OpenScripted(doc, kWide);
  ASSERT_EQ(Viewer.LastBlockStart, doc.TextStart() + 13332);
  s.script = Commands({ScrollBottom});
  Viewer.ShowFrom(0);
  const PageSnapshot& bottom = s.pages.back();
  EXPECT_EQ(bottom.topOffset, 0);
  EXPECT_EQ(bottom.topPos, Viewer.LastBlockStart);
  EXPECT_FALSE(bottom.atTop);
  EXPECT_EQ(bottom.lines[0], "zzzz");
  EXPECT_EQ(bottom.lines[1], "");
}

// Bottom has to move past block 1, so Top is shown to load the first block again and draw the very
// first page.
TEST_F(PageLoopTest, TopAfterHomeIsTheTextStart) {
  DocumentFile doc(UniformParagraphs(21, 20, 60000));
  ScriptedScroller& s = OpenScripted(doc, kWide);
  s.script = Commands({ScrollBottom, ScrollTop});
  Viewer.ShowFrom(0);
  ASSERT_EQ(s.pages.size(), 3u);
  EXPECT_GT(s.pages[1].blockNumber, 1);
  EXPECT_EQ(s.pages[2].topPos, doc.TextStart());
  EXPECT_EQ(s.pages[2].blockNumber, 1);
  EXPECT_EQ(s.pages[2].lines, s.pages[0].lines);
}

}  // namespace
}  // namespace vellorin::stub
