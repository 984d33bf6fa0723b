/*
 * Carries out the scripted back end: ReadKey hands out typed-ahead keys before the script's keys,
 * Present keeps a copy of the last frame and cursor, tones collect the pauses made while they
 * sound, and End throws ProgramEnded. The free functions read the kit's video memory back with
 * rows and columns counted from 1, each cell two bytes, the character byte then its attribute.
 */
#include "kit/test/backend.h"

#include "kit/pc_keys.h"
#include "kit/screen.h"
#include "kit/text/cp437.h"

namespace vellorin::kit {

void TestBackend::Type(std::string_view text) {
  // The cast to uint8_t keeps characters above 127 from turning negative before they become a key.
  for (char c : text) keys_.push_back(c == '\r' ? keys::Enter : keys::Word(0, static_cast<std::uint8_t>(c)));
}

void TestBackend::Present(const VideoMemory& video, CursorState cursor) {
  ++presents;
  lastCursor = cursor;
  lastVideo = video;
}

std::optional<std::uint16_t> TestBackend::ReadKey(bool wait) {
  if (!typedAhead_.empty()) {
    const std::uint16_t key = typedAhead_.front();
    typedAhead_.pop_front();
    return key;
  }
  if (keys_.empty()) {
    // Waiting on an empty script throws, so a test that runs short of keys fails instead of
    // hanging.
    if (wait) throw KeysExhausted();
    return std::nullopt;
  }
  // A key press that has not happened yet is not seen by a look at the buffer,
  // except Ctrl-Break, which the keyboard reports the moment it is pressed.
  if (!wait && keys_.front() != keys::CtrlBreak) return std::nullopt;
  const std::uint16_t key = keys_.front();
  keys_.pop_front();
  return key;
}

void TestBackend::ToneOn(unsigned hertz) {
  tones.push_back({hertz, 0});
  toneOn_ = true;
}

void TestBackend::ToneOff() { toneOn_ = false; }

void TestBackend::Pause(unsigned milliseconds) {
  // Time paused while a tone sounds lengthens the latest tone: ToneOn(440), Pause(100), Pause(50)
  // records {440, 150} and adds nothing to pauses.
  if (toneOn_ && !tones.empty()) {
    tones.back().milliseconds += milliseconds;
  } else {
    pauses.push_back(milliseconds);
  }
}

void TestBackend::End(int exitCode, std::string_view text) {
  throw ProgramEnded{exitCode, std::string(text)};
}

std::string ScreenRowText(int row, int firstColumn, int lastColumn) {
  std::string text;
  const VideoMemory& video = PeekVideo();
  for (int column = firstColumn; column <= lastColumn; ++column) {
    // Offset (row - 1) * RowBytes + (column - 1) * 2 is the even character byte of the cell.
    text.push_back(static_cast<char>(video[(row - 1) * RowBytes + (column - 1) * 2]));
  }
  return text;
}

std::string ScreenRowGlyphs(int row, int firstColumn, int lastColumn) {
  std::string text;
  const VideoMemory& video = PeekVideo();
  const UnicodeCells& unicode = PeekUnicode();
  for (int column = firstColumn; column <= lastColumn; ++column) {
    const int cell = (row - 1) * ScreenColumns + column - 1;
    const char32_t value = unicode.cells[cell];
    if (value == UnicodeCells::Covered) continue;
    if (value == UnicodeCells::Byte) {
      const std::uint8_t byte = video[cell * 2];
      cp437::AppendUtf8(text, byte == 0 ? ' ' : byte);
    }
    unicode.AppendUtf8(value, text);
  }
  return text;
}

std::uint8_t ScreenChar(int row, int column) { return PeekVideo()[(row - 1) * RowBytes + (column - 1) * 2]; }
// The attribute is the byte just after the character byte that ScreenChar reads.
std::uint8_t ScreenAttr(int row, int column) { return PeekVideo()[(row - 1) * RowBytes + (column - 1) * 2 + 1]; }

}  // namespace vellorin::kit
