/*
 * Keeps one global state behind the screen kit: an 80x25 video memory of character and attribute
 * bytes, a parallel array of Unicode cells with its cluster table, the window, the cursor, the
 * attribute, a key buffer and the exit procedures. Cell writes go through PutCell or ReleaseCell,
 * so no part of a wide character is left behind. Nothing reaches the back end until Present, and
 * Present shows the picture only once the screen is taken; console text written before then goes
 * to the shell as well. Key reads drain the back end into a buffer and turn the Ctrl-Break word
 * into a flag. Every end of the run passes through EndRun, which runs the exit procedures before
 * the back end ends the process. Start must come before any call that reaches the back end.
 */
#include "kit/screen.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <vector>

#include "kit/line_editor.h"
#include "kit/pc_keys.h"
#include "kit/text/cp437.h"

namespace vellorin::kit {
namespace {

constexpr std::size_t kClustersKept = 8192;

// The one instance, state, is reset whole by Start except for the cluster table's generation.
struct KitState {
  Backend* backend = nullptr;
  VideoMemory video{};
  UnicodeCells unicode;
  // The cluster table is emptied of clusters no cell shows when it grows
  // past this many bytes.
  std::size_t compactAt = kClustersKept;
  std::uint8_t textAttribute = 0x07;
  WindowRect window{1, 1, ScreenColumns, ScreenRows};
  CursorState cursor;
  // False until something other than console text changes the screen: until
  // then the console writes into the shell, so an early message stays there.
  bool screenTaken = false;
  bool ctrlBreak = false;
  // Set when ReadKeyChar hands out the 0 of an extended key; -1 means none is waiting.
  int pendingScan = -1;  // scan code of an extended key, for the next ReadKeyChar
  std::deque<std::uint16_t> keys;
  std::vector<std::function<void()>> exitProcedures;
};

KitState state;

void TakeScreen() { state.screenTaken = true; }

// Clears the Unicode character of a cell before the cell is written: the
// whole of it where it is wide, its other cells becoming blanks.
void ReleaseCell(int cell) {
  auto& cells = state.unicode.cells;
  // Walks back over Covered cells to the cell that holds the character, but never into the row
  // before. Example: a wide character at cells 10 and 11, and cell 11 written: cell 10 is blanked
  // in video memory, and both cells become Byte.
  const int rowStart = cell - cell % ScreenColumns;
  const int rowEnd = rowStart + ScreenColumns;
  int first = cell;
  while (first > rowStart && cells[first] == UnicodeCells::Covered) --first;
  for (int c = first; c < rowEnd && (c == first || cells[c] == UnicodeCells::Covered); ++c) {
    // The cell being written is not blanked, since its caller overwrites it next.
    if (c != cell && cells[c] != UnicodeCells::Byte) state.video[c * 2] = ' ';
    cells[c] = UnicodeCells::Byte;
  }
}

void PutCell(int offset, std::uint8_t character, std::uint8_t attribute) {
  // Offset is in bytes, two per cell; the attribute byte must fit too, so a write past the end is
  // dropped.
  if (offset < 0 || offset + 1 >= static_cast<int>(VideoBytes)) return;
  ReleaseCell(offset / 2);
  state.video[offset] = character;
  state.video[offset + 1] = attribute;
}

// The cluster table keeps only what cells show, once it has grown.
void CompactClusters() {
  UnicodeCells& unicode = state.unicode;
  // Clusters are renumbered into a fresh table of the next generation, keeping only those some
  // cell still holds.
  ClusterTable kept = ClusterTable::After(unicode.clusters);
  for (char32_t& value : unicode.cells) {
    if (UnicodeCells::IsCluster(value)) {
      value = UnicodeCells::FirstCluster + kept.Number(unicode.clusters.Text(value - UnicodeCells::FirstCluster));
    }
  }
  unicode.clusters = std::move(kept);
  // The next compaction waits until the table has doubled. Example: 6000 bytes kept gives a
  // threshold of 12000; anything under 4096 bytes kept leaves it at 8192.
  state.compactAt = std::max(kClustersKept, 2 * unicode.clusters.Bytes());
}

// A code point as a cell keeps it: a control character, which a terminal
// would act on, is U+FFFD.
char32_t CellCodePoint(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0) || c > 0x10FFFF ? U'\uFFFD' : c;
}

// Column and row are 1-based screen coordinates. Example: column 3, row 2 gives RowBytes + 4.
int CellOffset(int column, int row) { return (row - 1) * RowBytes + (column - 1) * 2; }

void Present() {
  if (state.screenTaken) state.backend->PresentUnicode(state.video, state.unicode, state.cursor);
}

// Takes every key the keyboard holds into the kit's buffer, noting Ctrl-Break.
void CollectKeys() {
  while (auto key = state.backend->ReadKey(false)) {
    if (*key == keys::CtrlBreak) {
      state.ctrlBreak = true;
    } else {
      state.keys.push_back(*key);
    }
  }
}

std::uint16_t NextKey() {
  // Only a blocking wait takes the screen and presents it, so the program's picture is on show
  // whenever it waits for a key.
  if (state.keys.empty()) {
    TakeScreen();
    Present();
    const auto key = state.backend->ReadKey(true);
    // The key is still returned; callers compare it with keys::CtrlBreak and end the run.
    if (*key == keys::CtrlBreak) state.ctrlBreak = true;
    return *key;
  }
  const std::uint16_t key = state.keys.front();
  state.keys.pop_front();
  return key;
}

void ScrollWindowUp() {
  const WindowRect& w = state.window;
  // Each window row takes the row below it, over the window's columns only, in both video memory
  // and Unicode cells; the bottom row is then blanked in the current attribute.
  for (int row = w.Top; row < w.Bottom; ++row) {
    std::copy_n(state.video.begin() + CellOffset(w.Left, row + 1), (w.Right - w.Left + 1) * 2,
                state.video.begin() + CellOffset(w.Left, row));
    std::copy_n(state.unicode.cells.begin() + CellOffset(w.Left, row + 1) / 2, w.Right - w.Left + 1,
                state.unicode.cells.begin() + CellOffset(w.Left, row) / 2);
  }
  for (int column = w.Left; column <= w.Right; ++column) {
    PutCell(CellOffset(column, w.Bottom), ' ', state.textAttribute);
  }
}

void LineFeed() {
  if (state.cursor.Row < state.window.Bottom) {
    ++state.cursor.Row;
  } else {
    ScrollWindowUp();
  }
}

void ConsoleChar(std::uint8_t c) {
  CursorState& cur = state.cursor;
  switch (c) {
    case 7:
      // BEL beeps at 800 Hz for 100 ms; PauseMs presents the screen first.
      ToneOn(800);
      PauseMs(100);
      ToneOff();
      return;
    case 8:
      // Backspace only moves the cursor and erases nothing; ReadLine writes "\b \b" to erase.
      if (cur.Column > state.window.Left) --cur.Column;
      return;
    case 10:
      // LF moves down without a carriage return; CR alone goes back to the window's left edge.
      LineFeed();
      return;
    case 13:
      cur.Column = state.window.Left;
      return;
    default:
      PutCell(CellOffset(cur.Column, cur.Row), c, state.textAttribute);
      if (cur.Column < state.window.Right) {
        ++cur.Column;
      } else {
        cur.Column = state.window.Left;
        LineFeed();
      }
  }
}

// Writes to the console without looking at Ctrl-Break.
void ConsoleWrite(std::string_view text) {
  for (char c : text) ConsoleChar(static_cast<std::uint8_t>(c));
  // While the screen is not taken, the same text is also written to the shell, so it stays there
  // when the program ends.
  if (!state.screenTaken) state.backend->WriteShellText(text);
}

[[noreturn]] void EndRun(int exitCode, std::string_view shellText) {
  RunExitProcedures();
  Present();
  state.backend->End(exitCode, shellText);
  std::abort();  // a back end's End never returns
}

[[noreturn]] void ActOnCtrlBreak() {
  // Clearing the flag and the buffered keys first means an exit procedure that reads keys or
  // checks Ctrl-Break does not act on this same break again.
  state.ctrlBreak = false;
  state.keys.clear();
  state.pendingScan = -1;
  ConsoleWrite("^C\r\n");
  // Before the screen was taken, ConsoleWrite has already sent ^C to the shell, so it is not sent
  // twice.
  EndRun(255, state.screenTaken ? "^C\n" : "");
}

}  // namespace

