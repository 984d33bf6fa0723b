/*
 * Tests TerminalRenderer, which turns the kit's 80x25 video memory, made of character and
 * attribute byte pairs, together with its Unicode cells into the bytes that bring a terminal up to
 * date. ModelTerminal plays those bytes the way a terminal with the given TerminalCaps would, and
 * fails on any sequence the caps do not declare. RenderAndCheck then compares every cell the model
 * shows with the look the screen calls for, step by step, under five capability sets. KitScreens
 * builds screens through the kit's own write calls, and other tests pin exact byte strings for
 * small changes.
 */
#include "kit/terminal/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "kit/text/cp437.h"
#include "kit/screen.h"
#include "kit/test/backend.h"
#include "kit/text/grapheme_clusters.h"
#include "kit/text/utf8_decoder.h"

namespace vellorin {
namespace {

kit::VideoMemory Blank(std::uint8_t attribute = 0x07) {
  // Video memory alternates a character byte and an attribute byte, so each cell takes two
  // entries.
  kit::VideoMemory video{};
  for (std::size_t i = 0; i < video.size(); i += 2) {
    video[i] = ' ';
    video[i + 1] = attribute;
  }
  return video;
}

void Put(kit::VideoMemory& video, int row, int column, std::uint8_t c, std::uint8_t attribute) {
  // Row and column are 1-based. Row 3, column 10 is at offset 2 * RowBytes + 18.
  video[(row - 1) * kit::RowBytes + (column - 1) * 2] = c;
  video[(row - 1) * kit::RowBytes + (column - 1) * 2 + 1] = attribute;
}

void PutText(kit::VideoMemory& video, int row, int column, const std::string& text, std::uint8_t attribute) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    Put(video, row, column + static_cast<int>(i), static_cast<std::uint8_t>(text[i]), attribute);
  }
}

const kit::CursorState kHidden{1, 1, false};

// What a terminal shows in a cell: its glyph and how it looks.
struct Look {
  std::string glyph = " ";
  int ink = -1;  // ANSI colour 0-15 as shown; -1 the terminal's own
  int paper = -1;
  bool bold = false, underline = false, reverse = false;

  // A blank's ink and weight do not show.
  bool operator==(const Look& other) const {
    // Blankness is decided by the left-hand look's glyph alone. A space with ink 3 equals a space
    // with ink 7, but paper, underline and reverse still count.
    const bool blank = glyph == " ";
    return glyph == other.glyph && paper == other.paper && underline == other.underline &&
           reverse == other.reverse && (blank || (ink == other.ink && bold == other.bold));
  }
};

std::ostream& operator<<(std::ostream& out, const Look& look) {
  return out << "'" << look.glyph << "' ink " << look.ink << " paper " << look.paper
             << (look.bold ? " bold" : "") << (look.underline ? " underline" : "")
             << (look.reverse ? " reverse" : "");
}

// A terminal that understands exactly what its capabilities declare and
// fails the test on any other sequence. Erases and scrolled-in rows take the
// current background only with background colour erase; with 8 colours a
// bold ink shows as the bright colour.
class ModelTerminal {
 public:
  explicit ModelTerminal(const TerminalCaps& caps, int rows = 25, int columns = 80)
      : caps_(caps), rows_(rows), columns_(columns), bottom_(rows - 1) {
    cells_.assign(rows, std::vector<Look>(columns));
  }
  // Like some terminals, draw a character joined by a zero-width joiner
  // into the picture before it, in that picture's two columns.
  void JoinEmoji() { joinEmoji_ = true; }
  void Play(const std::string& bytes);
  const Look& Cell(int row, int column) const { return cells_[row][column]; }

 private:
  void Sequence(const std::string& params, char final, const std::string& whole);
  void Sgr(const std::string& params);
  void Scroll(int lines);  // positive: up
  void Print(const std::string& glyph);
  void BreakWide(int row, int column);
  Look Blank() const {
    Look blank;
    // Without background colour erase the paper stays -1, the terminal's own colour.
    if (caps_.BackColourErase) blank.paper = paper_;
    return blank;
  }
  void Require(bool declared, const std::string& what) {
    // substr(1) drops the ESC byte so that the message prints readably.
    if (!declared) ADD_FAILURE() << "undeclared sequence " << what.substr(1);
  }

