// The view that End shows: the one that pressing Down from the top of the
// text would reach first with the end of the text in view. Rows are laid out
// forward, as Down lays them out, but not from the top of the text: every
// paragraph end (CR LF) ends a row, so the rows after it are the same
// whichever earlier row the layout started from. Starting a few paragraphs
// before the end, inside the one block that End loads, gives the same rows
// as a layout of the whole text, and so the same view, at the cost of one
// block read however long the document.
#include <algorithm>
#include <array>

#include "viewer/block_buffer.h"
#include "viewer/text_scroller.h"

namespace vellorin::stub {
namespace {

constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kReturn = 13;

// The buffer index right after the `pairs`-th CR LF counted back from last,
// or 0 when the buffer holds fewer: a paragraph's start, or the block's
// first character. A paragraph longer than what the block holds before the
// end is laid out from there, which may break its rows elsewhere than a
// layout of the whole text would.
std::int32_t ParagraphStartBack(std::int32_t last, int pairs) {
  for (std::int32_t i = last; i >= 1; --i) {
    if (BufferByte(static_cast<std::uint32_t>(i)) != kLineFeed ||
        BufferByte(static_cast<std::uint32_t>(i - 1)) != kReturn) {
      continue;
    }
    if (--pairs == 0) return i + 1;
    --i;  // the CR of this pair is no LF
  }
  return 0;
}

}  // namespace

// The buffer index of End's top row, in the block that holds the end of the
// text (LastBlockStart loaded). The end counts as in view when the last byte
// of the file has been consumed, as in the page loop; the view puts the row
// that consumes it on the window's last row, or shows the text from the top
// when it has fewer rows than the window.
std::int32_t TextScroller::EndViewOffset() {
  const auto last = static_cast<std::int32_t>(
      std::min<std::int64_t>(TextEnd - LastBlockStart, static_cast<std::int64_t>(BufferCapacity()) - 1));
  // Each paragraph end ends a row, so past this many of them lie at least
  // a window's rows. The layout reads the block as the page loop does, with
  // the top at its start; in a UTF-8 text the block's first byte may lie
  // inside a character begun before it, and rows start after that.
  TopOffset = 0;
  TopPos = LastBlockStart;
  std::int32_t from = ParagraphStartBack(last, Height + 1);
  if (from == 0 && Utf8) from = Utf8StartAtBlockEdge(0);
  // The starts of the last Height rows, in a ring.
  std::array<std::int32_t, 25> starts{};
  std::int32_t rows = 0;
  TopOffset = from;
  TopPos = LastBlockStart + from;
  PageCount = 0;
  RowCount = 0;
  EndReached = false;
  ScanPos = static_cast<std::uint16_t>(from - 1);
  while (!EndReached) {
    starts[static_cast<std::size_t>(rows % Height)] = static_cast<std::uint16_t>(ScanPos + 1);
    ++rows;
    const std::int32_t before = RowCount;
    MeasureRow();
    if (RowCount == before) break;  // the buffer's end; never before the end of the text
  }
  // A text that does not end with a paragraph end keeps its last byte back
  // from the row that reaches it: that byte is in view only as the top row
  // of a page of its own, which is where Down comes to rest.
  if (TopPos + RowCount - 1 < TextEnd) return last;
  const std::int32_t first = rows > Height ? rows - Height : 0;
  return starts[static_cast<std::size_t>(first % Height)];
}

}  // namespace vellorin::stub
