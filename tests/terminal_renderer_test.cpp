/*
 * Checks TerminalRenderer, which turns successive 80x25 screens of glyph and attribute bytes into
 * escape sequences that change only what differs from the screen it last sent. ModelTerminal
 * replays those bytes into a grid of cells, each holding a glyph's UTF-8 and the SGR in force,
 * with scroll regions and background colour erase. RenderAndCheck compares that grid cell by cell
 * with each screen. Other tests check exact bytes: nothing for an unchanged frame, one move for
 * neighbouring cells, a region scroll for shifted rows, and a full repaint after Invalidate.
 */
#include "common/terminal_renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "common/cp437.h"

namespace vellorin {
namespace {

// Each cell is two bytes, glyph then attribute, and every cell becomes a space in the given
// attribute.
kit::VideoMemory Blank(std::uint8_t attribute = 0x07) {
  kit::VideoMemory video{};
  for (std::size_t i = 0; i < video.size(); i += 2) {
    video[i] = ' ';
    video[i + 1] = attribute;
  }
  return video;
}

// Row and column are 1-based. A row takes kit::RowBytes bytes and a cell two, so row 3, column 10
// starts at 2 * RowBytes + 18.
void Put(kit::VideoMemory& video, int row, int column, std::uint8_t c, std::uint8_t attribute) {
  video[(row - 1) * kit::RowBytes + (column - 1) * 2] = c;
  video[(row - 1) * kit::RowBytes + (column - 1) * 2 + 1] = attribute;
}

void PutText(kit::VideoMemory& video, int row, int column, const std::string& text, std::uint8_t attribute) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    Put(video, row, column + static_cast<int>(i), static_cast<std::uint8_t>(text[i]), attribute);
  }
}

// Column 1, row 1, not shown: with the cursor always hidden, frames differ only in their cells.
const kit::CursorState kHidden{1, 1, false};

// A terminal that understands what the renderer sends (and a little more),
// keeping each cell's glyph and colours, with background colour erase.
class ModelTerminal {
 public:
  ModelTerminal() {
    for (auto& row : cells_) row.fill(Blank());
  }
  void Play(const std::string& bytes);
  // The cell as the screen should show it: glyph and SGR of its colours.
  std::string Cell(int row, int column) const { return cells_[row][column]; }

 private:
  void Scroll(int lines);  // positive: up
  // A blank takes the current SGR. This is background colour erase: erased or scrolled-in cells
  // carry the colours last set.
  std::string Blank() const { return " " + sgr_; }

  // 25 rows of 80 cells, indexed from 0, while the sequences played in count from 1.
  std::array<std::array<std::string, 80>, 25> cells_;
  std::string sgr_ = "\x1b[0m";
  // Cursor and scroll region, 0-based. The region starts as the whole screen, rows 0 to 24.
  int row_ = 0, column_ = 0, top_ = 0, bottom_ = 24;
};

// Shifts the rows from top_ to bottom_ by one, lines times, and blanks the row uncovered at the
// other end. Rows outside the region stay as they are.
void ModelTerminal::Scroll(int lines) {
  for (int n = 0; n < std::abs(lines); ++n) {
    if (lines > 0) {
      for (int r = top_; r < bottom_; ++r) cells_[r] = cells_[r + 1];
      cells_[bottom_].fill(Blank());
    } else {
      for (int r = bottom_; r > top_; --r) cells_[r] = cells_[r - 1];
      cells_[top_].fill(Blank());
    }
  }
}

