/*
 * Checks the mapping between single screen bytes and Unicode: ToUnicode gives each byte the glyph
 * the screen shows, AppendUtf8 writes such glyphs as UTF-8, and FromUnicode takes glyphs back to
 * bytes, except the layout controls.
 */
#include "kit/text/cp437.h"

#include <gtest/gtest.h>

namespace vellorin::cp437 {
namespace {

TEST(Cp437, GlyphsOfTheScreen) {
  struct Case {
    std::uint8_t c;
    char32_t u;
  };
  const Case cases[] = {
      {0, U' '},         {9, U'\u25CB'},   {24, U'\u2191'},  {25, U'\u2193'},
      {65, U'A'},        {127, U'\u2302'}, {0x82, U'\u00E9'}, {0xC9, U'\u2554'},
      {0xCD, U'\u2550'}, {0xF9, U'\u2219'}, {0xFF, U'\u00A0'}};
  // The byte is streamed as an int, since a uint8_t would print as a character.
  for (const Case& c : cases) EXPECT_EQ(ToUnicode(c.c), c.u) << int(c.c);
}

TEST(Cp437, Utf8OfBoxDrawing) {
  std::string out;
  AppendUtf8(out, 0xC4);
  AppendUtf8(out, 'x');
  EXPECT_EQ(out, "\u2500x");
}

TEST(Cp437, EveryHighCharacterRoundTrips) {
  for (int c = 128; c < 256; ++c) {
    // A failure here means two high bytes share a code point, or one maps to a glyph FromUnicode
    // does not take back.
    EXPECT_EQ(FromUnicode(ToUnicode(static_cast<std::uint8_t>(c))), c) << c;
  }
}

TEST(Cp437, PicturesOfLayoutControlsAreNotMappedBack) {
  // The layout gives 9, 10, 12 and 13 a meaning; a text character must not
  // turn into one of them.
  for (std::uint8_t c : {9, 10, 12, 13}) EXPECT_NE(FromUnicode(ToUnicode(c)), c);
  EXPECT_EQ(FromUnicode(U'\u2191'), 24);
  EXPECT_EQ(FromUnicode(U'\u4E2D'), std::nullopt);
}

}  // namespace
}  // namespace vellorin::cp437
