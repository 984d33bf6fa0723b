// Whether a UTF-8 text fits code page 437: every character of it, in
// composed form, has its place there. Such a text is packed as a code page
// document, byte for byte as before UTF-8 documents existed; any other as a
// UTF-8 document. Told as early as the text allows, so that a text in
// another script is known from its first such character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vellorin::pack {

class CodePageFit {
 public:
  enum class Verdict {
    Open,     // every character so far fits; the rest may not
    Fits,     // the whole text fits
    DoesNot,  // a character has no place in code page 437
    NotUtf8,  // a byte is no UTF-8: the conversion refuses the text, whatever its set
  };

  // Looks at the next piece of the text.
  Verdict Piece(std::string_view bytes);
  // The end of the text.
  Verdict Finish();

 private:
  Verdict Character(char32_t c);

  Verdict verdict_ = Verdict::Open;
  bool atStart_ = true;       // a byte-order mark here is no character
  char32_t lastStarter_ = 0;  // what a combining mark composes with; 0: none
  std::size_t need_ = 0;      // continuation bytes of a cut character still to come
  std::size_t length_ = 0;
  char32_t value_ = 0;
};

}  // namespace vellorin::pack
