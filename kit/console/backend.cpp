#include "kit/console/backend.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "kit/console/wide_text.h"
#include "kit/pc_keys.h"
#include "kit/text/cp437.h"
#include "kit/too_small_message.h"

namespace vellorin::kit {
namespace {

// The control handler runs on a thread of its own: it only records and
// wakes the main thread, which acts at its next wait.
volatile LONG gBreakRequested = 0;
volatile LONG gCloseRequested = 0;
HANDLE gWake = nullptr;
ConsoleBackend* gActive = nullptr;

// How long the handler holds the closing window open for the main thread
// to put the console back; Windows ends the program itself after 5 seconds.
constexpr DWORD kCloseGraceMs = 4000;
// What a program ended by a console event returns, as Windows itself
// reports such an end.
constexpr UINT kClosedExitCode = 0xC000013A;

BOOL WINAPI OnControlEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      InterlockedExchange(&gBreakRequested, 1);
      SetEvent(gWake);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      InterlockedExchange(&gCloseRequested, 1);
      SetEvent(gWake);
      Sleep(kCloseGraceMs);  // the main thread ends the program meanwhile
      return TRUE;
    default:
      return FALSE;
  }
}

void RestoreAtExit() {
  if (gActive != nullptr) gActive->Restore();
}

bool Pressed(const KEY_EVENT_RECORD& key, DWORD which) { return (key.dwControlKeyState & which) != 0; }

// The PC scan codes of the letters, which an Alt key word carries.
constexpr std::array<std::uint8_t, 26> kLetterScans = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                                       49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

