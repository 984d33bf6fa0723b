// Turning a Unix UTF-8 text into the text a self-displaying file shows:
// code page 437, paragraphs ended by CR LF; and turning it back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vellorin::pack {

// Where a byte lies in a text as an editor counts it: lines from 1, and
// columns from 1 in characters, not bytes.
struct TextPosition {
  std::size_t Line = 1;
  std::size_t Column = 1;
};

// The position of the byte at index at of a text whose bytes before it are
// UTF-8.
TextPosition PositionOf(std::string_view utf8, std::size_t at);

struct ConvertedText {
  std::string bytes;
  std::size_t replaced = 0;  // characters with no place in code page 437
  // The first byte that is not part of a UTF-8 character; bytes is then
  // empty, since guessing at what was meant would show the wrong letters.
  std::optional<TextPosition> invalid;
  std::uint8_t invalidByte = 0;
};

// The character written for one that has no place in code page 437.
inline constexpr char ReplacementChar = '?';

// The columns of the TAB stops that a TAB inside a line moves to.
inline constexpr std::size_t TabStop = 8;

// A line feed alone becomes CR LF (a CR LF pair stays); UTF-8 characters
// become their code page 437 bytes; a leading byte-order mark is dropped.
// A TAB that opens a paragraph stays, since the viewer indents the paragraph
// for it; any other TAB becomes the spaces that reach the next TAB stop, as
// an editor shows it (the viewer would draw it as a glyph). A text that does
// not end with a line end gets one, since the viewer leaves the last byte
// of such a text off the screen; an empty text becomes one empty paragraph,
// which the viewer can open. A character without an equivalent becomes '?',
// counted; input that is not UTF-8 is refused.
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