  TerminalCaps caps_;
  int rows_, columns_;
  std::vector<std::vector<Look>> cells_;
  int ink_ = -1, paper_ = -1;
  bool bold_ = false, underline_ = false, reverse_ = false;
  // top_ and bottom_ are 0-based and inclusive, and they bound what Scroll moves.
  int row_ = 0, column_ = 0, top_ = 0, bottom_;
  // This is set when a character fills the last column on a terminal that keeps autowrap on. The
  // wrap happens only when the next character is printed, and any control byte or sequence cancels
  // it.
  bool pendingWrap_ = false;
  bool joinEmoji_ = false;
  bool afterJoiner_ = false;
  unicode::ClusterState cluster_;  // of the characters drawn since the cursor last moved
  int lastRow_ = -1, lastColumn_ = -1;  // the cell the last character was drawn in
};

// A terminal clears a wide character whole when any part of it is written
// or erased. The right half of one holds the glyph "".
void ModelTerminal::BreakWide(int row, int column) {
  std::vector<Look>& cells = cells_[row];
  // Writing over a right half, which has an empty glyph, blanks the left half before it. Writing
  // over a left half blanks the right half after it. The caller then writes the cell itself.
  if (cells[column].glyph.empty() && column > 0) cells[column - 1] = Blank();
  if (column + 1 < columns_ && cells[column + 1].glyph.empty()) cells[column + 1] = Blank();
}

void ModelTerminal::Scroll(int lines) {
  // Each pass moves the region by one row. Going up copies each row r+1 into row r and blanks
  // bottom_. Going down copies row r-1 into row r and blanks top_.
  for (int n = 0; n < std::abs(lines); ++n) {
    if (lines > 0) {
      for (int r = top_; r < bottom_; ++r) cells_[r] = cells_[r + 1];
      cells_[bottom_].assign(columns_, Blank());
    } else {
      for (int r = bottom_; r > top_; --r) cells_[r] = cells_[r - 1];
      cells_[top_].assign(columns_, Blank());
    }
  }
}

void ModelTerminal::Sgr(const std::string& params) {
  std::size_t start = 0;
  // Using <= means an empty params string, as in ESC [ m, still runs once and reads as 0, a reset.
  // For example, "1;33;44" sets bold, ink 3 and paper 4.
  while (start <= params.size()) {
    const std::size_t end = std::min(params.find(';', start), params.size());
    const int n = end > start ? std::stoi(params.substr(start, end - start)) : 0;
    if (n == 0) {
      ink_ = paper_ = -1;
      bold_ = underline_ = reverse_ = false;
    } else if (n == 1) {
      Require(caps_.Bold, "\x1b[1m");
      bold_ = true;
    } else if (n == 4) {
      Require(caps_.Underline, "\x1b[4m");
      underline_ = true;
    } else if (n == 7) {
      Require(caps_.Reverse, "\x1b[7m");
      reverse_ = true;
    } else if (n >= 30 && n <= 37) {
      Require(caps_.Colours >= 8, "\x1b[3xm");
      ink_ = n - 30;
    } else if (n >= 40 && n <= 47) {
      Require(caps_.Colours >= 8, "\x1b[4xm");
      paper_ = n - 40;
    } else if (n >= 90 && n <= 97) {
      Require(caps_.Colours >= 16, "\x1b[9xm");
      // Bright inks 90-97 become 8-15, so that they compare directly with Expected.
      ink_ = n - 90 + 8;
    } else {
      ADD_FAILURE() << "unknown SGR " << n;
    }
    start = end + 1;
  }
}

