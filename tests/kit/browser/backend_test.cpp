// The browser back end against a stand-in for the page's script: what the
// page is handed, and what the kit gets back from it.
#include "kit/browser/backend.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "kit/browser/page.h"
#include "kit/pc_keys.h"
#include "kit/screen.h"

namespace {

// What the page's script was handed, and the keys it has for the module.
struct FakePage {
  std::vector<std::uint32_t> cells;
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
