// The character set of a self-displaying file's text. A text whose first
// bytes are the byte-order mark EF BB BF is UTF-8, the mark itself no part
// of what is shown; any other text is code page 437, as every file made
// before UTF-8 texts existed.
#pragma once

#include <string_view>

namespace vellorin {

inline constexpr std::string_view Utf8TextMark = "\xEF\xBB\xBF";

enum class TextCharset { CodePage437, Utf8 };

// The character set of a text that begins with these bytes (at least the
// first three, where the text has them).
inline TextCharset CharsetOfText(std::string_view firstBytes) {
  return firstBytes.substr(0, Utf8TextMark.size()) == Utf8TextMark ? TextCharset::Utf8
                                                                   : TextCharset::CodePage437;
}

}  // namespace vellorin