void ModelTerminal::Print(const std::string& glyph) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(glyph.data());
  const char32_t c = utf8::Decode(bytes, bytes + glyph.size()).code_point;
  // In JoinEmoji mode, a character after a zero-width joiner takes no columns of its own, because
  // it is drawn into the picture before it.
  int width = joinEmoji_ && afterJoiner_ ? 0 : unicode::DisplayWidth(c);
  afterJoiner_ = c == U'\u200D';
  // A character that goes on the grapheme cluster drawn last is drawn into
  // its cell, which grows by the character's columns.
  const bool joins = !unicode::BoundaryBefore(cluster_, c) && lastRow_ == row_;
  // A joining or zero-width character adds its bytes to the last drawn cell. Each column it has
  // beyond that is filled with a copy of that cell's look with an empty glyph, which marks the
  // column as covered.
  if (joins || width == 0) {
    // If nothing has been drawn yet, there is no cell to join, and the bytes are dropped.
    if (lastRow_ >= 0) cells_[lastRow_][lastColumn_].glyph += glyph;
    for (; width > 0 && lastRow_ >= 0; --width) {
      BreakWide(row_, column_);
      Look covered = cells_[lastRow_][lastColumn_];
      covered.glyph.clear();
      cells_[row_][column_] = covered;
      if (column_ < columns_ - 1) ++column_;
    }
    return;
  }
  if (pendingWrap_) {    // The deferred wrap of a terminal whose autowrap is on.
    pendingWrap_ = false;
    column_ = 0;
    // At the region's bottom the wrap scrolls. Below the region it moves down until the last row,
    // where it stays.
    if (row_ == bottom_) {
      Scroll(1);
    } else if (row_ < rows_ - 1) {
      ++row_;
    }
  }
  Look look;
  look.glyph = glyph;
  // With 8 colours, bold lifts a dark ink to its bright form. For example, ink 3 in bold shows as
  // 11.
  look.ink = ink_ >= 0 && ink_ < 8 && bold_ && caps_.Colours == 8 ? ink_ + 8 : ink_;
  look.paper = paper_;
  // Bold shows as weight only on a terminal without colours. With colours it is carried by the
  // ink.
  look.bold = bold_ && caps_.Colours == 0;
  look.underline = underline_;
  look.reverse = reverse_;
  if (width == 2 && column_ == columns_ - 1) ADD_FAILURE() << "a wide character written in the last column";
  BreakWide(row_, column_);
  cells_[row_][column_] = look;
  lastRow_ = row_;
  lastColumn_ = column_;
  // A wide character's right cell keeps the look with an empty glyph, which is the mark that
  // BreakWide looks for.
  if (width == 2 && column_ + 1 < columns_) {
    BreakWide(row_, column_ + 1);
    look.glyph.clear();
    cells_[row_][++column_] = look;
  }
  // In the last column the cursor stays put, so a further character either overwrites that column
  // or waits for the pending wrap.
  if (column_ < columns_ - 1) {
    ++column_;
  } else if (!caps_.AutowrapSwitch && caps_.AutoMargins) {
    pendingWrap_ = true;  // autowrap stays on where it cannot be switched off
  }
}

