// The browser back end against a stand-in for the page's script: what the
// page is handed, and what the kit gets back from it.
#include "kit/browser/backend.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "kit/browser/page.h"
#include "kit/pc_keys.h"
#include "kit/screen.h"
#include "kit/text/cp437.h"

namespace {

// What the page's script was handed, and the keys it has for the module.
struct FakePage {
  std::vector<std::uint32_t> cells;
  std::map<int, std::string> clusters;  // as the page's script keeps them
  int clustersGiven = 0;
  int column = 0, row = 0, visible = -1, presents = 0;
  std::deque<int> keys;
  int waits = 0;
  std::vector<int> tones, pauses;
  std::string shellText, endText;
  int endCode = -1;
};
FakePage page;

// Thrown by the stand-in's end, where the module would stop for good.
struct Ended {};

}  // namespace

extern "C" {
void vellorin_page_present(const std::uint32_t* cells, int column, int row, int visible) {
  page.cells.assign(cells, cells + 2000);
  page.column = column;
  page.row = row;
  page.visible = visible;
  ++page.presents;
}
void vellorin_page_cluster(int number, const char* text, int length) {
  page.clusters[number].assign(text, static_cast<std::size_t>(length));
  ++page.clustersGiven;
}
int vellorin_page_wait_key() {
  ++page.waits;
  const int key = page.keys.front();
  page.keys.pop_front();
  return key;
}
int vellorin_page_poll_key() {
  if (page.keys.empty()) return -1;
  const int key = page.keys.front();
  page.keys.pop_front();
  return key;
}
void vellorin_page_tone(int hertz) { page.tones.push_back(hertz); }
void vellorin_page_pause(int milliseconds) { page.pauses.push_back(milliseconds); }
void vellorin_page_shell_text(const char* text, int length) { page.shellText.append(text, static_cast<std::size_t>(length)); }
void vellorin_page_end(int code, const char* text, int length) {
  page.endCode = code;
  page.endText.assign(text, static_cast<std::size_t>(length));
  throw Ended{};
}
}

namespace vellorin::kit {
namespace {

class BrowserBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page = FakePage{};
    Start(backend_);
  }
  BrowserBackend backend_;
};

// Each cell goes to the page as its glyph's code point and its attribute.
TEST_F(BrowserBackendTest, HandsThePageEveryCellAsGlyphAndAttribute) {
  WriteAt("\xC9\xCD A\x18\x00", 1, 1, 0x1E);
  HideCursor();
  page.keys.push_back(keys::Down);
  EXPECT_EQ(ReadKeyCode(), keys::Down);
  ASSERT_EQ(page.presents, 1);
  EXPECT_EQ(page.cells[0], 0x2554u | 0x1Eu << 24);  // double top-left corner
  EXPECT_EQ(page.cells[1], 0x2550u | 0x1Eu << 24);
  EXPECT_EQ(page.cells[3], static_cast<std::uint32_t>('A') | 0x1Eu << 24);
  EXPECT_EQ(page.cells[4], 0x2191u | 0x1Eu << 24);  // the up arrow's picture
  EXPECT_EQ(page.cells[80], 0x20u | 0x07u << 24);   // the second row as the page started
  EXPECT_EQ(page.visible, 0);
  EXPECT_EQ(MakePageCell(0xFF, 0x8F) >> 24, 0x8Fu);  // the blink bit travels too
}

// What the page shows of a cell: its text, "" for the second cell of a wide
// character, as the page's script reads the cell.
std::string Shown(std::uint32_t cell) {
  const std::uint32_t value = cell & 0x1FFFFF;
  if (value == PageCovered) return "";
  if (value >= PageFirstCluster) {
    const auto found = page.clusters.find(static_cast<int>(value - PageFirstCluster));
    return found == page.clusters.end() ? "<unknown cluster>" : found->second;
  }
  std::string text;
  cp437::AppendCodePoint(text, value);
  return text;
}

void PresentNow() {
  page.keys.push_back(keys::Down);
  ReadKeyCode();
}

