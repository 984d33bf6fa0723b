// The text block buffer: DocViewer holds one block of the
// document in memory and moves it through the file as the reader scrolls,
// and the viewer's shared reading state, TextBuffer and ScanPos.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "format/block_file.h"
#include "viewer/text_scroller.h"

namespace vellorin::stub {

// The block buffer: BufferSize bytes, plus one byte that is never read into
// and so stays 0. The layout looks one byte ahead of a carriage return, and
// the one byte past the last may be looked at; it must hold something
// determinate. Allocated zeroed by Open, freed by Close; never cleared in
// between, so bytes past ReadCount keep what an earlier block left.
extern std::vector<std::uint8_t> TextBuffer;

// Index of the last character consumed; readers advance it by one, then
// read. 65535 means before the first byte.
inline constexpr std::uint16_t BeforeFirstByte = 65535;
extern std::uint16_t ScanPos;

// Reads in the buffer go through here. An index outside the buffer is never
// asked for (the layout stops at the buffer's end); if one were, it would
// read 0 and be counted, and the tests look at the count.
extern std::uint64_t OutOfBufferReads;
inline std::uint8_t BufferByte(std::uint32_t index) {
  if (index < TextBuffer.size()) return TextBuffer[index];
  ++OutOfBufferReads;
  return 0;
}
// The number of bytes a block may fill: the buffer without its spare byte.
inline std::uint32_t BufferCapacity() {
  return TextBuffer.empty() ? 0 : static_cast<std::uint32_t>(TextBuffer.size() - 1);
}

// The one TextScroller, created by Open and destroyed by Close.
extern Owned<TextScroller> Scroller;

class DocViewer {
 public:
  // Builds the viewer over fileName; false when the file cannot be opened
  // (no object; nothing is reported).
  bool Open(std::uint16_t bufferSize, std::uint16_t reserve, std::int64_t textStart,
            const WindowBytes& window, const std::array<std::uint8_t, 4>& colours,
            const std::array<std::uint8_t, 4>& codes, const std::string& fileName,
            TextCharset charset = TextCharset::CodePage437);
  // Shows the text from position until the reader leaves.
  void ShowFrom(std::int64_t position);
  // Carries out one block request; returns the shift of the buffer's indexes.
  std::int32_t MoveBlock(ScrollCommand request);
  void Close();

  // Fields, in declared order. Positions are 64-bit, for files beyond 2 GiB;
  // BlockNumber is widened to 64 bits as well, since 16 bits count blocks
  // only up to 873 MB of text.
  BlockFile DocFile;
  bool FileOpen = false;
  std::uint16_t ReadCount = 0;
  std::uint16_t BufferSize = 0;
  std::uint16_t HighWater = 0;
  std::int64_t BlockLimit = 0;
  std::uint16_t Reserve = 0;
  std::uint16_t BlockStep = 0;
  std::int64_t TextStart = 0;
  std::int64_t TextEnd = 0;
  std::int64_t BlockStart = 0;
  std::int64_t LastBlockStart = 0;  // the first block that holds the end of the text
  std::int64_t BlockNumber = 0;

 private:
  void LoadBlock();
  void SetFirstBlockLimit();
};

// The global instance of the stub.
extern DocViewer Viewer;

}  // namespace vellorin::stub
