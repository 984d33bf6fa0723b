// The two properties of a Unicode character that laying out text needs: how
// many terminal columns it takes and how it joins its neighbours into a
// grapheme cluster (what a reader sees as one character).
#pragma once

#include <cstdint>

namespace vellorin::unicode {

// The grapheme cluster break property, with Extended_Pictographic (emoji)
// as a value of its own. The order is that of scripts/unicode-tables.
enum class GraphemeBreak : std::uint8_t {
  kOther,
  kCR,
  kLF,
  kControl,
  kExtend,
  kZWJ,
  kRegionalIndicator,
  kPrepend,
  kSpacingMark,
  kL,
  kV,
  kT,
  kLV,
  kLVT,
  kExtendedPictographic,
};

// Columns the character takes: 0 for combining marks, format characters
// and conjoining Hangul vowels and finals, 2 for East Asian wide and
// fullwidth characters, 1 for the rest. A code point beyond U+10FFFF
// counts as 1, as the U+FFFD it is shown as.
int DisplayWidth(char32_t c);

GraphemeBreak GraphemeBreakOf(char32_t c);

}  // namespace vellorin::unicode
