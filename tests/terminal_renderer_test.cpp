#include "common/terminal_renderer.h"

#include <gtest/gtest.h>

namespace vellorin {
namespace {

kit::VideoMemory Blank(std::uint8_t attribute = 0x07) {
  kit::VideoMemory video{};
  for (std::size_t i = 0; i < video.size(); i += 2) {
    video[i] = ' ';
    video[i + 1] = attribute;
  }
  return video;
}

void Put(kit::VideoMemory& video, int row, int column, std::uint8_t c, std::uint8_t attribute) {
  video[(row - 1) * kit::RowBytes + (column - 1) * 2] = c;
  video[(row - 1) * kit::RowBytes + (column - 1) * 2 + 1] = attribute;
}

const kit::CursorState kHidden{1, 1, false};

TEST(TerminalRenderer, ColoursAsAnsi) {
  EXPECT_EQ(SgrForAttribute(0x07), "\x1b[37;40m");
  EXPECT_EQ(SgrForAttribute(0x1E), "\x1b[93;44m");  // yellow on blue
  EXPECT_EQ(SgrForAttribute(0x71), "\x1b[34;47m");  // blue on light grey
  EXPECT_EQ(SgrForAttribute(0xCF), "\x1b[97;41m");  // blink is not shown
}

TEST(TerminalRenderer, FirstFramePaintsEveryCellOnce) {
  TerminalRenderer renderer;
  const std::string out = renderer.Update(Blank(), kHidden);
  EXPECT_EQ(std::count(out.begin(), out.end(), ' '), 2000);
  EXPECT_EQ(out.find("\x1b[37;40m"), out.rfind("\x1b[37;40m"));  // colour sent once
}

TEST(TerminalRenderer, UnchangedFrameSendsNothing) {
  TerminalRenderer renderer;
  renderer.Update(Blank(), kHidden);
  EXPECT_EQ(renderer.Update(Blank(), kHidden), "");
}

TEST(TerminalRenderer, OneChangedCellCostsAMoveAColourAndAGlyph) {
  TerminalRenderer renderer;
  kit::VideoMemory video = Blank();
  renderer.Update(video, kHidden);
  Put(video, 3, 10, 0xC9, 0x1E);
  EXPECT_EQ(renderer.Update(video, kHidden), "\x1b[3;10H\x1b[93;44m\u2554");
}

TEST(TerminalRenderer, NeighbouringCellsNeedNoSecondMove) {
  TerminalRenderer renderer;
  kit::VideoMemory video = Blank();
  renderer.Update(video, kHidden);
  Put(video, 5, 1, 'a', 0x07);
  Put(video, 5, 2, 'b', 0x07);
  Put(video, 6, 1, 'c', 0x07);
  EXPECT_EQ(renderer.Update(video, kHidden), "\x1b[5;1Hab\r\nc");
}

TEST(TerminalRenderer, VisibleCursorIsPlacedAndShown) {
  TerminalRenderer renderer;
  renderer.Update(Blank(), kHidden);
  EXPECT_EQ(renderer.Update(Blank(), {12, 4, true}), "\x1b[4;12H\x1b[?25h");
  EXPECT_EQ(renderer.Update(Blank(), {12, 4, true}), "");
}

TEST(TerminalRenderer, InvalidateRepaintsEverything) {
  TerminalRenderer renderer;
  renderer.Update(Blank(), kHidden);
  renderer.Invalidate();
  EXPECT_GE(renderer.Update(Blank(), kHidden).size(), 2000u);
}

}  // namespace
}  // namespace vellorin
