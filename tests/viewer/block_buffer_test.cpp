// The block buffer: opening, the last block with its screenful
// estimate, ShowFrom's first block, MoveBlock's table, and Close.
#include <gtest/gtest.h>

#include <dirent.h>

#include "tests/viewer/test_support.h"
#include "viewer/stub.h"

namespace vellorin::stub {
namespace {

using testing::DocumentFile;
using testing::kCodes;
using testing::kColours;
using testing::OpenScripted;
using testing::PageSnapshot;
using testing::ScriptedScroller;

// A window from column 2 to 79 and row 1 to 24.
constexpr WindowBytes kWide{2, 1, 79, 24};

// Counts the entries in /proc/self/fd. The count includes "." and ".." and the descriptor the
// listing itself holds, so only differences between two calls are meaningful.
int OpenDescriptors() {
  int n = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir) != nullptr) ++n;
    closedir(dir);
  }
  return n;
}

// "wordN" words, where every 13th word is followed by CR LF and the others by a space. The text is
// cut to exactly length bytes, so it may end in the middle of a word.
std::string Prose(std::size_t length) {
  std::string text;
  for (int i = 0; text.size() < length; ++i) {
    text += "word" + std::to_string(i % 1000) + (i % 13 == 12 ? "\r\n" : " ");
  }
  text.resize(length);
  return text;
}

// Viewer, Scroller, TextBuffer and ScanPos are shared globals. Each test starts the kit on a fresh
// backend, and TearDown closes the viewer so that a failed test cannot leave a file open for the
// next one.
class BlockBufferTest : public ::testing::Test {
 protected:
  void SetUp() override { kit::Start(backend); }
  void TearDown() override { Viewer.Close(); }
  void Open(const DocumentFile& doc) {
    // A buffer of 20000 bytes and a reserve of 4000. Because ASSERT_TRUE sits in a void helper, a
    // failure returns only from Open, not from the test.
    ASSERT_TRUE(Viewer.Open(20000, 4000, doc.TextStart(), kWide, kColours, kCodes, doc.Path()));
  }
  kit::TestBackend backend;
};

TEST_F(BlockBufferTest, OpenSetsTheSizesAndTheMarks) {
  DocumentFile doc(Prose(50000));
  Open(doc);
  EXPECT_TRUE(Viewer.FileOpen);
  EXPECT_EQ(Viewer.BufferSize, 20000);
  EXPECT_EQ(Viewer.Reserve, 4000);
  EXPECT_EQ(Viewer.BlockStep, 13332);
  // Here the low and high water marks add up to BufferSize: 4500 + 15500 = 20000.
  EXPECT_EQ(Viewer.HighWater, 15500);
  EXPECT_EQ(Viewer.TextStart, doc.TextStart());
  // TextEnd is inclusive: the last byte of a 50000-byte text is at TextStart + 49999.
  EXPECT_EQ(Viewer.TextEnd, doc.TextStart() + 50000 - 1);
  // A block at 2 * 13332 = 26664 covers up to 46663, which falls short of the last byte at 49999.
  // The block at 39996 reaches the end.
  EXPECT_EQ(Viewer.LastBlockStart, doc.TextStart() + 3 * 13332);
  // The buffer is one byte longer than BufferSize.
  EXPECT_EQ(TextBuffer.size(), 20001u);
  EXPECT_EQ(ScanPos, 0);
  ASSERT_NE(Scroller, nullptr);
  EXPECT_EQ(Scroller->LowWater, 4500);
  EXPECT_EQ(Scroller->HighWater, 15500);
}

// Worked cases: 20001 bytes end at offset 20000, just past the first block's bytes 0 to 19999, so
// the last block moves to 13332. A text of 46664 bytes ends at 46663, exactly the last byte of the
// block at 26664, while one more byte needs the block at 39996.
struct LastBlockCase {
  const char* name;
  std::size_t textLength;
  std::int64_t lastBlock;  // counted from the text start
};

class LastBlockCases : public ::testing::TestWithParam<LastBlockCase> {};

