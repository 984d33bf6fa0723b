// The page loop: draws a page, asks for a command, moves the top
// row, and hands control back to the DocViewer whenever the block buffer
// must move first or the reader leaves.
#include <algorithm>

#include "viewer/block_buffer.h"
#include "viewer/text_scroller.h"

namespace vellorin::stub {
namespace {

constexpr std::uint8_t kOutOfView = 100;

}  // namespace

// Prepares the first page of a showing.
void TextScroller::Begin(std::int64_t position) {
  FirstShow = true;
  TopPos = position;
  TopOffset = 0;
  LastCommand = 0;
}

// Slot 2: how far the top row moves for the last command.
std::int32_t TextScroller::StepSize() {
  switch (LastCommand) {
    case ScrollLineDown: return RowLength[0];
    case ScrollPageDown: return PageCount;
    case ScrollLineUp: return LinesBack(1);
    case ScrollPageUp: return LinesBack(Height);
    default: return 0;
  }
}

// Shows pages and handles commands until a block move or the end is needed.
ScrollCommand TextScroller::Run(std::int32_t shift) {
  // Place the top row.
  if (FirstShow) {
    FirstShow = false;
    TopOffset = shift;
  } else if (Pending == ScrollTop) {
    TopOffset = 0;
    TopPos = TextStart;
    LastCommand = 0;
  } else if (Pending == ScrollBottom) {
    TopOffset = EndViewOffset();
    TopPos = LastBlockStart + TopOffset;
    LastCommand = 0;
  } else {
    TopOffset -= shift;
  }
  // Move the top row as the last command asks, lay out and paint the page,
  // and wait for the next command, until a block move or the end is needed.
  do {
    const std::int32_t step = StepSize();
    TopPos += step;
    TopOffset += step;
    if (TopOffset <= 0) {
      // The top row at buffer index 0. The buffer need not start at the
      // text (End in a later block whose view is laid out from the block's
      // first character, or a ShowFrom position that is a block start), and
      // taking TextStart then would let the rows run on past the end of the
      // text. So TopPos becomes the file position of buffer index 0 (kept
      // by TopPos - TopOffset), never before TextStart, and AtTop tells
      // whether that is the text's first byte.
      const std::int64_t bufferStart = std::max(TopPos - TopOffset, TextStart);
      TopOffset = 0;
      TopPos = bufferStart;
      AtTop = TopPos == TextStart;
      LastCommand = 0;
    }
    ScanPos = static_cast<std::uint16_t>(TopOffset - 1);
    PageCount = 0;
    for (std::uint8_t row = 1; row <= Height; ++row) DrawRow(row);
    ScrollCommand command;
    if (TopPos + PageCount - 1 >= TextEnd) {
      command = GetCommand(static_cast<std::uint8_t>(WinX1 + EndCol - 1),
                           static_cast<std::uint8_t>(WinY1 + EndRow - 1));
    } else {
      command = GetCommand(kOutOfView, kOutOfView);
    }
    LastCommand = command;
    switch (command) {
      case ScrollLineDown:
      case ScrollPageDown:
        Pending = TopOffset > HighWater ? ScrollPageDown : ScrollNone;
        break;
      case ScrollLineUp:
      case ScrollPageUp:
        Pending = TopOffset < LowWater ? ScrollPageUp : ScrollNone;
        break;
      default:
        Pending = static_cast<std::int16_t>(command);
        break;
    }
  } while (Pending == 0);
  return Pending;
}

}  // namespace vellorin::stub