void ModelTerminal::Sequence(const std::string& params, char final, const std::string& whole) {
  // Any sequence cancels a pending wrap and ends the cluster, so a character after a move cannot
  // join what was drawn before it.
  pendingWrap_ = false;
  cluster_ = {};
  int a = 0, b = 0;
  const int count = std::sscanf(params.c_str(), "%d;%d", &a, &b);
  // A missing or zero count reads as 1, so ESC [ X erases one cell and ESC [ S scrolls one row.
  const int n = count >= 1 && a > 0 ? a : 1;
  switch (final) {
    case 'H':
      Require(caps_.CursorAddress, whole);
      // "3;10" puts the cursor at row 2, column 9. With no parameters, a and b stay 0 and the
      // clamp homes the cursor.
      row_ = std::clamp(a - 1, 0, rows_ - 1);
      column_ = std::clamp(b - 1, 0, columns_ - 1);
      break;
    case 'G':
      Require(caps_.ColumnAddress, whole);
      column_ = std::clamp(n - 1, 0, columns_ - 1);
      break;
    case 'C':
      Require(caps_.CursorForward, whole);
      column_ = std::min(columns_ - 1, column_ + n);
      break;
    case 'X':
      Require(caps_.EraseChars, whole);
      for (int k = 0; k < n && column_ + k < columns_; ++k) {
        BreakWide(row_, column_ + k);
        cells_[row_][column_ + k] = Blank();
      }
      break;
    case 'K':
      // Only the bare ESC [ K, which erases to the end of the line, is accepted.
      Require(caps_.EraseLine && params.empty(), whole);
      for (int k = column_; k < columns_; ++k) {
        BreakWide(row_, k);
        cells_[row_][k] = Blank();
      }
      break;
    case 'r':
      Require(caps_.ScrollRegion && count == 2, whole);
      top_ = a - 1;
      bottom_ = b - 1;
      // Setting a region homes the cursor, as that sequence does on a terminal.
      row_ = column_ = 0;
      break;
    case 'S':
    case 'T':
      Require(caps_.ScrollRows, whole);
      Scroll(final == 'S' ? n : -n);
      break;
    case 'M':
    case 'L':
      // Rows deleted or inserted at the cursor, inside the region.
      Require(caps_.DeleteInsertRows, whole);
      // Outside the region nothing moves, but the cursor still goes to column 0.
      if (row_ >= top_ && row_ <= bottom_) {
        const int savedTop = top_;
        top_ = row_;
        Scroll(final == 'M' ? n : -n);
        top_ = savedTop;
      }
      column_ = 0;
      break;
    case 'm':
      Sgr(params);
      break;
    default:
      ADD_FAILURE() << "unexpected sequence " << whole.substr(1);
  }
}

void ModelTerminal::Play(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<std::uint8_t>(bytes[i]);
    // The entry's own strings for the cursor, whatever they hold.
    bool cursorString = false;
    // The cursor strings are matched first and skipped whole. Otherwise a string such as ESC [ ?
    // 25l ESC [ ? 1c would be parsed as sequences the model does not know.
    for (const std::string* string : {&caps_.HideCursor, &caps_.ShowCursor}) {
      if (!cursorString && !string->empty() && bytes.compare(i, string->size(), *string) == 0) {
        i += string->size();
        cursorString = true;
      }
    }
    if (cursorString) continue;
    if (c == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == 'M') {
      Require(caps_.ReverseIndex, "\x1bM");
      pendingWrap_ = false;
      // At the region's top a reverse index scrolls down one row. Elsewhere it moves up, stopping
      // at row 0.
      if (row_ == top_) {
        Scroll(-1);
      } else if (row_ > 0) {
        --row_;
      }
      i += 2;
    } else if (c == 0x1b) {
      // The scan starts after the ESC and its introducer. The first byte from 0x40 to 0x7E is the
      // final byte, so ESC [ 2;23r gives params "2;23" and final 'r'.
      std::size_t end = i + 2;
      while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7e)) ++end;
      const std::string whole = bytes.substr(i, end - i + 1);
      const std::string params = bytes.substr(i + 2, end - i - 2);
      i = end + 1;
      Sequence(params, whole.back(), whole);
    } else if (c == '\r') {
      pendingWrap_ = false;
      cluster_ = {};
      column_ = 0;
      ++i;
    } else if (c == '\n') {
      pendingWrap_ = false;
      cluster_ = {};
      if (row_ == bottom_) {
        // A line feed scrolls only at bottom_. Below the region it stops at the last row.
        Require(caps_.LineFeedScroll, "\n");
        Scroll(1);
      } else if (row_ < rows_ - 1) {
        ++row_;
      }
      ++i;
    } else {
      // The lead byte gives the UTF-8 length: below 0x80 one byte, below 0xE0 two, below 0xF0
      // three, and otherwise four.
      const std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      Print(bytes.substr(i, length));
      i += length;
    }
  }
}

// A screen with Unicode characters: video memory and the characters beside it.
struct UnicodeScreen {
  kit::VideoMemory video = Blank();
  kit::UnicodeCells unicode;
};

// The screens the kit holds after each step, as a program's writes leave
// them: a step that writes over part of a wide character clears it whole.
std::vector<UnicodeScreen> KitScreens(std::initializer_list<std::function<void()>> steps) {
  // Static, so one backend serves every call.
  static kit::TestBackend backend;
  kit::Start(backend);
  std::vector<UnicodeScreen> screens;
  for (const auto& step : steps) {
    step();
    // A snapshot is taken after each step, so each screen holds what every step so far has
    // written.
    screens.push_back({kit::PeekVideo(), kit::PeekUnicode()});
  }
  return screens;
}