TEST_P(LastBlockCases, TheLastBlockIsTheFirstThatHoldsTheEnd) {
  kit::TestBackend backend;
  kit::Start(backend);
  DocumentFile doc(Prose(GetParam().textLength));
  ASSERT_TRUE(Viewer.Open(20000, 4000, doc.TextStart(), kWide, kColours, kCodes, doc.Path()));
  EXPECT_EQ(Viewer.LastBlockStart - doc.TextStart(), GetParam().lastBlock);
  Viewer.Close();
}

// A block holds 20000 bytes: the last block is the first one whose 20000
// bytes reach the end, so at least 6668 bytes before the end lie in it.
INSTANTIATE_TEST_SUITE_P(
    Blocks, LastBlockCases,
    ::testing::Values(LastBlockCase{"OneStep", 13000, 0},
                      LastBlockCase{"AWholeBuffer", 20000, 0},
                      LastBlockCase{"ABufferAndOneByte", 20001, 13332},
                      LastBlockCase{"ThreeStepsAndABit", 3 * 13332 + 5000, 2 * 13332},
                      LastBlockCase{"TheEndOnTheBuffersLastByte", 3 * 13332 + 6668, 2 * 13332},
                      LastBlockCase{"OneByteBeyond", 3 * 13332 + 6669, 3 * 13332}),
    [](const auto& info) { return std::string(info.param.name); });

// In a 10000-byte text BlockLimit is TextEnd, so MoveBlock returns 0 in both directions. The End
// page is still drawn from the first block.
TEST_F(BlockBufferTest, OneBlockTextNeverLoadsAnotherBlock) {
  DocumentFile doc(Prose(10000));
  ScriptedScroller& s = OpenScripted(doc, kWide);
  s.script = [](const PageSnapshot&, std::size_t call) -> ScrollCommand {
    return call == 0 ? ScrollBottom : ScrollQuit;
  };
  Viewer.ShowFrom(0);
  EXPECT_EQ(Viewer.BlockLimit, Viewer.TextEnd);
  EXPECT_EQ(Viewer.MoveBlock(ScrollPageDown), 0);
  EXPECT_EQ(Viewer.BlockStart, doc.TextStart());
  EXPECT_EQ(Viewer.MoveBlock(ScrollPageUp), 0);
  EXPECT_EQ(Viewer.BlockNumber, 1);
  ASSERT_EQ(s.pages.size(), 2u);
  EXPECT_EQ(s.pages[1].blockStart, doc.TextStart());
}

// 13632 bytes fit in one 20000-byte block, so the last block is the first.
TEST_F(BlockBufferTest, StepPlus300TextBottomIsBlockOneAndGoesNoFurtherBack) {
  DocumentFile doc(Prose(13332 + 300));
  Open(doc);
  ASSERT_EQ(Viewer.LastBlockStart, doc.TextStart());
  backend.AddKeys({keys::End, keys::Esc});
  Viewer.ShowFrom(0);
  EXPECT_EQ(Viewer.BlockNumber, 1);
  EXPECT_EQ(Viewer.MoveBlock(ScrollPageUp), 0);
  EXPECT_EQ(Viewer.BlockStart, doc.TextStart());
}

