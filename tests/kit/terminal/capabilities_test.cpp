/*
 * Checks how terminal capability sets are built. LoadTerminalCaps reads a named entry from the
 * installed terminfo database into a TerminalCaps. CapsFromEntry does the same for any
 * TerminfoEntry, so a fake entry can supply forms that no installed terminal has. The tests cover
 * the flags of common terminals, the Linux console's own strings and keys, the names that must be
 * refused, which parameterised forms are accepted, and how padding is removed.
 */
#include "kit/terminal/capabilities.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "kit/pc_keys.h"

namespace vellorin {
namespace {

// The entries of the terminals readers have, as the system's terminfo
// database holds them (Debian's ncurses-base).
struct Expected {
  const char* term;
  // This is the count the caps report, not the entry's own number: xterm-256color is expected to
  // give 16.
  int colours;
  // There is one flag per capability. alternateScreen is checked as a non-empty EnterScreen
  // string, since it has no field of its own.
  bool bce, ech, scrollRows, deleteInsertRows, autowrapSwitch, alternateScreen, windowOps;
};

TEST(TerminalCaps, EntriesOfCommonTerminals) {
  const Expected cases[] = {
      {"xterm-256color", 16, true, true, true, true, true, true, true},
      {"tmux-256color", 16, false, false, true, true, false, true, false},
      {"screen", 8, false, false, true, true, false, true, false},
      {"linux", 8, true, true, false, true, true, false, false},
      {"vt100", 0, false, false, false, false, true, false, false},
  };
  for (const Expected& e : cases) {
    // Every failure inside the loop is tagged with the terminal's name, because one loop covers
    // five entries.
    SCOPED_TRACE(e.term);
    const auto caps = LoadTerminalCaps(e.term);
    // The assertion stops at the first terminal that does not load, because every later line
    // dereferences caps.
    ASSERT_TRUE(caps.has_value());
    EXPECT_TRUE(caps->Drawable());
    EXPECT_EQ(caps->Colours, e.colours);
    EXPECT_EQ(caps->BackColourErase, e.bce);
    EXPECT_EQ(caps->EraseChars, e.ech);
    EXPECT_EQ(caps->ScrollRows, e.scrollRows);
    EXPECT_EQ(caps->DeleteInsertRows, e.deleteInsertRows);
    EXPECT_EQ(caps->AutowrapSwitch, e.autowrapSwitch);
    EXPECT_EQ(!caps->EnterScreen.empty(), e.alternateScreen);
    EXPECT_EQ(caps->WindowOps, e.windowOps);
    // Every listed terminal, even vt100 with no colours, must give a scroll region and a reset.
    EXPECT_TRUE(caps->ScrollRegion);
    EXPECT_TRUE(caps->Reset);
    // A '$' would begin a padding delay such as $<5>. The loaded Clear string must have had it
    // removed.
    EXPECT_EQ(caps->Clear.find('$'), std::string::npos) << "padding is taken off";
  }
}

TEST(TerminalCaps, TheLinuxConsoleGetsItsOwnStringsAndKeys) {
  const auto caps = LoadTerminalCaps("linux");
  ASSERT_TRUE(caps.has_value());
  EXPECT_EQ(caps->HideCursor, "\x1b[?25l\x1b[?1c");
  EXPECT_EQ(caps->MouseOff, "\x1b[?1000l");
  // Keys is copied into a map so that a sequence can be looked up. operator[] inserts a zero word
  // for a missing sequence, and that word then goes into the comparison.
  std::map<std::string, std::uint16_t> keys(caps->Keys.begin(), caps->Keys.end());
  EXPECT_EQ(keys["\x1b[[A"], keys::F1);
  EXPECT_EQ(keys["\x1b[1~"], keys::Home);
  EXPECT_EQ(keys["\x1b[A"], keys::Up);
}

TEST(TerminalCaps, TerminalsThatCannotBeDrawnOn) {
  // The dumb entry loads, but it has nothing to draw with, so Drawable is false.
  const auto dumb = LoadTerminalCaps("dumb");
  ASSERT_TRUE(dumb.has_value());
  EXPECT_FALSE(dumb->Drawable());
  // tooLong outlives the loop, so its c_str stays valid while the list is in use.
  const std::string tooLong(200, 'x');
  // Each of these must give no caps: null, empty, unknown, a relative path, an absolute path, a
  // leading dot, and an overlong name.
  for (const char* term : {static_cast<const char*>(nullptr), "", "no-such-terminal-here", "../../etc/passwd",
                           "/usr/share/terminfo/x/xterm", ".hidden", tooLong.c_str()}) {
    EXPECT_FALSE(LoadTerminalCaps(term).has_value()) << (term ? term : "(unset)");
  }
}

// An entry made up in the test, for the forms no installed entry has.
class FakeEntry final : public TerminfoEntry {
 public:
  std::map<std::string, std::string> strings;
  std::map<std::string, int> numbers;
  // Flags are always false here, so only strings and numbers decide what CapsFromEntry keeps.
  bool Flag(const char*) const override { return false; }
  // -1 marks a number that the entry lacks.
  int Number(const char* name) const override {
    const auto it = numbers.find(name);
    return it == numbers.end() ? -1 : it->second;
  }
  std::optional<std::string> String(const char* name) const override {
    const auto it = strings.find(name);
    if (it == strings.end()) return std::nullopt;
    return it->second;
  }
};

TEST(TerminalCaps, OnlyTheFormsThatAreSentCount) {
  FakeEntry entry;
  entry.strings = {
      {"cup", "\x1b[%i%p1%d;%p2%dH$<5>"},  // padded, still the form sent
      {"hpa", "\x1b&a%p1%dC"},             // another dialect: not used
      {"indn", "\x1b[%p1%dS"},             // without its partner rin: not used
      {"setaf", "\x1b[3%p1%dm"},
      {"setab", "\x1b[%p1%s"},  // takes a string: never expanded
      {"sgr0", "\x1b[m\x0f"},
      {"bold", "\x1b[1m"},
  };
  // The entry declares 8 colours, yet Colours stays 0 below, because the setab form is refused.
  entry.numbers = {{"colors", 8}};
  const TerminalCaps caps = CapsFromEntry(entry);
  // The padding on cup does not make the form unusable, so cursor addressing is kept.
  EXPECT_TRUE(caps.CursorAddress);
  EXPECT_FALSE(caps.ColumnAddress);
  EXPECT_FALSE(caps.ScrollRows);
  EXPECT_EQ(caps.Colours, 0);
  EXPECT_TRUE(caps.Bold);
  EXPECT_FALSE(caps.Underline);
  // EnterScreen and HideCursor stay empty when the entry gives no strings for them.
  EXPECT_TRUE(caps.EnterScreen.empty());
  EXPECT_TRUE(caps.HideCursor.empty());
}

// The terminfo library reads a parameter converted by %s or %l as a pointer;
// given our integers it would read from address 3. Found by the fuzzer with
// dl = "\x1b[%p1%049l".
TEST(TerminalCaps, StringConversionsWithFlagsAreNeverExpanded) {
  // Each form has a string conversion, %s or %l, carrying a flag, a width, a precision or the %:
  // prefix.
  const char* const forms[] = {"\x1b[%p1%049l", "\x1b[%p1%5s", "\x1b[%p1%:-10s", "\x1b[%p1%.3s",
                               "\x1b[%p1%#l",   "\x1b[%p1% s", "\x1b[%p1%:+3lM"};
  for (const char* form : forms) {
    SCOPED_TRACE(form);
    FakeEntry entry;
    // Every parameterised capability gets the same form, so each one must be refused.
    for (const char* name :
         {"cup", "hpa", "cuf", "ech", "csr", "indn", "rin", "dl", "il", "setaf", "setab"}) {
      entry.strings[name] = form;
    }
    // sgr0 is given in a plain form, so that it plays no part in the refusal.
    entry.strings["sgr0"] = "\x1b[m";
    entry.numbers = {{"colors", 8}};
    const TerminalCaps caps = CapsFromEntry(entry);
    EXPECT_FALSE(caps.CursorAddress);
    EXPECT_FALSE(caps.DeleteInsertRows);
    EXPECT_EQ(caps.Colours, 0);
  }
}

TEST(TerminalCaps, PaddingIsTakenOff) {
  EXPECT_EQ(WithoutPadding("\x1b[H\x1b[J$<50>"), "\x1b[H\x1b[J");
  // Padding with the * and / marks is still padding. It is removed, and a and b are joined.
  EXPECT_EQ(WithoutPadding("a$<2*/>b"), "ab");
  EXPECT_EQ(WithoutPadding("cost $<5"), "cost $<5");  // not closed: not padding
}

}  // namespace
}  // namespace vellorin