void Start(Backend& backend) {
  // The cluster table's generation goes on, so that numbers of an earlier
  // run are never taken for this one's.
  ClusterTable clusters = ClusterTable::After(state.unicode.clusters);
  // Replacing the whole state drops the window, cursor, keys and exit procedures of an earlier
  // run.
  state = KitState{};
  state.unicode.clusters = std::move(clusters);
  state.backend = &backend;
  // Masking with 0x7F drops the blink bit. The cells themselves start as spaces in 0x07, not in
  // this attribute.
  state.textAttribute = backend.StartAttribute() & 0x7F;
  for (std::size_t i = 0; i < VideoBytes; i += 2) {
    state.video[i] = ' ';
    state.video[i + 1] = 0x07;
  }
}

Backend& CurrentBackend() { return *state.backend; }

VideoMemory& Video() {
  TakeScreen();
  return state.video;
}

const VideoMemory& PeekVideo() { return state.video; }
bool ScreenTaken() { return state.screenTaken; }

std::uint8_t VideoMode() { return state.backend->VideoMode(); }

std::uint8_t TextAttribute() { return state.textAttribute; }
void SetTextAttribute(std::uint8_t attribute) { state.textAttribute = attribute; }

void SetForeground(std::uint8_t colour) {
  // Keeps the background bits and takes the low four bits of the colour. Example: colour 20 gives
  // foreground 4 with 0x80 set. A colour up to 15 clears any blink set earlier.
  std::uint8_t attribute = (state.textAttribute & 0x70) | (colour & 0x0F);
  if (colour > 15) attribute |= 0x80;
  state.textAttribute = attribute;
}

