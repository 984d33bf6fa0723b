// The text of a UTF-8 document: the mark, composed form, the paragraph and
// TAB rules of the code page conversion counted in display columns, and the
// way back to the text as it went in.
#include "pack/utf8_document.h"

#include <gtest/gtest.h>

namespace vellorin::pack {
namespace {

// The check is made after composition, so a letter and its combining mark count as the one
// composed letter. Bytes that are not UTF-8 never fit.
TEST(Utf8Document, FitsTheCodePageOnlyWhenEveryCharacterHasItsPlace) {
  EXPECT_TRUE(FitsCodePage437("plain ASCII\n"));
  EXPECT_TRUE(FitsCodePage437("caf\u00E9 \u250C\u2500\u2510 \u2191\n"));
  EXPECT_TRUE(FitsCodePage437("\xEF\xBB\xBFhi\n")) << "the input's byte-order mark is no character";
  EXPECT_FALSE(FitsCodePage437("Portugu\u00EAs: n\u00E3o, cora\u00E7\u00E3o\n"));
  EXPECT_FALSE(FitsCodePage437("\u0141\u00F3d\u017A"));
  EXPECT_FALSE(FitsCodePage437("\u6771\u4EAC"));
  EXPECT_TRUE(FitsCodePage437("e\u0301")) << "a letter and its mark, composed";
  EXPECT_TRUE(FitsCodePage437("\u212B")) << "a sign whose composed form is a letter of the set";
  EXPECT_FALSE(FitsCodePage437("x\u0302")) << "a mark with no composed letter";
  EXPECT_FALSE(FitsCodePage437("\u0301")) << "a mark with nothing before it";
  EXPECT_FALSE(FitsCodePage437("Gr\xF6\xDF" "e")) << "not UTF-8";
}

TEST(Utf8Document, Cases) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;  // after the mark
  };
  // The loop prepends EF BB BF to each expected out. A tab after text becomes spaces up to the
  // next stop of 8 columns. 東京 is four columns, so four spaces. q with two marks and then b is two
  // columns, so six spaces. The emoji sequence is 2 + 0 + 2 columns. A tab at line start stays a
  // tab.
  const Case cases[] = {
      {"line feeds become CR LF", "\u041C\u043E\u0441\u043A\u0432\u0430\n\n", "\u041C\u043E\u0441\u043A\u0432\u0430\r\n\r\n"},
      {"CR LF and a lone CR end a line alike", "a\r\nb\rc\n", "a\r\nb\r\nc\r\n"},
      {"composed form", "na\u0303o e\u0301\n", "n\u00E3o \u00E9\r\n"},
      {"marks without a composed form stay", "x\u0302\n", "x\u0302\r\n"},
      {"the input's byte-order mark is not doubled", "\xEF\xBB\xBF\u6771\n", "\u6771\r\n"},
      {"final line end added", "\u6771\u4EAC", "\u6771\u4EAC\r\n"},
      {"empty text becomes one empty paragraph", "", "\r\n"},
      {"paragraph tab kept", "\t\u0141\u00F3d\u017A\n", "\t\u0141\u00F3d\u017A\r\n"},
      {"wide characters take two columns before a tab", "\u6771\u4EAC\tx\n", "\u6771\u4EAC    x\r\n"},
      {"marks take none", "q\u0323\u0302b\tx\n", "q\u0323\u0302b      x\r\n"},
      {"emoji sequences count their characters' columns",
       "\U0001F468\u200D\U0001F469\tx\n", "\U0001F468\u200D\U0001F469    x\r\n"},
      {"control characters stay", "a\fb\x01\n", "a\fb\x01\r\n"},
  };
  for (const Case& c : cases) {
    const ConvertedText converted = ConvertToUtf8Document(c.in);
    EXPECT_EQ(converted.bytes, "\xEF\xBB\xBF" + c.out) << c.name;
    EXPECT_EQ(converted.report.Replaced.Count, 0u) << c.name;
    EXPECT_FALSE(converted.report.Invalid) << c.name;
  }
}

TEST(Utf8Document, NotUtf8IsRefusedWithItsPosition) {
  const ConvertedText converted = ConvertToUtf8Document("\u6771\u4EAC\nna\xE3o");
  ASSERT_TRUE(converted.report.Invalid);
  EXPECT_EQ(converted.report.Invalid->Line, 2u);
  EXPECT_EQ(converted.report.Invalid->Column, 3u);
  EXPECT_EQ(converted.report.InvalidByte, 0xE3);
  EXPECT_EQ(converted.bytes, "");
}

// The output must not depend on where the pieces end. Whatever Finish returns after the last piece
// is added at the end.
std::string Restored(std::string_view stored, std::size_t piece) {
  Utf8TextRestorer restorer;
  std::string out;
  for (std::size_t at = 0; at < stored.size(); at += piece) out += restorer.Piece(stored.substr(at, piece));
  return out + restorer.Finish();
}

// What --extract gives back packs into the same stored bytes, whatever the
// pieces the stored text is read in.
TEST(Utf8Document, TheWayBackPacksAgainIntoTheSameText) {
  // These cover a lone CR, CR CR LF, a text of only the mark, and no final line end. Restoring
  // need not give these bytes back, only a text that packs again into the same stored bytes.
  const std::string texts[] = {
      "\u041C\u043E\u0441\u043A\u0432\u0430\n\t\u6771\u4EAC\n",
      "a\r\nb\rc\r\r\nd",
      "\xEF\xBB\xBF",
      "x\u0302 \U0001F1F5\U0001F1F9\r",
  };
  for (const std::string& text : texts) {
    const std::string stored = ConvertToUtf8Document(text).bytes;
    for (std::size_t piece : {1, 2, 3, 7, 1000}) {
      const std::string back = Restored(stored, piece);
      EXPECT_NE(back.substr(0, 3), "\xEF\xBB\xBF") << "the mark is not given back";
      EXPECT_EQ(ConvertToUtf8Document(back).bytes, stored) << text << " in pieces of " << piece;
    }
  }
  // A stored document gives back LF line ends and drops its mark.
  EXPECT_EQ(Restored("\xEF\xBB\xBF\u6771\r\n\r\n", 1), "\u6771\n\n");
}

}  // namespace
}  // namespace vellorin::pack
