// Brings a terminal up to date with the kit's video memory.
//
// What it sends, and nothing else:
//   CSI ? 25 l / CSI ? 25 h    hide the cursor while drawing / show it again
//   CSI row ; col H            move the cursor
//   CR LF                      move to the start of the next row
//   CSI 3x;4x m / CSI 9x;4x m  colours: 16 PC colours as ANSI colours
//   UTF-8 text                 the glyphs of code page 437
//   CR, CSI n G, CSI n C       cheaper moves within a row
//   CSI n X / CSI K            erase a run of blanks / the rest of the row, in
//                              the current colours (background colour erase)
//   CSI top ; bottom r         a scroll region (it homes the cursor), kept set
//                              for the next scroll; CSI r resets it on a repaint
//   CSI n S / CSI n T          scrolling the region up or down; for one row,
//   CR LF / ESC M              a line feed or reverse index at its edge
// It remembers what the terminal shows, so an unchanged cell, cursor position
// or colour costs nothing, and when the new screen is the old one shifted by
// whole rows it moves those rows on the terminal and sends only the new ones.
#pragma once

#include <array>
#include <string>

#include "common/backend.h"

namespace vellorin {

class TerminalRenderer {
 public:
  // The bytes that turn what the terminal shows into next, with the cursor.
  std::string Update(const kit::VideoMemory& video, kit::CursorState cursor);

  // Forgets what the terminal shows: the next update repaints every cell.
  void Invalidate();

 private:
  struct Shift {
    int first = 0, last = -1;  // rows of the new screen that are old rows moved
    int by = 0;                // positive: the content moved up by this many rows
  };
  using RowHashes = std::array<std::uint64_t, kit::ScreenRows>;
  Shift FindShift(const kit::VideoMemory& next, const RowHashes& nextHash) const;
  static RowHashes HashRows(const kit::VideoMemory& video);
  static kit::VideoMemory AsShown(const kit::VideoMemory& video);
  void ApplyShift(std::string& out, const kit::VideoMemory& next, const Shift& shift);
  bool RowEquals(const kit::VideoMemory& next, int nextRow, int shownRow) const;
  bool CellNeedsWriting(const kit::VideoMemory& next, int row, int column) const;
  static int BlankRun(const kit::VideoMemory& next, int row, int column);
  void RewriteGap(std::string& out, const kit::VideoMemory& next, int row, int column);
  void MoveTo(std::string& out, int row, int column);
  void SetAttribute(std::string& out, std::uint8_t attribute);

  kit::VideoMemory shown_{};
  bool valid_ = false;
  std::array<bool, kit::ScreenRows> rowUnknown_{};  // rows whose content the terminal chose
  std::array<std::uint64_t, kit::ScreenRows> shownHash_{};  // hashes of shown_'s rows
  int row_ = -1;      // cursor row on the terminal, 0-based; -1 unknown
  int column_ = -1;
  int attribute_ = -1;
  int regionTop_ = -1;  // the terminal's scroll region, rows 0-based; -1 unknown
  int regionBottom_ = kit::ScreenRows - 1;
  bool cursorVisible_ = true;
};

// The SGR sequence for a PC attribute (blink is not shown).
std::string SgrForAttribute(std::uint8_t attribute);

}  // namespace vellorin
