#include "pack/text_conversion.h"

#include <gtest/gtest.h>

#include <random>

#include "kit/text/cp437.h"

namespace vellorin::pack {
namespace {

// The default settings' code characters: ~ + { }.
constexpr CodeCharacters kSampleCodes = {'~', '+', '{', '}'};

TEST(TextConversion, Cases) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
    std::uint64_t replaced;
  };
  const Case cases[] = {
      {"line feeds become CR LF", "a\nb\n", "a\r\nb\r\n", 0},
      {"CR LF stays", "a\r\nb\r\n", "a\r\nb\r\n", 0},
      {"empty lines", "\n\n", "\r\n\r\n", 0},
      // Every system's line ends end a paragraph, mixed in one text too.
      {"CR alone ends a line", "first line\rsecond line\r", "first line\r\nsecond line\r\n", 0},
      {"mixed line ends", "a\r\nb\nc\rd\n\re", "a\r\nb\r\nc\r\nd\r\n\r\ne\r\n", 0},
      {"CR CR LF is two line ends", "a\r\r\nb", "a\r\n\r\nb\r\n", 0},
      {"LF CR is two line ends", "a\n\rb", "a\r\n\r\nb\r\n", 0},
      {"box drawing", "\u250C\u2500\u2510\n", "\xDA\xC4\xBF\r\n", 0},
      {"accented letters", "\u00E9t\u00E9 \u00C4\n", "\x82t\x82 \x8E\r\n", 0},
      {"arrows", "\u2191\u2193\n", "\x18\x19\r\n", 0},
      {"byte-order mark dropped", "\xEF\xBB\xBFhi\n", "hi\r\n", 0},
      {"unmappable replaced", "a\u4E2Db\U0001F600c\n", "a?b?c\r\n", 2},
      {"form feed kept", "a\fb\n", "a\fb\r\n", 0},
      // Composed form first: a decomposed letter is the one the set has.
      {"e and a combining acute are one letter", "e\u0301t\u00E9\n", "\x82t\x82\r\n", 0},
      {"a mark with no composed letter", "q\u0301\n", "q?\r\n", 1},
      {"a letter with two marks has no place", "a\u0323\u0302x", "?x\r\n", 1},
      {"Angstrom sign is the ring A", "\u212B\n", "\x8F\r\n", 0},
      // Typographic characters take their usual stand-ins, never '?'.
      {"curly quotes", "\u201Chi\u201D \u2018x\u2019\n", "\"hi\" 'x'\r\n", 0},
      {"dashes", "a\u2013b\u2014c\u2212d\n", "a-b--c-d\r\n", 0},
      {"ellipsis", "wait\u2026\n", "wait...\r\n", 0},
      {"special spaces", "a\u2009b\u202Fc\u200Bd\n",
       "a b\xFF"
       "cd\r\n",
       0},
      {"bullets", "\u2022 \u25E6 \u2023\n", "\x07 o \x07\r\n", 0},
      {"fullwidth letters", "\uFF21\uFF42\n", "Ab\r\n", 0},
      {"euro and trade mark", "5\u20AC\u2122\n", "5EURTM\r\n", 0},
      // The viewer leaves off the last byte of a text without a final line end.
      {"final line end added", "hello world", "hello world\r\n", 0},
      {"final line end after a CR", "a\r", "a\r\n", 0},
      {"final line end after a stand-in of nothing", "a\u200B", "a\r\n", 0},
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
      {"a stand-in's columns count", "a\u2026\tx\n", "a...    x\r\n", 0},
      {"each paragraph starts at column 0", "abc\n\tx\nab\tc\n", "abc\r\n\tx\r\nab      c\r\n", 0},
      {"a tab after a CR opens a paragraph", "a\r\tb\n", "a\r\n\tb\r\n", 0},
  };
  for (const Case& c : cases) {
    const ConvertedText converted = ConvertText(c.in);
    EXPECT_EQ(converted.bytes, c.out) << c.name;
    EXPECT_EQ(converted.report.Replaced.Count, c.replaced) << c.name;
    EXPECT_FALSE(converted.report.Invalid) << c.name;
  }
}

// Code characters switch colours and take no column on the screen, so a
// TAB after one reaches the stop the reader sees.
TEST(TextConversion, CodeCharactersTakeNoColumnBeforeATab) {
  EXPECT_EQ(ConvertText("~Name\tx\n", kSampleCodes).bytes, "~Name    x\r\n");
  EXPECT_EQ(ConvertText("~Name\tx\n").bytes, "~Name   x\r\n");  // no code characters: '~' is shown
}

