#include "pack/encoding_guess.h"

namespace vellorin::pack {

Utf16Shape GuessUtf16(std::string_view start) {
  if (start.substr(0, 2) == "\xFF\xFE" || start.substr(0, 2) == "\xFE\xFF") return Utf16Shape::ByteOrderMark;
  start = start.substr(0, GuessSampleSize);
  const std::size_t pairs = start.size() / 2;
  std::size_t nulFirst = 0;   // pairs whose first byte is NUL: big-endian ASCII
  std::size_t nulSecond = 0;  // pairs whose second byte is NUL: little-endian ASCII
  for (std::size_t k = 0; k < pairs; ++k) {
    nulFirst += start[2 * k] == '\0';
    nulSecond += start[2 * k + 1] == '\0';
  }
  // NULs on one side only, and often enough that they are no stray byte in
  // a long text: an eighth of the characters at least (spaces and line ends
  // alone give that in most scripts).
  auto shaped = [pairs](std::size_t side, std::size_t other) {
    return side > 0 && other * 8 < side && side * 8 >= pairs;
  };
  if (shaped(nulSecond, nulFirst)) return Utf16Shape::LittleEndian;
  if (shaped(nulFirst, nulSecond)) return Utf16Shape::BigEndian;
  return Utf16Shape::None;
}

std::string Utf16Advice(Utf16Shape shape) {
  switch (shape) {
    case Utf16Shape::None:
      return {};
    case Utf16Shape::ByteOrderMark:
      return "it looks like UTF-16 (it starts with a byte-order mark): give --encoding UTF-16";
    case Utf16Shape::LittleEndian:
      return "it looks like UTF-16LE: give --encoding UTF-16LE";
    case Utf16Shape::BigEndian:
      return "it looks like UTF-16BE: give --encoding UTF-16BE";
  }
  return {};
}

}  // namespace vellorin::pack
