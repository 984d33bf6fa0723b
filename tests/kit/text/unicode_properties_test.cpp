// The width and grapheme break tables, code point by code point, against
// utf8proc, an implementation built from the same Unicode data by others.
#include "kit/text/unicode_properties.h"

#include <gtest/gtest.h>
#include <utf8proc.h>

#include <array>
#include <map>
#include <string>

namespace vellorin::unicode {
namespace {

// This is one past U+10FFFF, so the loops below visit every code point, including surrogates and
// unassigned ones.
constexpr char32_t kCodePoints = 0x110000;

// Where the widths differ from utf8proc's on purpose, and why.
const char* WidthDifference(char32_t c, int ours, int theirs) {
  // Returns the reason for a difference it accepts, or nullptr. The match is on the pair of widths
  // and on utf8proc's general category, so the same category differing in another direction stays
  // unexplained.
  const utf8proc_category_t category = utf8proc_category(static_cast<utf8proc_int32_t>(c));
  if (ours == 1 && theirs == 0) {
    switch (category) {
      case UTF8PROC_CATEGORY_CC:
        return "control characters: shown as pictures, one column";
      case UTF8PROC_CATEGORY_ZL:
      case UTF8PROC_CATEGORY_ZP:
        return "line and paragraph separators: shown as a stand-in, one column";
      case UTF8PROC_CATEGORY_CS:
        return "surrogates: never decoded; their bytes are bad bytes, one column each";
      case UTF8PROC_CATEGORY_MC:
        return "spacing marks: a column, as terminals give them";
      default:
        break;
    }
  }
  // Unassigned (CN) code points are excused only when ours is 2 and utf8proc's is 1.
  if (ours == 2 && theirs == 1 && category == UTF8PROC_CATEGORY_CN) {
    return "unassigned code points of the blocks and planes reserved for wide ideographs";
  }
  // This case uses our own grapheme break property, not utf8proc's, so it relies on
  // GraphemeBreakOf being right. The last test checks that.
  const GraphemeBreak property = GraphemeBreakOf(c);
  if (ours == 0 && theirs == 1 && (property == GraphemeBreak::kV || property == GraphemeBreak::kT)) {
    return "conjoining Hangul vowels and finals: inside their syllable's two columns";
  }
  return nullptr;
}

TEST(DisplayWidth, AgreesWithUtf8procOnEveryCodePointButTheKnownCategories) {
  std::map<std::string, int> known;
  std::string unexplained;
  int unexplained_count = 0;
  // char32_t is at least 32 bits wide, so c reaches 0x110000 and the loop ends.
  for (char32_t c = 0; c < kCodePoints; ++c) {
    const int ours = DisplayWidth(c);
    const int theirs = utf8proc_charwidth(static_cast<utf8proc_int32_t>(c));
    if (ours == theirs) continue;
    if (const char* reason = WidthDifference(c, ours, theirs)) {
      // Known differences are only counted, keyed by their reason text, and printed after the
      // loop. They never fail the test.
      ++known[reason];
    } else if (++unexplained_count <= 20) {
      char line[64];
      // 64 bytes holds the longest line: "U+" with up to six hex digits, two small ints and the
      // fixed text.
      std::snprintf(line, sizeof line, "U+%04X: %d, utf8proc %d\n", static_cast<unsigned>(c), ours,
                    theirs);
      unexplained += line;
    }
  }
  for (const auto& [reason, count] : known) std::printf("%6d  %s\n", count, reason.c_str());
  EXPECT_EQ(unexplained_count, 0) << unexplained;
}

TEST(DisplayWidth, OfTheCharactersDocumentsAreMadeOf) {
  struct Case {
    char32_t c;
    int width;
    const char* what;
  };
  // Each case gives a character, its expected width and a description printed on failure. 0x110000
  // lies past Unicode and is expected to take the one column of U+FFFD.
  const Case cases[] = {
      {U'a', 1, "ASCII letter"},
      {U'\u00E3', 1, "Portuguese a with tilde"},
      {U'\u0301', 0, "combining acute accent"},
      {U'\u0416', 1, "Cyrillic"},
      {U'\u6771', 2, "CJK ideograph"},
      {U'\u3042', 2, "hiragana"},
      {U'\uAC00', 2, "Hangul syllable"},
      {U'\u1160', 0, "conjoining Hangul vowel"},
      {U'\uFF21', 2, "fullwidth letter"},
      {U'\u200D', 0, "zero-width joiner"},
      {U'\uFE0F', 0, "variation selector"},
      {U'\U000E0100', 0, "ideographic variation selector"},
      {U'\U0001F600', 2, "emoji shown as a picture"},
      {U'\u2764', 1, "emoji shown as text unless a selector follows"},
      {U'\U0001F1F5', 1, "regional indicator: a flag is two of them"},
      {U'\U0001F3FB', 2, "skin tone modifier"},
      {U'\u00AD', 1, "soft hyphen, which terminals show"},
      {U'\u093F', 1, "Devanagari spacing vowel sign"},
      {U'\u05D0', 1, "Hebrew letter"},
      {U'\u9FFF', 2, "unassigned, in a block reserved as wide"},
      {U'\U0002FFFD', 2, "unassigned, in plane 2"},
      {U'\uFFFD', 1, "replacement character"},
      {char32_t{0x110000}, 1, "beyond Unicode: shown as U+FFFD"},
  };
  for (const Case& test : cases) EXPECT_EQ(DisplayWidth(test.c), test.width) << test.what;
}

// utf8proc's boundary classes, in its numbering, as ours.
GraphemeBreak FromUtf8proc(int boundclass) {
  switch (boundclass) {
    case UTF8PROC_BOUNDCLASS_CR: return GraphemeBreak::kCR;
    case UTF8PROC_BOUNDCLASS_LF: return GraphemeBreak::kLF;
    case UTF8PROC_BOUNDCLASS_CONTROL: return GraphemeBreak::kControl;
    case UTF8PROC_BOUNDCLASS_EXTEND: return GraphemeBreak::kExtend;
    case UTF8PROC_BOUNDCLASS_L: return GraphemeBreak::kL;
    case UTF8PROC_BOUNDCLASS_V: return GraphemeBreak::kV;
    case UTF8PROC_BOUNDCLASS_T: return GraphemeBreak::kT;
    case UTF8PROC_BOUNDCLASS_LV: return GraphemeBreak::kLV;
    case UTF8PROC_BOUNDCLASS_LVT: return GraphemeBreak::kLVT;
    case UTF8PROC_BOUNDCLASS_REGIONAL_INDICATOR: return GraphemeBreak::kRegionalIndicator;
    case UTF8PROC_BOUNDCLASS_SPACINGMARK: return GraphemeBreak::kSpacingMark;
    case UTF8PROC_BOUNDCLASS_PREPEND: return GraphemeBreak::kPrepend;
    case UTF8PROC_BOUNDCLASS_ZWJ: return GraphemeBreak::kZWJ;
    case UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC: return GraphemeBreak::kExtendedPictographic;
    default: return GraphemeBreak::kOther;
  }
}

TEST(GraphemeBreakOf, AgreesWithUtf8procOnEveryCodePointButUnassignedOnes) {
  int unassigned = 0;
  std::string unexplained;
  int unexplained_count = 0;
  for (char32_t c = 0; c < kCodePoints; ++c) {
    const auto code_point = static_cast<utf8proc_int32_t>(c);
    // utf8proc's class is translated into our enum first, so the comparison is between
    // GraphemeBreak values.
    const GraphemeBreak theirs = FromUtf8proc(utf8proc_get_property(code_point)->boundclass);
    if (GraphemeBreakOf(c) == theirs) continue;
    if (utf8proc_category(code_point) == UTF8PROC_CATEGORY_CN) {
      // utf8proc keeps no property for unassigned code points; the data file
      // gives some (reserved emoji, default ignorables).
      ++unassigned;
    } else if (++unexplained_count <= 20) {
      char line[64];
      std::snprintf(line, sizeof line, "U+%04X: %d, utf8proc %d\n", static_cast<unsigned>(c),
                    static_cast<int>(GraphemeBreakOf(c)), static_cast<int>(theirs));
      unexplained += line;
    }
  }
  // The unassigned count is only reported; it never fails the test.
  std::printf("%6d  unassigned code points with a property utf8proc does not keep\n", unassigned);
  EXPECT_EQ(unexplained_count, 0) << unexplained;
}

}  // namespace
}  // namespace vellorin::unicode