std::optional<std::uint16_t> CursorKey(WORD virtualKey, bool ctrl) {
  switch (virtualKey) {
    case VK_UP: return keys::Up;
    case VK_DOWN: return keys::Down;
    case VK_LEFT: return keys::Left;
    case VK_RIGHT: return keys::Right;
    case VK_PRIOR: return ctrl ? keys::CtrlPgUp : keys::PgUp;
    case VK_NEXT: return ctrl ? keys::CtrlPgDn : keys::PgDn;
    case VK_HOME: return ctrl ? keys::CtrlHome : keys::Home;
    case VK_END: return ctrl ? keys::CtrlEnd : keys::End;
    case VK_INSERT: return keys::Insert;
    case VK_DELETE: return keys::Delete;
    case VK_F11: return keys::F11;
    case VK_F12: return keys::F12;
    default: break;
  }
  if (virtualKey >= VK_F1 && virtualKey <= VK_F10) {
    return keys::Word(static_cast<std::uint8_t>(59 + (virtualKey - VK_F1)), 0);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::uint16_t> PcKeyOf(const KEY_EVENT_RECORD& key) {
  if (!key.bKeyDown) return std::nullopt;
  const bool ctrl = Pressed(key, LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED);
  const bool alt = Pressed(key, LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED);
  const WORD virtualKey = key.wVirtualKeyCode;
  const wchar_t character = key.uChar.UnicodeChar;
  if (virtualKey == VK_CANCEL || character == 3 || (ctrl && virtualKey == 'C')) return keys::CtrlBreak;
  if (const auto cursor = CursorKey(virtualKey, ctrl)) return cursor;
  if (alt && virtualKey >= 'A' && virtualKey <= 'Z') return keys::Word(kLetterScans[virtualKey - 'A'], 0);
  switch (virtualKey) {
    case VK_ESCAPE: return keys::Esc;
    case VK_RETURN: return ctrl ? keys::CtrlEnter : keys::Enter;
    case VK_BACK: return keys::Backspace;
    case VK_TAB: return keys::Tab;
    default: break;
  }
  if (character == 0) return std::nullopt;  // Shift, Ctrl or Alt alone, and the like
  const auto byte = cp437::FromUnicode(character);
  if (!byte) return std::nullopt;
  return keys::Word(static_cast<std::uint8_t>(key.wVirtualScanCode), *byte);
}

ConsoleBackend::ConsoleBackend(HANDLE input, HANDLE output, bool monochrome)
    : input_(input), output_(output), monochrome_(monochrome) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(output_, &info)) {
    startAttribute_ = static_cast<std::uint8_t>(info.wAttributes);
    surroundAttribute_ = info.wAttributes & 0xFF;
  }
  if (gWake == nullptr) gWake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

ConsoleBackend::~ConsoleBackend() { Restore(); }

void ConsoleBackend::Activate() {
  if (active_) return;
  active_ = true;
  gActive = this;
  static bool atExitRegistered = false;
  if (!atExitRegistered) {
    std::atexit(RestoreAtExit);
    atExitRegistered = true;
  }
  SetConsoleCtrlHandler(OnControlEvent, TRUE);
  undo_.Push([] { SetConsoleCtrlHandler(OnControlEvent, FALSE); });

  DWORD savedMode = 0;
  if (GetConsoleMode(input_, &savedMode)) {
    // Keys one at a time, unechoed; Ctrl-C as a key; no mouse, no selection
    // by the mouse (which would freeze the screen), window sizes reported.
    SetConsoleMode(input_, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
    undo_.Push([this, savedMode] { SetConsoleMode(input_, savedMode); });
  }

  CONSOLE_SCREEN_BUFFER_INFO original;
  const bool haveOriginal = GetConsoleScreenBufferInfo(output_, &original);
  HANDLE own = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (own != INVALID_HANDLE_VALUE && !SetConsoleActiveScreenBuffer(own)) {
    CloseHandle(own);
    own = INVALID_HANDLE_VALUE;
  }
  ownBuffer_ = own != INVALID_HANDLE_VALUE;
  if (ownBuffer_) {
    screen_ = own;
    undo_.Push([this, haveOriginal, original] {
      SetConsoleActiveScreenBuffer(output_);
      // The reader's window as it was, should the screen have enlarged it.
      if (haveOriginal) SetConsoleWindowInfo(output_, TRUE, &original.srWindow);
      CloseHandle(screen_);
      screen_ = INVALID_HANDLE_VALUE;
    });
  } else {
    // No buffer of its own: the screen is drawn on the reader's, which is
    // left blank at the end, its size and window untouched.
    screen_ = output_;
    CONSOLE_CURSOR_INFO cursor{25, TRUE};
    GetConsoleCursorInfo(output_, &cursor);
    undo_.Push([this, cursor] {
      DWORD written = 0;
      CONSOLE_SCREEN_BUFFER_INFO info;
      if (!GetConsoleScreenBufferInfo(output_, &info)) return;
      const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
      FillConsoleOutputCharacterW(output_, L' ', cells, {0, 0}, &written);
      FillConsoleOutputAttribute(output_, surroundAttribute_, cells, {0, 0}, &written);
      SetConsoleCursorPosition(output_, {0, 0});
      SetConsoleCursorInfo(output_, &cursor);
    });
  }
  MeasureWindow();
}

void ConsoleBackend::Restore() {
  undo_.Unwind();
  active_ = false;
  shownValid_ = false;
  if (gActive == this) gActive = nullptr;
}

// The screen goes in the middle of the window; a window smaller than the
// screen is made 80x25 where the console allows it (its buffer is the
// screen's own, so the reader's window comes back at the end).
void ConsoleBackend::MeasureWindow() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(screen_, &info)) {
    fits_ = true;  // a size that cannot be had is taken to fit
    left_ = top_ = 0;
    return;
  }
  int columns = info.srWindow.Right - info.srWindow.Left + 1;
  int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  if (ownBuffer_ && (columns < ScreenColumns || rows < ScreenRows)) {
    const COORD size{static_cast<SHORT>(std::max<int>(ScreenColumns, info.dwSize.X)),
                     static_cast<SHORT>(std::max<int>(ScreenRows, info.dwSize.Y))};
    const SMALL_RECT window{0, 0, ScreenColumns - 1, ScreenRows - 1};
    if (SetConsoleScreenBufferSize(screen_, size) && SetConsoleWindowInfo(screen_, TRUE, &window) &&
        GetConsoleScreenBufferInfo(screen_, &info)) {
      columns = info.srWindow.Right - info.srWindow.Left + 1;
      rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    }
  }
  fits_ = columns >= ScreenColumns && rows >= ScreenRows;
  // A buffer as large as the window has nothing to scroll to: the mouse
  // wheel cannot move the screen out of sight.
  if (ownBuffer_ && fits_ && (info.dwSize.X != columns || info.dwSize.Y != rows) && info.srWindow.Left == 0 &&
      info.srWindow.Top == 0 &&
      SetConsoleScreenBufferSize(screen_, {static_cast<SHORT>(columns), static_cast<SHORT>(rows)})) {
    GetConsoleScreenBufferInfo(screen_, &info);
  }
  columns_ = columns;
  rows_ = rows;
  left_ = info.srWindow.Left + std::max(0, (columns - ScreenColumns) / 2);
  top_ = info.srWindow.Top + std::max(0, (rows - ScreenRows) / 2);
  shownValid_ = false;
}

