// The text that packing puts behind the viewer: read piece by piece in its
// encoding and converted for the viewer, or taken byte for byte with --raw;
// with the warnings and refusals a user sees about it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pack/code_characters.h"
#include "pack/encoding_guess.h"
#include "pack/text_conversion.h"

namespace vellorin::pack {

// The character set a text is packed in: UTF-8 when it has a character
// that code page 437 lacks and the viewer shows UTF-8, else code page 437
// (as every text was before UTF-8 documents); or the one asked for.
enum class PackCharset { Auto, CodePage437, Utf8 };

struct TextOptions {
  bool Raw = false;        // byte for byte, unconverted
  std::string Encoding;    // what the text is written in; empty: UTF-8
  CodeCharacters Codes{};  // the code characters of the settings it is packed with
  PackCharset Charset = PackCharset::Auto;
  bool ViewerReadsUtf8 = true;  // the viewer it goes behind shows UTF-8 documents
};

// Where the packed text goes, piece by piece.
struct TextSink {
  std::function<void(std::string_view)> Write;
  // Throws away all that Write was given, for a text packed again from its
  // start; empty where the output cannot take back what it got (standard
  // output, a device).
  std::function<void()> Restart;
};

// Reads the text of input (a file, or "-" for standard input) piece by piece
// and hands what it becomes to sink, so that no text is ever held whole.
// Without --charset, a file is converted to code page 437 until a character
// that the set lacks shows it to be a UTF-8 document, and then again from
// its start; any other input is first looked at that far.
// A byte that is not UTF-8, or not in the named encoding, is refused as soon
// as it is read, with where it stands; so is a text in the shape of UTF-16.
// Returns the warnings about the text, one a line, for the caller to show
// once the output is complete. Throws Failure; Interrupted on a signal.
std::vector<std::string> PackText(const std::string& input, const TextOptions& options, const TextSink& sink);

// What the viewer will make of a text packed byte for byte, fed piece by
// piece: an empty text cannot be opened, a line feed without a CR before it
// ends no paragraph, the last character of a text without a final CR LF is
// not shown, and code characters switch colours.
class RawTextCheck {
 public:
  explicit RawTextCheck(const CodeCharacters& codes = {});
  void Piece(std::string_view bytes);
  // One warning a line.
  std::vector<std::string> Warnings() const;

 private:
  CodeCharacterTally tally_;
  TextPosition position_;  // of the next byte, columns counted in bytes
  std::uint64_t size_ = 0;
  std::uint64_t loneLineFeeds_ = 0;
  TextPosition firstLoneLineFeed_;
  char last_ = 0;
  char beforeLast_ = 0;
};

// The warnings about characters the conversion replaced or stood in for.
std::vector<std::string> ConversionWarnings(const ConversionReport& report);

// The one-line refusal of a text that is not UTF-8: where its first bad
// byte is, and a hint at --encoding, from the shape of its first bytes.
std::string NotUtf8Message(const std::string& label, Utf16Shape shape, const ConversionReport& refused);

}  // namespace vellorin::pack