TEST_F(BlockBufferTest, MoveBlockTable) {
  DocumentFile doc(Prose(50000));
  Open(doc);
  backend.AddKey(keys::Esc);
  Viewer.ShowFrom(0);
  const std::int64_t ts = doc.TextStart();
  // For a full block, BlockLimit lies HighWater bytes past the block start.
  EXPECT_EQ(Viewer.BlockLimit, ts + 15500);
  // MoveBlock returns how many bytes the block start moved, and 0 when it cannot move.
  EXPECT_EQ(Viewer.MoveBlock(ScrollPageUp), 0);  // block 1
  EXPECT_EQ(Viewer.MoveBlock(ScrollPageDown), 13332);
  EXPECT_EQ(Viewer.BlockStart, ts + 13332);
  EXPECT_EQ(Viewer.BlockNumber, 2);
  EXPECT_EQ(Viewer.ReadCount, 20000);
  EXPECT_EQ(Viewer.BlockLimit, ts + 15500 + 13332);
  EXPECT_EQ(Viewer.MoveBlock(ScrollPageDown), 13332);
  EXPECT_EQ(Viewer.MoveBlock(ScrollPageDown), 13332);  // block 4: 50000 - 39996 bytes
  // The fourth block reads only 50000 - 39996 = 10004 bytes.
  EXPECT_EQ(Viewer.ReadCount, 50000 - 3 * 13332);
  // The limit is pulled back by how far the read fell short of HighWater, plus one: 15500 - 10004
  // + 1 = 5497. That gives ts + 55496 - 5497 = ts + 49999, which is TextEnd.
  EXPECT_EQ(Viewer.BlockLimit, ts + 15500 + 3 * 13332 - (15500 - (50000 - 3 * 13332) + 1));
  EXPECT_EQ(Viewer.BlockLimit, Viewer.TextEnd);
  EXPECT_EQ(Viewer.MoveBlock(ScrollPageDown), 0);  // nothing after the end
  EXPECT_EQ(Viewer.BlockNumber, 4);
  EXPECT_EQ(Viewer.MoveBlock(ScrollPageUp), -13332);
  EXPECT_EQ(Viewer.BlockNumber, 3);
  EXPECT_EQ(Viewer.MoveBlock(ScrollTop), 0);
  EXPECT_EQ(Viewer.BlockStart, ts);
  EXPECT_EQ(Viewer.BlockLimit, ts + 15500);
  EXPECT_EQ(Viewer.MoveBlock(ScrollBottom), 0);
  EXPECT_EQ(Viewer.BlockStart, Viewer.LastBlockStart);
  EXPECT_EQ(Viewer.BlockNumber, 4);
  EXPECT_EQ(Viewer.BlockLimit, Viewer.TextEnd);
  // Commands other than page and top/bottom moves leave the block alone and return 0.
  EXPECT_EQ(Viewer.MoveBlock(ScrollLineDown), 0);
  EXPECT_EQ(Viewer.MoveBlock(ScrollQuit), 0);
}

TEST_F(BlockBufferTest, ShowFromNearTheEndStarts100BytesBefore) {
  DocumentFile doc(Prose(30000));
  ScriptedScroller& s = OpenScripted(doc, kWide);
  // A start past the end is replaced by TextEnd - 100 = ts + 29899. Dividing its offset by the
  // step gives 29899 / 13332 = 2 (rounded down), so block 3 at 26664 is loaded, and the top offset
  // is 29899 - 26664 = 3235.
  Viewer.ShowFrom(doc.TextStart() + 30000 + 50);
  const std::int64_t position = Viewer.TextEnd - 100;
  EXPECT_EQ(Viewer.BlockStart, doc.TextStart() + 13332 * 2);
  EXPECT_EQ(Viewer.BlockNumber, 3);
  EXPECT_EQ(s.pages[0].topPos, position);
  EXPECT_EQ(s.pages[0].topOffset, position - Viewer.BlockStart);
}

TEST_F(BlockBufferTest, ShowFromNearTheEndOfATinyTextStartsAtTheText) {
  DocumentFile doc("tiny text\r\n");
  ScriptedScroller& s = OpenScripted(doc, kWide);
  // TextEnd - 100 would fall before TextStart, so the page starts at the text's first byte and
  // counts as the top.
  Viewer.ShowFrom(doc.TextStart() + 50);  // 100 before the end lies before the text
  EXPECT_EQ(Viewer.BlockStart, doc.TextStart());
  EXPECT_EQ(s.pages[0].topOffset, 0);
  EXPECT_EQ(s.pages[0].topPos, doc.TextStart());
  EXPECT_TRUE(s.pages[0].atTop);
  EXPECT_EQ(s.pages[0].lines[0], "tiny text");
}

