// The back end on the Windows console. The console is itself a grid of
// character cells whose attribute byte is the PC text attribute, so video
// memory is shown there cell for cell: the glyph of each code page 437
// character as a UTF-16 cell, the attribute as it is (without blink, which
// the console would show as a bright background).
//
// The screen lives in a console screen buffer of its own, the console's
// alternate screen: the reader's buffer, its size, window, cursor and text
// stay untouched underneath and come back when the buffer is switched back.
// Keys are read as console input events and turned into PC key words;
// Ctrl-C, Ctrl-Break and the closing of the window reach the program through
// a console control handler, which only records them and wakes the main
// thread, which acts.
//
// Every console setting it changes (the active buffer, the input mode, the
// window of the reader's buffer) pushes its inverse onto an undo list that
// one restore runs, at every end of the run.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "kit/backend.h"
#include "kit/undo_stack.h"

namespace vellorin::kit {

// The message shown while the console window is smaller than the screen.

// A Windows console key event as a PC key word; nothing for events that are
// no key of the PC keyboard (key releases, Shift alone). Ctrl-C and
// Ctrl-Break give keys::CtrlBreak.
std::optional<std::uint16_t> PcKeyOf(const KEY_EVENT_RECORD& key);

class ConsoleBackend final : public Backend {
 public:
  // Keys come from input, a console input handle; output is the console
  // screen buffer the program was started on. Monochrome shows the screen
  // with the fixed attributes of a monochrome display.
  ConsoleBackend(HANDLE input, HANDLE output, bool monochrome);
  ~ConsoleBackend() override;

  std::uint8_t VideoMode() const override { return monochrome_ ? 7 : 3; }
  std::uint8_t StartAttribute() const override { return startAttribute_; }
  void Present(const VideoMemory& video, CursorState cursor) override;
  void PresentUnicode(const VideoMemory& video, const UnicodeCells& unicode, CursorState cursor) override;
  void WriteShellText(std::string_view text) override;
  std::optional<std::uint16_t> ReadKey(bool wait) override;
  void ToneOn(unsigned hertz) override;
  void ToneOff() override {}
  void Pause(unsigned milliseconds) override;
  [[noreturn]] void End(int exitCode, std::string_view shellText) override;

  // Puts the console back as it was found; safe to call more than once.
  void Restore();

  // What must happen before the closing of the window ends the program (the
  // kit's exit procedures).
  void SetBeforeCloseEnd(void (*procedure)()) { beforeCloseEnd_ = procedure; }

 private:
  void Activate();
  void MeasureWindow();
  void Redraw(bool everything);
  bool RowShown(int row) const;
  void FillRowCells(int row, CHAR_INFO* cells) const;
  void DrawTooSmall();
  void FillSurround();
  void PlaceCursor();
  // Reads what the console holds; false when there is nothing (no wait).
  bool TakeInput(DWORD timeoutMs);
  void ActOnControlEvents();

  HANDLE input_;
  HANDLE output_;
  HANDLE screen_ = INVALID_HANDLE_VALUE;
  bool monochrome_;
  std::uint8_t startAttribute_ = 0x07;
  std::uint16_t surroundAttribute_ = 0x07;
  bool active_ = false;
  bool ownBuffer_ = false;  // the screen has a buffer of its own
  UndoStack undo_;
  std::vector<std::uint16_t> keys_;
  VideoMemory lastVideo_{};
  VideoMemory shownVideo_{};
  UnicodeCells lastUnicode_;                       // the Unicode characters beside lastVideo_
  decltype(UnicodeCells::cells) shownUnicode_{};  // and beside shownVideo_
  CursorState lastCursor_;
  bool havePicture_ = false;
  bool shownValid_ = false;
  bool fits_ = true;
  int columns_ = 0;  // the window's size as last measured
  int rows_ = 0;
  int left_ = 0;     // where the screen's first cell is in the buffer
  int top_ = 0;
  void (*beforeCloseEnd_)() = nullptr;
};

}  // namespace vellorin::kit
