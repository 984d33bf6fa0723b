// Building the scrolling text window: the constructor levels
// window, text, bottom and outermost, each initialising its own fields.
#include "viewer/text_scroller.h"

#include <algorithm>

#include "format/block_file.h"
#include "kit/screen.h"

namespace vellorin::stub {
namespace {

constexpr ErrorSite kSiteBottomOpen{0x0003, 0x0031};
constexpr ErrorSite kSiteBottomSeek{0x0003, 0x0044};
constexpr ErrorSite kSiteBottomRead{0x0003, 0x0057};
constexpr ErrorSite kSiteBottomClose{0x0003, 0x006A};

}  // namespace

WindowBytes ClipTextWindow(const WindowBytes& window) {
  const int left = std::max<int>(window[0], 1);
  const int top = std::max<int>(window[1], 1);
  const int right = std::min<int>(window[2], kit::ScreenColumns);
  const int bottom = std::min<int>(window[3], kit::ScreenRows);
  if (left > right || top > bottom) {
    return {1, 1, kit::ScreenColumns, kit::ScreenRows};
  }
  return {static_cast<std::uint8_t>(left), static_cast<std::uint8_t>(top),
          static_cast<std::uint8_t>(right), static_cast<std::uint8_t>(bottom)};
}

// Window level.
CursorWindow::CursorWindow(const WindowBytes& window) {
  const WindowBytes w = ClipTextWindow(window);
  AtTop = true;
  AtBottom = false;
  WinX1 = w[0];
  WinY1 = w[1];
  WinX2 = w[2];
  WinY2 = w[3];
  CurX = PrevX = WinX1;
  CurY = PrevY = WinY1;
  SavedWindow = {1, 1, kit::ScreenColumns, kit::ScreenRows};
  Width = static_cast<std::uint8_t>(WinX2 - WinX1 + 1);
  Height = static_cast<std::uint8_t>(WinY2 - WinY1 + 1);
  Cells = static_cast<std::uint16_t>(Width * Height);
}

TextScroller::TextScroller(const WindowBytes& window, const std::array<std::uint8_t, 4>& colours,
                           const std::array<std::uint8_t, 4>& codes, std::uint16_t lowWater,
                           std::uint16_t highWater, std::int64_t textStart,
                           std::int64_t lastBlockStart, std::int64_t textEnd,
                           const std::string& fileName, TextCharset charset)
    : CursorWindow(window) {
  InitTextLevel(colours, codes, lowWater, highWater, textStart, textEnd);
  Utf8 = charset == TextCharset::Utf8;
  InitBottomLevel(lastBlockStart, fileName);
}

// Text level: colours, codes, limits, row offsets.
void TextScroller::InitTextLevel(const std::array<std::uint8_t, 4>& colours,
                                 const std::array<std::uint8_t, 4>& codes,
                                 std::uint16_t lowWater, std::uint16_t highWater,
                                 std::int64_t textStart, std::int64_t textEnd) {
  CodesEnabled = codes[0] != 0;
  ColourAttr = colours;
  CodeChar = codes;
  codeOf_.fill(-1);
  if (CodesEnabled) {
    // The first of equal code characters wins, as a search in colour order would.
    for (int k = 3; k >= 0; --k) codeOf_[codes[k]] = static_cast<std::int8_t>(k);
  }
  video_ = &kit::Video();
  RowLength.fill(0);
  RowOffset.fill(0);
  CurrentAttr = ColourAttr[0];
  EndCol = EndRow = 0;
  DrawPos = 0;
  LastBlockStart = textStart;
  Pending = 0;
  TopOffset = 0;
  LowWater = lowWater;
  HighWater = highWater;
  LastCommand = 0;
  TextEnd = textEnd;
  TextStart = textStart;
  TopPos = textStart;
  FirstShow = false;
  PageCount = RowCount = 0;
  LastSpace = NoSpace;
  IndentTab = EndReached = false;
  // 160 bytes a screen row, whatever width the kit found.
  for (int r = 1; r <= Height; ++r) {
    RowOffset[r - 1] = static_cast<std::uint16_t>((WinY1 - 1 + r - 1) * 160 + (WinX1 - 1) * 2);
  }
}

// Bottom level: the block End loads, whose view is found once that block is
// in the buffer (end_view.cpp). An empty text has no byte to show: reading
// its first byte fails, and the run ends with error 100 before any page is
// drawn.
void TextScroller::InitBottomLevel(std::int64_t lastBlockStart, const std::string& fileName) {
  LastBlockStart = lastBlockStart;
  // A use of the file of its own; the viewer's is closed meanwhile.
  BlockFile file;
  if (const int err = file.Open(fileName); err != 0) kit::RuntimeErrorFromErrno(err, kSiteBottomOpen);
  std::uint8_t lastByte = 0;
  file.Seek(std::max(TextEnd, TextStart), kSiteBottomSeek);
  file.ReadExactly(&lastByte, 1, kSiteBottomRead);
  file.Close(kSiteBottomClose);
}

Owned<TextScroller> TextScroller::New(
    const WindowBytes& window, const std::array<std::uint8_t, 4>& colours,
    const std::array<std::uint8_t, 4>& codes, std::uint16_t lowWater, std::uint16_t highWater,
    std::int64_t textStart, std::int64_t lastBlockStart, std::int64_t textEnd,
    const std::string& fileName, TextCharset charset) {
  // Running out of memory ends the run with error 203 (the stub's new handler).
  return MakeOwned<TextScroller>(window, colours, codes, lowWater, highWater, textStart,
                                        lastBlockStart, textEnd, fileName, charset);
}

}  // namespace vellorin::stub
