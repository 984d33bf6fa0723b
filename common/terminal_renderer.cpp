#include "common/terminal_renderer.h"

#include <algorithm>
#include <cstring>
#include <array>

#include "common/cp437.h"

namespace vellorin {
namespace {

// PC colour order (blue first) against ANSI order (red first).
constexpr std::array<int, 8> kAnsiIndex = {0, 4, 2, 6, 1, 5, 3, 7};

// Moving fewer rows than this costs more in sequences than it saves.
constexpr int kMinimumShiftedRows = 3;

// Erasing a run of blanks costs about as much as writing this many.
constexpr int kShortestErasedRun = 6;

// A cursor move costs at least four bytes: gaps longer than this never pay.
constexpr int kLongestRewrittenGap = 4;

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
  regionTop_ = -1;  // unknown: set afresh before the next scroll
  row_ = column_ = -1;
  attribute_ = -1;
  cursorVisible_ = true;
}

void TerminalRenderer::MoveTo(std::string& out, int row, int column) {
  if (row == row_ && column == column_) return;
  const std::string absolute = "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
  std::string best = absolute;
  auto consider = [&best](std::string candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
  };
  if (row == row_ && row_ >= 0) {
    if (column == 0) consider("\r");
    consider("\x1b[" + std::to_string(column + 1) + "G");
    if (column_ >= 0 && column > column_) consider("\x1b[" + std::to_string(column - column_) + "C");
  }
  // A line feed on the scroll region's last row would scroll it.
  if (column == 0 && row == row_ + 1 && row_ >= 0 && row_ != regionBottom_) consider("\r\n");
  out += best;
  row_ = row;
  column_ = column;
}

void TerminalRenderer::SetAttribute(std::string& out, std::uint8_t attribute) {
  const std::uint8_t shown = attribute & 0x7F;
  if (shown == attribute_) return;
  out += SgrForAttribute(shown);
  attribute_ = shown;
}

bool TerminalRenderer::CellNeedsWriting(const kit::VideoMemory& next, int row, int column) const {
  const int offset = row * kit::RowBytes + column * 2;
  return !valid_ || rowUnknown_[row] || shown_[offset] != next[offset] || shown_[offset + 1] != next[offset + 1];
}

// How many cells from this one on show a blank in the same colour. Erasing
// them all costs the same as erasing a few, whether or not they changed.
int TerminalRenderer::BlankRun(const kit::VideoMemory& next, int row, int column) {
  const int first = row * kit::RowBytes + column * 2;
  int length = 0;
  while (column + length < kit::ScreenColumns) {
    const int offset = first + length * 2;
    if (next[offset] != ' ' || next[offset + 1] != next[first + 1]) break;
    ++length;
  }
  return length;
}

// Over a short gap of unchanged cells in the colour already set, writing
// them again is cheaper than a cursor move.
void TerminalRenderer::RewriteGap(std::string& out, const kit::VideoMemory& next, int row, int column) {
  if (row != row_ || column_ < 0 || column <= column_ || column - column_ > kLongestRewrittenGap) return;
  std::string glyphs;
  for (int c = column_; c < column; ++c) {
    const int offset = row * kit::RowBytes + c * 2;
    if (next[offset + 1] != attribute_) return;
    cp437::AppendUtf8(glyphs, next[offset]);
  }
  const std::size_t moveCost = 3 + std::to_string(column - column_).size();  // CSI n C
  if (glyphs.size() > moveCost) return;
  out += glyphs;
  column_ = column;
}

bool TerminalRenderer::RowEquals(const kit::VideoMemory& next, int nextRow, int shownRow) const {
  if (rowUnknown_[shownRow]) return false;
  return std::equal(next.begin() + nextRow * kit::RowBytes, next.begin() + (nextRow + 1) * kit::RowBytes,
                    shown_.begin() + shownRow * kit::RowBytes);
}

// The longest run of rows that the new screen takes, shifted, from the old one.
TerminalRenderer::Shift TerminalRenderer::FindShift(const kit::VideoMemory& next,
                                                    const RowHashes& nextHash) const {
  // Rows are compared by their hashes first; every shift is tried, so this
  // keeps the search to a few thousand integer comparisons.
  std::array<bool, kit::ScreenRows> changed{};
  int changedRows = 0;
  for (int row = 0; row < kit::ScreenRows; ++row) {
    changed[row] = rowUnknown_[row] || nextHash[row] != shownHash_[row] || !RowEquals(next, row, row);
    changedRows += changed[row];
  }
  if (changedRows < kMinimumShiftedRows) return {};
  // Only shifts that carry some changed row onto an old row are worth a look.
  std::array<bool, 2 * kit::ScreenRows> candidate{};
  for (int row = 0; row < kit::ScreenRows; ++row) {
    if (!changed[row]) continue;
    for (int from = 0; from < kit::ScreenRows; ++from) {
      if (from != row && nextHash[row] == shownHash_[from]) candidate[from - row + kit::ScreenRows] = true;
    }
  }
  Shift best;
  for (int by = -(kit::ScreenRows - 1); by < kit::ScreenRows; ++by) {
    if (!candidate[by + kit::ScreenRows]) continue;
    int runStart = -1;
    for (int row = 0; row <= kit::ScreenRows; ++row) {
      const int from = row + by;
      const bool match = row < kit::ScreenRows && from >= 0 && from < kit::ScreenRows && changed[row] &&
                         nextHash[row] == shownHash_[from] && RowEquals(next, row, from);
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

// A hash of each row, eight bytes at a time.
TerminalRenderer::RowHashes TerminalRenderer::HashRows(const kit::VideoMemory& video) {
  RowHashes hashes{};
  for (int row = 0; row < kit::ScreenRows; ++row) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (int i = row * kit::RowBytes; i < (row + 1) * kit::RowBytes; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, video.data() + i, sizeof word);
      hash = (hash ^ word) * 0x100000001b3ull;
      hash ^= hash >> 29;
    }
    hashes[row] = hash;
  }
  return hashes;
}

// Moves rows on the terminal with a scroll region, and notes what the rows
// the scroll has blanked now show.
void TerminalRenderer::ApplyShift(std::string& out, const kit::VideoMemory& next, const Shift& shift) {
  const int top = shift.by > 0 ? shift.first : shift.first + shift.by;
  const int bottom = shift.by > 0 ? shift.last + shift.by : shift.last;
  const int count = shift.by > 0 ? shift.by : -shift.by;
  // The rows scrolled in take the current colours: make them the colours
  // most of the new row has, most likely its background.
  const int exposed = shift.by > 0 ? bottom : top;
  std::array<int, 128> uses{};
  std::uint8_t common = next[exposed * kit::RowBytes + 1];
  for (int column = 0; column < kit::ScreenColumns; ++column) {
    const std::uint8_t attribute = next[exposed * kit::RowBytes + column * 2 + 1];
    if (++uses[attribute] > uses[common]) common = attribute;
  }
  SetAttribute(out, common);
  // The region stays set for the next scroll, which usually wants the same.
  if (top != regionTop_ || bottom != regionBottom_) {
    out += "\x1b[" + std::to_string(top + 1) + ";" + std::to_string(bottom + 1) + "r";
    regionTop_ = top;
    regionBottom_ = bottom;
    row_ = column_ = -1;  // setting a region homes the cursor
  }
  if (shift.by == 1 && row_ == regionBottom_) {
    out += "\r\n";  // a line feed on the region's last row scrolls it by one
    column_ = 0;
  } else if (shift.by == -1 && row_ == regionTop_) {
    out += "\x1bM";  // and a reverse index on its first row, back by one
  } else {
    out += "\x1b[" + std::to_string(count) + (shift.by > 0 ? "S" : "T");
  }
  kit::VideoMemory moved = shown_;
  RowHashes movedHash = shownHash_;
  std::array<bool, kit::ScreenRows> unknown = rowUnknown_;
  for (int row = top; row <= bottom; ++row) {
    const int from = row + shift.by;
    if (from >= top && from <= bottom) {
      std::copy_n(shown_.begin() + from * kit::RowBytes, kit::RowBytes, moved.begin() + row * kit::RowBytes);
      movedHash[row] = shownHash_[from];
      unknown[row] = rowUnknown_[from];
    } else if (attribute_ >= 0) {
      // Scrolled in blank in the current colours (background colour erase).
      for (int column = 0; column < kit::ScreenColumns; ++column) {
        moved[row * kit::RowBytes + column * 2] = ' ';
        moved[row * kit::RowBytes + column * 2 + 1] = static_cast<std::uint8_t>(attribute_);
      }
      unknown[row] = false;
    } else {
      unknown[row] = true;
    }
  }
  shown_ = moved;
  shownHash_ = movedHash;
  // The blank rows' hashes: blank rows are few, and hashed once.
  const RowHashes fresh = HashRows(shown_);
  for (int row = top; row <= bottom; ++row) {
    if (row + shift.by < top || row + shift.by > bottom) shownHash_[row] = fresh[row];
  }
  rowUnknown_ = unknown;
}

// The screen as a terminal shows it: character 0 is a blank like the space,
// and the blink bit is not shown; cells that look the same are the same.
kit::VideoMemory TerminalRenderer::AsShown(const kit::VideoMemory& video) {
  kit::VideoMemory shown = video;
  for (std::size_t i = 0; i < shown.size(); i += 2) {
    if (shown[i] == 0) shown[i] = ' ';
    shown[i + 1] &= 0x7F;
  }
  return shown;
}

std::string TerminalRenderer::Update(const kit::VideoMemory& video, kit::CursorState cursor) {
  const kit::VideoMemory next = AsShown(video);
  const RowHashes nextHash = HashRows(next);
  std::string out;
  if (valid_) {
    const Shift shift = FindShift(next, nextHash);
    if (shift.by != 0) {
      if (cursorVisible_) {
        out += "\x1b[?25l";
        cursorVisible_ = false;
      }
      ApplyShift(out, next, shift);
    }
  }
  if (!valid_) {
    out += "\x1b[r";  // whatever region the terminal had, none now
    regionTop_ = 0;
    regionBottom_ = kit::ScreenRows - 1;
    row_ = column_ = -1;
  }
  for (int row = 0; row < kit::ScreenRows; ++row) {
    if (valid_ && !rowUnknown_[row] && RowEquals(next, row, row)) continue;
    for (int column = 0; column < kit::ScreenColumns; ++column) {
      if (!CellNeedsWriting(next, row, column)) continue;
      if (cursorVisible_) {
        out += "\x1b[?25l";
        cursorVisible_ = false;
      }
      const int offset = row * kit::RowBytes + column * 2;
      const int blanks = BlankRun(next, row, column);
      RewriteGap(out, next, row, column);
      MoveTo(out, row, column);
      SetAttribute(out, next[offset + 1]);
      if (blanks >= kShortestErasedRun) {
        // Erasing fills with the current background, and leaves the cursor.
        out += column + blanks == kit::ScreenColumns ? "\x1b[K" : "\x1b[" + std::to_string(blanks) + "X";
        column += blanks - 1;
        continue;
      }
      cp437::AppendUtf8(out, next[offset]);
      // With autowrap off the cursor stays on the last column after writing it.
      if (column + 1 < kit::ScreenColumns) ++column_;
    }
  }
  shown_ = next;
  shownHash_ = nextHash;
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