TEST_F(BlockBufferTest, ShortReadsAreNeverShown) {
  // Block 1 ends in 'Z' words that stay in the buffer behind every later,
  // shorter block; the end of the text is "THE END".
  std::string text = Prose(13332);
  // This fills the first buffer up to byte 19999, so its tail is Zs. Later blocks read fewer
  // bytes, and those stale Zs remain beyond ReadCount.
  text += std::string(20000 - 13332, 'Z');
  text += Prose(3000) + "\r\nTHE END\r\n";
  DocumentFile doc(text);
  ScriptedScroller& s = OpenScripted(doc, kWide);
  s.script = [](const PageSnapshot& p, std::size_t call) -> ScrollCommand {
    if (call == 0) return ScrollBottom;
    // endX of 100 means the end of the text is out of view, so the script pages down until the end
    // shows.
    return p.endX == 100 ? ScrollPageDown : ScrollQuit;
  };
  Viewer.ShowFrom(0);
  EXPECT_LT(Viewer.ReadCount, 20000);
  const PageSnapshot& last = s.pages.back();
  std::string shown;
  for (const std::string& line : last.lines) shown += line + "\n";
  EXPECT_NE(shown.find("THE END\n"), std::string::npos) << shown;
  // Nothing but empty rows may follow "THE END"; stale buffer bytes showing up would put text
  // there.
  EXPECT_EQ(shown.substr(shown.find("THE END\n") + 8).find_first_not_of('\n'), std::string::npos)
      << shown;
}

TEST_F(BlockBufferTest, CloseLeavesNothingOpen) {
  const int before = OpenDescriptors();
  DocumentFile doc(Prose(5000));
  Open(doc);
  // Open holds exactly one descriptor for the document.
  EXPECT_EQ(OpenDescriptors(), before + 1);
  Viewer.Close();
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_FALSE(Viewer.FileOpen);
  EXPECT_EQ(Scroller, nullptr);
  EXPECT_TRUE(TextBuffer.empty());
}

// Open reports failure, and ShowFrom then ends the program with exit code 103 through
// kit::ProgramEnded instead of returning.
TEST_F(BlockBufferTest, FailedOpenYieldsNothingAndShowFromEndsWith103) {
  EXPECT_FALSE(Viewer.Open(20000, 4000, 64, kWide, kColours, kCodes, "/nonexistent/doc"));
  EXPECT_FALSE(Viewer.FileOpen);
  try {
    Viewer.ShowFrom(0);
    FAIL() << "ShowFrom returned";
  } catch (const kit::ProgramEnded& ended) {
    EXPECT_EQ(ended.exitCode, 103);
  }
}

TEST_F(BlockBufferTest, EmptyTextEndsWithRuntimeError100) {
  DocumentFile doc("");
  try {
    Viewer.Open(20000, 4000, doc.TextStart(), kWide, kColours, kCodes, doc.Path());
    FAIL() << "Open returned";
  } catch (const kit::ProgramEnded& ended) {
    EXPECT_EQ(ended.exitCode, 100);
  }
  // Open ended partway with code 100, so the test closes the file and clears FileOpen itself
  // before TearDown runs.
  Viewer.DocFile.CloseIgnoringErrors();
  Viewer.FileOpen = false;
}

// ShowingCycle takes the document, the window, the colours and the codes from Stub() rather than
// from arguments. A single Esc ends it, with every key consumed, no printing requested and the
// file left closed.
TEST_F(BlockBufferTest, ShowingCycleEndsOnEsc) {
  DocumentFile doc(Prose(5000), 13772);
  Stub().Image = {doc.Path(), 13772 - 42};
  Stub().TextRect = kWide;
  Stub().TextColours = kColours;
  Stub().CodeChars = kCodes;
  backend.AddKey(keys::Esc);
  ShowingCycle();
  EXPECT_EQ(backend.KeysLeft(), 0u);
  EXPECT_FALSE(Stub().PrintRequested);
  EXPECT_FALSE(Viewer.FileOpen);
}

}  // namespace
}  // namespace vellorin::stub
