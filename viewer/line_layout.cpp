// The line layout: where each row of the text window begins and
// ends, in which colour each character shows, and how far back one row or
// one page up lies. Cells go straight into the kit's video memory.
//
// Character classes, as measured and painted:
//   13 10      paragraph end: both consumed, the row ends; nothing painted
//   13 alone   consumed, no column; nothing painted
//   10 alone   consumed, no column; nothing painted
//   9          four columns as the first or second character of a row (a
//              paragraph tab: three blank cells, then its glyph), else one
//   32         one column, a break point
//   code char  no column (while codes are on); switches the colour
//   12         one column, but nothing painted
//   others     one column, painted as their glyph
//
// Known limits, marked here as less would: the layout never consumes a byte
// at or beyond the buffer's capacity (a row stops there), so a page whose
// characters take no room for thousands of bytes is cut at the buffer's end
// instead of reading memory the viewer does not own; and no cell is written
// right of the window, so a window narrower than 8 columns loses the part of
// a paragraph tab's blank cells that does not fit.
#include <algorithm>

#include "viewer/block_buffer.h"
#include "viewer/text_scroller.h"

namespace vellorin::stub {
namespace {

constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kFormFeed = 12;
constexpr std::uint8_t kReturn = 13;
constexpr std::uint8_t kSpace = 32;
constexpr std::uint8_t kBlank = 0;  // a blank cell is character 0

// The index after ScanPos, with 65535 + 1 = 0.
std::uint16_t NextIndex() { return static_cast<std::uint16_t>(ScanPos + 1); }

}  // namespace

// Which colour a byte switches to (0 to 3), or -1; colour 1 is tested first.
int TextScroller::CodeIndex(std::uint8_t byte) const { return codeOf_[byte]; }

void TextScroller::WriteCell(std::uint8_t row, int cell, std::uint8_t character) {
  if (cell < 1 || cell > Width) return;  // only a window narrower than 8 columns gets here
  DrawPos = static_cast<std::uint16_t>(RowOffset[row - 1] + 2 * (cell - 1));
  if (Utf8) {
    // Through the kit, which clears any wide character the cell was part of.
    kit::WriteAt(std::string_view(reinterpret_cast<const char*>(&character), 1), WinY1 + row - 1,
                 WinX1 + cell - 1, CurrentAttr);
    return;
  }
  (*video_)[DrawPos] = character;
  (*video_)[DrawPos + 1] = CurrentAttr;
}

void TextScroller::BlankCells(std::uint8_t row, int firstCell) {
  for (int cell = std::max(firstCell, 1); cell <= Width; ++cell) WriteCell(row, cell, kBlank);
}

// The colour in force at the top of a page: the last code character before
// the top row within its paragraph, else colour 1.
void TextScroller::LookUpTopColour(std::uint16_t saved) {
  bool found = false;
  if (saved != 0 && saved != BeforeFirstByte) {
    // Never start beyond the buffer, whatever the top row's index.
    ScanPos = static_cast<std::uint16_t>(std::min<std::uint32_t>(saved, BufferCapacity()));
    for (;;) {
      --ScanPos;
      const int k = CodeIndex(BufferByte(ScanPos));
      if (k >= 0) {
        CurrentAttr = ColourAttr[k];
        found = true;
      }
      if (found || ScanPos == 0) break;
      if (BufferByte(ScanPos) == kReturn && BufferByte(ScanPos + 1u) == kLineFeed) break;
    }
  }
  if (!found) CurrentAttr = ColourAttr[0];
  ScanPos = saved;
}

// Slot 3: lays out and paints one window row, going on where the last
// row stopped.
void TextScroller::DrawRow(std::uint8_t row) {
  IndentTab = false;
  const std::uint16_t saved = ScanPos;
  if (row == 1) EndReached = false;
  if (CodesEnabled && row == 1) LookUpTopColour(saved);
  RowCount = 0;
  if (!EndReached) {
    MeasureRow();
    RowLength[row - 1] = static_cast<std::uint16_t>(RowCount);
    ScanPos = saved;
    RowCount = 0;
    PaintRow(row);
  } else {
    BlankCells(row, 1);
  }
}

// Slot 4: consumes one row's worth of text after ScanPos.
void TextScroller::MeasureRow() {
  if (Utf8) {
    MeasureUtf8Row();
    return;
  }
  std::int32_t columns = 0;
  const std::int32_t tabLimit = RowCount + 2;
  LastSpace = NoSpace;
  for (;;) {
    // Stop at the buffer's end rather than read past it (see the file header).
    if (NextIndex() >= BufferCapacity()) break;
    ++RowCount;
    ++columns;
    ++ScanPos;
    if (TopPos + PageCount + RowCount >= TextEnd) {
      EndReached = true;
      LastSpace = NoSpace;
    }
    const std::uint8_t x = BufferByte(ScanPos);
    if (x == kReturn) {
      if (BufferByte(ScanPos + 1u) == kLineFeed) {
        ++ScanPos;
        ++RowCount;
        columns = Width;
        LastSpace = NoSpace;
      } else {
        --columns;
      }
    } else if (x == kTab) {
      if (RowCount <= tabLimit) {
        IndentTab = true;
        columns += 3;
      }
    } else if (x == kLineFeed) {
      --columns;
    } else if (x == kSpace) {
      LastSpace = RowCount;
    } else if (CodeIndex(x) >= 0) {
      --columns;
    }
    // At least the width: a paragraph tab can jump past a narrow window.
    if (EndReached || columns >= Width) break;
  }
  // Break back to the last space, which ends the row it belongs to.
  if (LastSpace != NoSpace && LastSpace < RowCount) {
    ScanPos = static_cast<std::uint16_t>(ScanPos - (RowCount - LastSpace));
    RowCount = LastSpace;
  }
}

// Slot 5: paints the row's characters after ScanPos, then blanks the rest.
void TextScroller::PaintRow(std::uint8_t row) {
  if (Utf8) {
    PaintUtf8Row(row);
    return;
  }
  int cell = 0;
  if (IndentTab) {
    for (int c = 1; c <= 3; ++c) WriteCell(row, c, kBlank);
    cell = 3;
  }
  // A row measured at the buffer's end may hold nothing at all.
  while (RowCount < RowLength[row - 1]) {
    ++RowCount;
    ++PageCount;
    ++ScanPos;
    const std::uint8_t x = BufferByte(ScanPos);
    if (const int k = CodeIndex(x); k >= 0) {
      CurrentAttr = ColourAttr[k];
    } else if (x == kLineFeed || x == kFormFeed || x == kReturn) {
      // never painted
    } else {
      ++cell;
      WriteCell(row, cell, x);
    }
  }
  if (EndReached) {
    EndCol = static_cast<std::uint8_t>(std::min<int>(cell, Width));
    EndRow = row;
  }
  BlankCells(row, cell + 1);
}

// Slot 6: the amount, 0 or negative, that moves the top up by `lines` rows.
std::int32_t TextScroller::LinesBack(std::uint8_t lines) {
  if (Utf8) return Utf8LinesBack(lines);
  const std::int32_t span = lines == 1 ? Width : Cells;
  EndReached = false;
  const auto top = static_cast<std::uint16_t>(TopOffset);
  const std::int32_t origTop = static_cast<std::int32_t>(top) - 1;
  // Back to the line feed of a paragraph end at least span + 1 before the
  // top, or to the buffer's first byte.
  std::int32_t p = 0;
  if (top > span) {
    p = top - span;
    for (;;) {
      --p;
      if (p > 0 && BufferByte(static_cast<std::uint32_t>(p)) == kLineFeed) {
        --p;
        if (p == 0) break;
        if (BufferByte(static_cast<std::uint32_t>(p)) == kReturn) {
          ++p;
          break;
        }
      } else if (p == 0) {
        break;
      }
    }
  }
  ScanPos = static_cast<std::uint16_t>(p);
  return CountBack(origTop, lines);
}

// Measures rows forward from ScanPos until it has passed the character just
// before the top, and sums the lengths of the last `lines` of them.
std::int32_t TextScroller::CountBack(std::int32_t origTop, std::uint8_t lines) {
  --ScanPos;
  const std::int32_t s = ScanPos == BeforeFirstByte ? -1 : ScanPos;
  // With this start, TopPos + RowCount is the file position being consumed.
  RowCount = s - origTop - 1;
  lineLengths_.clear();
  for (;;) {
    const std::int32_t before = RowCount;
    MeasureRow();
    // A row stopped at the buffer's end consumes nothing; nothing more
    // can be measured then.
    if (RowCount == before) break;
    lineLengths_.push_back(before - RowCount);
    if (static_cast<std::int32_t>(ScanPos) >= origTop) break;
  }
  if (lineLengths_.empty()) return 0;
  const std::int32_t over = origTop - static_cast<std::int32_t>(ScanPos);
  const auto count = static_cast<std::int32_t>(lineLengths_.size());
  const std::int32_t first = std::max(count - lines + 1, 1);
  std::int32_t sum = 0;
  for (std::int32_t i = first; i <= count; ++i) sum += lineLengths_[i - 1];
  return sum - over;
}

}  // namespace vellorin::stub
