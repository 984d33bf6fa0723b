// Where a character stands in the author's text, as an editor counts it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vellorin::pack {

// Lines from 1, and columns from 1 in characters, not bytes. A line ends at
// a line feed, a carriage return, or the two together.
struct TextPosition {
  std::size_t Line = 1;
  std::size_t Column = 1;

  bool operator==(const TextPosition&) const = default;
};

// "line 3, column 7", for messages.
std::string Where(const TextPosition& position);

// The position of the byte at index at of a text whose bytes before it are
// UTF-8.
TextPosition PositionOf(std::string_view utf8, std::size_t at);

}  // namespace vellorin::pack
