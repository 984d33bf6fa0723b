// The console's line editor, as a core fed one key at a time. It decides
// what happens to the line; the console driver does the echo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vellorin {

// What one key did to the line.
struct LineEdit {
  enum class Kind { Nothing, Append, Erase, Done } kind = Kind::Nothing;
  std::uint8_t character = 0;  // Append: the character added
  std::size_t count = 0;       // Erase: how many characters went
};

class LineEditor {
 public:
  static constexpr std::size_t MaxLength = 126;

  // Feeds one key: its character code, 0 for an extended key (whose scan code
  // the caller has already consumed).
  LineEdit Feed(std::uint8_t character);

  const std::string& Line() const { return line_; }

 private:
  std::string line_;
};

}  // namespace vellorin
