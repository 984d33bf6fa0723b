// Turning a Unix UTF-8 text into the text a self-displaying file shows:
// code page 437, paragraphs ended by CR LF.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vellorin::pack {

struct ConvertedText {
  std::string bytes;
  std::size_t replaced = 0;  // characters with no place in code page 437
};

// The character written for one that has no place in code page 437.
inline constexpr char ReplacementChar = '?';

// A line feed alone becomes CR LF (a CR LF pair stays); UTF-8 characters
// become their code page 437 bytes; a leading byte-order mark is dropped.
// Anything that is not UTF-8, or has no equivalent, becomes '?', counted.
ConvertedText ConvertText(std::string_view utf8);

}  // namespace vellorin::pack
