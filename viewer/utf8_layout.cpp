// The line layout of a UTF-8 document: the rules of line_layout.cpp, with
// rows measured in display columns instead of bytes. What a row consumes is
// a grapheme cluster (a letter with its marks, an emoji sequence, a flag),
// never a part of one, or one of the ASCII bytes the layout gives meaning
// (CR, LF, TAB, form feed, the colour code characters). A cluster takes
// the columns of its characters (two for a wide one, none for a mark) and
// goes whole to the next row when it does not fit on this one, so a wide
// character never straddles the window's last column; word wrap still
// breaks at spaces, and a row without one is cut hard at a cluster's end.
// Bytes that are not UTF-8 are U+FFFD, one column each.
//
// Indexes stay byte indexes into the block buffer, so the page loop, the
// block moves and the backward measurement work as for code page text; the
// layout reads no byte at or past the end of the text or of the buffer, and
// a character cut by the buffer's end ends the page there.
#include <algorithm>

#include "kit/screen.h"
#include "kit/text/cp437.h"
#include "kit/text/grapheme_clusters.h"
#include "kit/text/utf8_decoder.h"
#include "viewer/block_buffer.h"
#include "viewer/text_scroller.h"

namespace vellorin::stub {
namespace {

constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kFormFeed = 12;
constexpr std::uint8_t kReturn = 13;
constexpr std::uint8_t kSpace = 32;

// A column of UTF-8 text takes up to this many bytes in common text (an
// emoji four bytes for two columns, a letter with a mark three for one): a
// backward measurement starts at least this many times its columns back.
constexpr std::int32_t kBytesPerColumn = 4;

bool IsContinuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

std::uint16_t NextIndex() { return static_cast<std::uint16_t>(ScanPos + 1); }

// What a code point shows as: a control character as its picture, as in a
// code page document; the C1 controls and the line and paragraph separators,
// which a terminal would act on, as U+FFFD.
char32_t Shown(char32_t c) {
  if (c < 0x20 || c == 0x7F) return cp437::ToUnicode(static_cast<std::uint8_t>(c));
  if ((c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029) return utf8::kReplacement;
  return c;
}

}  // namespace

// The colour a byte switches to, or -1. Only an ASCII byte can be a code
// character here: any other is part of a character's sequence.
int TextScroller::Utf8CodeIndex(std::uint8_t x) const { return x < 0x80 ? CodeIndex(x) : -1; }

bool TextScroller::MeaningfulByte(std::uint8_t x) const {
  return x == kReturn || x == kLineFeed || x == kTab || x == kFormFeed || Utf8CodeIndex(x) >= 0;
}

// The buffer index just past what may be read: the end of the text, or of
// the buffer when the text goes on beyond it.
std::uint32_t TextScroller::DataEnd(bool& textEnds) const {
  const std::int64_t textEnd = TextEnd + 1 - (TopPos - TopOffset);
  textEnds = textEnd <= static_cast<std::int64_t>(BufferCapacity());
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(textEnd, 0, BufferCapacity()));
}

// The grapheme cluster that begins at buffer index `at`: its bytes, its
// code points as shown and its columns. No bytes when the buffer ends
// inside its first character while the text goes on.
TextScroller::Utf8Cluster TextScroller::ClusterAt(std::uint32_t at) const {
  Utf8Cluster cluster;
  bool textEnds = false;
  const std::uint32_t end = DataEnd(textEnds);
  static constexpr std::array<std::uint8_t, 4> kNoCodes{};
  const unicode::ClusterRead read = unicode::ReadCluster(TextBuffer.data() + at, TextBuffer.data() + end, textEnds,
                                                         CodesEnabled ? CodeChar : kNoCodes, cluster.text.data() + 1,
                                                         kit::ClusterTable::kLongest);
  cluster.bytes = static_cast<std::uint16_t>(read.bytes);
  cluster.width = read.width;
  cluster.length = static_cast<std::uint8_t>(read.length);
  for (std::size_t i = 1; i <= read.length; ++i) cluster.text[i] = Shown(cluster.text[i]);
  if (read.width == 0 && read.shows) {
    // A mark with nothing to sit on (at a paragraph's start, after a colour
    // code) is shown on a space; format characters alone show nothing.
    cluster.text[0] = U' ';
    ++cluster.length;
    cluster.width = 1;
  } else {
    std::copy(cluster.text.begin() + 1, cluster.text.begin() + 1 + read.length, cluster.text.begin());
  }
  return cluster;
}

// MeasureRow for UTF-8 text.
void TextScroller::MeasureUtf8Row() {
  std::int32_t columns = 0;
  int consumed = 0;  // what the row has consumed: bytes of meaning and clusters
  LastSpace = NoSpace;
  bool textEnds = false;
  const std::uint32_t end = DataEnd(textEnds);
  for (;;) {
    if (NextIndex() >= end) break;
    const std::uint8_t x = BufferByte(NextIndex());
    std::int32_t bytes = 1;
    std::int32_t width = 1;
    if (!MeaningfulByte(x)) {
      const Utf8Cluster cluster = ClusterAt(NextIndex());
      if (cluster.bytes == 0) break;
      // A cluster that does not fit goes whole to the next row.
      if (columns > 0 && columns + cluster.width > Width) break;
      bytes = cluster.bytes;
      width = cluster.width;
    }
    ++consumed;
    RowCount += bytes;
    ScanPos = static_cast<std::uint16_t>(ScanPos + bytes);
    columns += width;
    if (TopPos + PageCount + RowCount >= TextEnd) {
      EndReached = true;
      LastSpace = NoSpace;
    }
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
      if (consumed <= 2) {
        IndentTab = true;
        columns += 3;
      }
    } else if (x == kLineFeed || Utf8CodeIndex(x) >= 0) {
      --columns;
    } else if (x == kSpace && !EndReached) {
      LastSpace = RowCount;
    }
    if (EndReached || columns >= Width) break;
  }
  if (LastSpace != NoSpace && LastSpace < RowCount) {
    ScanPos = static_cast<std::uint16_t>(ScanPos - (RowCount - LastSpace));
    RowCount = LastSpace;
  }
}

