// The scrolling window object: its constructor levels, the clipped text
// window, and the order of its slots.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/viewer/test_support.h"

namespace vellorin::stub {
namespace {

using testing::DocumentFile;
using testing::kCodes;
using testing::kColours;

// The default window for Build: columns 2 to 79 and rows 1 to 24, so 78 columns by 24 rows.
constexpr WindowBytes kWide{2, 1, 79, 24};  // 78 x 24, the example record's

// The scroller's text starts at the document's text start, and its last block also starts there,
// so the whole text is one block. The text ends at start + textLength - 1: with the default start
// of 64 and a length of 7, the end is 70. As the text-level test checks, 4500 and 15500 become
// LowWater and HighWater.
Owned<TextScroller> Build(const DocumentFile& doc, std::size_t textLength,
                                    WindowBytes window = kWide) {
  const std::int64_t start = doc.TextStart();
  return TextScroller::New(window, kColours, kCodes, 4500, 15500, start, start,
                           start + static_cast<std::int64_t>(textLength) - 1, doc.Path());
}

class TextScrollerTest : public ::testing::Test {
 protected:
  // Every test starts the kit on its own fresh test back end before any scroller is built.
  void SetUp() override { kit::Start(backend_); }
  kit::TestBackend backend_;
};

// Window {5, 3, 44, 12} gives Width 44 - 5 + 1 = 40, Height 12 - 3 + 1 = 10 and 400 cells. The
// cursor and its previous place both start at the top-left corner.
TEST_F(TextScrollerTest, WindowLevelSetsTheCursorAndTheSizes) {
  DocumentFile doc("hello\r\n");
  auto s = Build(doc, 7, {5, 3, 44, 12});
  EXPECT_TRUE(s->AtTop);
  EXPECT_FALSE(s->AtBottom);
  EXPECT_EQ(s->WinX1, 5);
  EXPECT_EQ(s->WinY2, 12);
  EXPECT_EQ(s->CurX, 5);
  EXPECT_EQ(s->CurY, 3);
  EXPECT_EQ(s->PrevX, 5);
  EXPECT_EQ(s->PrevY, 3);
  EXPECT_EQ(s->Width, 40);
  EXPECT_EQ(s->Height, 10);
  EXPECT_EQ(s->Cells, 400);
}

TEST_F(TextScrollerTest, TextLevelSetsColoursCodesAndRowOffsets) {
  DocumentFile doc("hello\r\n");
  auto s = Build(doc, 7, {5, 3, 44, 12});
  EXPECT_TRUE(s->CodesEnabled);
  EXPECT_EQ(s->CurrentAttr, kColours[0]);
  EXPECT_EQ(s->ColourAttr, kColours);
  EXPECT_EQ(s->CodeChar, kCodes);
  EXPECT_EQ(s->TopOffset, 0);
  EXPECT_EQ(s->Pending, 0);
  EXPECT_EQ(s->LastCommand, 0);
  EXPECT_EQ(s->LowWater, 4500);
  EXPECT_EQ(s->HighWater, 15500);
  // The offsets are into 80-column video memory at 2 bytes a cell. Window row r is screen row 3 +
  // r - 1, so its offset is (3 - 1 + r - 1) * 160, plus (5 - 1) * 2 = 8 for the left edge. Row 1
  // gives 328.
  for (int r = 1; r <= 10; ++r) EXPECT_EQ(s->RowOffset[r - 1], (3 - 1 + r - 1) * 160 + 4 * 2);
}

TEST_F(TextScrollerTest, RowOffsetsOfAFullWidthWindow) {
  DocumentFile doc("hello\r\n");
  auto s = Build(doc, 7, {1, 2, 80, 25});
  // A left edge of 1 adds nothing, and row 1 is screen row 2, so its offset is 160.
  for (int r = 1; r <= s->Height; ++r) EXPECT_EQ(s->RowOffset[r - 1], (2 + r - 2) * 160);
}

struct ClipCase {
  const char* name;
  WindowBytes given;
  WindowBytes used;
};

class ClipCases : public ::testing::TestWithParam<ClipCase> {};

TEST_P(ClipCases, TheWindowIsClippedToTheScreen) {
  EXPECT_EQ(ClipTextWindow(GetParam().given), GetParam().used);
}

// Edges of 0 are raised to 1, and right and bottom edges are cut to 80 and 25. A window that is
// inverted or wholly off the screen becomes the whole screen, and a narrow window or a single cell
// is kept as given.
INSTANTIATE_TEST_SUITE_P(
    Records, ClipCases,
    ::testing::Values(ClipCase{"EditorRecordUnchanged", {2, 1, 79, 24}, {2, 1, 79, 24}},
                      ClipCase{"ZeroEdgesPulledIn", {0, 0, 80, 25}, {1, 1, 80, 25}},
                      ClipCase{"BeyondTheScreen", {3, 2, 200, 99}, {3, 2, 80, 25}},
                      ClipCase{"InvertedGivesTheWholeScreen", {60, 5, 20, 20}, {1, 1, 80, 25}},
                      ClipCase{"WhollyOffGivesTheWholeScreen", {81, 26, 90, 30}, {1, 1, 80, 25}},
                      ClipCase{"NarrowIsKept", {10, 1, 12, 25}, {10, 1, 12, 25}},
                      ClipCase{"OneCell", {80, 25, 80, 25}, {80, 25, 80, 25}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextScrollerTest, AnImpossibleWindowNeverWritesOutsideVideoMemory) {
  DocumentFile doc("some text\r\n");
  // This window starts past column 80, so the whole 80 by 25 screen is used. The last row's offset
  // is 24 * 160 = 3840, and 3840 + 2 * 79 + 1 = 3999 is the attribute byte of the last cell.
  auto s = Build(doc, 11, {200, 0, 255, 255});
  EXPECT_EQ(s->Height, 25);
  EXPECT_EQ(s->RowOffset[24] + 2 * (s->Width - 1) + 1, 3999);
}

// The bottom level notes the block End loads; End's view is found when that
// block is in the buffer (end_view_test.cpp).
TEST_F(TextScrollerTest, BottomLevelNotesTheBlockEndLoads) {
  DocumentFile doc("ab cd\r\n");
  // The last block start is 7 bytes past the text start, one byte beyond the text end at start +
  // 6. The constructor keeps it as given.
  auto s = TextScroller::New(kWide, kColours, kCodes, 4500, 15500, doc.TextStart(), doc.TextStart() + 7,
                             doc.TextStart() + 6, doc.Path());
  EXPECT_EQ(s->LastBlockStart, doc.TextStart() + 7);
}

TEST_F(TextScrollerTest, EmptyTextEndsWithRuntimeError100) {
  DocumentFile doc("");
  try {
    // With a length of 0 the end lies one byte before the start. The constructor then ends the
    // program through the back end, which throws ProgramEnded instead of returning.
    Build(doc, 0);
    FAIL() << "the constructor returned";
  } catch (const kit::ProgramEnded& ended) {
    EXPECT_EQ(ended.exitCode, 100);
    EXPECT_EQ(ended.shellText.rfind("Runtime error 100 at 0003:", 0), 0u) << ended.shellText;
  }
}

#if defined(__GXX_ABI_VERSION)
// Under the Itanium C++ ABI a pointer to a virtual member function holds
// 1 + the byte offset of its slot in the vtable.
template <typename F>
std::ptrdiff_t Slot(F f) {
  // Under that ABI a member-function pointer is two words: the slot value (1 + the slot's byte
  // offset), then the adjustment to this.
  struct Repr {
    std::ptrdiff_t ptr;
    std::ptrdiff_t adj;
  } repr;
  // The assertion makes sure the memcpy reads exactly the pointer's bytes.
  static_assert(sizeof(F) == sizeof(Repr));
  std::memcpy(&repr, &f, sizeof repr);
  // With 8-byte pointers, slot 2 sits at byte offset 16 and is stored as 17, so (17 - 1) / 8 gives
  // 2.
  return (repr.ptr - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

TEST(TextScrollerSlots, VirtualOperationsInTheDeclaredSlotOrder) {
  // CursorWindow's two virtuals take slots 0 and 1, and the ones TextScroller adds follow in slots
  // 2 to 6.
  EXPECT_EQ(Slot(&CursorWindow::GetCommand), 0);
  EXPECT_EQ(Slot(&CursorWindow::PlaceCursor), 1);
  EXPECT_EQ(Slot(&TextScroller::StepSize), 2);
  EXPECT_EQ(Slot(&TextScroller::DrawRow), 3);
  EXPECT_EQ(Slot(&TextScroller::MeasureRow), 4);
  EXPECT_EQ(Slot(&TextScroller::PaintRow), 5);
  EXPECT_EQ(Slot(&TextScroller::LinesBack), 6);
}
#endif

// Calls between operations go through the slots: an override sees them.
class CountingScroller final : public TextScroller {
 public:
  using TextScroller::TextScroller;
  // Each override counts its calls and then delegates to the base. A count therefore rises only if
  // the base calls it through its slot.
  void MeasureRow() override {
    ++measured;
    TextScroller::MeasureRow();
  }
  void PaintRow(std::uint8_t row) override {
    ++painted;
    TextScroller::PaintRow(row);
  }
  std::int32_t LinesBack(std::uint8_t lines) override {
    ++backs;
    return TextScroller::LinesBack(lines);
  }
  int measured = 0, painted = 0, backs = 0;
};

TEST_F(TextScrollerTest, CallsBetweenOperationsGoThroughTheSlots) {
  const std::string text = "one two three four five six seven\r\n";
  DocumentFile doc(text);
  // The scroller draws from the global TextBuffer, so the text is copied to its start, with zeros
  // after it.
  TextBuffer.assign(20001, 0);
  std::copy(text.begin(), text.end(), TextBuffer.begin());
  const std::int64_t start = doc.TextStart();
  CountingScroller s({1, 1, 10, 3}, kColours, kCodes, 4500, 15500, start, start,
                     start + static_cast<std::int64_t>(text.size()) - 1, doc.Path());
  // These two settings put the scan just before the text's first byte and the top at the text
  // start, as the page loop does before it draws.
  ScanPos = BeforeFirstByte;
  s.TopPos = start;
  // Drawing three rows must measure each row once and paint it once.
  for (std::uint8_t row = 1; row <= 3; ++row) s.DrawRow(row);
  EXPECT_EQ(s.measured, 3);
  EXPECT_EQ(s.painted, 3);
  // For a line-up command at the text's top, StepSize gives 0 and gets its answer by calling
  // LinesBack once.
  s.LastCommand = ScrollLineUp;
  EXPECT_EQ(s.StepSize(), 0);
  EXPECT_EQ(s.backs, 1);
}

}  // namespace
}  // namespace vellorin::stub
