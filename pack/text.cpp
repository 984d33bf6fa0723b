#include "pack/text.h"

#include <cstdio>
#include <iostream>

#include "pack/failure.h"
#include "pack/inputs.h"
#include "pack/text_encoding.h"
#include "pack/utf8_document.h"

namespace vellorin::pack {
namespace {

std::string Where(const TextPosition& position) {
  return "line " + std::to_string(position.Line) + ", column " + std::to_string(position.Column);
}

// The byte-order marks of UTF-16, the usual reason a text is not UTF-8 from
// its very first byte.
bool LooksLikeUtf16(std::string_view text) {
  return text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF";
}

void Warn(const std::string& input, const std::string& warning) {
  std::cerr << "vellorin-pack: warning: " << input << ": " << warning << "\n";
}

}  // namespace

std::vector<std::string> RawTextWarnings(std::string_view text) {
  if (text.empty()) {
    return {"the text is empty, and the viewer cannot open a file without text (runtime error 100); "
            "without --raw it becomes one empty paragraph"};
  }
  if (text.size() < 2 || text.substr(text.size() - 2) != "\r\n") {
    return {"the text does not end with CR LF, so the viewer will not show its last character"};
  }
  return {};
}

std::string NotUtf8Message(const std::string& input, std::string_view text, const ConvertedText& refused) {
  char byte[8];
  std::snprintf(byte, sizeof byte, "0x%02X", refused.invalidByte);
  std::string message = input + ": not UTF-8 at " + Where(*refused.invalid) + " (byte " + byte + "); ";
  if (LooksLikeUtf16(text)) return message + "it looks like UTF-16: give --encoding UTF-16";
  return message + "name its encoding with --encoding (LATIN1 or WINDOWS-1252, say)";
}

std::string PackedText(const std::string& input, bool raw, const std::string& encoding, PackCharset charset,
                       bool viewerReadsUtf8) {
  std::string text = ReadWholeFile(input);
  if (raw) {
    for (const std::string& warning : RawTextWarnings(text)) Warn(input, warning);
    return text;
  }
  if (!encoding.empty()) {
    DecodedText decoded = DecodeToUtf8(text, encoding);
    if (decoded.Invalid) {
      throw Failure{input + ": not " + encoding + " text at " + Where(*decoded.Invalid) +
                    " (counted in the characters before it)"};
    }
    text = std::move(decoded.Utf8);
  }
  const bool utf8 = charset == PackCharset::Utf8 ||
                    (charset == PackCharset::Auto && viewerReadsUtf8 && !FitsCodePage437(text));
  ConvertedText converted = utf8 ? ConvertToUtf8Document(text) : ConvertText(text);
  if (converted.invalid) throw Failure{NotUtf8Message(input, text, converted)};
  if (converted.replaced > 0) {
    Warn(input, std::to_string(converted.replaced) +
                    " character(s) have no equivalent in the viewer's character set and were replaced by '?'");
  }
  return std::move(converted.bytes);
}

}  // namespace vellorin::pack
