/*
 * Tests the two text conversions used by packing. ConvertText turns UTF-8 into stored single
 * bytes, with CR LF line ends and a count of '?' substitutions. TextRestorer turns stored bytes
 * back into UTF-8: text is fed through Piece calls and closed with Finish. Table cases pin down
 * each conversion; a round-trip test and a piece-size test then check that restoring and
 * converting again reproduce the stored bytes however the input is split.
 */
#include "tools/text_conversion.h"

#include <gtest/gtest.h>

#include "common/cp437.h"

namespace vellorin::pack {
namespace {

// Only a LF on its own gains a CR, and a lone CR is kept. The byte-order mark is dropped without
// counting as a replacement. Each '?' counts once: "\xFF\xC3(" gives two, one for \xFF and one for
// \xC3 with no continuation byte, while '(' survives. The "\?" escape keeps "?\?(" from reading as
// a trigraph.
TEST(TextConversion, Cases) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
    // How many '?' substitutions ConvertText must report for this input.
    std::size_t replaced;
  };
  const Case cases[] = {
      {"line feeds become CR LF", "a\nb\n", "a\r\nb\r\n", 0},
      {"CR LF stays", "a\r\nb\r\n", "a\r\nb\r\n", 0},
      {"empty lines", "\n\n", "\r\n\r\n", 0},
      {"lone CR stays", "a\rb", "a\rb", 0},
      {"box drawing", "\u250C\u2500\u2510", "\xDA\xC4\xBF", 0},
      {"accented letters", "\u00E9t\u00E9 \u00C4", "\x82t\x82 \x8E", 0},
      {"arrows", "\u2191\u2193", "\x18\x19", 0},
      {"byte-order mark dropped", "\xEF\xBB\xBFhi", "hi", 0},
      {"unmappable replaced", "a\u4E2Db\U0001F600c", "a?b?c", 2},
      {"invalid UTF-8 replaced", "a\xFF\xC3(b", "a?\?(b", 2},
      {"truncated at the end", "ab\xE2\x94", "ab??", 2},
      {"overlong form refused", "\xC0\xAF", "??", 2},
      {"tabs and form feeds kept", "\ta\fb", "\ta\fb", 0},
  };
  for (const Case& c : cases) {
    const ConvertedText converted = ConvertText(c.in);
    // Streaming the case name makes a failure say which row broke.
    EXPECT_EQ(converted.bytes, c.out) << c.name;
    EXPECT_EQ(converted.replaced, c.replaced) << c.name;
  }
}

// Feeds the whole stored text as one piece and appends what Finish returns, so any output the
// restorer still holds at the end of input is included.
std::string Restore(std::string_view stored) {
  TextRestorer restorer;
  std::string out = restorer.Piece(stored);
  return out + restorer.Finish();
}

// Only the CR LF pair becomes LF. Low control bytes such as 0x18 and 0x7F come back as glyphs,
// while tab, form feed, byte 0 and the code characters ~ + { } pass through as they are.
TEST(TextRestorer, Cases) {
  struct Case {
    const char* name;
    std::string stored;
    std::string restored;
  };
  const Case cases[] = {
      {"CR LF becomes LF", "a\r\nb\r\n", "a\nb\n"},
      {"lone CR stays", "a\rb", "a\rb"},
      {"CR at the very end stays", "a\r", "a\r"},
      {"CR before CR LF keeps both", "a\r\r\n", "a\r\r\n"},
      {"bare LF stays", "a\nb", "a\nb"},
      {"box drawing and accents", "\xDA\xC4\xBF caf\x82", "\u250C\u2500\u2510 caf\u00E9"},
      {"code characters kept", "~Title+ {x}", "~Title+ {x}"},
      {"tab, form feed and byte 0 kept", std::string("\t\f\0x", 4), std::string("\t\f\0x", 4)},
      {"control pictures", "\x18\x19\x1B\x7F", "\u2191\u2193\u2190\u2302"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Restore(c.stored), c.restored) << c.name;
}

// Whatever packing made from a UTF-8 text, extracting and packing again
// gives back byte for byte.
TEST(TextRestorer, PackingWhatComesOutGivesTheStoredBytes) {
  // A UTF-8 text that packs into every one of the 256 byte values.
  std::string everyGlyph;
  // Tab, form feed, CR, LF, byte 0 and printable ASCII go in as themselves; every other byte value
  // goes in as its cp437 glyph in UTF-8. Converting the result can therefore reach all 256 stored
  // values.
  for (int c = 0; c < 256; ++c) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || (c >= 32 && c < 127)) {
      everyGlyph.push_back(static_cast<char>(byte));
    } else {
      cp437::AppendUtf8(everyGlyph, byte);
    }
  }
  // If any glyph failed to map, the round trip below would prove nothing, so this stops the test.
  ASSERT_EQ(ConvertText(everyGlyph).replaced, 0u);
  const std::string texts[] = {
      everyGlyph,
      "line\nline\r\n\r\r\nx\r\r\r\ny\rz\r",
      "\u2554\u2550\u2557 \u2191 \u00E9\u00DF\u00A0\n\t\f~+{}\n",
      "",
  };
  for (const std::string& text : texts) {
    const std::string stored = ConvertText(text).bytes;
    // The property holds for the stored form, not the original text: "line\n" is stored as
    // "line\r\n" and restored as "line\n", and converting that again gives the same stored bytes.
    EXPECT_EQ(ConvertText(Restore(stored)).bytes, stored) << text;
    EXPECT_EQ(ConvertText(Restore(stored)).replaced, 0u) << text;
  }
}

TEST(TextRestorer, PiecesOfAnySizeGiveTheSameText) {
  // The string holds a CR LF pair, a CR before a CR LF pair, a lone CR, two cp437 bytes and a
  // trailing CR. Splitting it at every size from 1 to its length puts a CR and its LF in different
  // pieces; at size 2, for example, "a\r" is followed by "\n\r".
  const std::string stored = "a\r\n\r\r\nb\r\x82\xC9\r";
  for (std::size_t size = 1; size <= stored.size(); ++size) {
    TextRestorer restorer;
    std::string out;
    for (std::size_t at = 0; at < stored.size(); at += size) out += restorer.Piece(stored.substr(at, size));
    out += restorer.Finish();
    EXPECT_EQ(out, Restore(stored)) << "pieces of " << size;
  }
}

}  // namespace
}  // namespace vellorin::pack
