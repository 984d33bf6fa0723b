// The last step of packing for a code page 437 document: each character of
// the text as the byte of the viewer's character set, its usual stand-in
// when the set lacks it, or '?'.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vellorin::pack {

// What became of a character in the target set.
enum class Rendering { Exact, StandIn, Replaced };

// The character written for one that has no place in the set and no stand-in.
inline constexpr char ReplacementChar = '?';

// Whether code page 437 has the character, as it is.
bool InCodePage437(char32_t c);

class Cp437Target {
 public:
  Cp437Target();
  // Appends the bytes for c (one, several or none for a stand-in).
  Rendering Put(char32_t c, std::string& out) const;

 private:
  // The byte of each character up to the last one the set holds, or -1;
  // laid out once for every converter.
  const std::vector<std::int16_t>& byteOf_;
};

}  // namespace vellorin::pack