const kit::UnicodeCells kNoUnicode;

// What a cell of the screen must look like on a terminal with these caps.
Look Expected(const kit::VideoMemory& screen, int row, int column, const TerminalCaps& caps,
              const kit::UnicodeCells& unicode = kNoUnicode) {
  // PC colour order puts blue at 1 and red at 4, while ANSI order puts red at 1 and blue at 4.
  // This table maps PC order to ANSI order.
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  const std::uint8_t c = screen[row * kit::RowBytes + column * 2];
  const std::uint8_t attribute = screen[row * kit::RowBytes + column * 2 + 1];
  Look look;
  look.glyph.clear();
  const char32_t value = unicode.cells[row * kit::ScreenColumns + column];
  // A cell marked Byte shows its code page character, with a zero byte shown as a space. Other
  // cells get their Unicode characters from AppendUtf8, which may leave the glyph empty.
  if (value == kit::UnicodeCells::Byte) cp437::AppendUtf8(look.glyph, c == 0 ? ' ' : c);
  unicode.AppendUtf8(value, look.glyph);
  // Without colours only three looks survive. Ink 0 on paper 7 shows as reverse, ink 1 on paper 0
  // as underline, and the intensity bit as bold; for example, 0x70 is reverse.
  if (caps.Colours == 0) {
    const int ink = attribute & 7, paper = (attribute >> 4) & 7;
    look.reverse = paper == 7 && ink == 0;
    look.underline = !look.reverse && ink == 1 && paper == 0;
    look.bold = (attribute & 8) != 0;
    return look;
  }
  // For 0x1E: ink 6 maps to 3, and the intensity bit adds 8 to give 11; paper 1 maps to 4. The
  // blink bit is masked out of the paper.
  look.ink = kAnsi[attribute & 7] + (attribute & 8);
  look.paper = kAnsi[(attribute >> 4) & 7];
  return look;
}

// The capability sets of the terminals readers have.
TerminalCaps XtermCaps() {
  // The default caps stand for xterm, with every feature on.
  return TerminalCaps{};
}

TerminalCaps LinuxConsoleCaps() {
  TerminalCaps caps;
  caps.ScrollRows = false;
  caps.Colours = 8;
  caps.EnterScreen.clear();
  caps.LeaveScreen.clear();
  caps.HideCursor = "\x1b[?25l\x1b[?1c";
  caps.ShowCursor = "\x1b[?25h\x1b[?0c";
  return caps;
}

TerminalCaps ScreenCaps() {
  TerminalCaps caps;
  caps.BackColourErase = false;
  caps.EraseChars = false;
  caps.AutowrapSwitch = false;
  caps.Colours = 8;
  return caps;
}

TerminalCaps MonochromeCaps() {
  TerminalCaps caps;
  caps.Colours = 0;
  caps.BackColourErase = false;
  caps.EraseChars = false;
  caps.ScrollRows = false;
  caps.DeleteInsertRows = false;
  caps.ColumnAddress = false;
  return caps;
}

// Only line feeds and reverse indexes to scroll, and no erasing at all.
TerminalCaps BareCaps() {
  // This starts from the monochrome set and gives back 8 colours, then removes erase line and
  // cursor forward.
  TerminalCaps caps = MonochromeCaps();
  caps.Colours = 8;
  caps.EraseLine = false;
  caps.CursorForward = false;
  return caps;
}

struct CapsCase {
  const char* name;
  TerminalCaps caps;
};

// Every rendering test runs under each of these five sets.
const CapsCase kCapsCases[] = {
    {"xterm", XtermCaps()},   {"linux console", LinuxConsoleCaps()},
    {"screen", ScreenCaps()}, {"monochrome", MonochromeCaps()},
    {"bare", BareCaps()},
};

