// The text that packing puts behind the viewer: read in its encoding,
// converted for the viewer, or taken byte for byte with --raw; with the
// warnings and refusals a user sees about it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pack/text_conversion.h"

namespace vellorin::pack {

// The character set a text is packed in: UTF-8 when it has a character
// that code page 437 lacks and the viewer shows UTF-8, else code page 437
// (as every text was before UTF-8 documents); or the one asked for.
enum class PackCharset { Auto, CodePage437, Utf8 };

// The text of input (a file, or "-" for standard input). Not UTF-8, or not
// in the named encoding, is refused with where the first bad byte lies;
// characters without an equivalent in code page 437 and doubtful raw texts
// are warned about on standard error. Throws Failure.
std::string PackedText(const std::string& input, bool raw, const std::string& encoding,
                       PackCharset charset = PackCharset::Auto, bool viewerReadsUtf8 = true);

// What the viewer will make of a text packed byte for byte, one warning a
// line: an empty text cannot be opened, and without a final CR LF the last
// character is not shown.
std::vector<std::string> RawTextWarnings(std::string_view text);

// The one-line refusal of a text that is not UTF-8: where its first bad
// byte is, and a hint at --encoding.
std::string NotUtf8Message(const std::string& input, std::string_view text, const ConvertedText& refused);

}  // namespace vellorin::pack