// The window blank in the reader's colours, as the surround of the screen
// and the too-small message want it.
void ConsoleBackend::FillSurround() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(screen_, &info)) return;
  const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  DWORD written = 0;
  FillConsoleOutputCharacterW(screen_, L' ', cells, {0, 0}, &written);
  FillConsoleOutputAttribute(screen_, surroundAttribute_, cells, {0, 0}, &written);
}

// The message, broken between words at the window's width, from its top
// left corner.
void ConsoleBackend::DrawTooSmall() {
  FillSurround();
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(screen_, &info)) return;
  const std::string lines = WrapWords(TooSmallMessage("window", columns_, rows_), columns_);
  SHORT row = info.srWindow.Top;
  for (std::size_t at = 0; at < lines.size() && row <= info.srWindow.Bottom; ++row) {
    const std::size_t end = std::min(lines.find('\n', at), lines.size());
    const std::wstring piece = wide::FromCp437(lines.substr(at, end - at));
    DWORD written = 0;
    WriteConsoleOutputCharacterW(screen_, piece.data(), static_cast<DWORD>(piece.size()),
                                 {info.srWindow.Left, row}, &written);
    at = end + 1;
  }
  CONSOLE_CURSOR_INFO cursor{25, FALSE};
  SetConsoleCursorInfo(screen_, &cursor);
}

// Whether the console shows a row of the last picture already.
bool ConsoleBackend::RowShown(int row) const {
  const auto begin = static_cast<std::ptrdiff_t>(row * RowBytes);
  const auto cell = static_cast<std::ptrdiff_t>(row * ScreenColumns);
  return std::equal(lastVideo_.begin() + begin, lastVideo_.begin() + begin + RowBytes, shownVideo_.begin() + begin) &&
         std::equal(lastUnicode_.cells.begin() + cell, lastUnicode_.cells.begin() + cell + ScreenColumns,
                    shownUnicode_.begin() + cell);
}