// Renders each screen in turn on a model terminal and checks that the model
// shows exactly each one (reporting the first cell that differs), and the
// surround of a larger terminal in the terminal's own colours.
void RenderAndCheck(const std::vector<UnicodeScreen>& screens, const char* name, const TerminalCaps& caps,
                    bool joinEmoji, int rows = 25, int columns = 80) {
  TerminalRenderer renderer(caps);
  // Place gives the renderer the terminal's size, and RowOffset and ColumnOffset then say where
  // the 80x25 screen sits inside it.
  renderer.Place(rows, columns);
  ModelTerminal terminal(caps, rows, columns);
  if (joinEmoji) terminal.JoinEmoji();
  for (std::size_t step = 0; step < screens.size(); ++step) {
    // Each step's bytes are played on top of what the earlier steps left, so the check covers the
    // renderer's updates and not just a full repaint.
    terminal.Play(renderer.Update(screens[step].video, screens[step].unicode, kHidden));
    for (int row = 0; row < rows; ++row) {
      for (int column = 0; column < columns; ++column) {
        const int screenRow = row - renderer.RowOffset(), screenColumn = column - renderer.ColumnOffset();
        // Cells outside the screen must be default blanks.
        const bool inside = screenRow >= 0 && screenRow < 25 && screenColumn >= 0 && screenColumn < 80;
        const Look expected =
            inside ? Expected(screens[step].video, screenRow, screenColumn, caps, screens[step].unicode) : Look{};
        // A terminal that draws a cluster narrower than its cells leaves
        // the rest blank.
        const bool blankForCovered = joinEmoji && expected.glyph.empty() && terminal.Cell(row, column).glyph == " ";
        if (!(terminal.Cell(row, column) == expected) && !blankForCovered) {
          ADD_FAILURE() << name << ", screen " << step + 1 << ": row " << row + 1 << " column " << column + 1
                        << " shows " << terminal.Cell(row, column) << ", not " << expected;
          // Stopping at the first differing cell keeps one fault from flooding the output.
          return;
        }
      }
    }
  }
}

void RenderAndCheck(const std::vector<kit::VideoMemory>& screens, const char* name,
                    const TerminalCaps& caps = {}, int rows = 25, int columns = 80) {
  std::vector<UnicodeScreen> unicodeScreens;
  // Plain video screens get empty Unicode cells and run without JoinEmoji.
  for (const kit::VideoMemory& video : screens) unicodeScreens.push_back({video, {}});
  RenderAndCheck(unicodeScreens, name, caps, false, rows, columns);
}

// A framed page: rows 2..23 hold numbered lines starting at first, a key
// line on row 25.
kit::VideoMemory Page(int first, std::uint8_t keyAttr = 0x17) {
  // The body is 0x71 and the borders are 0x1E, so Page(2) is Page(1) with rows 2-23 moved up one
  // row, which the renderer can send as a scroll.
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
  // The low nibble is the ink and the high nibble is the paper without its blink bit, so 0xCF
  // gives bright white on red.
  EXPECT_EQ(SgrForAttribute(0x07), "\x1b[37;40m");
  EXPECT_EQ(SgrForAttribute(0x1E), "\x1b[93;44m");  // yellow on blue
  EXPECT_EQ(SgrForAttribute(0x71), "\x1b[34;47m");  // blue on light grey
  EXPECT_EQ(SgrForAttribute(0xCF), "\x1b[97;41m");  // blink is not shown
}

TEST(TerminalRenderer, TheTerminalEndsUpShowingEachScreen) {
  kit::VideoMemory dotted = Blank(0x1F);
  // The glyphs stand three columns apart, so runs of blank cells lie between them.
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
  for (const CapsCase& terminal : kCapsCases) {
    SCOPED_TRACE(terminal.name);
    for (const Case& c : cases) RenderAndCheck(c.screens, c.name, terminal.caps);
  }
}

