// What the first bytes of a text say about an encoding its author did not
// name: UTF-16 shows itself by its byte-order mark, or, without one, by a
// NUL in every other byte wherever it writes a Latin letter, a digit, a
// space or a line end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vellorin::pack {

enum class Utf16Shape { None, ByteOrderMark, LittleEndian, BigEndian };

// How many first bytes of a text the guess looks at.
inline constexpr std::size_t GuessSampleSize = 4096;

// The shape of the text's first bytes (at most GuessSampleSize are looked at).
Utf16Shape GuessUtf16(std::string_view start);

// "it looks like UTF-16LE: give --encoding UTF-16LE"; empty for None.
std::string Utf16Advice(Utf16Shape shape);

}  // namespace vellorin::pack
