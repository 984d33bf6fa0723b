#include "pack/text_position.h"

namespace vellorin::pack {

std::string Where(const TextPosition& position) {
  return "line " + std::to_string(position.Line) + ", column " + std::to_string(position.Column);
}

TextPosition PositionOf(std::string_view text, std::size_t at) {
  TextPosition position;
  for (std::size_t i = 0; i < at; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // A line feed right after a carriage return ends no second line.
    if (byte == '\r' || (byte == '\n' && (i == 0 || text[i - 1] != '\r'))) {
      ++position.Line;
      position.Column = 1;
    } else if (byte != '\n' && (byte & 0xC0) != 0x80) {  // continuation bytes add no column
      ++position.Column;
    }
  }
  return position;
}

}  // namespace vellorin::pack