// Wide characters and clusters, moved, overwritten by halves and replaced:
// whatever changes, the terminal never keeps half of a wide character.
TEST(TerminalRenderer, WideCharactersAreNeverLeftHalved) {
  auto cjk = [] {
    // Wide characters go every two columns from column 3 to 77 on row 5, plus one in columns 79-80
    // on row 6.
    for (int column = 3; column <= 77; column += 2) kit::WriteTextAt(U"\u6771", 2, 5, column, 0x1F);
    kit::WriteTextAt(U"\u4EAC", 2, 6, 79, 0x1F);  // in the last columns
  };
  auto shifted = [] {
    // Moved one column right, each new character covers halves of two old ones.
    for (int column = 4; column <= 76; column += 2) kit::WriteTextAt(U"\u5927", 2, 5, column, 0x1F);
  };
  auto halves = [] {
    // Each narrow letter falls on the right half of a wide character written by cjk, and b falls
    // on the right half of the one in column 80.
    for (int column = 4; column <= 76; column += 6) kit::WriteAt("a", 5, column, 0x07);
    kit::WriteAt("b", 6, 80, 0x07);
  };
  auto narrow = [] { kit::WriteAt(std::string(80, 'n'), 5, 1, 0x1F); };
  auto clusters = [] {
    // The clusters are a combining accent, a regional-indicator pair, a family joined by
    // zero-width joiners, and a consonant with a vowel sign.
    kit::WriteTextAt(U"e\u0301", 1, 7, 1, 0x07);
    kit::WriteTextAt(U"\U0001F1F5\U0001F1F9", 2, 7, 2, 0x07);
    kit::WriteTextAt(U"\U0001F468\u200D\U0001F469\u200D\U0001F467", 6, 7, 4, 0x07);
    kit::WriteAt("after", 7, 10, 0x07);
    kit::WriteTextAt(U"\u0915\u093F", 2, 7, 15, 0x07);
  };
  auto moved = [] {
    kit::WriteTextAt(U"\u6771", 2, 7, 1, 0x07);
    kit::WriteTextAt(U"\U0001F468\u200D\U0001F469\u200D\U0001F467", 6, 7, 3, 0x07);
    kit::WriteAt("x", 7, 9, 0x07);
  };
  struct Case {
    const char* name;
    std::vector<UnicodeScreen> screens;
  };
  const Case cases[] = {
      {"wide characters", KitScreens({cjk})},
      {"shifted by a column", KitScreens({cjk, shifted, cjk})},
      {"halves overwritten", KitScreens({cjk, halves, cjk})},
      {"replaced by narrow ones", KitScreens({cjk, narrow, shifted})},
      {"clusters", KitScreens({clusters, moved, clusters, narrow})},
  };
  for (const CapsCase& terminal : kCapsCases) {
    SCOPED_TRACE(terminal.name);
    for (const Case& c : cases) {
      // Each case runs without and with JoinEmoji, so both ways of drawing a joined picture must
      // end up matching.
      RenderAndCheck(c.screens, c.name, terminal.caps, false);
      RenderAndCheck(c.screens, c.name, terminal.caps, true);
    }
  }
}

TEST(TerminalRenderer, AWideCharacterIsSentOnceAndAnUnchangedOneNotAgain) {
  TerminalRenderer renderer;
  // The first step writes nothing, so the second update carries only the change.
  const std::vector<UnicodeScreen> screens = KitScreens({[] {}, [] {
    kit::WriteTextAt(U"\u6771", 2, 3, 10, 0x07);
    kit::WriteTextAt(U"\u4EAC", 2, 3, 12, 0x07);
    kit::WriteAt("!", 3, 14, 0x07);
  }});
  renderer.Update(screens[0].video, screens[0].unicode, kHidden);
  // One move is enough, because each wide character advances the cursor two columns, from column
  // 10 to 12 and then to 14.
  EXPECT_EQ(renderer.Update(screens[1].video, screens[1].unicode, kHidden), "\x1b[3;10H\u6771\u4EAC!");
  // An unchanged screen sends nothing, wide characters included.
  EXPECT_EQ(renderer.Update(screens[1].video, screens[1].unicode, kHidden), "");
}

