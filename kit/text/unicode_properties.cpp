#include "kit/text/unicode_properties.h"

#include <algorithm>

#include "kit/text/unicode_tables.h"

namespace vellorin::unicode {
namespace {

constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kHangulFirst = 0xAC00;
constexpr char32_t kHangulLast = 0xD7A3;
constexpr char32_t kHangulFinals = 28;  // a syllable with no final consonant is LV

// The table value of the range holding c: width times 16 plus the break
// property. Each plane's ranges begin at its first code point, so the
// search never leaves the plane.
std::uint8_t RangeValue(char32_t c) {
  const auto plane = c >> 16;
  const auto first = tables::kRangeStart.begin() + tables::kPlaneFirstRange[plane];
  const auto last = tables::kRangeStart.begin() + tables::kPlaneFirstRange[plane + 1];
  const auto after = std::upper_bound(first, last, static_cast<std::uint16_t>(c & 0xFFFF));
  return tables::kRangeValue[static_cast<std::size_t>(after - tables::kRangeStart.begin()) - 1];
}

}  // namespace

int DisplayWidth(char32_t c) {
  if (c < 0x7F) return 1;  // the common case needs no search
  if (c > kLastCodePoint) return 1;
  return RangeValue(c) >> 4;
}

GraphemeBreak GraphemeBreakOf(char32_t c) {
  if (c > kLastCodePoint) return GraphemeBreak::kOther;
  const auto value = static_cast<GraphemeBreak>(RangeValue(c) & 0x0F);
  if (value == GraphemeBreak::kLV && c >= kHangulFirst && c <= kHangulLast &&
      (c - kHangulFirst) % kHangulFinals != 0) {
    return GraphemeBreak::kLVT;
  }
  return value;
}

}  // namespace vellorin::unicode
