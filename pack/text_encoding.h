// Texts written in another encoding than UTF-8 (Latin-1, Windows-1252,
// UTF-16 with its byte-order mark...), read through the C library's iconv
// before they are converted for the viewer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pack/text_conversion.h"

namespace vellorin::pack {

struct DecodedText {
  std::string Utf8;
  // Where the first bytes that are not text in that encoding stand, counted
  // in the characters decoded before them; Utf8 is then incomplete.
  std::optional<TextPosition> Invalid;
};

// Decodes bytes written in the named encoding. An encoding that iconv does
// not know is a usage error: throws Failure with code 2.
DecodedText DecodeToUtf8(std::string_view bytes, const std::string& encoding);

}  // namespace vellorin::pack