// Where each replaced, stood-in or code character first stood, in the
// author's text: lines counted at every kind of line end.
TEST(TextConversion, NotesSayWhereTheFirstOfEachStood) {
  const ConvertedText converted = ConvertText("one\rtwo\r\nx\u201Cy \u4E2D\u4E2D+\nz+\u2014~", kSampleCodes);
  const ConversionReport& report = converted.report;
  EXPECT_EQ(report.Replaced.Count, 2u);
  EXPECT_EQ(report.Replaced.Sample, U"\u4E2D");
  EXPECT_EQ(report.Replaced.First, (TextPosition{3, 5}));
  EXPECT_EQ(report.StoodIn.Count, 2u);
  EXPECT_EQ(report.StoodIn.Sample, U"\u201C\u2014");
  EXPECT_EQ(report.StoodIn.First, (TextPosition{3, 2}));
  TextConverter converter(kSampleCodes);
  std::string out;
  ASSERT_TRUE(converter.Feed("one\rtwo\r\nx\u201Cy \u4E2D\u4E2D+\nz+\u2014~", out));
  ASSERT_TRUE(converter.Finish(out));
  const std::vector<std::string> warnings = converter.CodeTally().Warnings();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("takes 3 characters"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find("'~' once (first at line 4, column 4), '+' 2 times (first at line 3, column 7)"),
            std::string::npos)
      << warnings[0];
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
      {"Latin-1 letter",
       "Gr\xF6\xDF"
       "e",
       1, 3, 0xF6},
      {"after accented characters", "\u00E9\u00E9\xFF", 1, 3, 0xFF},
      {"on a later line", "one\ntwo\nthr\xE9", 3, 4, 0xE9},
      {"lines ended by CR alone", "one\rtwo\r\nthr\xE9", 3, 4, 0xE9},
      {"UTF-16 byte-order mark", std::string("\xFF\xFEh\0i\0", 6), 1, 1, 0xFF},
      {"cut off at the end", "ab\xE2\x94", 1, 3, 0xE2},
      {"cut off by another character", "ab\xE2\x94x", 1, 3, 0xE2},
      {"overlong form", "\xC0\xAF", 1, 1, 0xC0},
      {"overlong three bytes", "\xE0\x80\xAF", 1, 1, 0xE0},
      {"surrogate", "x\xED\xA0\x80", 1, 2, 0xED},
      {"beyond Unicode", "\xF4\x90\x80\x80", 1, 1, 0xF4},
      {"lone continuation byte",
       "\xEF\xBB\xBF"
       "a\x80",
       1, 2, 0x80},
  };
  for (const Case& c : cases) {
    const ConvertedText converted = ConvertText(c.in);
    ASSERT_TRUE(converted.report.Invalid) << c.name;
    EXPECT_EQ(converted.report.Invalid->Line, c.line) << c.name;
    EXPECT_EQ(converted.report.Invalid->Column, c.column) << c.name;
    EXPECT_EQ(converted.report.InvalidByte, c.byte) << c.name;
    EXPECT_EQ(converted.bytes, "") << c.name;
  }
}

// A bad byte is refused as soon as its piece is fed, with nothing after it
// taken: the text behind it is never read.
TEST(TextConversion, ABadByteStopsTheStreamAtOnce) {
  TextConverter converter;
  std::string out;
  EXPECT_TRUE(converter.Feed("good line\n", out));
  EXPECT_FALSE(converter.Feed("bad \xFF byte", out));
  EXPECT_FALSE(converter.Feed("more\n", out));
  EXPECT_FALSE(converter.Finish(out));
  EXPECT_EQ(converter.Report().Invalid, (TextPosition{2, 5}));
}

// The same text cut into pieces anywhere, inside a character, a CR LF or a
// letter and its marks, converts to the same bytes and the same report.
TEST(TextConversion, PiecesOfAnySizeGiveTheSameBytes) {
  const std::string text =
      "\xEF\xBB\xBF~Title+ caf\u00E9 cafe\u0301\r\n\tcode\tx\ry\n\u201Cq\u201D\u2026 \u4E2D a\u0323\u0302\r"
      "\u250C\u2500\u2510 {end}";
  const ConvertedText whole = ConvertText(text, kSampleCodes);
  ASSERT_FALSE(whole.report.Invalid);
  TextConverter wholeConverter(kSampleCodes);
  std::string ignored;
  ASSERT_TRUE(wholeConverter.Feed(text, ignored) && wholeConverter.Finish(ignored));
  std::mt19937 random(27);
  for (int round = 0; round < 200; ++round) {
    TextConverter converter(kSampleCodes);
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t size = std::uniform_int_distribution<std::size_t>(0, 7)(random);
      ASSERT_TRUE(converter.Feed(std::string_view(text).substr(at, size), out));
      at += size;
    }
    ASSERT_TRUE(converter.Finish(out));
    EXPECT_EQ(out, whole.bytes) << "round " << round;
    EXPECT_EQ(converter.Report().Replaced.Count, whole.report.Replaced.Count);
    EXPECT_EQ(converter.Report().StoodIn.First, whole.report.StoodIn.First);
    EXPECT_EQ(converter.CodeTally().Warnings(), wholeConverter.CodeTally().Warnings());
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
      {"CR before CR LF", "a\r\r\n", "a\r\n"},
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
  ASSERT_EQ(ConvertText(everyGlyph).report.Replaced.Count, 0u);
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
    EXPECT_EQ(ConvertText(Restore(stored)).report.Replaced.Count, 0u) << text;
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