void SetBackground(std::uint8_t colour) {
  // Keeps blink and foreground (0x8F) and puts colour & 7 in bits 4 to 6; colour 9 gives
  // background 1.
  state.textAttribute = static_cast<std::uint8_t>((state.textAttribute & 0x8F) | ((colour & 7) << 4));
}

void SetWindow(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > ScreenColumns || bottom > ScreenRows || left > right ||
      top > bottom) {
    return;
  }
  state.window = {static_cast<std::uint8_t>(left), static_cast<std::uint8_t>(top),
                  static_cast<std::uint8_t>(right), static_cast<std::uint8_t>(bottom)};
  // A new window homes the cursor; RestoreWindowBounds makes the same check but leaves the cursor
  // alone.
  state.cursor.Column = state.window.Left;
  state.cursor.Row = state.window.Top;
}

WindowRect SaveWindowBounds() { return state.window; }

void RestoreWindowBounds(WindowRect rect) {
  if (rect.Left < 1 || rect.Top < 1 || rect.Right > ScreenColumns || rect.Bottom > ScreenRows ||
      rect.Left > rect.Right || rect.Top > rect.Bottom) {
    return;
  }
  state.window = rect;
}

void ClearWindow() {
  TakeScreen();
  const WindowRect& w = state.window;
  for (int row = w.Top; row <= w.Bottom; ++row) {
    for (int column = w.Left; column <= w.Right; ++column) {
      PutCell(CellOffset(column, row), ' ', state.textAttribute);
    }
  }
  state.cursor.Column = w.Left;
  state.cursor.Row = w.Top;
}

void ClearToEndOfLine() {
  TakeScreen();
  for (int column = state.cursor.Column; column <= state.window.Right; ++column) {
    PutCell(CellOffset(column, state.cursor.Row), ' ', state.textAttribute);
  }
}

