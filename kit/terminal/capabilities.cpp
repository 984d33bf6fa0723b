/*
 * Turns a terminal's name into the TerminalCaps the renderer and back end rely on.
 * LoadTerminalCaps vets the name, looks it up in the terminfo database and then in the built-in
 * descriptions, and refuses printing and generic entries; CapsFromEntry then probes the entry.
 * Each parameterised string is expanded with sample parameters and must equal, byte for byte, the
 * ANSI sequence that would be sent. Strings without parameters are compared or copied with their
 * padding removed. The entry's Esc-led key sequences are collected for the key decoder.
 */
#include "kit/terminal/capabilities.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "kit/pc_keys.h"
#include "kit/terminal/terminfo/builtin.h"
#include "kit/terminal/terminfo/database.h"
#include "kit/terminal/terminfo/parameters.h"

namespace vellorin {
namespace {

// Longer names than this are not terminal names but mistakes or attacks.
constexpr std::size_t kLongestTermName = 64;

bool PlainTermName(const char* term) {
  // The name must be 1 to 64 letters, digits or "-_.+" and must not start with '.', so
  // "xterm-256color" passes while "." and ".." fail.
  if (term == nullptr || *term == '\0' || std::strlen(term) > kLongestTermName) return false;
  for (const char* c = term; *c != '\0'; ++c) {
    const bool allowed = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
                         *c == '-' || *c == '_' || *c == '.' || *c == '+';
    if (!allowed) return false;
  }
  return *term != '.';
}

// The capability with its parameters put in, as the terminfo library would
// expand it; nothing for a string that takes string parameters.
std::optional<std::string> Expanded(const std::optional<std::string>& capability, int p1, int p2 = 0) {
  if (!capability) return std::nullopt;
  // Padding is stripped before expansion, so an entry with a delay such as "$<5>" still compares
  // equal to the bare sequence.
  return ExpandTerminfo(WithoutPadding(*capability), {p1, p2});
}

// The capability expands to exactly what would be sent for these parameters.
bool SpelledAs(const TerminfoEntry& entry, const char* name, int p1, int p2, std::string_view sent) {
  const auto expanded = Expanded(entry.String(name), p1, p2);
  return expanded && *expanded == sent;
}

bool SpelledAs(const TerminfoEntry& entry, const char* name, int p1, std::string_view sent) {
  return SpelledAs(entry, name, p1, 0, sent);
}

bool LiterallyIs(const TerminfoEntry& entry, const char* name, std::string_view sent) {
  const auto capability = entry.String(name);
  return capability && WithoutPadding(*capability) == sent;
}

std::string LiteralOrEmpty(const TerminfoEntry& entry, const char* name) {
  const auto capability = entry.String(name);
  return capability ? WithoutPadding(*capability) : std::string();
}

std::string Csi(int n, char final) {
  return "\x1b[" + std::to_string(n) + final;
}

int ColoursOf(const TerminfoEntry& entry) {
  // A "colors" count below 8, or one absent (-1), means no colour at all.
  if (entry.Number("colors") < 8) return 0;
  const auto setaf = entry.String("setaf");
  const auto setab = entry.String("setab");
  for (int colour = 0; colour < 8; ++colour) {
    // Every ink 0 to 7 must expand to CSI 30+n m and CSI 40+n m; colour 3, for instance, must give
    // "\x1b[33m" and "\x1b[43m". A missing setaf or setab is a nullopt, which never equals a
    // string, so it gives 0.
    if (Expanded(setaf, colour) != Csi(30 + colour, 'm') ||
        Expanded(setab, colour) != Csi(40 + colour, 'm')) {
      return 0;
    }
  }
  if (entry.Number("colors") < 16) return 8;
  // Sixteen colours need only the bright foregrounds 8 to 15 as SGR 90 to 97; colour 12 must
  // expand to "\x1b[94m", and any mismatch settles for 8.
  for (int colour = 8; colour < 16; ++colour) {
    if (Expanded(setaf, colour) != Csi(90 + colour - 8, 'm')) return 8;
  }
  return 16;
}

struct KeyCapability {
  const char* name;
  std::uint16_t key;
};

// The keys the programs act on, and the others a reader may press while
// typing, so that none of them arrives as stray characters.
constexpr std::array<KeyCapability, 28> kKeyCapabilities = {{
    {"kcuu1", keys::Up},        {"kcud1", keys::Down},      {"kcub1", keys::Left},
    {"kcuf1", keys::Right},     {"khome", keys::Home},      {"kend", keys::End},
    {"kpp", keys::PgUp},        {"knp", keys::PgDn},        {"kich1", keys::Insert},
    {"kdch1", keys::Delete},    {"kHOM5", keys::CtrlHome},  {"kEND5", keys::CtrlEnd},
    {"kPRV5", keys::CtrlPgUp},  {"kNXT5", keys::CtrlPgDn},  {"kcbt", keys::Word(15, 0)},
    {"kent", keys::Enter},      {"kf1", keys::F1},          {"kf2", keys::Word(60, 0)},
    {"kf3", keys::Word(61, 0)}, {"kf4", keys::Word(62, 0)}, {"kf5", keys::Word(63, 0)},
    {"kf6", keys::Word(64, 0)}, {"kf7", keys::Word(65, 0)}, {"kf8", keys::Word(66, 0)},
    {"kf9", keys::Word(67, 0)}, {"kf10", keys::F10},        {"kf11", keys::F11},
    {"kf12", keys::F12},
}};

// Only sequences that begin with Esc are taken: a terminal's single-byte
// keys (Backspace, Tab) are read the common way.
std::vector<std::pair<std::string, std::uint16_t>> KeysOf(const TerminfoEntry& entry) {
  std::vector<std::pair<std::string, std::uint16_t>> keys;
  for (const auto& [name, key] : kKeyCapabilities) {
    const auto sequence = entry.String(name);
    // Single-byte keys and sequences longer than 16 bytes are dropped here; KeyDecoder::DeclareKey
    // would refuse anything without a leading Esc anyway.
    if (!sequence || sequence->size() < 2 || sequence->size() > 16 || (*sequence)[0] != '\x1b') continue;
    keys.emplace_back(*sequence, key);
  }
  return keys;
}

std::string MouseOffFor(const TerminfoEntry& entry) {
  const auto mouse = entry.String("kmous");
  if (!mouse) return {};
  // A kmous of "\x1b[<" (SGR mouse reports) turns off every mode, any other kmous only mode 1000,
  // and no kmous nothing at all.
  if (*mouse == "\x1b[<") return std::string(AllMouseModesOff);  // the extended reports: every mode
  return "\x1b[?1000l";
}

}  // namespace

std::string WithoutPadding(std::string_view capability) {
  std::string out;
  for (std::size_t i = 0; i < capability.size(); ++i) {
    // "$<...>" is skipped through its closing '>', so "\x1b[H$<5>" becomes "\x1b[H"; a "$<" with
    // no '>' after it is kept as written.
    if (capability[i] == '$' && i + 1 < capability.size() && capability[i + 1] == '<') {
      const std::size_t close = capability.find('>', i + 2);
      if (close != std::string_view::npos) {
        i = close;
        continue;
      }
    }
    out.push_back(capability[i]);
  }
  return out;
}

TerminalCaps CapsFromEntry(const TerminfoEntry& entry) {
  TerminalCaps caps;
  caps.CursorAddress =
      SpelledAs(entry, "cup", 4, 9, "\x1b[5;10H") && SpelledAs(entry, "cup", 23, 78, "\x1b[24;79H");
  caps.ColumnAddress = SpelledAs(entry, "hpa", 9, "\x1b[10G");
  caps.CursorForward = SpelledAs(entry, "cuf", 3, "\x1b[3C");
  caps.EraseLine = LiterallyIs(entry, "el", "\x1b[K");
  caps.EraseChars = SpelledAs(entry, "ech", 5, "\x1b[5X");
  caps.BackColourErase = entry.Flag("bce");
  caps.ScrollRegion = SpelledAs(entry, "csr", 2, 20, "\x1b[3;21r");
  caps.LineFeedScroll = LiterallyIs(entry, "ind", "\n");
  caps.ReverseIndex = LiterallyIs(entry, "ri", "\x1bM");
  caps.ScrollRows = SpelledAs(entry, "indn", 3, "\x1b[3S") && SpelledAs(entry, "rin", 3, "\x1b[3T");
  caps.DeleteInsertRows = SpelledAs(entry, "dl", 3, "\x1b[3M") && SpelledAs(entry, "il", 3, "\x1b[3L");
  const std::string reset = LiteralOrEmpty(entry, "sgr0");
  // sgr0 need only contain CSI m or CSI 0 m somewhere. Colours, bold, underline and reverse are
  // taken only when it does, since every attribute change starts from that reset.
  caps.Reset = reset.find("\x1b[m") != std::string::npos || reset.find("\x1b[0m") != std::string::npos;
  caps.Colours = caps.Reset ? ColoursOf(entry) : 0;
  caps.Bold = caps.Reset && LiterallyIs(entry, "bold", "\x1b[1m");
  caps.Underline = caps.Reset && LiterallyIs(entry, "smul", "\x1b[4m");
  caps.Reverse = caps.Reset && LiterallyIs(entry, "rev", "\x1b[7m");
  caps.AutowrapSwitch = LiterallyIs(entry, "rmam", "\x1b[?7l") && LiterallyIs(entry, "smam", "\x1b[?7h");
  caps.AutoMargins = entry.Flag("am");
  caps.DeferredWrap = entry.Flag("xenl");
  caps.EnterScreen = LiteralOrEmpty(entry, "smcup");
  caps.LeaveScreen = LiteralOrEmpty(entry, "rmcup");
  // One without the other cannot be used: both or neither.
  if (caps.EnterScreen.empty() || caps.LeaveScreen.empty()) {
    caps.EnterScreen.clear();
    caps.LeaveScreen.clear();
  }
  caps.HideCursor = LiteralOrEmpty(entry, "civis");
  caps.ShowCursor = LiteralOrEmpty(entry, "cnorm");
  if (caps.HideCursor.empty() || caps.ShowCursor.empty()) {
    caps.HideCursor.clear();
    caps.ShowCursor.clear();
  }
  caps.Clear = LiteralOrEmpty(entry, "clear");
  caps.MouseOff = MouseOffFor(entry);
  caps.WindowOps = entry.Flag("XT");
  caps.Keys = KeysOf(entry);
  return caps;
}

std::optional<TerminalCaps> LoadTerminalCaps(const char* term) {
  // The name is vetted before any lookup, so no unusual TERM value ever reaches the database
  // search.
  if (!PlainTermName(term)) return std::nullopt;
  std::optional<CompiledTerminfo> entry = FindTerminfo(term, TerminfoEnvironment::OfProcess());
  // The database is consulted first; the built-in description is used only when it has no entry,
  // and one that fails to read gives nothing.
  if (!entry) {
    const auto builtin = BuiltinTerminfo(term);
    if (!builtin) return std::nullopt;
    entry = CompiledTerminfo::Read(*builtin);
    if (!entry) return std::nullopt;
  }
  // The terminfo library refuses an entry of a printing terminal (hc), and
  // one that says it describes no real terminal (gn) unless it can address
  // the cursor after all; so do the programs.
  if (entry->Flag("hc")) return std::nullopt;
  if (entry->Flag("gn")) {
    // A generic entry is kept only when cup with (0,0) expands to a non-empty string.
    const auto home = Expanded(entry->String("cup"), 0, 0);
    if (!home || home->empty()) return std::nullopt;
  }
  return CapsFromEntry(*entry);
}

bool NoColourRequested() {
  // An empty NO_COLOR counts as unset.
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && *value != '\0';
}

}  // namespace vellorin
