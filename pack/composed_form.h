// Bringing a text to composed form (NFC) as it streams past: a letter
// followed by combining marks becomes the one precomposed character where
// Unicode has one, so a decomposed "e" and acute accent is the "é" of the
// viewer's character set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pack/text_position.h"

namespace vellorin::pack {

// One character of the text and where it stood in the author's text.
struct TextChar {
  char32_t Char;
  TextPosition At;
};

// Holds back the last character that may still join what follows (a letter,
// with the marks after it) until one arrives that cannot join it. What is
// held is bounded: a run of MaxHeld characters that never reaches such a
// character is composed as it stands, a limit no written language meets.
class ComposedForm {
 public:
  static constexpr std::size_t MaxHeld = 1024;

  // Takes the next character; appends to settled every character whose
  // composed form can no longer change.
  void Put(char32_t c, const TextPosition& at, std::vector<TextChar>& settled);
  // The end of the text: everything held is settled.
  void Flush(std::vector<TextChar>& settled);

  // Whether what is held is composed already however the text goes on, so
  // that characters below the combining marks may pass it straight through
  // once it is flushed: nothing, or one such character.
  bool HoldsOnlyPlain() const { return !complex_; }
  // Whether c, with nothing held before it and nothing joining it after,
  // is in composed form as it stands.
  static bool SettledAlone(char32_t c);
  bool Empty() const { return held_.empty(); }

 private:
  void Compose(std::vector<TextChar>& settled);

  std::vector<TextChar> held_;
  bool complex_ = false;            // held_ has a character from the combining marks on
  std::string utf8_;                // the held characters, for the library
  std::vector<std::int32_t> work_;  // their decomposition, then composition
};

// Whether composition never reaches back across c: c is a starter that is
// never the second character of a composition, so what came before it is
// settled once it arrives.
bool IsCompositionBoundary(char32_t c);

}  // namespace vellorin::pack
