#include "common/terminal_renderer.h"

#include <algorithm>
#include <array>

#include "common/cp437.h"

namespace vellorin {
namespace {

// PC colour order (blue first) against ANSI order (red first).
constexpr std::array<int, 8> kAnsiIndex = {0, 4, 2, 6, 1, 5, 3, 7};

// Moving fewer rows than this costs more in sequences than it saves.
constexpr int kMinimumShiftedRows = 3;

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
  rowUnknown_.fill(false);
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

bool TerminalRenderer::RowEquals(const kit::VideoMemory& next, int nextRow, int shownRow) const {
  if (rowUnknown_[shownRow]) return false;
  return std::equal(next.begin() + nextRow * kit::RowBytes, next.begin() + (nextRow + 1) * kit::RowBytes,
                    shown_.begin() + shownRow * kit::RowBytes);
}

// The longest run of rows that the new screen takes, shifted, from the old one.
TerminalRenderer::Shift TerminalRenderer::FindShift(const kit::VideoMemory& next) const {
  Shift best;
  int changedRows = 0;
  for (int row = 0; row < kit::ScreenRows; ++row) changedRows += !RowEquals(next, row, row);
  if (changedRows < kMinimumShiftedRows) return best;
  for (int by = -(kit::ScreenRows - 1); by < kit::ScreenRows; ++by) {
    if (by == 0) continue;
    int runStart = -1;
    for (int row = 0; row <= kit::ScreenRows; ++row) {
      const int from = row + by;
      const bool match = row < kit::ScreenRows && from >= 0 && from < kit::ScreenRows &&
                         RowEquals(next, row, from) && !RowEquals(next, row, row);
      if (match && runStart < 0) runStart = row;
      if (!match && runStart >= 0) {
        if (row - runStart > best.last - best.first + 1) best = {runStart, row - 1, by};
        runStart = -1;
      }
    }
  }
  if (best.last - best.first + 1 < kMinimumShiftedRows) return {};
  return best;
}

// Moves rows on the terminal with a scroll region, and notes which rows the
// scroll has blanked.
void TerminalRenderer::ApplyShift(std::string& out, const Shift& shift) {
  const int top = shift.by > 0 ? shift.first : shift.first + shift.by;
  const int bottom = shift.by > 0 ? shift.last + shift.by : shift.last;
  const int count = shift.by > 0 ? shift.by : -shift.by;
  out += "\x1b[" + std::to_string(top + 1) + ";" + std::to_string(bottom + 1) + "r";
  out += "\x1b[" + std::to_string(count) + (shift.by > 0 ? "S" : "T");
  out += "\x1b[r";
  row_ = column_ = -1;  // setting a region homes the cursor
  kit::VideoMemory moved = shown_;
  std::array<bool, kit::ScreenRows> unknown = rowUnknown_;
  for (int row = top; row <= bottom; ++row) {
    const int from = row + shift.by;
    if (from >= top && from <= bottom) {
      std::copy_n(shown_.begin() + from * kit::RowBytes, kit::RowBytes, moved.begin() + row * kit::RowBytes);
      unknown[row] = rowUnknown_[from];
    } else {
      unknown[row] = true;  // scrolled in blank, in whatever colour the terminal chose
    }
  }
  shown_ = moved;
  rowUnknown_ = unknown;
}

std::string TerminalRenderer::Update(const kit::VideoMemory& next, kit::CursorState cursor) {
  std::string out;
  if (valid_) {
    const Shift shift = FindShift(next);
    if (shift.by != 0) {
      out += "\x1b[?25l";
      cursorVisible_ = false;
      ApplyShift(out, shift);
    }
  }
  for (int row = 0; row < kit::ScreenRows; ++row) {
    for (int column = 0; column < kit::ScreenColumns; ++column) {
      const int offset = row * kit::RowBytes + column * 2;
      if (valid_ && !rowUnknown_[row] && shown_[offset] == next[offset] &&
          shown_[offset + 1] == next[offset + 1]) {
        continue;
      }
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
  rowUnknown_.fill(false);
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
