// The text block buffer: one block of at most BufferSize bytes of
// the document in memory, moved through the file one block step (two thirds
// of the buffer) at a time, so a text of any length is shown from a fixed
// amount of memory.
#include "viewer/block_buffer.h"

#include <algorithm>

#include "kit/screen.h"

namespace vellorin::stub {
namespace {

constexpr ErrorSite kSiteSize{0x0004, 0x0021};
constexpr ErrorSite kSiteFirstClose{0x0004, 0x0034};
constexpr ErrorSite kSiteReopen{0x0004, 0x0047};
constexpr ErrorSite kSiteSeek{0x0004, 0x005A};
constexpr ErrorSite kSiteRead{0x0004, 0x006D};

}  // namespace

std::vector<std::uint8_t> TextBuffer;
std::uint16_t ScanPos = 0;
std::uint64_t OutOfBufferReads = 0;
Owned<TextScroller> Scroller;
DocViewer Viewer;

bool DocViewer::Open(std::uint16_t bufferSize, std::uint16_t reserve, std::int64_t textStart,
                     const WindowBytes& window, const std::array<std::uint8_t, 4>& colours,
                     const std::array<std::uint8_t, 4>& codes, const std::string& fileName,
                     TextCharset charset) {
  // A document that cannot be opened is the caller's to report.
  FileOpen = false;
  if (DocFile.Open(fileName) != 0) return false;
  // The block step and the high-water mark follow from the buffer size.
  FileOpen = true;
  BufferSize = bufferSize;
  Reserve = reserve;
  BlockStep = static_cast<std::uint16_t>((BufferSize / 3) * 2);
  HighWater = static_cast<std::uint16_t>(BufferSize - (Reserve + 500));
  // The last byte of the text, from the file's size.
  TextEnd = DocFile.Size(kSiteSize) - 1;
  DocFile.Close(kSiteFirstClose);
  TextStart = textStart;
  // The block End loads: the first that holds the end of the text, so that
  // at least the buffer less a block step lies in it before the end (or the
  // whole text), room for a window's rows back to a paragraph's start.
  LastBlockStart = TextStart;
  if (TextEnd - TextStart >= BufferSize) {
    LastBlockStart += ((TextEnd - TextStart - BufferSize) / BlockStep + 1) * BlockStep;
  }
  // An index, not an address, reads the buffer: no placement is needed.
  TextBuffer.assign(static_cast<std::size_t>(BufferSize) + 1, 0);
  ScanPos = 0;
  Scroller = TextScroller::New(window, colours, codes, static_cast<std::uint16_t>(Reserve + 500),
                               HighWater, TextStart, LastBlockStart, TextEnd, fileName, charset);
  // The document stays open for the whole showing.
  if (const int err = DocFile.Open(fileName); err != 0) kit::RuntimeErrorFromErrno(err, kSiteReopen);
  return true;
}

// Reads the block at BlockStart; a short read at the end of the file is no
// error, and a position past the end reads nothing.
void DocViewer::LoadBlock() {
  DocFile.Seek(BlockStart, kSiteSeek);
  ReadCount = static_cast<std::uint16_t>(DocFile.Read(TextBuffer.data(), BufferSize, kSiteRead));
}

void DocViewer::SetFirstBlockLimit() {
  BlockLimit = ReadCount < HighWater ? BlockStart + ReadCount - 1 : BlockStart + HighWater;
}

void DocViewer::ShowFrom(std::int64_t position) {
  // A position at or past the end shows the last hundred bytes.
  if (position >= TextEnd) position = TextEnd - 100;
  // The block that holds the position, and the position's offset in it.
  std::int32_t offset = 0;
  if (position <= TextStart) {
    BlockStart = TextStart;
    BlockNumber = 1;
  } else {
    const std::int64_t d = position - TextStart;
    BlockStart = TextStart + (d / BlockStep) * BlockStep;
    BlockNumber = d / BlockStep + 1;
    offset = static_cast<std::int32_t>(d % BlockStep);
  }
  // On a viewer whose Open failed this positions a file that is not
  // open: runtime error 103.
  LoadBlock();
  SetFirstBlockLimit();
  Scroller->Begin(position);
  // Page loops until the reader leaves, each block request moving the block.
  ScrollCommand command;
  do {
    command = Scroller->Run(offset);
    if (command != ScrollQuit) offset = MoveBlock(command);
  } while (command != ScrollQuit);
}

std::int32_t DocViewer::MoveBlock(ScrollCommand request) {
  switch (request) {
    case ScrollPageDown:
      if (TextEnd <= BlockLimit) return 0;
      BlockStart += BlockStep;
      BlockNumber += 1;
      LoadBlock();
      if (ReadCount > HighWater) {
        BlockLimit += BlockStep;
      } else {
        BlockLimit += BlockStep - (HighWater - ReadCount + 1);
      }
      return BlockStep;
    case ScrollPageUp:
      if (BlockNumber <= 1) return 0;
      BlockStart -= BlockStep;
      BlockNumber -= 1;
      LoadBlock();
      BlockLimit -= BlockStep;
      return -static_cast<std::int32_t>(BlockStep);
    case ScrollBottom:
      BlockStart = LastBlockStart;
      BlockNumber = (LastBlockStart - TextStart) / BlockStep + 1;
      LoadBlock();
      BlockLimit = TextEnd;
      return 0;
    case ScrollTop:
      BlockStart = TextStart;
      BlockNumber = 1;
      LoadBlock();
      SetFirstBlockLimit();
      return 0;
    default:
      return 0;
  }
}

void DocViewer::Close() {
  if (!FileOpen) return;
  Scroller.Reset();
  TextBuffer.clear();
  TextBuffer.shrink_to_fit();
  DocFile.CloseIgnoringErrors();
  FileOpen = false;
}

}  // namespace vellorin::stub
