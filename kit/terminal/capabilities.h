// What a terminal can do, as its terminfo entry declares it.
//
// The renderer and the back end speak the ANSI dialect (ECMA-48 with the
// DEC private modes). A parameterised capability counts only when the entry
// spells it in exactly the form they send; the entry's own strings are used
// as they stand for the sequences without parameters (the alternate screen,
// cursor visibility, clearing), so every byte sent is one the entry declares.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vellorin {

// Every mouse-reporting mode an xterm-like terminal has, switched off.
inline constexpr std::string_view AllMouseModesOff =
    "\x1b[?1000l\x1b[?1001l\x1b[?1002l\x1b[?1003l\x1b[?1005l\x1b[?1006l\x1b[?1015l";

struct TerminalCaps {
  // Moving the cursor: CSI r;c H (cup), CSI n G (hpa), CSI n C (cuf).
  bool CursorAddress = true;
  bool ColumnAddress = true;
  bool CursorForward = true;

  // Erasing: CSI K (el), CSI n X (ech), and whether an erase fills with the
  // current background colour (bce) rather than the terminal's default.
  bool EraseLine = true;
  bool EraseChars = true;
  bool BackColourErase = true;

  // Scrolling: a region CSI t;b r (csr); LF at its foot and ESC M at its head
  // (ind, ri); several rows at once by CSI n S / CSI n T (indn, rin) or by
  // deleting and inserting rows CSI n M / CSI n L (dl, il).
  bool ScrollRegion = true;
  bool LineFeedScroll = true;
  bool ReverseIndex = true;
  bool ScrollRows = true;
  bool DeleteInsertRows = true;

  // Colours through SGR: 16 (bright inks as SGR 90-97), 8 (bright inks through
  // bold), or 0 (none: bold, underline and reverse video where declared).
  int Colours = 16;
  bool Reset = true;  // SGR 0 (sgr0)
  bool Bold = true;
  bool Underline = true;
  bool Reverse = true;

  // Margins: CSI ? 7 l / h switch autowrap off and on (rmam, smam); am and
  // xenl say what writing the last column does where it cannot be switched off.
  bool AutowrapSwitch = true;
  bool AutoMargins = true;
  bool DeferredWrap = true;

  // The entry's own strings, empty where it has none.
  std::string EnterScreen = "\x1b[?1049h";  // smcup: the alternate screen
  std::string LeaveScreen = "\x1b[?1049l";  // rmcup
  std::string HideCursor = "\x1b[?25l";     // civis
  std::string ShowCursor = "\x1b[?25h";     // cnorm
  std::string Clear = "\x1b[H\x1b[2J";      // clear: home and erase all

  // The mouse-reporting modes to switch off: none where the entry declares
  // no mouse, only the basic one where it reports in the basic form.
  std::string MouseOff = std::string(AllMouseModesOff);

  // The window can be asked to change its size (CSI 8;r;c t), as xterm-like
  // emulators declare with XT.
  bool WindowOps = true;

  // Key sequences the entry declares, each with its PC key word.
  std::vector<std::pair<std::string, std::uint16_t>> Keys;

  // Whether the screen can be drawn on at all.
  bool Drawable() const { return CursorAddress; }

  bool operator==(const TerminalCaps&) const = default;
};

// The lookups an entry answers; the real one is a compiled entry
// (terminfo/compiled.h), the tests and the fuzzer give their own.
class TerminfoEntry {
 public:
  virtual ~TerminfoEntry() = default;
  virtual bool Flag(const char* name) const = 0;
  virtual int Number(const char* name) const = 0;  // -1 when absent
  // Absent and cancelled strings are both nothing.
  virtual std::optional<std::string> String(const char* name) const = 0;
};

// The capabilities an entry declares in the forms this program sends. Its
// parameterised strings are expanded as the terminfo library would expand
// them and compared with what would be sent.
TerminalCaps CapsFromEntry(const TerminfoEntry& entry);

// The entry of the terminal named term, from the terminfo database or else
// from the descriptions built into the programs; nothing when term is unset,
// empty, not a plain name, or has neither.
std::optional<TerminalCaps> LoadTerminalCaps(const char* term);

// A terminfo string without its padding ("$<5>"), which no terminal here needs.
std::string WithoutPadding(std::string_view capability);

// NO_COLOR set to anything but the empty string.
bool NoColourRequested();

}  // namespace vellorin
