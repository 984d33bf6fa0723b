#include "common/terminal_renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>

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

namespace vellorin {
namespace {

// A screen whose rows 2..23 hold numbered lines starting at first.
kit::VideoMemory Lines(int first) {
  kit::VideoMemory video = Blank(0x71);
  for (int row = 2; row <= 23; ++row) {
    const std::string text = "line " + std::to_string(first + row - 2);
    for (std::size_t i = 0; i < text.size(); ++i) Put(video, row, 3 + static_cast<int>(i), text[i], 0x71);
  }
  for (int column = 1; column <= 80; ++column) Put(video, 25, column, '=', 0x17);
  return video;
}

// Plays the bytes on a model terminal: enough of one to follow what the
// renderer sends, so the result can be compared cell by cell.
class ModelTerminal {
 public:
  void Play(const std::string& bytes);
  std::string Row(int row) const { return rows_[row - 1]; }

 private:
  std::array<std::string, 25> rows_{std::string(80, ' ')};
  int row_ = 0, column_ = 0, top_ = 0, bottom_ = 24;
};

void ModelTerminal::Play(const std::string& bytes) {
  for (auto& r : rows_) r.resize(80, ' ');
  for (std::size_t i = 0; i < bytes.size();) {
    const char c = bytes[i];
    if (c == '\x1b') {
      std::size_t end = i + 2;
      while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7e)) ++end;
      const std::string params = bytes.substr(i + 2, end - i - 2);
      const char final = bytes[end];
      i = end + 1;
      int a = 0, b = 0;
      std::sscanf(params.c_str(), "%d;%d", &a, &b);
      if (final == 'H') {
        row_ = a - 1;
        column_ = b - 1;
      } else if (final == 'r') {
        top_ = params.empty() ? 0 : a - 1;
        bottom_ = params.empty() ? 24 : b - 1;
        row_ = column_ = 0;
      } else if (final == 'S' || final == 'T') {
        for (int n = 0; n < a; ++n) {
          if (final == 'S') {
            for (int r = top_; r < bottom_; ++r) rows_[r] = rows_[r + 1];
            rows_[bottom_] = std::string(80, ' ');
          } else {
            for (int r = bottom_; r > top_; --r) rows_[r] = rows_[r - 1];
            rows_[top_] = std::string(80, ' ');
          }
        }
      }
    } else if (c == '\r') {
      column_ = 0;
      ++i;
    } else if (c == '\n') {
      ++row_;
      ++i;
    } else {
      rows_[row_][column_] = c;
      if (column_ < 79) ++column_;
      ++i;
    }
  }
}

TEST(TerminalRenderer, OneRowScrolledSendsOneRowOfText) {
  for (int by : {1, -1, 5, -22}) {
    TerminalRenderer renderer;
    ModelTerminal terminal;
    terminal.Play(renderer.Update(Lines(100), kHidden));
    const std::string bytes = renderer.Update(Lines(100 + by), kHidden);
    terminal.Play(bytes);
    const kit::VideoMemory expected = Lines(100 + by);
    for (int row = 1; row <= 25; ++row) {
      std::string text;
      for (int column = 1; column <= 80; ++column) {
        text.push_back(static_cast<char>(expected[(row - 1) * kit::RowBytes + (column - 1) * 2]));
      }
      EXPECT_EQ(terminal.Row(row), text) << "shift " << by << " row " << row;
    }
    if (by == 1 || by == -1) {
      EXPECT_NE(bytes.find(by > 0 ? "\x1b[2;23r\x1b[1S" : "\x1b[2;23r\x1b[1T"), std::string::npos);
      EXPECT_LT(bytes.size(), 150u) << "shift " << by;  // one new row, not a page
    }
  }
}

}  // namespace
}  // namespace vellorin