void MoveCursor(int column, int row) {
  const WindowRect& w = state.window;
  // Example: in a window whose Left is 10, column 3 is screen column 12.
  const int x = w.Left + column - 1;
  const int y = w.Top + row - 1;
  if (column < 1 || row < 1 || x > w.Right || y > w.Bottom) return;
  state.cursor.Column = static_cast<std::uint8_t>(x);
  state.cursor.Row = static_cast<std::uint8_t>(y);
}

int CursorColumn() { return state.cursor.Column - state.window.Left + 1; }
int CursorRow() { return state.cursor.Row - state.window.Top + 1; }

void HideCursor() {
  TakeScreen();
  state.cursor.Visible = false;
}

void ShowCursor() { state.cursor.Visible = true; }

void WriteAt(std::string_view text, int row, int column, std::uint8_t attribute) {
  TakeScreen();
  // Offsets run on linearly, so text past column 80 continues on the next row; only PutCell's
  // bounds check stops it.
  int offset = CellOffset(column, row);
  for (char c : text) {
    PutCell(offset, static_cast<std::uint8_t>(c), attribute);
    offset += 2;
  }
}

void WriteCharsAt(std::string_view text, int row, int column) {
  TakeScreen();
  int offset = CellOffset(column, row);
  for (char c : text) {
    if (offset >= 0 && offset < static_cast<int>(VideoBytes)) {
      ReleaseCell(offset / 2);
      // Only the character byte changes; the cell keeps its attribute.
      state.video[offset] = static_cast<std::uint8_t>(c);
    }
    offset += 2;
  }
}

void WriteTextAt(std::u32string_view cluster, int width, int row, int column, std::uint8_t attribute) {
  if (cluster.empty() || width < 1 || row < 1 || row > ScreenRows || column < 1 ||
      column + width - 1 > ScreenColumns) {
    return;
  }
  TakeScreen();
  const int first = (row - 1) * ScreenColumns + column - 1;
  // Releasing the overwritten cells before any compaction lets clusters they held drop out of the
  // table.
  for (int cell = first; cell < first + width; ++cell) ReleaseCell(cell);
  UnicodeCells& unicode = state.unicode;
  if (cluster.size() == 1) {
    unicode.cells[first] = CellCodePoint(cluster[0]);
  } else {
    // Compaction renumbers clusters, so it runs before the new cluster gets its number.
    if (unicode.clusters.Bytes() > state.compactAt) CompactClusters();
    std::string text;
    // At most kLongest code points are kept, each made cell-safe and appended through
    // cp437::AppendCodePoint.
    for (const char32_t c : cluster.substr(0, ClusterTable::kLongest)) cp437::AppendCodePoint(text, CellCodePoint(c));
    unicode.cells[first] = UnicodeCells::FirstCluster + unicode.clusters.Number(text);
  }
  // Video memory gets the nearest code page byte, for a back end without
  // Unicode: the character itself where the code page has it.
  const auto byte = cp437::FromUnicode(cluster[0]);
  // A code point with no byte, or whose byte is below 32, shows as '?'.
  state.video[first * 2] = byte && *byte >= 32 ? *byte : '?';
  state.video[first * 2 + 1] = attribute;
  for (int cell = first + 1; cell < first + width; ++cell) {
    unicode.cells[cell] = UnicodeCells::Covered;
    state.video[cell * 2] = ' ';
    state.video[cell * 2 + 1] = attribute;
  }
}

const UnicodeCells& PeekUnicode() { return state.unicode; }

void WriteCentred(std::string_view text, int row, std::uint8_t attribute) {
  // With 0-based window edges L and R: column ((L + R + 1) div 2) - (n div 2) + 1.
  const int left = state.window.Left - 1;
  const int right = state.window.Right - 1;
  // Example: window columns 1 to 80 give L 0 and R 79; ten characters start at column (80 / 2) - 5
  // + 1 = 36.
  const int column = (left + right + 1) / 2 - static_cast<int>(text.size() / 2) + 1;
  // Row is relative to the window's top; the column comes out as a screen column.
  WriteAt(text, state.window.Top + row - 1, column, attribute);
}

