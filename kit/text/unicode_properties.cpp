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
// property. The last checkpoint at or before c says where the reading of
// the ranges stands; from there the ranges are read until one starts
// beyond c.
std::uint8_t RangeValue(char32_t c) {
  const auto checkpoint =
      std::upper_bound(tables::kCheckpoints.begin(), tables::kCheckpoints.end(), c,
                       [](char32_t code_point, std::uint32_t mark) { return code_point < (mark >> 6); }) -
      1;
  char32_t position = *checkpoint >> 6;
  std::uint8_t value = *checkpoint & 63;
  const std::size_t first = static_cast<std::size_t>(checkpoint - tables::kCheckpoints.begin()) * tables::kPerCheckpoint;
  for (std::size_t i = first; i < tables::kRanges.size(); ++i) {
    const std::uint16_t entry = tables::kRanges[i];
    const char32_t distance = entry >> 6;
    if ((entry & 63) == tables::kSkip) {
      position += distance * 1024;
      if (position > c) break;
      continue;
    }
    if (position + distance > c) break;
    position += distance;
    value = entry & 63;
  }
  return value;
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