TEST(TerminalRenderer, ALargerTerminalShowsTheScreenInItsMiddle) {
  const std::vector<kit::VideoMemory> screens = {Page(1), Page(2), Page(23), Page(1)};
  for (const CapsCase& terminal : kCapsCases) {
    SCOPED_TRACE(terminal.name);
    // 81x26 leaves one spare row and column, so the screen's offset must still place every cell
    // inside the terminal.
    RenderAndCheck(screens, "100x30", terminal.caps, 30, 100);
    RenderAndCheck(screens, "81x26", terminal.caps, 26, 81);
  }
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
  // The bytes are one move, one colour sequence and the glyph in UTF-8. The blanks around the cell
  // are unchanged and are not sent.
  EXPECT_EQ(renderer.Update(video, kHidden), "\x1b[3;10H\x1b[93;44m\u2554");
}

TEST(TerminalRenderer, NeighbouringCellsNeedNoSecondMove) {
  TerminalRenderer renderer;
  kit::VideoMemory video = Blank();
  renderer.Update(video, kHidden);
  Put(video, 5, 1, 'a', 0x07);
  Put(video, 5, 2, 'b', 0x07);
  Put(video, 6, 1, 'c', 0x07);
  // After "ab" the cursor is at row 5, column 3, so CR LF reaches row 6, column 1 without a second
  // move. No colour sequence is needed, because 0x07 was already in effect from the first frame.
  EXPECT_EQ(renderer.Update(video, kHidden), "\x1b[5;1Hab\r\nc");
}

TEST(TerminalRenderer, OneRowScrolledCostsTheScrollAndTheNewRow) {
  TerminalRenderer renderer;
  renderer.Update(Page(1), kHidden);
  const std::string down = renderer.Update(Page(2), kHidden);
  // Rows 2-23 are set as the region and scrolled up by one, and then only the new row 23 has to be
  // written.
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
  // The cursor at column 12, row 4 is sent as row;column and then shown. Repeating the same state
  // sends nothing.
  EXPECT_EQ(renderer.Update(Blank(), {12, 4, true}), "\x1b[4;12H\x1b[?25h");
  EXPECT_EQ(renderer.Update(Blank(), {12, 4, true}), "");
}

TEST(TerminalRenderer, EightColoursMakeBrightInksBold) {
  TerminalRenderer renderer(LinuxConsoleCaps());
  kit::VideoMemory video = Blank();
  renderer.Update(video, kHidden);
  Put(video, 3, 10, 'a', 0x1E);  // yellow on blue: brown in bold
  Put(video, 3, 11, 'b', 0x16);  // brown on blue: bold must go
  // The second cell starts with 0 to drop bold, and then sets its colours again.
  EXPECT_EQ(renderer.Update(video, kHidden), "\x1b[3;10H\x1b[1;33;44ma\x1b[0;33;44mb");
}

TEST(TerminalRenderer, WithoutBackgroundColourEraseBlanksAreWritten) {
  TerminalRenderer renderer(ScreenCaps());
  const std::string bytes = renderer.Update(Blank(0x1F), kHidden);
  // Without background colour erase, an erase would leave the terminal's own paper, so each blank
  // row is written as 80 spaces instead.
  EXPECT_EQ(bytes.find("\x1b[K"), std::string::npos);
  EXPECT_NE(bytes.find(std::string(80, ' ')), std::string::npos);
}

TEST(TerminalRenderer, InvalidateRepaintsEverything) {
  TerminalRenderer renderer;
  ModelTerminal terminal(renderer.Caps());
  terminal.Play(renderer.Update(Page(1), kHidden));
  // The model is wiped behind the renderer's back, with its colours reset and every row erased.
  terminal.Play("\x1b[0m");
  for (int row = 1; row <= 25; ++row) terminal.Play("\x1b[" + std::to_string(row) + ";1H\x1b[K");
  // Without Invalidate, the renderer would take Page(1) as already shown, send nothing, and the
  // wiped cell would not match.
  renderer.Invalidate();
  terminal.Play(renderer.Update(Page(1), kHidden));
  // In 0-based terms this is row 11, column 80 of the page, a right border cell that only a full
  // repaint restores.
  EXPECT_EQ(terminal.Cell(10, 79), Expected(Page(1), 10, 79, renderer.Caps()));
}

}  // namespace
}  // namespace vellorin