void Write(std::string_view text) {
  ConsoleWrite(text);
  CheckCtrlBreak();
}

void WriteLine(std::string_view text) {
  ConsoleWrite(text);
  ConsoleWrite("\r\n");
  CheckCtrlBreak();
}

std::string ReadLine(LineEnd end) {
  LineEditor editor;
  while (true) {
    const std::uint8_t c = ReadKeyChar();
    // The second read consumes the scan code so that it is not fed to the editor as a character.
    if (c == 0) ReadKeyChar();  // the scan code of an extended key
    const LineEdit edit = editor.Feed(c);
    switch (edit.kind) {
      case LineEdit::Kind::Nothing:
        break;
      case LineEdit::Kind::Append:
        ConsoleWrite(std::string_view(reinterpret_cast<const char*>(&edit.character), 1));
        break;
      case LineEdit::Kind::Erase:
        // Each erased character costs back, blank, back, since Backspace itself erases nothing.
        for (std::size_t i = 0; i < edit.count; ++i) ConsoleWrite("\b \b");
        break;
      case LineEdit::Kind::Done:
        if (end == LineEnd::NextRow) ConsoleWrite("\r\n");
        return editor.Line();
    }
  }
}

std::uint8_t ReadKeyChar() {
  // Polls the keyboard first, so a Ctrl-Break typed ahead ends the run before any buffered key is
  // used.
  CheckCtrlBreak();
  if (state.pendingScan >= 0) {
    const auto scan = static_cast<std::uint8_t>(state.pendingScan);
    state.pendingScan = -1;
    return scan;
  }
  const std::uint16_t key = NextKey();
  if (key == keys::CtrlBreak) ActOnCtrlBreak();
  const auto character = static_cast<std::uint8_t>(key & 0xFF);
  // Example: Up is 72 << 8 | 0, so this call returns 0 and the next returns 72.
  if (character == 0) state.pendingScan = key >> 8;
  return character;
}

// Ctrl-Break ends the run here at once, as at every other key read: a flag
// left for later would do nothing now and turn the next normal end into 255.
std::uint16_t ReadKeyCode() {
  if (state.ctrlBreak) ActOnCtrlBreak();
  const std::uint16_t key = NextKey();
  if (key == keys::CtrlBreak) ActOnCtrlBreak();
  return key;
}

void ToneOn(unsigned hertz) { state.backend->ToneOn(hertz); }
void ToneOff() { state.backend->ToneOff(); }

void PauseMs(unsigned milliseconds) {
  // Presents first, so the screen is up to date for the whole pause.
  Present();
  state.backend->Pause(milliseconds);
}

bool CtrlBreakPending() {
  CollectKeys();
  return state.ctrlBreak;
}

void CheckCtrlBreak() {
  if (CtrlBreakPending()) ActOnCtrlBreak();
}

void AddExitProcedure(std::function<void()> procedure) {
  state.exitProcedures.push_back(std::move(procedure));
}

// Exit procedures may end the run themselves; each runs once.
void RunExitProcedures() {
  while (!state.exitProcedures.empty()) {
    // Each procedure is removed before it runs. If it ends the run itself, the nested
    // RunExitProcedures goes on with the rest and never calls it again.
    auto procedure = std::move(state.exitProcedures.back());
    state.exitProcedures.pop_back();
    procedure();
  }
}

void Halt(int exitCode, std::string_view shellText) {
  // A pending Ctrl-Break wins: the run ends with code 255 and ^C instead of the requested code.
  if (state.ctrlBreak) ActOnCtrlBreak();
  EndRun(exitCode, shellText);
}

void RuntimeError(ErrorCode code, ErrorSite site) {
  const int number = static_cast<int>(code);
  // The exit code is the error number. Example: ReadPastEnd at 0001:0020 ends with 100 and
  // "Runtime error 100 at 0001:0020.".
  EndRun(number, FormatRuntimeError(number, site) + "\n");
}

void RuntimeErrorFromErrno(int err, ErrorSite site) { RuntimeError(ErrorCodeFromErrno(err), site); }

}  // namespace vellorin::kit
