// Code page 437: the character set of the emulated screen, and of every text
// that the programs show or print.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vellorin::cp437 {

// The Unicode code point of the glyph shown for a screen character. Byte 0
// is a blank cell; 1 to 31 and 127 are their pictures (24 is an up arrow).
char32_t ToUnicode(std::uint8_t c);

// Appends the UTF-8 encoding of the glyph for c.
void AppendUtf8(std::string& out, std::uint8_t c);

// The code page 437 byte whose glyph is u, if any. ASCII maps to itself; a
// picture of a control character maps to its byte, except the pictures of
// TAB, line feed, form feed and carriage return, which text gives meaning.
std::optional<std::uint8_t> FromUnicode(char32_t u);

// Appends the UTF-8 encoding of a code point.
void AppendCodePoint(std::string& out, char32_t u);

}  // namespace vellorin::cp437
