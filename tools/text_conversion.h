// Turning a Unix UTF-8 text into the text a self-displaying file shows:
// code page 437, paragraphs ended by CR LF; and turning it back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vellorin::pack {

struct ConvertedText {
  std::string bytes;
  std::size_t replaced = 0;  // characters with no place in code page 437
};

// The character written for one that has no place in code page 437.
inline constexpr char ReplacementChar = '?';

// A line feed alone becomes CR LF (a CR LF pair stays); UTF-8 characters
// become their code page 437 bytes; a leading byte-order mark is dropped.
// Anything that is not UTF-8, or has no equivalent, becomes '?', counted.
ConvertedText ConvertText(std::string_view utf8);

}  // namespace vellorin::pack

namespace vellorin::pack {

// The way back: the stored text of a self-displaying file as UTF-8 with LF
// line ends, fed piece by piece so that no text is ever held whole. Packing
// what comes out gives the stored bytes again whenever they came from a
// UTF-8 text: code page 437 bytes become their glyphs, the pictures of the
// control characters included (TAB, form feed, CR and byte 0 stay as they
// are), and a CR LF becomes LF unless a CR comes out just before it, since
// packing leaves a line feed after a CR alone.
class TextRestorer {
 public:
  std::string Piece(std::string_view stored);
  // What a CR held back at the very end of the text still owes.
  std::string Finish();

 private:
  void Put(std::string& out, std::uint8_t c);
  bool heldCr_ = false;     // a CR waits for the next byte to tell a line end
  bool lastWasCr_ = false;  // the last byte given out was a CR
};

}  // namespace vellorin::pack
