#include "pack/composed_form.h"

#include <gtest/gtest.h>
#include <utf8proc.h>

#include <cstdlib>
#include <memory>

#include "kit/text/cp437.h"

namespace vellorin::pack {
namespace {

std::u32string Compose(std::u32string_view text) {
  ComposedForm form;
  std::vector<TextChar> settled;
  std::u32string out;
  TextPosition at;
  for (const char32_t c : text) {
    form.Put(c, at, settled);
    ++at.Column;
    for (const TextChar& t : settled) out.push_back(t.Char);
    settled.clear();
  }
  form.Flush(settled);
  for (const TextChar& t : settled) out.push_back(t.Char);
  return out;
}

// The library's own composition of a whole text, the independent answer.
std::u32string LibraryNfc(std::u32string_view text) {
  std::string utf8;
  for (const char32_t c : text) cp437::AppendCodePoint(utf8, c);
  const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> nfc(
      utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t*>(utf8.c_str())), &std::free);
  std::u32string out;
  const auto* p = nfc.get();
  utf8proc_int32_t c;
  for (utf8proc_ssize_t n; *p != 0 && (n = utf8proc_iterate(p, -1, &c)) > 0; p += n)
    out.push_back(static_cast<char32_t>(c));
  return out;
}

TEST(ComposedForm, AgreesWithTheLibraryOnWholeTexts) {
  const std::u32string texts[] = {
      U"e\u0301t\u00E9",                   // a decomposed letter and a composed one
      U"a\u0323\u0302 a\u0302\u0323",      // marks in either order
      U"\u212B \u2126",                    // singletons
      U"\u1100\u1161\u11A8 \uAC00\u11A8",  // Hangul jamo and a syllable taking a final consonant
      U"\u0B47\u0B3E \u0BC6\u0BBE",        // Indic vowel signs that compose though they are starters
      U"\u0F73\u0F71\u0F72",               // a starter whose decomposition begins with a mark
      U"\u0915\u093C \u0958",              // a composition the standard excludes
      U"plain ASCII, \u00E9t\u00E9 and \u4E2D\u6587",
  };
  for (const std::u32string& text : texts) EXPECT_EQ(Compose(text), LibraryNfc(text));
}

// Plain characters are settled as soon as the next one arrives; a long run
// of marks is cut at the bound, so what is held stays bounded.
TEST(ComposedForm, HoldsBackOnlyWhatMayStillJoin) {
  ComposedForm form;
  std::vector<TextChar> settled;
  form.Put(U'a', {}, settled);
  EXPECT_TRUE(settled.empty());
  form.Put(U'b', {}, settled);
  ASSERT_EQ(settled.size(), 1u);
  EXPECT_EQ(settled[0].Char, U'a');
  form.Put(U'\u0301', {}, settled);
  EXPECT_EQ(settled.size(), 1u);  // b and its mark wait for what follows
  ComposedForm bounded;
  std::vector<TextChar> out;
  bounded.Put(U'x', {}, out);
  for (std::size_t k = 0; k < ComposedForm::MaxHeld; ++k) bounded.Put(U'\u0301', {}, out);
  EXPECT_GE(out.size(), ComposedForm::MaxHeld);
}

TEST(ComposedForm, BoundariesAreStartersThatNeverComeSecond) {
  EXPECT_TRUE(IsCompositionBoundary(U'a'));
  EXPECT_TRUE(IsCompositionBoundary(U'\u4E2D'));
  EXPECT_TRUE(IsCompositionBoundary(U'\u0430'));
  EXPECT_FALSE(IsCompositionBoundary(U'\u0301'));  // a mark
  EXPECT_FALSE(IsCompositionBoundary(U'\u1161'));  // a Hangul vowel joins its consonant
  EXPECT_FALSE(IsCompositionBoundary(U'\u0BBE'));  // a Tamil vowel sign joins the one before it
}

}  // namespace
}  // namespace vellorin::pack
