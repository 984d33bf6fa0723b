// Brings a terminal up to date with the kit's video memory.
//
// What it may send, each only where the terminal's entry declares it
// (TerminalCaps), and nothing else:
//   civis / cnorm              hide the cursor while drawing / show it again
//   CSI row ; col H            move the cursor
//   CR, LF, CSI n G, CSI n C   cheaper moves within a row or to the next one
//   CSI 0 m                    the terminal's own colours
//   CSI 3x;4x m / CSI 9x;4x m  colours: 16 PC colours as ANSI colours; with 8
//   CSI 1;3x;4x m              colours a bright ink is bold and its base colour
//   CSI 0;1;4;7 m              without colours: bold, underline, reverse video
//   UTF-8 text                 the glyphs of code page 437, and the screen's
//                              Unicode characters; a wide one is written
//                              once for its two cells, and a cell that
//                              changes writes the whole of any wide
//                              character it was or becomes part of, so no
//                              half of one is ever left
//   CSI n X / CSI K            erase a run of blanks / the rest of the row,
//                              where an erase shows the colour it should
//   CSI top ; bottom r         a scroll region (it homes the cursor), kept set
//                              for the next scroll
//   LF / ESC M                 scrolling the region by a row at its foot / head
//   CSI n S / CSI n T          scrolling the region by several rows, or
//   CSI n M / CSI n L          deleting and inserting rows at its head
// It remembers what the terminal shows, so an unchanged cell, cursor position
// or colour costs nothing, and when the new screen is the old one shifted by
// whole rows it moves those rows on the terminal and sends only the new ones.
// The 80x25 screen is placed in the middle of a larger terminal.
#pragma once

#include <array>
#include <string>

#include "kit/backend.h"
#include "kit/terminal/capabilities.h"

namespace vellorin {

class TerminalRenderer {
 public:
  explicit TerminalRenderer(TerminalCaps caps = {});

  // The bytes that turn what the terminal shows into next, with the cursor.
  std::string Update(const kit::VideoMemory& video, kit::CursorState cursor);
  // The same for a screen with Unicode characters.
  std::string Update(const kit::VideoMemory& video, const kit::UnicodeCells& unicode, kit::CursorState cursor);

  // Forgets what the terminal shows: the next update repaints every cell.
  void Invalidate();

  // The terminal's size: the screen is drawn centred in it (an extra row or
  // column goes below or to the right). Forgets what the terminal shows.
  void Place(int terminalRows, int terminalColumns);
  int RowOffset() const { return rowOffset_; }
  int ColumnOffset() const { return columnOffset_; }

  // The bytes that leave the terminal as a shell expects it: no scroll
  // region, its own colours, the cursor shown.
  std::string Release() const;

  const TerminalCaps& Caps() const { return caps_; }

 private:
  struct Shift {
    int first = 0, last = -1;  // rows of the new screen that are old rows moved
    int by = 0;                // positive: the content moved up by this many rows
  };
  using RowHashes = std::array<std::uint64_t, kit::ScreenRows>;
  using UnicodeRow = decltype(kit::UnicodeCells::cells);
  using RowCells = std::array<bool, kit::ScreenColumns>;
  Shift FindShift(const kit::VideoMemory& next, const RowHashes& nextHash) const;
  static RowHashes HashRows(const kit::VideoMemory& video, const UnicodeRow& text);
  RowCells CellsToWrite(const kit::VideoMemory& next, int row) const;
  int CharacterWidth(int row, int column) const;
  void WriteCharacter(std::string& out, const kit::VideoMemory& next, int row, int column, int width);
  kit::VideoMemory AsShown(const kit::VideoMemory& video) const;
  bool CanShift(int count) const;
  void ApplyShift(std::string& out, const kit::VideoMemory& next, const Shift& shift);
  struct Motion {
    std::string bytes;
    int row, column;  // where the cursor is afterwards
  };
  Motion ScrollSequence(int top, int bottom, int by) const;
  int FillForScroll(std::string& out, const kit::VideoMemory& next, int exposed);
  bool RowEquals(const kit::VideoMemory& next, int nextRow, int shownRow) const;
  bool CellNeedsWriting(const kit::VideoMemory& next, int row, int column) const;
  int BlankRun(const kit::VideoMemory& next, int row, int column) const;
  bool CanErase(std::uint8_t attribute) const;
  bool WrapsAtOnce() const;
  bool Writable(int row, int column) const;
  void RewriteGap(std::string& out, const kit::VideoMemory& next, int row, int column);
  std::string MoveSequence(int row, int column) const;
  void MoveTo(std::string& out, int row, int column);
  void SetAttribute(std::string& out, std::uint8_t attribute);
  void SetTerminalColours(std::string& out);
  std::string SgrFor(std::uint8_t attribute) const;
  void HideCursor(std::string& out);
  bool HasSurroundBeside() const;

  TerminalCaps caps_;
  std::array<std::uint8_t, 256> shownAs_{};  // each attribute as the terminal can show it
  kit::VideoMemory shown_{};
  UnicodeRow shownText_{};            // the Unicode characters shown_ has
  std::uint32_t shownGeneration_ = 0;  // of the cluster numbers in shownText_
  const kit::UnicodeCells* unicode_ = nullptr;  // the screen being brought up, during Update
  bool valid_ = false;
  std::array<std::uint64_t, kit::ScreenRows> shownHash_{};  // hashes of shown_'s rows
  int terminalRows_ = kit::ScreenRows;
  int terminalColumns_ = kit::ScreenColumns;
  int rowOffset_ = 0;  // where the screen's top left cell is on the terminal
  int columnOffset_ = 0;
  int row_ = -1;  // cursor row on the terminal, in screen rows 0-based; -1 unknown
  int column_ = -1;
  int attribute_ = -1;        // -1 unknown; see kTerminalColours
  bool regionKnown_ = false;  // the terminal's scroll region, in screen rows
  int regionTop_ = 0;
  int regionBottom_ = kit::ScreenRows - 1;
  bool cursorVisible_ = true;
};

// The SGR sequence for a PC attribute on a terminal of 16 colours (blink is
// not shown).
std::string SgrForAttribute(std::uint8_t attribute);

}  // namespace vellorin