void ModelTerminal::Play(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<std::uint8_t>(bytes[i]);
    // ESC M, reverse index: at the region's top it scrolls the region down; elsewhere it moves up,
    // but not above row 0.
    if (c == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == 'M') {
      if (row_ == top_) {
        Scroll(-1);
      } else if (row_ > 0) {
        --row_;
      }
      i += 2;
    } else if (c == 0x1b) {
      // A CSI sequence: the parameters run from after ESC [ to the final byte in 0x40..0x7E. Only
      // two numbers are read, and a missing or zero count means 1, so ESC [ S scrolls one line.
      std::size_t end = i + 2;
      while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7e)) ++end;
      const std::string params = bytes.substr(i + 2, end - i - 2);
      const char final = bytes[end];
      const std::string whole = bytes.substr(i, end - i + 1);
      i = end + 1;
      if (!params.empty() && params[0] == '?') continue;  // cursor shown or hidden
      int a = 0, b = 0;
      const int count = std::sscanf(params.c_str(), "%d;%d", &a, &b);
      const int n = count >= 1 && a > 0 ? a : 1;
      switch (final) {
        case 'H': row_ = a - 1; column_ = b - 1; break;
        case 'G': column_ = n - 1; break;
        case 'C': column_ = std::min(79, column_ + n); break;
        case 'X': for (int k = 0; k < n && column_ + k < 80; ++k) cells_[row_][column_ + k] = Blank(); break;
        case 'K': for (int k = column_; k < 80; ++k) cells_[row_][k] = Blank(); break;
        // Setting a region also homes the cursor, as terminals do; with fewer than two numbers it
        // goes back to the whole screen.
        case 'r': top_ = count >= 2 ? a - 1 : 0; bottom_ = count >= 2 ? b - 1 : 24; row_ = column_ = 0; break;
        case 'S': Scroll(n); break;
        case 'T': Scroll(-n); break;
        // Keeps the whole sequence, so a cell's text is its glyph plus exactly the string
        // SgrForAttribute gives.
        case 'm': sgr_ = whole; break;
        case 'J': for (auto& r : cells_) r.fill(Blank()); break;
        default: ADD_FAILURE() << "unexpected sequence " << whole.substr(1);
      }
    } else if (c == '\r') {
      column_ = 0;
      ++i;
    } else if (c == '\n') {
      // A line feed at the region's bottom scrolls the region up; elsewhere the cursor moves down,
      // but not past row 24.
      if (row_ == bottom_) {
        Scroll(1);
      } else if (row_ < 24) {
        ++row_;
      }
      ++i;
    } else {
      // The length of the UTF-8 character comes from its lead byte. The cursor stops at column 79
      // instead of wrapping, so further glyphs overwrite the last column.
      const std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      cells_[row_][column_] = bytes.substr(i, length) + sgr_;
      i += length;
      if (column_ < 79) ++column_;
    }
  }
}

// Renders each screen in turn on a model terminal and checks that the model
// shows exactly each one (reporting the first cell that differs).
void RenderAndCheck(const std::vector<kit::VideoMemory>& screens, const char* name) {
  TerminalRenderer renderer;
  ModelTerminal terminal;
  for (std::size_t step = 0; step < screens.size(); ++step) {
    const kit::VideoMemory& screen = screens[step];
    terminal.Play(renderer.Update(screen, kHidden));
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 80; ++column) {
        std::string expected;
        // The expected cell is the code page 437 glyph in UTF-8 plus the SGR of its attribute.
        // Only the first differing cell is reported, then the check ends.
        cp437::AppendUtf8(expected, screen[row * kit::RowBytes + column * 2]);
        expected += SgrForAttribute(screen[row * kit::RowBytes + column * 2 + 1]);
        if (terminal.Cell(row, column) != expected) {
          ADD_FAILURE() << name << ", screen " << step + 1 << ": row " << row + 1 << " column "
                        << column + 1 << " shows " << terminal.Cell(row, column);
          return;
        }
      }
    }
  }
}

// A framed page: rows 2..23 hold numbered lines starting at first, a key
// line on row 25.
kit::VideoMemory Page(int first, std::uint8_t keyAttr = 0x17) {
  // A 0xBA border fills columns 1 and 80 of rows 1 to 24, with text in rows 2 to 23. So Page(n)
  // and Page(n+1) differ by a shift of rows 2 to 23 inside fixed borders, which the renderer can
  // send as a scroll of that region.
  kit::VideoMemory video = Blank(0x71);
  for (int row = 1; row <= 24; ++row) {
    Put(video, row, 1, 0xBA, 0x1E);
    Put(video, row, 80, 0xBA, 0x1E);
  }
  for (int row = 2; row <= 23; ++row) {
    PutText(video, row, 3, "line " + std::to_string(first + row - 2) + " of the document", 0x71);
  }
  PutText(video, 25, 1, std::string(80, '='), keyAttr);
  return video;
}

TEST(TerminalRenderer, ColoursAsAnsi) {
  // The low nibble is the foreground and bits 4-6 the background. In 0x1E, E gives 93 and 1 gives
  // 44. Bit 7 adds nothing, so 0xCF's C is read as 4, giving 41.
  EXPECT_EQ(SgrForAttribute(0x07), "\x1b[37;40m");
  EXPECT_EQ(SgrForAttribute(0x1E), "\x1b[93;44m");  // yellow on blue
  EXPECT_EQ(SgrForAttribute(0x71), "\x1b[34;47m");  // blue on light grey
  EXPECT_EQ(SgrForAttribute(0xCF), "\x1b[97;41m");  // blink is not shown
}

