#include "pack/cp437_target.h"

#include "kit/text/cp437.h"
#include "pack/typographic_stand_ins.h"

namespace vellorin::pack {
namespace {

// Every glyph of code page 437 lies below this character.
constexpr char32_t kBeyondTheSet = 0x2670;

// The set's own reverse lookup searches its tables; packing asks for every
// character of the text, so the answers are laid out once.
const std::vector<std::int16_t>& ByteOfCharacter() {
  static const std::vector<std::int16_t> table = [] {
    std::vector<std::int16_t> byteOf(kBeyondTheSet, -1);
    for (char32_t c = 0; c < kBeyondTheSet; ++c) {
      if (const auto byte = cp437::FromUnicode(c)) byteOf[c] = static_cast<std::int16_t>(*byte);
    }
    return byteOf;
  }();
  return table;
}

}  // namespace

bool InCodePage437(char32_t c) {
  return c < kBeyondTheSet && ByteOfCharacter()[c] >= 0;
}

Cp437Target::Cp437Target() : byteOf_(ByteOfCharacter()) {}

Rendering Cp437Target::Put(char32_t c, std::string& out) const {
  if (c < kBeyondTheSet && byteOf_[c] >= 0) {
    out.push_back(static_cast<char>(byteOf_[c]));
    return Rendering::Exact;
  }
  if (const auto standIn = TypographicStandIn(c)) {
    for (const char32_t s : *standIn) {
      // Every stand-in is made of characters the set has.
      out.push_back(s < kBeyondTheSet && byteOf_[s] >= 0 ? static_cast<char>(byteOf_[s]) : ReplacementChar);
    }
    return Rendering::StandIn;
  }
  out.push_back(ReplacementChar);
  return Rendering::Replaced;
}

}  // namespace vellorin::pack
