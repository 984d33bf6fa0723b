// The back end on a real terminal: raw mode, the alternate screen, keys read
// and decoded from the terminal's bytes, signals turned into orderly ends.
//
// What it sends besides the renderer's output, each only where the
// terminal's entry declares it: smcup/rmcup (the alternate screen; without
// it the screen is cleared at the start and the end), CSI ? 7 l/h (autowrap
// off, so the last cell never scrolls), CSI ? 1000..1015 l (mouse reporting
// off), clear, CSI 0 m; CSI 8 ; rows ; columns t (asking an xterm-like window
// for 80x25 and, at the end, for the size it had); BEL (the speaker).
//
// Every terminal mode it switches on pushes its inverse onto an undo list;
// one restore runs the list at every end of the run, normal or not.
#pragma once

#include <string>
#include <vector>

#include "kit/backend.h"
#include "kit/terminal/key_decoder.h"
#include "kit/terminal/renderer.h"
#include "kit/undo_stack.h"

namespace vellorin::kit {

// The terminal's keyboard: standard input when it is a terminal, else the
// controlling terminal, so a program reads keys even with its input
// redirected; -1 when there is neither.
int TerminalKeyboard();

class TerminalBackend final : public Backend {
 public:
  // Keys are read from inFd (-1: there is no keyboard), the screen is drawn
  // on outFd in what caps says the terminal understands; monochrome shows
  // the screen without colours, as a monochrome display would.
  TerminalBackend(int inFd, int outFd, TerminalCaps caps = {}, bool monochrome = false);
  ~TerminalBackend() override;

  std::uint8_t VideoMode() const override { return monochrome_ ? 7 : 3; }
  std::uint8_t StartAttribute() const override { return 0x07; }
  void Present(const VideoMemory& video, CursorState cursor) override;
  void PresentUnicode(const VideoMemory& video, const UnicodeCells& unicode, CursorState cursor) override;
  void WriteShellText(std::string_view text) override;
  std::optional<std::uint16_t> ReadKey(bool wait) override;
  void ToneOn(unsigned hertz) override;
  void ToneOff() override {}
  void Pause(unsigned milliseconds) override;
  [[noreturn]] void End(int exitCode, std::string_view shellText) override;

  // Puts the terminal back as it was found; safe to call more than once.
  void Restore();

  // What must happen before a signal ends the program (the kit's exit
  // procedures: a printout's spooler is stopped before it sees the end of
  // its input).
  void SetBeforeSignalEnd(void (*procedure)()) { beforeSignalEnd_ = procedure; }

 private:
  void Activate();
  void WriteAll(std::string_view bytes);
  // Waits for input or a signal; false on timeout.
  bool WaitForInput(int timeoutMs);
  void ReadInput();
  void ActOnSignals();
  void Redraw();
  void MeasureTerminal();
  std::string ResetColours() const;
  void ClearInTerminalColours();

  int inFd_;
  int outFd_;
  bool keyboardIsTerminal_;
  bool monochrome_;
  TerminalCaps caps_;
  bool active_ = false;
  UndoStack undo_;
  KeyDecoder decoder_;
  std::vector<std::uint16_t> decoded_;
  TerminalRenderer renderer_;
  VideoMemory lastVideo_{};
  // The Unicode characters beside it: the kit's own, which stay as they
  // are while the program waits, when a redraw may need them again.
  const UnicodeCells* lastUnicode_ = nullptr;
  CursorState lastCursor_;
  bool havePicture_ = false;
  bool tooSmallShown_ = false;
  bool fits_ = true;  // the terminal holds 80x25, as last measured
  int rows_ = 0;      // the terminal's size as last measured; 0 unknown
  int columns_ = 0;
  bool resizeAsked_ = false;
  std::int64_t lastInputMs_ = 0;  // when the keyboard last sent bytes
  void (*beforeSignalEnd_)() = nullptr;
};

}  // namespace vellorin::kit
