#include "kit/too_small_message.h"

#include <algorithm>

namespace vellorin::kit {

std::string TooSmallMessage(std::string_view what, int columns, int rows) {
  return "Please make the " + std::string(what) + " at least 80 columns by 25 rows; it is " +
         std::to_string(columns) + " by " + std::to_string(rows) + ". Press Esc to leave.";
}

std::vector<std::string> WrapWords(std::string_view text, int width) {
  const auto room = static_cast<std::size_t>(std::max(width, 1));
  std::vector<std::string> lines;
  std::string line;
  while (!text.empty()) {
    const std::size_t space = std::min(text.find(' '), text.size());
    std::string_view word = text.substr(0, space);
    text.remove_prefix(std::min(space + 1, text.size()));
    if (word.empty()) continue;
    if (word.size() > room) {
      // A word wider than a whole line fills lines of its own.
      if (!line.empty()) lines.push_back(line);
      for (; word.size() > room; word.remove_prefix(room)) lines.emplace_back(word.substr(0, room));
      line = word;
      continue;
    }
    if (!line.empty() && line.size() + 1 + word.size() > room) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace vellorin::kit