// A row of the last picture as console cells. The console keeps one UTF-16
// unit a cell: a wide character goes into its two cells as the console's
// leading and trailing halves, one beyond the Basic Multilingual Plane as
// the two halves of its surrogate pair; of a cluster only its first
// character shows, and a narrow character beyond the plane as U+FFFD.
void ConsoleBackend::FillRowCells(int row, CHAR_INFO* cells) const {
  for (int column = 0; column < ScreenColumns; ++column) {
    const int at = row * ScreenColumns + column;
    // Blink is not shown: the console would take the bit for a bright background.
    cells[column].Attributes = lastVideo_[at * 2 + 1] & 0x7F;
    const char32_t value = lastUnicode_.cells[at];
    if (value == UnicodeCells::Byte) {
      cells[column].Char.UnicodeChar = static_cast<WCHAR>(cp437::ToUnicode(lastVideo_[at * 2]));
      continue;
    }
    if (value == UnicodeCells::Covered) {
      cells[column].Char.UnicodeChar = L' ';
      continue;
    }
    const char32_t c = lastUnicode_.FirstCodePoint(value);
    const bool wide = column + 1 < ScreenColumns && lastUnicode_.cells[at + 1] == UnicodeCells::Covered;
    if (!wide) {
      cells[column].Char.UnicodeChar = static_cast<WCHAR>(c <= 0xFFFF ? c : 0xFFFD);
      continue;
    }
    const bool pair = c > 0xFFFF;
    cells[column].Char.UnicodeChar = static_cast<WCHAR>(pair ? 0xD800 + ((c - 0x10000) >> 10) : c);
    cells[column].Attributes |= COMMON_LVB_LEADING_BYTE;
    cells[column + 1].Char.UnicodeChar = static_cast<WCHAR>(pair ? 0xDC00 + ((c - 0x10000) & 0x3FF) : c);
    cells[column + 1].Attributes = static_cast<WORD>((lastVideo_[at * 2 + 3] & 0x7F) | COMMON_LVB_TRAILING_BYTE);
    ++column;
  }
}

// Writes the rows that changed since the last picture, as UTF-16 cells.
void ConsoleBackend::Redraw(bool everything) {
  if (!fits_) {
    DrawTooSmall();
    return;
  }
  if (everything || !shownValid_) FillSurround();
  int first = ScreenRows;
  int last = -1;
  for (int row = 0; row < ScreenRows; ++row) {
    if (shownValid_ && !everything && RowShown(row)) continue;
    first = std::min(first, row);
    last = row;
  }
  if (last >= first) {
    std::array<CHAR_INFO, ScreenColumns * ScreenRows> cells{};
    for (int row = first; row <= last; ++row) FillRowCells(row, cells.data() + (row - first) * ScreenColumns);
    SMALL_RECT area{static_cast<SHORT>(left_), static_cast<SHORT>(top_ + first),
                    static_cast<SHORT>(left_ + ScreenColumns - 1), static_cast<SHORT>(top_ + last)};
    WriteConsoleOutputW(screen_, cells.data(),
                        {static_cast<SHORT>(ScreenColumns), static_cast<SHORT>(last - first + 1)}, {0, 0},
                        &area);
  }
  shownVideo_ = lastVideo_;
  shownUnicode_ = lastUnicode_.cells;
  shownValid_ = true;
  PlaceCursor();
}

// The cursor shows only where the kit shows it; hidden while keys are read.
void ConsoleBackend::PlaceCursor() {
  CONSOLE_CURSOR_INFO cursor{25, lastCursor_.Visible ? TRUE : FALSE};
  SetConsoleCursorInfo(screen_, &cursor);
  if (lastCursor_.Visible) {
    SetConsoleCursorPosition(screen_, {static_cast<SHORT>(left_ + lastCursor_.Column - 1),
                                       static_cast<SHORT>(top_ + lastCursor_.Row - 1)});
  }
}

void ConsoleBackend::Present(const VideoMemory& video, CursorState cursor) {
  PresentUnicode(video, UnicodeCells{}, cursor);
}

void ConsoleBackend::PresentUnicode(const VideoMemory& video, const UnicodeCells& unicode, CursorState cursor) {
  Activate();
  lastUnicode_ = unicode;
  lastVideo_ = video;
  lastCursor_ = cursor;
  havePicture_ = true;
  Redraw(false);
}