TEST(TerminalRenderer, TheTerminalEndsUpShowingEachScreen) {
  kit::VideoMemory dotted = Blank(0x1F);
  // Glyphs in every third column of row 7 leave runs of two blanks between them.
  for (int column = 1; column <= 80; column += 3) Put(dotted, 7, column, 0xF9, 0x1E);
  struct Case {
    const char* name;
    std::vector<kit::VideoMemory> screens;
  };
  const Case cases[] = {
      {"first frame", {Page(1)}},
      {"one row down", {Page(1), Page(2)}},
      {"one row up", {Page(2), Page(1)}},
      {"a page down", {Page(1), Page(23)}},
      {"a page up", {Page(23), Page(1)}},
      {"five rows, then back", {Page(1), Page(6), Page(1)}},
      {"no shift", {Page(1), Page(1)}},
      {"a shift with a changed key line", {Page(1), Page(2, 0x4F)}},
      {"runs of blanks between glyphs", {Page(1), dotted, Page(1)}},
      {"two scrolls in one region", {Page(1), Page(2), Page(3), Page(2)}},
  };
  for (const Case& c : cases) RenderAndCheck(c.screens, c.name);
}

TEST(TerminalRenderer, UnchangedFrameSendsNothing) {
  TerminalRenderer renderer;
  renderer.Update(Page(1), kHidden);
  EXPECT_EQ(renderer.Update(Page(1), kHidden), "");
}

TEST(TerminalRenderer, OneChangedCellCostsAMoveAColourAndAGlyph) {
  TerminalRenderer renderer;
  kit::VideoMemory video = Blank();
  renderer.Update(video, kHidden);
  Put(video, 3, 10, 0xC9, 0x1E);
  // Put's row 3, column 10 becomes ESC [3;10H. Glyph 0xC9 is sent as U+2554 in UTF-8.
  EXPECT_EQ(renderer.Update(video, kHidden), "\x1b[3;10H\x1b[93;44m\u2554");
}

TEST(TerminalRenderer, NeighbouringCellsNeedNoSecondMove) {
  TerminalRenderer renderer;
  kit::VideoMemory video = Blank();
  renderer.Update(video, kHidden);
  Put(video, 5, 1, 'a', 0x07);
  Put(video, 5, 2, 'b', 0x07);
  Put(video, 6, 1, 'c', 0x07);
  // After b the cursor is at row 5, column 3. The next change, at row 6, column 1, is reached with
  // CR LF instead of a second move.
  EXPECT_EQ(renderer.Update(video, kHidden), "\x1b[5;1Hab\r\nc");
}

TEST(TerminalRenderer, OneRowScrolledCostsTheScrollAndTheNewRow) {
  TerminalRenderer renderer;
  renderer.Update(Page(1), kHidden);
  const std::string down = renderer.Update(Page(2), kHidden);
  // Rows 2 to 23 become the scroll region and move up one line, and only the new bottom row is
  // written, which keeps the output under 100 bytes.
  EXPECT_NE(down.find("\x1b[2;23r\x1b[1S"), std::string::npos);
  EXPECT_LT(down.size(), 100u);  // the new row, not a page
  // The region stays set, so the next row costs only the scroll itself.
  const std::string next = renderer.Update(Page(3), kHidden);
  EXPECT_LT(next.size(), down.size());
  EXPECT_EQ(next.find("r"), std::string::npos);
}

TEST(TerminalRenderer, VisibleCursorIsPlacedAndShown) {
  TerminalRenderer renderer;
  renderer.Update(Blank(), kHidden);
  // Cursor fields are column then row, so {12, 4} goes to row 4, column 12. The repeated call
  // sends nothing, since the cursor is already there and shown.
  EXPECT_EQ(renderer.Update(Blank(), {12, 4, true}), "\x1b[4;12H\x1b[?25h");
  EXPECT_EQ(renderer.Update(Blank(), {12, 4, true}), "");
}

TEST(TerminalRenderer, InvalidateRepaintsEverything) {
  TerminalRenderer renderer;
  ModelTerminal terminal;
  terminal.Play(renderer.Update(Page(1), kHidden));
  // This clears the model without the renderer knowing. Only Invalidate makes it send the
  // unchanged page again.
  terminal.Play("\x1b[2J");  // the terminal lost its picture
  renderer.Invalidate();
  terminal.Play(renderer.Update(Page(1), kHidden));
  std::string expected;
  cp437::AppendUtf8(expected, 0xBA);
  // Row 10, column 79 in 0-based terms is a right border cell, which comes back only through the
  // repaint.
  EXPECT_EQ(terminal.Cell(10, 79), expected + SgrForAttribute(0x1E));
}

}  // namespace
}  // namespace vellorin
