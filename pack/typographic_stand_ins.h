// The usual stand-ins for typographic characters that a character set
// lacks: what a writer types on a plain keyboard for a curly quote, a dash,
// an ellipsis, a special space or a bullet.
#pragma once

#include <optional>
#include <string_view>

namespace vellorin::pack {

// The stand-in for c, possibly empty (a zero-width space stands for
// nothing); none for a character that has no usual stand-in. A stand-in is
// made of characters every character set has, or of the bullet.
std::optional<std::u32string_view> TypographicStandIn(char32_t c);

}  // namespace vellorin::pack