// A wide character goes to the page once, its second cell marked covered
// in the same colours; a cluster by a number whose text the page was given
// before the cells that name it.
TEST_F(BrowserBackendTest, HandsThePageUnicodeCellsWideOverTwo) {
  WriteTextAt(U"\u6771", 2, 1, 1, 0x1E);
  WriteTextAt(U"\u03A9", 1, 1, 3, 0x4F);
  WriteTextAt(U"q\u0323\u0302", 1, 1, 4, 0x07);
  WriteTextAt(U"\U0001F600", 2, 1, 79, 0x8A);  // at the last column, blinking
  WriteAt("A", 1, 6, 0x07);
  PresentNow();
  const std::vector<std::string> shown = {Shown(page.cells[0]), Shown(page.cells[1]), Shown(page.cells[2]),
                                          Shown(page.cells[3]), Shown(page.cells[4]), Shown(page.cells[5])};
  EXPECT_EQ(shown, (std::vector<std::string>{"\u6771", "", "\u03A9", "q\u0323\u0302", " ", "A"}));
  EXPECT_EQ(page.cells[0] >> 24, 0x1Eu);
  EXPECT_EQ(page.cells[1], PageCovered | 0x1Eu << 24);
  EXPECT_EQ(page.cells[2] >> 24, 0x4Fu);
  EXPECT_EQ(Shown(page.cells[78]), "\U0001F600");
  EXPECT_EQ(page.cells[79], PageCovered | 0x8Au << 24);
  // A code page screen after it sends no cluster again.
  const int given = page.clustersGiven;
  WriteAt("\xC9", 2, 1, 0x07);
  PresentNow();
  EXPECT_EQ(page.clustersGiven, given);
  EXPECT_EQ(page.cells[80], 0x2554u | 0x07u << 24);
  // Half a wide character overwritten leaves a blank in the other half,
  // never a covered cell without its character.
  WriteAt("x", 1, 1, 0x07);
  PresentNow();
  EXPECT_EQ(Shown(page.cells[0]), "x");
  EXPECT_EQ(Shown(page.cells[1]), " ");
}

// When the kit empties its table of clusters no cell shows, it numbers
// them afresh: the page is given the new numbers' texts, so a cell never
// shows a cluster that an earlier number named.
TEST_F(BrowserBackendTest, ClustersNumberedAfreshReachThePage) {
  // Numbered in the order written; afresh, in the order of the cells.
  WriteTextAt(U"u\u0301\u0302", 1, 1, 4, 0x07);
  WriteTextAt(U"e\u0301\u0302", 1, 1, 1, 0x07);
  PresentNow();
  const std::string first = Shown(page.cells[0]);
  EXPECT_EQ(first, "e\u0301\u0302");
  EXPECT_EQ(Shown(page.cells[3]), "u\u0301\u0302");
  const std::uint32_t generation = PeekUnicode().clusters.Generation();
  // Thousands of other clusters through one cell, until the table is emptied.
  for (char32_t n = 0; PeekUnicode().clusters.Generation() == generation; ++n) {
    ASSERT_LT(n, 100000u);
    WriteTextAt(std::u32string{U'a', static_cast<char32_t>(0x300 + n % 0x70), static_cast<char32_t>(0x300 + n / 0x70 % 0x70)},
                1, 1, 2, 0x07);
  }
  WriteTextAt(U"o\u0308\u0301", 1, 1, 3, 0x07);
  PresentNow();
  EXPECT_EQ(Shown(page.cells[0]), first);
  EXPECT_EQ(Shown(page.cells[2]), "o\u0308\u0301");
  EXPECT_EQ(Shown(page.cells[3]), "u\u0301\u0302");
  EXPECT_EQ(Shown(page.cells[1]).substr(0, 1), "a");
}

// The kit waits for a key through the page, and takes those already given
// without waiting.
TEST_F(BrowserBackendTest, WaitsForAKeyOnlyWhenNoneIsGiven) {
  page.keys = {keys::PgDn, keys::Esc};
  EXPECT_FALSE(CtrlBreakPending());  // collects both without a wait
  EXPECT_EQ(ReadKeyCode(), keys::PgDn);
  EXPECT_EQ(ReadKeyCode(), keys::Esc);
  EXPECT_EQ(page.waits, 0);
  page.keys = {keys::Home};
  EXPECT_EQ(ReadKeyCode(), keys::Home);
  EXPECT_EQ(page.waits, 1);
}

TEST_F(BrowserBackendTest, TonesPausesAndShellTextReachThePage) {
  ToneOn(200);
  PauseMs(100);
  ToneOff();
  EXPECT_EQ(page.tones, (std::vector<int>{200, 0}));
  EXPECT_EQ(page.pauses, (std::vector<int>{100}));
  // Console text before the screen is taken is the shell's, in UTF-8.
  WriteLine("Caf\x82 \xB3");
  EXPECT_EQ(page.shellText, "Café │\r\n");
}

TEST_F(BrowserBackendTest, TheEndTellsThePageItsCodeAndLastWords) {
  EXPECT_THROW(RuntimeError(ErrorCode::ReadPastEnd, {0x0001, 0x0020}), Ended);
  EXPECT_EQ(page.endCode, 100);
  EXPECT_EQ(page.endText, "Runtime error 100 at 0001:0020.\n");
}

}  // namespace
}  // namespace vellorin::kit
