/*
 * Checks EncodingDecoder, which turns text in a named encoding into UTF-8. A decoder is built from
 * the encoding's name, fed pieces with Feed, which appends to one output string, and closed with
 * Finish. Decode runs that sequence with pieces of a chosen size, so characters split across
 * pieces must still come out whole. On bad input Feed or Finish returns false after the good
 * prefix has been written, and an unknown name throws a Failure with code 2.
 */
#include "pack/text_encoding.h"

#include <gtest/gtest.h>

#include "pack/failure.h"

namespace vellorin::pack {
namespace {

// The whole text through the decoder, fed in pieces of the given size.
std::string Decode(const std::string& encoding, std::string_view in, std::size_t piece, bool* ok = nullptr) {
  // Feed and Finish both append to utf8, so it gathers the whole output across every call.
  EncodingDecoder decoder(encoding);
  std::string utf8;
  bool good = true;
  // piece must be at least 1, or at never moves on. substr clips the last piece, so 7 bytes in
  // pieces of 3 go as 3, 3 and 1.
  for (std::size_t at = 0; good && at < in.size(); at += piece)
    good = decoder.Feed(in.substr(at, piece), utf8);
  // Short-circuits: after a failed Feed, Finish is not called, so the output holds only what came
  // before the bad bytes.
  good = good && decoder.Finish(utf8);
  if (ok != nullptr) *ok = good;
  return utf8;
}

TEST(TextEncoding, DecodesWhatIconvKnowsInPiecesOfAnySize) {
  struct Case {
    const char* name;
    std::string encoding;
    std::string in;
    std::string utf8;
  };
  // UTF-16 inputs are built with an explicit length because they hold zero bytes, where a C string
  // would end. The mark decides the byte order for plain UTF-16, while UTF-16LE takes none. Read
  // little-endian, the surrogate pair's units are D83D and DE00, which must join into one
  // character.
  const Case cases[] = {
      {"Latin-1", "LATIN1",
       "Gr\xF6\xDF"
       "e caf\xE9\n",
       "Gr\u00F6\u00DFe caf\u00E9\n"},
      {"Windows-1252 quotes and euro", "WINDOWS-1252", "\x93x\x94 \x80", "\u201Cx\u201D \u20AC"},
      {"UTF-16 little-endian with its mark", "UTF-16", std::string("\xFF\xFEh\0i\0\n\0", 8), "hi\n"},
      {"UTF-16 big-endian with its mark", "UTF-16", std::string("\xFE\xFF\0h\0\xE9", 6), "h\u00E9"},
      {"UTF-16LE without a mark", "UTF-16LE", std::string("h\0\xE9\0", 4), "h\u00E9"},
      {"a surrogate pair", "UTF-16LE", std::string("\x3D\xD8\x00\xDE", 4), "\U0001F600"},
      {"UTF-8 named", "UTF-8", "caf\u00E9", "caf\u00E9"},
      {"empty", "LATIN1", "", ""},
  };
  for (const Case& c : cases) {
    // Pieces of 1 to 4 bytes cut the two-byte UTF-16 units, the four-byte surrogate pair and
    // two-byte UTF-8 characters at every offset.
    for (std::size_t piece = 1; piece <= 4; ++piece) {
      bool ok = false;
      EXPECT_EQ(Decode(c.encoding, c.in, piece, &ok), c.utf8) << c.name << ", pieces of " << piece;
      EXPECT_TRUE(ok) << c.name;
    }
  }
}

// What comes before the bad bytes is decoded; the caller counts it to say
// where they stand.
TEST(TextEncoding, BadBytesStopTheDecoding) {
  struct Case {
    const char* name;
    std::string encoding;
    std::string in;
    std::string before;
  };
  // Each input goes in as a single piece. The first case ends with a lone byte of a unit, which
  // can only be known to be incomplete once no more input comes. In the second, 0xDC00 is a low
  // surrogate with no high one before it.
  const Case cases[] = {
      {"UTF-16 cut in the middle of a character", "UTF-16LE", std::string("a\0\n\0b\0c", 7), "a\nb"},
      {"UTF-16 lone low surrogate", "UTF-16LE", std::string("x\0\x00\xDCy\0", 6), "x"},
      {"not UTF-8 though named so", "UTF-8", "ok\nab\xFF", "ok\nab"},
  };
  for (const Case& c : cases) {
    bool ok = true;
    EXPECT_EQ(Decode(c.encoding, c.in, c.in.size(), &ok), c.before) << c.name;
    EXPECT_FALSE(ok) << c.name;
  }
}

TEST(TextEncoding, UnknownEncodingIsAUsageError) {
  try {
    EncodingDecoder decoder("NO-SUCH-ENCODING");
    ADD_FAILURE() << "accepted";
  } catch (const Failure& failure) {
    // Code 2 marks a usage error, and the refused name must appear in the message.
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
  // 200000 bytes go in and each becomes two UTF-8 bytes, so 400000 come out. Pieces of 65536 give
  // three full pieces and one of 3392, and each piece appends to the same string.
  EXPECT_EQ(Decode("LATIN1", latin1, 65536), utf8);
}

}  // namespace
}  // namespace vellorin::pack
