/*
 * Tests KeyDecoder, which turns the bytes a terminal sends into 16-bit key words from
 * kit/pc_keys.h. Bytes go in one at a time through Feed, which may return a key at once. Next
 * drains any further keys that a byte released, and Timeout settles a pending Esc when the input
 * goes quiet. DeclareKey adds the sequences a particular terminal sends, on top of the common
 * forms the decoder already reads.
 */
#include "kit/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "kit/pc_keys.h"

namespace vellorin {
namespace {

// Feeds the bytes, then lets the input go quiet.
std::vector<std::uint16_t> Decode(const std::string& bytes, KeyDecoder decoder = {}) {
  // decoder is taken by value, so each call starts from a copy of its declared keys and has no
  // pending state from earlier calls.
  std::vector<std::uint16_t> out;
  for (char c : bytes) {
    if (auto key = decoder.Feed(static_cast<std::uint8_t>(c))) out.push_back(*key);
    while (auto key = decoder.Next()) out.push_back(*key);
  }
  // Timeout stands for the pause after the last byte. Without it a trailing lone Esc, or an
  // unfinished sequence, would never be settled.
  if (auto key = decoder.Timeout()) out.push_back(*key);
  while (auto key = decoder.Next()) out.push_back(*key);
  return out;
}

struct Case {
  const char* name;
  std::string bytes;
  std::vector<std::uint16_t> keys;
};

TEST(KeyDecoder, SequencesToKeyWords) {
  // Mouse reports and unknown sequences give no key. UTF-8 comes out as a code page byte, or as
  // nothing when the character has no place there. An X10 report's three bytes after ESC [ M are
  // swallowed, so only the x after them comes out.
  const Case cases[] = {
      {"up", "\x1b[A", {keys::Up}},
      {"down application mode", "\x1bOB", {keys::Down}},
      {"pgup", "\x1b[5~", {keys::PgUp}},
      {"pgdn", "\x1b[6~", {keys::PgDn}},
      {"home CSI H", "\x1b[H", {keys::Home}},
      {"home 1~", "\x1b[1~", {keys::Home}},
      {"home SS3", "\x1bOH", {keys::Home}},
      {"home 7~", "\x1b[7~", {keys::Home}},
      {"end CSI F", "\x1b[F", {keys::End}},
      {"end 4~", "\x1b[4~", {keys::End}},
      {"end SS3", "\x1bOF", {keys::End}},
      {"end 8~", "\x1b[8~", {keys::End}},
      {"ctrl-pgup", "\x1b[5;5~", {keys::CtrlPgUp}},
      {"ctrl-pgdn", "\x1b[6;5~", {keys::CtrlPgDn}},
      {"alt-p", "\x1bp", {keys::AltP}},
      {"alt-P", "\x1bP", {keys::AltP}},
      {"F1 SS3", "\x1bOP", {keys::F1}},
      {"F10", "\x1b[21~", {keys::F10}},
      {"F12", "\x1b[24~", {keys::F12}},
      {"lone esc", "\x1b", {keys::Esc}},
      {"esc esc", "\x1b\x1b", {keys::Esc, keys::Esc}},
      {"enter", "\r", {keys::Enter}},
      {"backspace DEL", "\x7f", {keys::Backspace}},
      {"backspace BS", "\x08", {keys::Backspace}},
      {"ctrl-c is ctrl-break", "\x03", {keys::CtrlBreak}},
      {"letters", "aZ", {keys::Word(0, 'a'), keys::Word(0, 'Z')}},
      {"utf-8 e acute", "\xc3\xa9", {keys::Word(0, 0x82)}},
      {"utf-8 without a place", "\xe4\xb8\xad", {}},
      {"sgr mouse report", "\x1b[<0;10;5M", {}},
      {"x10 mouse report", "\x1b[M !!x", {keys::Word(0, 'x')}},
      {"unknown CSI", "\x1b[99z", {}},
      {"key after unknown", "\x1b[99~\x1b[A", {keys::Up}},
  };
  // Each case decodes from a fresh decoder, so a failing case cannot disturb the next one.
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.keys) << c.name;
}

// The Linux console's function keys are no xterm forms; its entry says what
// they are, and every other form is still read.
TEST(KeyDecoder, SequencesTheTerminalDeclares) {
  // The declared keys stand in for the Linux console's F1, F5, Home and Up.
  KeyDecoder linux;
  linux.DeclareKey("\x1b[[A", keys::F1);
  linux.DeclareKey("\x1b[[E", keys::Word(63, 0));
  linux.DeclareKey("\x1b[1~", keys::Home);
  linux.DeclareKey("\x1b[A", keys::Up);
  linux.DeclareKey("x", keys::F12);  // not an Esc sequence: ignored
  // An unfinished declared start is dropped when a new Esc begins. A start that turns out not to
  // be declared falls back to the bytes after ESC [: ESC [ [ Z q gives Z and q.
  const Case cases[] = {
      {"declared F1", "\x1b[[A", {keys::F1}},
      {"declared F5", "\x1b[[E", {keys::Word(63, 0)}},
      {"declared home", "\x1b[1~", {keys::Home}},
      {"common form still read", "\x1b[6~", {keys::PgDn}},
      {"application mode still read", "\x1bOA", {keys::Up}},
      {"alt-p", "\x1bp", {keys::AltP}},
      {"lone esc", "\x1b", {keys::Esc}},
      {"esc then a declared key", "\x1b\x1b[A", {keys::Esc, keys::Up}},
      {"a declared key's start, then another key", "\x1b[[\x1b[A", {keys::Up}},
      {"not declared after all", "\x1b[[Zq", {keys::Word(0, 'Z'), keys::Word(0, 'q')}},
      {"plain letters", "x", {keys::Word(0, 'x')}},
      {"mouse report", "\x1b[<0;10;5M", {}},
  };
  // Decode gets a copy of linux for each case, so the declarations hold for every case.
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes, linux), c.keys) << c.name;
}

TEST(KeyDecoder, EscWaitsForTheSilenceAfterIt) {
  KeyDecoder decoder;
  // A lone Esc gives nothing at once, because it may be the start of a sequence.
  EXPECT_EQ(decoder.Feed(0x1b), std::nullopt);
  EXPECT_TRUE(decoder.Pending());
  // The silence settles it as Esc and clears the pending state, so a second Timeout has nothing to
  // give.
  EXPECT_EQ(decoder.Timeout(), keys::Esc);
  EXPECT_FALSE(decoder.Pending());
  EXPECT_EQ(decoder.Timeout(), std::nullopt);
}

TEST(KeyDecoder, OverlongSequenceIsDropped) {
  // A CSI with 100 digits is too long to be a key. It is dropped whole, including the final A, and
  // the q after it still decodes.
  const std::string bytes = "\x1b[" + std::string(100, '1') + "A";
  EXPECT_EQ(Decode(bytes + "q"), (std::vector<std::uint16_t>{keys::Word(0, 'q')}));
}

}  // namespace
}  // namespace vellorin
