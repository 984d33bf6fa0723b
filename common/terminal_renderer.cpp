#include "common/terminal_renderer.h"

#include <array>

#include "common/cp437.h"

namespace vellorin {
namespace {

// PC colour order (blue first) against ANSI order (red first).
constexpr std::array<int, 8> kAnsiIndex = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

std::string SgrForAttribute(std::uint8_t attribute) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  const int fg = kAnsiIndex[foreground & 7] + ((foreground & 8) ? 90 : 30);
  const int bg = kAnsiIndex[background] + 40;
  return "\x1b[" + std::to_string(fg) + ";" + std::to_string(bg) + "m";
}

void TerminalRenderer::Invalidate() {
  valid_ = false;
  row_ = column_ = -1;
  attribute_ = -1;
  cursorVisible_ = true;
}

void TerminalRenderer::MoveTo(std::string& out, int row, int column) {
  if (row == row_ && column == column_) return;
  if (column == 0 && row == row_ + 1 && row_ >= 0) {
    out += "\r\n";
  } else if (row == row_ && column == 0) {
    out += "\r";
  } else {
    out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
  }
  row_ = row;
  column_ = column;
}

void TerminalRenderer::SetAttribute(std::string& out, std::uint8_t attribute) {
  const std::uint8_t shown = attribute & 0x7F;
  if (shown == attribute_) return;
  out += SgrForAttribute(shown);
  attribute_ = shown;
}

std::string TerminalRenderer::Update(const kit::VideoMemory& next, kit::CursorState cursor) {
  std::string out;
  for (int row = 0; row < kit::ScreenRows; ++row) {
    for (int column = 0; column < kit::ScreenColumns; ++column) {
      const int offset = row * kit::RowBytes + column * 2;
      if (valid_ && shown_[offset] == next[offset] && shown_[offset + 1] == next[offset + 1]) continue;
      if (cursorVisible_) {
        out += "\x1b[?25l";
        cursorVisible_ = false;
      }
      MoveTo(out, row, column);
      SetAttribute(out, next[offset + 1]);
      cp437::AppendUtf8(out, next[offset]);
      // With autowrap off the cursor stays on the last column after writing it.
      if (column + 1 < kit::ScreenColumns) ++column_;
    }
  }
  shown_ = next;
  valid_ = true;
  if (cursor.Visible) {
    MoveTo(out, cursor.Row - 1, cursor.Column - 1);
    if (!cursorVisible_) {
      out += "\x1b[?25h";
      cursorVisible_ = true;
    }
  } else if (cursorVisible_) {
    out += "\x1b[?25l";
    cursorVisible_ = false;
  }
  return out;
}

}  // namespace vellorin
