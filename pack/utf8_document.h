// The text of a UTF-8 document: any character, brought to composed form
// (NFC), with the paragraph ends and TABs the viewer expects, behind the
// mark that tells the viewer it is UTF-8; and the way back.
#pragma once

#include <string>
#include <string_view>

#include "pack/text_conversion.h"

namespace vellorin::pack {

// Whether every character of a UTF-8 text, in composed form, has its place
// in code page 437, so that the text can be packed as a code page document,
// as every such text was before UTF-8 documents. Text that is not UTF-8 does
// not fit.
bool FitsCodePage437(std::string_view utf8);

// A whole text as a UTF-8 document: the mark, then the text in composed
// form, through the same conversion as a code page document but for the
// last step (TAB stops counted in display columns: a wide character takes
// two, a combining mark none).
ConvertedText ConvertToUtf8Document(std::string_view utf8);

// The way back for a UTF-8 document: the stored text (mark included) as it
// went in, with LF line ends, fed piece by piece. Packing what comes out
// gives the stored bytes again.
class Utf8TextRestorer {
 public:
  std::string Piece(std::string_view stored);
  std::string Finish();

 private:
  std::size_t markSeen_ = 0;  // bytes of the mark passed over so far
  bool markDone_ = false;
  bool heldCr_ = false;       // a CR waits for the next byte to tell a line end
};

}  // namespace vellorin::pack