// PaintRow for UTF-8 text: clusters into the kit's cells, a wide one over
// two.
void TextScroller::PaintUtf8Row(std::uint8_t row) {
  int cell = 0;
  if (IndentTab) {
    for (int c = 1; c <= 3; ++c) WriteCell(row, c, 0);
    cell = 3;
  }
  while (RowCount < RowLength[row - 1]) {
    const std::uint8_t x = BufferByte(NextIndex());
    std::int32_t bytes = 1;
    if (const int k = Utf8CodeIndex(x); k >= 0) {
      CurrentAttr = ColourAttr[k];
    } else if (x == kLineFeed || x == kFormFeed || x == kReturn) {
      // never painted
    } else if (x == kTab) {
      ++cell;
      WriteCell(row, cell, kTab);
    } else {
      const Utf8Cluster cluster = ClusterAt(NextIndex());
      bytes = std::clamp<std::int32_t>(cluster.bytes, 1, RowLength[row - 1] - RowCount);
      if (cluster.width > 0) {
        WriteClusterCell(row, cell + 1, cluster);
        cell += cluster.width;
      }
    }
    RowCount += bytes;
    PageCount += bytes;
    ScanPos = static_cast<std::uint16_t>(ScanPos + bytes);
  }
  if (EndReached) {
    EndCol = static_cast<std::uint8_t>(std::min<int>(cell, Width));
    EndRow = row;
  }
  BlankCells(row, cell + 1);
}

void TextScroller::WriteClusterCell(std::uint8_t row, int cell, const Utf8Cluster& cluster) {
  // A character wider than the window, or pushed past its edge by a
  // paragraph tab in a window narrower than 8 columns, is left out whole;
  // the cells it would take are blanks.
  if (cell < 1 || cell + cluster.width - 1 > Width) {
    for (int c = std::max(cell, 1); c <= Width && c < cell + cluster.width; ++c) WriteCell(row, c, 0);
    return;
  }
  kit::WriteTextAt(std::u32string_view(cluster.text.data(), cluster.length), cluster.width, WinY1 + row - 1, WinX1 + cell - 1, CurrentAttr);
}

// A backward measurement that found no paragraph end starts at the buffer's
// first byte. In a block after the first that byte may lie inside a
// character begun in the bytes before the block: it starts at the
// character after.
std::int32_t TextScroller::Utf8StartAtBlockEdge(std::int32_t p) const {
  if (TopPos - TopOffset <= TextStart) return p;
  bool textEnds = false;
  const std::uint32_t end = DataEnd(textEnds);
  while (p < 3 && static_cast<std::uint32_t>(p) < end && IsContinuation(TextBuffer[static_cast<std::size_t>(p)])) ++p;
  return p;
}

// The buffer index of the line feed of the nearest CR LF before `from`,
// or 0: where a backward measurement starts.
std::int32_t TextScroller::ParagraphEndBefore(std::int32_t from) const {
  std::int32_t p = std::max(from, 0);
  while (p > 0) {
    --p;
    if (p > 0 && BufferByte(static_cast<std::uint32_t>(p)) == kLineFeed &&
        BufferByte(static_cast<std::uint32_t>(p - 1)) == kReturn) {
      return p;
    }
  }
  return 0;
}

// LinesBack for UTF-8 text. Rows are counted in columns and characters take
// several bytes, so the search for a paragraph start begins further back,
// and goes on to an earlier paragraph while the one found holds fewer rows
// than asked for before the top; only the buffer's start stops it.
std::int32_t TextScroller::Utf8LinesBack(std::uint8_t lines) {
  EndReached = false;
  const auto top = static_cast<std::uint16_t>(TopOffset);
  const std::int32_t origTop = static_cast<std::int32_t>(top) - 1;
  std::int32_t from = top - (lines == 1 ? Width : Cells) * kBytesPerColumn;
  for (;;) {
    std::int32_t p = ParagraphEndBefore(from);
    const bool bufferStart = p == 0;
    if (bufferStart) p = Utf8StartAtBlockEdge(0);
    ScanPos = static_cast<std::uint16_t>(p);
    const std::int32_t step = CountBack(origTop, lines);
    if (bufferStart || lineLengths_.size() >= lines) return step;
    from = p;
  }
}

}  // namespace vellorin::stub
