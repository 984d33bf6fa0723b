// What the screen kit needs from the world outside the program: a display
// for its video memory, a keyboard, a speaker, a clock and a way to end.
// The terminal back end and the test back end are the two implementations.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kit/cluster_table.h"

namespace vellorin::kit {

inline constexpr int ScreenColumns = 80;
inline constexpr int ScreenRows = 25;
inline constexpr int RowBytes = ScreenColumns * 2;
inline constexpr std::size_t VideoBytes = ScreenRows * RowBytes;

// Emulated text video memory: 2 bytes a cell, character in the low byte,
// attribute in the high byte, 160 bytes a row.
using VideoMemory = std::array<std::uint8_t, VideoBytes>;

// The screen's Unicode characters, beside video memory: for each cell, the
// character it shows when that is not its code page 437 byte. A UTF-8
// document's characters are kept here; video memory then holds the nearest
// code page 437 byte, which is what a back end that knows no Unicode shows.
struct UnicodeCells {
  // Cell values.
  static constexpr char32_t Byte = 0;           // the cell shows its code page 437 byte
  static constexpr char32_t Covered = 0x110000; // part of the wide character to its left
  static constexpr char32_t FirstCluster = 0x110001;  // + a number of the cluster table
  // Any other value is a code point of its own (U+0020 to U+10FFFF, no
  // control character).

  static bool IsCluster(char32_t value) { return value >= FirstCluster; }
  // Appends the UTF-8 of what a value shows: a code point, a cluster, or
  // nothing.
  void AppendUtf8(char32_t value, std::string& out) const;
  // The first code point a value shows (0 for none).
  char32_t FirstCodePoint(char32_t value) const;

  std::array<char32_t, ScreenColumns * ScreenRows> cells{};
  ClusterTable clusters;
};

// Where the cursor is, in screen coordinates (1-based), and whether it shows.
struct CursorState {
  std::uint8_t Column = 1;
  std::uint8_t Row = 1;
  bool Visible = true;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // 7 for a monochrome display, 3 for colour.
  virtual std::uint8_t VideoMode() const = 0;

  // The attribute of the screen cell under the cursor when the program starts.
  virtual std::uint8_t StartAttribute() const = 0;

  // Brings the display up to date with video memory and the cursor. The first
  // call takes the display over.
  virtual void Present(const VideoMemory& video, CursorState cursor) = 0;
  // The same with the screen's Unicode characters, which the kit presents
  // through here; a back end that shows only code page 437 takes video
  // memory alone, where every character has its nearest byte.
  virtual void PresentUnicode(const VideoMemory& video, const UnicodeCells& unicode, CursorState cursor) {
    (void)unicode;
    Present(video, cursor);
  }

  // Console text written before the display was ever taken over, in code
  // page 437. It belongs to the shell and must stay readable there.
  virtual void WriteShellText(std::string_view text) = 0;

  // The next key word. With wait it blocks until there is one; without, it
  // returns nothing when no key is waiting. keys::CtrlBreak stands for Ctrl-Break.
  virtual std::optional<std::uint16_t> ReadKey(bool wait) = 0;

  virtual void ToneOn(unsigned hertz) = 0;
  virtual void ToneOff() = 0;
  virtual void Pause(unsigned milliseconds) = 0;

  // Ends the run: the display is given back as it was found, then shellText
  // (a report line, "^C") is written where the user sees it after the end.
  [[noreturn]] virtual void End(int exitCode, std::string_view shellText) = 0;
};

}  // namespace vellorin::kit
