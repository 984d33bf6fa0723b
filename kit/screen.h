// The screen kit: an 80x25 PC text screen held in video memory, with a
// current window, a cursor, a text attribute, a console driver that writes
// and reads lines inside the window, the keyboard, the speaker, Ctrl-Break
// handling and the end of a run. Both programs see the world only through it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "kit/backend.h"
#include "kit/runtime_error.h"

namespace vellorin::kit {

// A window rectangle: columns and rows on the screen, 1-based, inclusive.
struct WindowRect {
  std::uint8_t Left;
  std::uint8_t Top;
  std::uint8_t Right;
  std::uint8_t Bottom;
};

// Starts the kit on a back end: the whole screen is the window, the text
// attribute is the one found under the cursor without blink.
void Start(Backend& backend);
Backend& CurrentBackend();

// Direct access to video memory, for code that writes cells itself. Bytes
// written so over a cell that holds a Unicode character (WriteTextAt) leave
// the character standing: such cells are written through the kit.
VideoMemory& Video();
// Video memory as it stands, for looking only.
const VideoMemory& PeekVideo();
// True once anything but console text has changed the screen.
bool ScreenTaken();
std::uint8_t VideoMode();

std::uint8_t TextAttribute();
void SetTextAttribute(std::uint8_t attribute);
void SetForeground(std::uint8_t colour);  // colours above 15 set the blink bit
void SetBackground(std::uint8_t colour);

// An impossible window (outside the screen, or inverted) is ignored.
void SetWindow(int left, int top, int right, int bottom);
WindowRect SaveWindowBounds();
void RestoreWindowBounds(WindowRect rect);  // the cursor stays where it is

void ClearWindow();       // spaces in TextAttribute; cursor to the top left
void ClearToEndOfLine();  // from the cursor to the window's right edge

// Cursor positions are relative to the current window, 1-based. A move
// outside the window is ignored.
void MoveCursor(int column, int row);
int CursorColumn();
int CursorRow();
void HideCursor();
void ShowCursor();

// Direct writes in absolute screen coordinates, whatever the window; the
// cursor does not move. They write on through video memory as the hardware
// would, and stop at its edges.
void WriteAt(std::string_view text, int row, int column, std::uint8_t attribute);
void WriteCharsAt(std::string_view text, int row, int column);
// A Unicode character, a grapheme cluster of one or more code points, at
// an absolute row and column, taking `width` cells: the first shows it, the
// others are covered by it. Whatever it overwrites part of is cleared whole
// (a wide character's other half becomes a blank), as every other write
// does, so no half of a character is ever left. A character that would
// reach past the row's end is not written.
void WriteTextAt(std::u32string_view cluster, int width, int row, int column, std::uint8_t attribute);
// The screen's Unicode characters, for looking only.
const UnicodeCells& PeekUnicode();

// WriteAt on a row of the current window, centred in it.
void WriteCentred(std::string_view text, int row, std::uint8_t attribute);

// The console driver: text at the cursor in TextAttribute, wrapping at the
// window's right edge and scrolling the window at its bottom. CR, LF, BS and
// BEL act as on a terminal. A pending Ctrl-Break is acted on after the write.
void Write(std::string_view text);
void WriteLine(std::string_view text = {});

// Where Enter leaves the cursor at the end of a line read.
enum class LineEnd {
  NextRow,    // at the start of the next row, as a terminal's line discipline does
  AfterEcho,  // behind the echo, for a caller that decides itself what follows
};

// The console's line editor: printable characters echoed (at most 126),
// Backspace, Esc clears, extended keys ignored, Enter ends the line.
std::string ReadLine(LineEnd end = LineEnd::NextRow);

// A key's character; an extended key gives 0 and then its scan code on the
// next call. Acts on a pending Ctrl-Break first.
std::uint8_t ReadKeyChar();
// The whole key word. Acts on Ctrl-Break, pending or pressed while it waits.
std::uint16_t ReadKeyCode();

void ToneOn(unsigned hertz);
void ToneOff();
void PauseMs(unsigned milliseconds);

// Ctrl-Break: recorded by the keyboard, acted on by the console and the
// key reads. Acting on it writes ^C and a line end and ends with code 255.
bool CtrlBreakPending();
void CheckCtrlBreak();

// Exit procedures run last registered first, at every end of the run.
void AddExitProcedure(std::function<void()> procedure);
// Runs them now, each once: for an end the kit does not make itself, such as
// a signal that ends the program.
void RunExitProcedures();

// Ends the run with an exit code; the one way out of both programs. The
// shell text (a last message) is written where the user sees it after the
// end, since the program's own screen goes away with it.
[[noreturn]] void Halt(int exitCode, std::string_view shellText = {});
// Ends the run with "Runtime error NNN at XXXX:XXXX." and the code.
[[noreturn]] void RuntimeError(ErrorCode code, ErrorSite site);
[[noreturn]] void RuntimeErrorFromErrno(int err, ErrorSite site);

}  // namespace vellorin::kit
