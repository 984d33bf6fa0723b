#include "kit/line_editor.h"

namespace vellorin {

LineEdit LineEditor::Feed(std::uint8_t character) {
  switch (character) {
    case 13:
      return {LineEdit::Kind::Done};
    case 8:
      if (line_.empty()) return {};
      line_.pop_back();
      return {LineEdit::Kind::Erase, 0, 1};
    case 27: {
      const std::size_t count = line_.size();
      line_.clear();
      return {LineEdit::Kind::Erase, 0, count};
    }
    default:
      // Extended keys, control characters and Delete take no part in a line;
      // a full line ignores further characters without a sound.
      if (character < 32 || character == 127 || line_.size() >= MaxLength) return {};
      line_.push_back(static_cast<char>(character));
      return {LineEdit::Kind::Append, character};
  }
}

}  // namespace vellorin
