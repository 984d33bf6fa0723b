// The scrolling text window: the base CursorWindow, a rectangle of
// the screen with a hidden cursor and the AtTop/AtBottom flags that the key
// handling consults, and TextScroller, which lays out the document from the
// block buffer straight into video memory and runs the page loop.
//
// The operations are spread over files by concern:
//   key_commands.cpp  slots 0 and 1 (GetCommand, PlaceCursor)
//   page_loop.cpp     slot 2 (StepSize), Begin and Run
//   line_layout.cpp   slots 3 to 6 (DrawRow, MeasureRow, PaintRow, LinesBack)
//                     and CountBack
//   end_view.cpp      EndViewOffset, where End puts the top row
//   text_scroller.cpp the constructor levels
//
// Virtual operations are declared in their fixed slot order, so
// slot n of the vtable is the n-th operation listed there; every call from one
// operation to another goes through its slot (a plain virtual call on this).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "format/text_charset.h"
#include "kit/cluster_table.h"
#include "kit/screen.h"
#include "viewer/owned.h"

namespace vellorin::stub {

// A command from the keys to the page loop, and a block request from the
// page loop to the block buffer; handed over as a signed 32-bit value.
using ScrollCommand = std::int32_t;
inline constexpr ScrollCommand ScrollQuit = -30;
inline constexpr ScrollCommand ScrollTop = -20;
inline constexpr ScrollCommand ScrollPageUp = -10;
inline constexpr ScrollCommand ScrollLineUp = -1;
inline constexpr ScrollCommand ScrollNone = 0;
inline constexpr ScrollCommand ScrollLineDown = 1;
inline constexpr ScrollCommand ScrollPageDown = 10;
inline constexpr ScrollCommand ScrollBottom = 20;

// A window rectangle: left column, top row, right column, bottom row.
using WindowBytes = std::array<std::uint8_t, 4>;

// The text window actually used for a window rectangle from the record.
// Records that the defaults editor writes pass unchanged. Edges beyond the
// screen are pulled onto it (columns 1 to 80, rows 1 to 25); a rectangle that
// is still inverted after that, or lies wholly off the screen, is replaced by
// the whole screen, 1, 1, 80, 25. Narrow windows (even one column) are kept:
// the layout never writes a cell beyond the window's right edge.
WindowBytes ClipTextWindow(const WindowBytes& window);

// Base class: the text window and its hidden cursor.
class CursorWindow {
 public:
  // Slot 0: waits for keys until one yields a command.
  virtual ScrollCommand GetCommand(std::uint8_t endX, std::uint8_t endY);
  // Slot 1: moves the kit's cursor to NewX, NewY of the current window.
  virtual void PlaceCursor(std::uint8_t oldX, std::uint8_t oldY, std::uint8_t newX,
                           std::uint8_t newY);

  // Fields, in declared order.
  bool AtTop;
  bool AtBottom;
  std::uint8_t WinX1, WinY1, WinX2, WinY2;
  std::uint8_t CurX, CurY;
  std::uint8_t PrevX, PrevY;
  kit::WindowRect SavedWindow;
  std::uint8_t Width, Height;
  std::uint16_t Cells;

 protected:
  // Window level of the constructor chain. The rectangle is clipped first
  // (ClipTextWindow), so no later arithmetic can leave video memory.
  explicit CursorWindow(const WindowBytes& window);
  // Not virtual here: the object is only ever destroyed as a TextScroller,
  // whose destructor comes after its layout slots so the slots keep their
  // numbers.
  ~CursorWindow() = default;
  CursorWindow(const CursorWindow&) = delete;
  CursorWindow& operator=(const CursorWindow&) = delete;
};

// One key press decoded.
enum KeyAction : std::uint8_t {
  KeyNone = 0,
  KeyUp = 1,
  KeyDown = 2,
  KeyCtrlPgUp = 3,
  KeyHome = 4,
  KeyCtrlPgDn = 5,
  KeyEnd = 6,
  KeyPgUp = 7,
  KeyPgDn = 8,
  KeyEsc = 9,
  KeyAltP = 10,
};
inline constexpr std::uint16_t UpwardKeys = 0x009A;  // Up, Ctrl-PgUp, Home, PgUp
inline constexpr std::uint16_t BottomKeys = 0x0060;  // Ctrl-PgDn, End

// Waits for one key through the kit's ReadKeyCode and decodes it.
KeyAction ReadKeyAction();
// The refusal: 200 Hz for 100 ms.
void Beep();

class TextScroller : public CursorWindow {
 public:
  // The first three levels of the constructor chain: the window level (the
  // base), the text level and the bottom level, which notes the block End
  // loads and makes sure the text has a byte to show. Tests build the object
  // on the stack or derive from it; the viewer builds it through New.
  TextScroller(const WindowBytes& window, const std::array<std::uint8_t, 4>& colours,
               const std::array<std::uint8_t, 4>& codes, std::uint16_t lowWater,
               std::uint16_t highWater, std::int64_t textStart, std::int64_t lastBlockStart,
               std::int64_t textEnd, const std::string& fileName,
               TextCharset charset = TextCharset::CodePage437);

