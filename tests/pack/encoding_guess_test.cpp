/*
 * Tests GuessUtf16, which looks at the start of a file for signs of UTF-16, and Utf16Advice, which
 * turns the guess into the --encoding to suggest. Utf16Le and Utf16Be build inputs by splitting
 * each 16-bit unit into its low and high bytes in the named order. Surrogate pairs need no special
 * handling, since each unit is split on its own.
 */
#include "pack/encoding_guess.h"

#include <gtest/gtest.h>

namespace vellorin::pack {
namespace {

std::string Utf16Le(std::u16string_view text) {
  std::string bytes;
  for (const char16_t c : text) {
    // Low byte first: u'H' becomes 0x48 then 0x00, so Latin text has a NUL after every letter.
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

std::string Utf16Be(std::u16string_view text) {
  std::string bytes;
  for (const char16_t c : text) {
    // High byte first, so the same text has the NUL before each letter.
    bytes.push_back(static_cast<char>(c >> 8));
    bytes.push_back(static_cast<char>(c & 0xFF));
  }
  return bytes;
}

TEST(EncodingGuess, Utf16ShowsItself) {
  struct Case {
    const char* name;
    std::string start;
    Utf16Shape shape;
  };
  const Case cases[] = {
      {"little-endian Latin letters", Utf16Le(u"Hello\n"), Utf16Shape::LittleEndian},
      {"big-endian Latin letters", Utf16Be(u"Hello\n"), Utf16Shape::BigEndian},
      {"one letter", Utf16Le(u"A"), Utf16Shape::LittleEndian},
      {"one accented letter among Latin ones", Utf16Le(u"caf\u00E9 au lait\n"), Utf16Shape::LittleEndian},
      {"Cyrillic with spaces and line ends",
       Utf16Le(u"\u041F\u0440\u0438\u0432\u0435\u0442 \u043C\u0438\u0440\n"), Utf16Shape::LittleEndian},
      {"byte-order mark, little-endian", "\xFF\xFEh", Utf16Shape::ByteOrderMark},
      {"byte-order mark, big-endian", "\xFE\xFF", Utf16Shape::ByteOrderMark},
      {"UTF-8", "Hello, caf\u00E9\n", Utf16Shape::None},
      {"empty", "", Utf16Shape::None},
      {"one byte", "A", Utf16Shape::None},
      {"a stray NUL in a long text", std::string(200, 'x') + std::string(1, '\0') + std::string(199, 'x'),
       Utf16Shape::None},
      {"NULs on both sides", std::string(16, '\0'), Utf16Shape::None},
  };
  // A single byte, a lone NUL among 400 bytes, and a run of nothing but NULs must all give None.
  for (const Case& c : cases) EXPECT_EQ(GuessUtf16(c.start), c.shape) << c.name;
}

TEST(EncodingGuess, AdviceNamesTheEncodingToGive) {
  // None gives an empty string. The other advice is matched only on a part of its text.
  EXPECT_EQ(Utf16Advice(Utf16Shape::None), "");
  EXPECT_NE(Utf16Advice(Utf16Shape::LittleEndian).find("UTF-16LE: give --encoding UTF-16LE"),
            std::string::npos);
  EXPECT_NE(Utf16Advice(Utf16Shape::BigEndian).find("UTF-16BE: give --encoding UTF-16BE"), std::string::npos);
  EXPECT_NE(Utf16Advice(Utf16Shape::ByteOrderMark).find("give --encoding UTF-16"), std::string::npos);
}

}  // namespace
}  // namespace vellorin::pack