// Text for the shell: the console's own characters where the output is the
// console, else UTF-8 as the Linux viewer writes it.
void ConsoleBackend::WriteShellText(std::string_view text) {
  if (text.empty()) return;
  DWORD mode = 0;
  DWORD written = 0;
  if (GetConsoleMode(output_, &mode)) {
    const std::wstring glyphs = wide::FromCp437(text);
    WriteConsoleW(output_, glyphs.data(), static_cast<DWORD>(glyphs.size()), &written, nullptr);
    return;
  }
  std::string bytes;
  for (const char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x80) {
      bytes.push_back(c);  // line ends stay line ends
    } else {
      cp437::AppendUtf8(bytes, byte);
    }
  }
  WriteFile(output_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// A close of the window ends the program here, on the main thread, after
// the exit procedures and with the console put back; Ctrl-C and Ctrl-Break
// become the key word the kit knows.
void ConsoleBackend::ActOnControlEvents() {
  if (InterlockedExchange(&gCloseRequested, 0) != 0) {
    if (beforeCloseEnd_ != nullptr) beforeCloseEnd_();
    Restore();
    ExitProcess(kClosedExitCode);
  }
  if (InterlockedExchange(&gBreakRequested, 0) != 0) keys_.push_back(keys::CtrlBreak);
}

bool ConsoleBackend::TakeInput(DWORD timeoutMs) {
  const HANDLE waits[2] = {gWake, input_};
  const DWORD count = input_ != INVALID_HANDLE_VALUE ? 2 : 1;
  const DWORD woken = WaitForMultipleObjects(count, waits, FALSE, timeoutMs);
  ActOnControlEvents();
  if (woken != WAIT_OBJECT_0 + 1) return !keys_.empty();
  std::array<INPUT_RECORD, 64> records;
  DWORD got = 0;
  if (!ReadConsoleInputW(input_, records.data(), static_cast<DWORD>(records.size()), &got)) {
    // The console is gone: nothing can be shown or read any more.
    Restore();
    ExitProcess(kClosedExitCode);
  }
  bool resized = false;
  for (DWORD i = 0; i < got; ++i) {
    const INPUT_RECORD& record = records[i];
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) resized = true;
    if (record.EventType != KEY_EVENT) continue;
    if (const auto key = PcKeyOf(record.Event.KeyEvent)) {
      for (WORD n = std::max<WORD>(1, record.Event.KeyEvent.wRepeatCount); n > 0; --n) keys_.push_back(*key);
    }
  }
  if (resized && active_) {
    MeasureWindow();
    if (havePicture_) Redraw(true);
  }
  return !keys_.empty();
}

// While the window is too small to show the screen, a key would act unseen:
// only Esc, to leave, and Ctrl-Break count until it is shown.
std::optional<std::uint16_t> ConsoleBackend::ReadKey(bool wait) {
  if (input_ == INVALID_HANDLE_VALUE) {
    if (!wait) return std::nullopt;
    return keys::Esc;  // a reader without a keyboard leaves as if they had pressed Esc
  }
  while (true) {
    if (keys_.empty()) {
      TakeInput(wait ? INFINITE : 0);
      if (keys_.empty()) {
        if (!wait) return std::nullopt;
        continue;
      }
    }
    const std::uint16_t key = keys_.front();
    keys_.erase(keys_.begin());
    if (fits_ || !active_ || key == keys::Esc || key == keys::CtrlBreak) return key;
  }
}

void ConsoleBackend::ToneOn(unsigned) {
  DWORD written = 0;
  WriteConsoleW(active_ ? screen_ : output_, L"\a", 1, &written, nullptr);
}

void ConsoleBackend::Pause(unsigned milliseconds) {
  const ULONGLONG until = GetTickCount64() + milliseconds;
  while (true) {
    ActOnControlEvents();
    const ULONGLONG now = GetTickCount64();
    if (now >= until) return;
    WaitForSingleObject(gWake, static_cast<DWORD>(until - now));
  }
}

void ConsoleBackend::End(int exitCode, std::string_view shellText) {
  Restore();
  WriteShellText(shellText);
  std::exit(exitCode);
}

}  // namespace vellorin::kit
