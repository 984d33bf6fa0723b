#include "kit/too_small_message.h"

#include <algorithm>
#include <cstdio>

namespace vellorin::kit {

// Formatted by the C library's snprintf, which the programs carry already.
std::string TooSmallMessage(std::string_view what, int columns, int rows) {
  char message[160];
  std::snprintf(message, sizeof message, "Please make the %.*s at least 80 columns by 25 rows; it is %d by %d. "
                "Press Esc to leave.", static_cast<int>(std::min<std::size_t>(what.size(), 16)), what.data(),
                columns, rows);
  return message;
}

std::string WrapWords(std::string_view text, int width) {
  const auto room = static_cast<std::size_t>(std::max(width, 1));
  std::string lines;
  std::size_t filled = 0;  // characters on the line being filled
  while (!text.empty()) {
    const std::size_t length = std::min(text.find(' '), text.size());
    std::string_view word = text.substr(0, length);
    text.remove_prefix(std::min(length + 1, text.size()));
    if (word.empty()) continue;
    if (filled > 0) {
      const bool fits = filled + 1 + word.size() <= room;
      lines += fits ? ' ' : '\n';
      filled = fits ? filled + 1 : 0;
    }
    // A word wider than a whole line fills lines of its own.
    for (; filled == 0 && word.size() > room; word.remove_prefix(room)) lines.append(word.substr(0, room)) += '\n';
    lines += word;
    filled += word.size();
  }
  return lines;
}

}  // namespace vellorin::kit
