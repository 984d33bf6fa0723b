#include "pack/text_encoding.h"

#include <gtest/gtest.h>

#include "pack/failure.h"

namespace vellorin::pack {
namespace {

TEST(TextEncoding, DecodesWhatIconvKnows) {
  struct Case {
    const char* name;
    std::string encoding;
    std::string in;
    std::string utf8;
  };
  const Case cases[] = {
      {"Latin-1", "LATIN1", "Gr\xF6\xDF" "e caf\xE9\n", "Gr\u00F6\u00DFe caf\u00E9\n"},
      {"Windows-1252 quotes and euro", "WINDOWS-1252", "\x93x\x94 \x80", "\u201Cx\u201D \u20AC"},
      {"UTF-16 little-endian with its mark", "UTF-16", std::string("\xFF\xFEh\0i\0\n\0", 8), "hi\n"},
      {"UTF-16 big-endian with its mark", "UTF-16", std::string("\xFE\xFF\0h\0\xE9", 6), "h\u00E9"},
      {"UTF-8 named", "UTF-8", "caf\u00E9", "caf\u00E9"},
      {"empty", "LATIN1", "", ""},
  };
  for (const Case& c : cases) {
    const DecodedText decoded = DecodeToUtf8(c.in, c.encoding);
    EXPECT_FALSE(decoded.Invalid) << c.name;
    EXPECT_EQ(decoded.Utf8, c.utf8) << c.name;
  }
}

TEST(TextEncoding, BadBytesAreFoundWhereTheyStand) {
  struct Case {
    const char* name;
    std::string encoding;
    std::string in;
    std::size_t line;
    std::size_t column;
  };
  const Case cases[] = {
      {"UTF-16 cut in the middle of a character", "UTF-16LE", std::string("a\0\n\0b\0c", 7), 2, 2},
      {"UTF-16 lone low surrogate", "UTF-16LE", std::string("x\0\x00\xDCy\0", 6), 1, 2},
      {"not UTF-8 though named so", "UTF-8", "ok\nab\xFF", 2, 3},
  };
  for (const Case& c : cases) {
    const DecodedText decoded = DecodeToUtf8(c.in, c.encoding);
    ASSERT_TRUE(decoded.Invalid) << c.name;
    EXPECT_EQ(decoded.Invalid->Line, c.line) << c.name;
    EXPECT_EQ(decoded.Invalid->Column, c.column) << c.name;
  }
}

TEST(TextEncoding, UnknownEncodingIsAUsageError) {
  try {
    DecodeToUtf8("x", "NO-SUCH-ENCODING");
    ADD_FAILURE() << "accepted";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code, 2);
    EXPECT_NE(failure.message.find("NO-SUCH-ENCODING"), std::string::npos);
  }
}

// A long text makes the output grow several times on the way.
TEST(TextEncoding, LongTextsDecodeWhole) {
  std::string latin1;
  std::string utf8;
  for (int i = 0; i < 100000; ++i) {
    latin1 += "\xE9\xE8";
    utf8 += "\u00E9\u00E8";
  }
  EXPECT_EQ(DecodeToUtf8(latin1, "LATIN1").Utf8, utf8);
}

}  // namespace
}  // namespace vellorin::pack
