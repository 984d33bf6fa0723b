#include "kit/text/utf8_decoder.h"

namespace vellorin::utf8 {
namespace {

bool IsContinuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The sequence a lead byte begins: its length and the range its second byte
// must lie in, which rules out overlong forms, surrogates and code points
// beyond U+10FFFF. Length 0: the byte begins no sequence.
struct Lead {
  std::uint8_t length;
  std::uint8_t low, high;  // of the second byte
  char32_t bits;           // the lead byte's share of the code point
};

Lead LeadOf(std::uint8_t byte) {
  if (byte < 0xC2) return {0, 0, 0, 0};  // continuation bytes and overlong leads
  if (byte < 0xE0) return {2, 0x80, 0xBF, byte & 0x1Fu};
  if (byte == 0xE0) return {3, 0xA0, 0xBF, 0};
  if (byte == 0xED) return {3, 0x80, 0x9F, 0xD};
  if (byte < 0xF0) return {3, 0x80, 0xBF, byte & 0x0Fu};
  if (byte == 0xF0) return {4, 0x90, 0xBF, 0};
  if (byte < 0xF4) return {4, 0x80, 0xBF, byte & 0x07u};
  if (byte == 0xF4) return {4, 0x80, 0x8F, 4};
  return {0, 0, 0, 0};
}

}  // namespace

Character Decode(const std::uint8_t* begin, const std::uint8_t* end) {
  const std::uint8_t first = *begin;
  if (first < 0x80) return {first, 1, false};
  const Lead lead = LeadOf(first);
  const Character bad{kReplacement, 1, false};
  if (lead.length == 0) return bad;
  char32_t code_point = lead.bits;
  for (std::uint8_t i = 1; i < lead.length; ++i) {
    if (begin + i == end) return {kReplacement, 1, true};
    const std::uint8_t byte = begin[i];
    const bool fits = i == 1 ? byte >= lead.low && byte <= lead.high : IsContinuation(byte);
    if (!fits) return bad;
    code_point = code_point << 6 | (byte & 0x3Fu);
  }
  return {code_point, lead.length, false};
}

const std::uint8_t* PreviousStart(const std::uint8_t* first, const std::uint8_t* at) {
  // The nearest byte that is no continuation byte, within three before the
  // last; it is a boundary, and the character before `at` begins there
  // exactly when its sequence is well formed and ends at `at`.
  const std::uint8_t* lead = at - 1;
  while (lead > first && lead > at - 4 && IsContinuation(*lead)) --lead;
  if (lead != at - 1 && !IsContinuation(*lead)) {
    const Character c = Decode(lead, at);
    if (!c.cut && lead + c.length == at) return lead;
  }
  return at - 1;
}

const std::uint8_t* BoundaryAtOrAfter(const std::uint8_t* first, const std::uint8_t* at,
                                      const std::uint8_t* end) {
  if (!IsContinuation(*at)) return at;
  const std::uint8_t* lead = at;
  while (lead > first && lead > at - 3 && IsContinuation(*lead)) --lead;
  if (IsContinuation(*lead)) return at;
  const Character c = Decode(lead, end);
  return lead + c.length > at ? lead + c.length : at;
}

}  // namespace vellorin::utf8
