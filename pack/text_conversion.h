// Turning an author's UTF-8 text into the text a self-displaying file shows,
// as a stream: code page 437, paragraphs ended by CR LF, in bounded memory
// whatever the length; and turning a stored text back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/text_charset.h"
#include "pack/code_characters.h"
#include "pack/composed_form.h"
#include "pack/cp437_target.h"
#include "pack/text_position.h"

namespace vellorin::pack {

// The columns of the TAB stops that a TAB inside a line moves to.
inline constexpr std::size_t TabStop = 8;

// Characters set aside for a warning: how many, the first few different
// ones, and where the first stood.
struct CharacterNotes {
  static constexpr std::size_t SampleSize = 5;
  std::uint64_t Count = 0;
  std::u32string Sample;
  TextPosition First;

  void Note(char32_t c, const TextPosition& at);
};

struct ConversionReport {
  CharacterNotes Replaced;  // no place in the character set and no stand-in: '?'
  CharacterNotes StoodIn;   // typographic characters given their usual stand-ins
  // The first byte that is not part of a UTF-8 character, and where it
  // stood; nothing more is converted after it, since guessing at what was
  // meant would show the wrong letters.
  std::optional<TextPosition> Invalid;
  std::uint8_t InvalidByte = 0;
};

// Converts a text fed piece by piece, however the pieces are cut: the output
// is the same byte for byte. Each character goes through four steps:
//   1. decoding: UTF-8 bytes to characters, each with its line and column;
//      a leading byte-order mark is dropped;
//   2. composing: to composed form (NFC), with a bounded look-ahead;
//   3. line ends and TABs: CR, LF and CR LF each end a paragraph with CR LF;
//      a TAB that opens a paragraph stays, since the viewer indents the
//      paragraph for it, and any other becomes the spaces to the next TAB
//      stop, as the reader will see the line (code characters that switch
//      colours take no column);
//   4. the target character set: for a code page 437 document its byte, a
//      typographic stand-in, or '?' (each counted for the warnings); for a
//      UTF-8 document the character itself, behind the mark that opens the
//      text, its columns counted as it is displayed (a wide character two, a
//      mark none). Every code character is noted.
// A text that does not end with a line end gets one, since the viewer
// leaves the last byte of such a text off the screen; an empty text becomes
// one empty paragraph, which the viewer can open.
class TextConverter {
 public:
  explicit TextConverter(const CodeCharacters& codes = {}, TextCharset charset = TextCharset::CodePage437);

  // Converts the next piece, appending what is settled to out. False once a
  // byte is not UTF-8: Report().Invalid says where, and nothing more is taken.
  bool Feed(std::string_view piece, std::string& out);
  // The end of the text: what was held back, and the final line end. False
  // when the text ends inside a UTF-8 character.
  bool Finish(std::string& out);

  // A code page 437 conversion that stops, Feed and Finish returning false,
  // at the first character the set lacks: the text is then to be packed as
  // a UTF-8 document instead, and Missed() says so.
  void StopAtFirstMiss() { stopAtMiss_ = true; }
  bool Missed() const { return missed_; }

  const ConversionReport& Report() const { return report_; }
  const CodeCharacterTally& CodeTally() const { return tally_; }
  // Where the next character fed will stand.
  const TextPosition& Position() const { return position_; }

 private:
  std::size_t PlainLength(const std::uint8_t* bytes, std::size_t size) const;
  void PlainRun(std::string_view run, bool settledToTheEnd, std::string& out);
  bool DecodeByte(std::uint8_t byte, bool nextIsBoundary, std::string& out);
  std::size_t WholeCharacter(const std::uint8_t* bytes, std::size_t size, std::string& out);
  bool Refuse(std::uint8_t byte);
  void Decoded(char32_t c, bool nextIsBoundary, std::string& out);
  void LayOutSettled(std::string& out);
  void LayOut(const TextChar& t, std::string& out);
  void LineEnd(std::string& out);
  void Tab(const TextPosition& at, std::string& out);
  void Encode(const TextChar& t, std::string& out);
  void Account(std::uint8_t byte, const TextPosition& at);

  // Printable ASCII that is no code character, which goes through all four
  // steps at once.
  std::array<bool, 256> plain_{};
  // Each code character in every byte of a word; one that is no plain byte
  // stands as byte 0, which the word test finds anyway.
  std::array<std::uint64_t, 4> codeWords_{};
  // 1. decoding
  TextPosition position_;
  bool lastDecodedCr_ = false;  // a line feed next ends no second line
  bool atStart_ = true;         // a byte-order mark here is dropped
  std::uint8_t lead_ = 0;       // the first byte of a character cut by a piece's end
  std::size_t need_ = 0;        // its continuation bytes still to come
  std::size_t length_ = 0;      // its whole length
  char32_t value_ = 0;
  TextPosition leadAt_;
  bool failed_ = false;
  // 2. composing
  ComposedForm composer_;
  std::vector<TextChar> settled_;
  // 3. line ends and TABs
  std::size_t column_ = 0;      // columns the reader sees since the paragraph began
  bool afterCr_ = false;        // a line feed next belongs to that line end
  bool paragraphStart_ = true;  // nothing written since the last line end
  bool endsWithLineEnd_ = false;
  // 4. the target character set
  TextCharset charset_;
  bool markPending_;  // a UTF-8 document's mark is yet to be written
  bool stopAtMiss_ = false;
  bool missed_ = false;
  Cp437Target target_;
  CodeCharacterTally tally_;
  ConversionReport report_;
};

struct ConvertedText {
  std::string bytes;  // empty when the text was refused
  ConversionReport report;
};

// A whole text at once.
ConvertedText ConvertText(std::string_view utf8, const CodeCharacters& codes = {},
                          TextCharset charset = TextCharset::CodePage437);

// The way back: the stored text of a self-displaying file as UTF-8 with LF
// line ends, fed piece by piece so that no text is ever held whole. Packing
// what comes out gives the stored bytes again whenever they came from a
// UTF-8 text: code page 437 bytes become their glyphs, the pictures of the
// control characters included (TAB, form feed and byte 0 stay as they are),
// and a CR LF becomes LF. A CR alone, which only an unconverted text holds,
// stays a CR.
class TextRestorer {
 public:
  std::string Piece(std::string_view stored);
  // What a CR held back at the very end of the text still owes.
  std::string Finish();

 private:
  void Put(std::string& out, std::uint8_t c);
  bool heldCr_ = false;  // a CR waits for the next byte to tell a line end
};

}  // namespace vellorin::pack
