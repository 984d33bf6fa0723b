#include "pack/text_conversion.h"

#include <gtest/gtest.h>

#include "kit/text/cp437.h"

namespace vellorin::pack {
namespace {

TEST(TextConversion, Cases) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
    std::size_t replaced;
  };
  const Case cases[] = {
      {"line feeds become CR LF", "a\nb\n", "a\r\nb\r\n", 0},
      {"CR LF stays", "a\r\nb\r\n", "a\r\nb\r\n", 0},
      {"empty lines", "\n\n", "\r\n\r\n", 0},
      {"lone CR stays", "a\rb\n", "a\rb\r\n", 0},
      {"box drawing", "\u250C\u2500\u2510\n", "\xDA\xC4\xBF\r\n", 0},
      {"accented letters", "\u00E9t\u00E9 \u00C4\n", "\x82t\x82 \x8E\r\n", 0},
      {"arrows", "\u2191\u2193\n", "\x18\x19\r\n", 0},
      {"byte-order mark dropped", "\xEF\xBB\xBFhi\n", "hi\r\n", 0},
      {"unmappable replaced", "a\u4E2Db\U0001F600c\n", "a?b?c\r\n", 2},
      {"form feed kept", "a\fb\n", "a\fb\r\n", 0},
      // The viewer leaves off the last byte of a text without a final line end.
      {"final line end added", "hello world", "hello world\r\n", 0},
      {"final line end after a lone CR", "a\r", "a\r\r\n", 0},
      // An empty text would make a file the viewer cannot open.
      {"empty text becomes one empty paragraph", "", "\r\n", 0},
      {"byte-order mark alone", "\xEF\xBB\xBF", "\r\n", 0},
      // A TAB opening a paragraph indents it; any other one is spaces.
      {"paragraph tab kept", "\tIndented\n", "\tIndented\r\n", 0},
      {"tab inside a line to the next stop", "1\tMilk\n", "1       Milk\r\n", 0},
      {"tab on a stop moves a whole stop", "12345678\tx\n", "12345678        x\r\n", 0},
      {"tabs after a paragraph tab count from its stop", "\tab\tc\n", "\tab      c\r\n", 0},
      {"second tab of a paragraph", "\t\tx\n", "\t        x\r\n", 0},
      {"columns count characters, not bytes", "\u00E9\u00E9\tx\n", "\x82\x82      x\r\n", 0},
      {"each paragraph starts at column 0", "abc\n\tx\nab\tc\n", "abc\r\n\tx\r\nab      c\r\n", 0},
      {"a tab after a lone CR is inside the line", "a\r\tb\n", "a\r      b\r\n", 0},
  };
  for (const Case& c : cases) {
    const ConvertedText converted = ConvertText(c.in);
    EXPECT_EQ(converted.bytes, c.out) << c.name;
    EXPECT_EQ(converted.replaced, c.replaced) << c.name;
    EXPECT_FALSE(converted.invalid) << c.name;
  }
}

// Input that is not UTF-8 is refused where its first bad byte is, counted
// as an editor counts: lines from 1, columns in characters from 1.
TEST(TextConversion, NotUtf8IsRefusedWithItsPosition) {
  struct Case {
    const char* name;
    std::string in;
    std::size_t line;
    std::size_t column;
    std::uint8_t byte;
  };
  const Case cases[] = {
      {"Latin-1 letter", "Gr\xF6\xDF" "e", 1, 3, 0xF6},
      {"after accented characters", "\u00E9\u00E9\xFF", 1, 3, 0xFF},
      {"on a later line", "one\ntwo\nthr\xE9", 3, 4, 0xE9},
      {"UTF-16 byte-order mark", "\xFF\xFEh\0i\0", 1, 1, 0xFF},
      {"cut off at the end", "ab\xE2\x94", 1, 3, 0xE2},
      {"overlong form", "\xC0\xAF", 1, 1, 0xC0},
      {"surrogate", "x\xED\xA0\x80", 1, 2, 0xED},
      {"lone continuation byte", "\xEF\xBB\xBF" "a\x80", 1, 2, 0x80},
  };
  for (const Case& c : cases) {
    const ConvertedText converted = ConvertText(c.in);
    ASSERT_TRUE(converted.invalid) << c.name;
    EXPECT_EQ(converted.invalid->Line, c.line) << c.name;
    EXPECT_EQ(converted.invalid->Column, c.column) << c.name;
    EXPECT_EQ(converted.invalidByte, c.byte) << c.name;
    EXPECT_EQ(converted.bytes, "") << c.name;
  }
}

std::string Restore(std::string_view stored) {
  TextRestorer restorer;
  std::string out = restorer.Piece(stored);
  return out + restorer.Finish();
}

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
  for (int c = 0; c < 256; ++c) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || (c >= 32 && c < 127)) {
      everyGlyph.push_back(static_cast<char>(byte));
    } else {
      cp437::AppendUtf8(everyGlyph, byte);
    }
  }
  ASSERT_EQ(ConvertText(everyGlyph).replaced, 0u);
  const std::string texts[] = {
      everyGlyph,
      "line\nline\r\n\r\r\nx\r\r\r\ny\rz\r",
      "1\tMilk\n\t2\tEggs\n\t\tno final line end",
      "\u2554\u2550\u2557 \u2191 \u00E9\u00DF\u00A0\n\t\f~+{}\n",
      "",
  };
  for (const std::string& text : texts) {
    const std::string stored = ConvertText(text).bytes;
    EXPECT_EQ(ConvertText(Restore(stored)).bytes, stored) << text;
    EXPECT_EQ(ConvertText(Restore(stored)).replaced, 0u) << text;
  }
}

TEST(TextRestorer, PiecesOfAnySizeGiveTheSameText) {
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
