// Brings a terminal up to date with the kit's video memory.
//
// What it sends, and nothing else:
//   CSI ? 25 l / CSI ? 25 h    hide the cursor while drawing / show it again
//   CSI row ; col H            move the cursor
//   CR LF                      move to the start of the next row
//   CSI 3x;4x m / CSI 9x;4x m  colours: 16 PC colours as ANSI colours
//   UTF-8 text                 the glyphs of code page 437
// It remembers what the terminal shows, so an unchanged cell, cursor position
// or colour costs nothing.
#pragma once

#include <string>

#include "common/backend.h"

namespace vellorin {

class TerminalRenderer {
 public:
  // The bytes that turn what the terminal shows into next, with the cursor.
  std::string Update(const kit::VideoMemory& next, kit::CursorState cursor);

  // Forgets what the terminal shows: the next update repaints every cell.
  void Invalidate();

 private:
  void MoveTo(std::string& out, int row, int column);
  void SetAttribute(std::string& out, std::uint8_t attribute);

  kit::VideoMemory shown_{};
  bool valid_ = false;
  int row_ = -1;      // cursor row on the terminal, 0-based; -1 unknown
  int column_ = -1;
  int attribute_ = -1;
  bool cursorVisible_ = true;
};

// The SGR sequence for a PC attribute (blink is not shown).
std::string SgrForAttribute(std::uint8_t attribute);

}  // namespace vellorin