  // Outermost level: the object on the heap.
  static Owned<TextScroller> New(const WindowBytes& window,
                                           const std::array<std::uint8_t, 4>& colours,
                                           const std::array<std::uint8_t, 4>& codes,
                                           std::uint16_t lowWater, std::uint16_t highWater,
                                           std::int64_t textStart, std::int64_t lastBlockStart,
                                           std::int64_t textEnd, const std::string& fileName,
                                           TextCharset charset = TextCharset::CodePage437);

  // Slot 2: how many characters the top row moves for LastCommand.
  virtual std::int32_t StepSize();
  // Slots 3 to 6: the line layout.
  virtual void DrawRow(std::uint8_t row);
  virtual void MeasureRow();
  virtual void PaintRow(std::uint8_t row);
  // 0 or negative. Widened from 16 to 32 bits: harmless for 20000-byte
  // buffers, and right for any buffer size a caller may choose.
  virtual std::int32_t LinesBack(std::uint8_t lines);

  // Destruction levels have nothing to release but the object itself.
  virtual ~TextScroller() = default;

  // The page loop.
  void Begin(std::int64_t position);
  ScrollCommand Run(std::int32_t shift);

  // Measures forward from ScanPos + 1 to just past origTop.
  std::int32_t CountBack(std::int32_t origTop, std::uint8_t lines);

  // The buffer index of the top row that End shows, with the block at
  // LastBlockStart loaded: the view Down from the top reaches first with the
  // end of the text in view.
  std::int32_t EndViewOffset();

  // Fields added by TextScroller, in declared order. File positions
  // are 64-bit, since 32 bits overflow beyond 2 GiB. Buffer indexes stay
  // 32-bit signed (TopOffset).
  bool CodesEnabled;
  std::array<std::uint8_t, 4> ColourAttr;
  std::array<std::uint8_t, 4> CodeChar;
  // Widened from 8 bits: a row of many characters that take no column (code
  // characters, lone line feeds) can consume more than 255 bytes; 16 bits
  // hold any row inside the buffer.
  std::array<std::uint16_t, 25> RowLength;
  std::array<std::uint16_t, 25> RowOffset;
  std::uint8_t CurrentAttr;
  std::uint8_t EndCol, EndRow;
  std::uint16_t DrawPos;
  // The file position of the block End loads: the first that holds the end
  // of the text.
  std::int64_t LastBlockStart;
  std::int16_t Pending;
  std::int32_t TopOffset;
  std::uint16_t LowWater;
  std::uint16_t HighWater;
  std::int32_t LastCommand;
  std::int64_t TextEnd;
  std::int64_t TextStart;
  std::int64_t TopPos;
  bool FirstShow;
  // Widened from 16 bits; they never exceed the buffer in practice, and the
  // widening keeps the backward measurement's start value exact.
  std::int32_t PageCount, RowCount, LastSpace;
  bool IndentTab, EndReached;
  // The text is UTF-8 (utf8_layout.cpp lays it out), not code page 437.
  bool Utf8 = false;

  // LastSpace's "none".
  static constexpr std::int32_t NoSpace = -0x7FFFFFFF;

 private:
  void InitTextLevel(const std::array<std::uint8_t, 4>& colours,
                     const std::array<std::uint8_t, 4>& codes, std::uint16_t lowWater,
                     std::uint16_t highWater, std::int64_t textStart, std::int64_t textEnd);
  void InitBottomLevel(std::int64_t lastBlockStart, const std::string& fileName);

  // Line layout helpers (line_layout.cpp).
  void LookUpTopColour(std::uint16_t saved);
  void WriteCell(std::uint8_t row, int cell, std::uint8_t character);
  void BlankCells(std::uint8_t row, int firstCell);
  int CodeIndex(std::uint8_t byte) const;

  // The layout of UTF-8 text (utf8_layout.cpp).
  struct Utf8Cluster {
    std::array<char32_t, kit::ClusterTable::kLongest + 1> text;  // as shown; room for a base
    std::uint8_t length = 0;
    std::uint16_t bytes = 0;  // 0: nothing whole can be read there
    int width = 0;
  };
  int Utf8CodeIndex(std::uint8_t x) const;
  bool MeaningfulByte(std::uint8_t x) const;
  std::uint32_t DataEnd(bool& textEnds) const;
  Utf8Cluster ClusterAt(std::uint32_t at) const;
  void MeasureUtf8Row();
  void PaintUtf8Row(std::uint8_t row);
  void WriteClusterCell(std::uint8_t row, int cell, const Utf8Cluster& cluster);
  std::int32_t Utf8StartAtBlockEdge(std::int32_t p) const;
  std::int32_t ParagraphEndBefore(std::int32_t from) const;
  std::int32_t Utf8LinesBack(std::uint8_t lines);

  // The backward measurement's line lengths: a growing list of 32-bit
  // lengths rather than a fixed table of small ones, so neither the number
  // of lines nor their length has a limit.
  std::vector<std::int32_t> lineLengths_;

  // Which colour each byte switches to (-1: none), built from CodeChar when
  // codes are on, so a character is classed without a search.
  std::array<std::int8_t, 256> codeOf_{};
  // The kit's video memory, where rows are painted cell by cell.
  kit::VideoMemory* video_ = nullptr;
};

}  // namespace vellorin::stub
