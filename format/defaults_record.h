// The 21 display settings that travel from the defaults editor, through
// "VELLORIN.DEF" and the packing tool, into a self-displaying file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vellorin {

// Byte-for-byte image of the record: 21 unsigned bytes, no header, no padding.
struct DefaultsRecord {
  std::uint8_t BorderAttr;    // attribute of every border character
  std::uint8_t BorderStyle;   // BorderNone, BorderSingle, anything else double
  std::uint8_t BorderLeft;    // frame columns and rows; also the key-line window
  std::uint8_t BorderRight;
  std::uint8_t BorderTop;
  std::uint8_t BorderBottom;
  std::uint8_t TextLeft;      // the text window, screen coordinates, inclusive
  std::uint8_t TextRight;
  std::uint8_t TextTop;
  std::uint8_t TextBottom;
  std::uint8_t KeyLinePos;    // KeyLineBottom, KeyLineTop, anything else none
  std::uint8_t KeyLineStyle;  // KeyLineWide or narrow (any other value)
  std::uint8_t KeyLineAttr;
  std::uint8_t Color1Attr;    // main text colour and its code character
  std::uint8_t Color1Code;
  std::uint8_t Color2Attr;
  std::uint8_t Color2Code;
  std::uint8_t Color3Attr;
  std::uint8_t Color3Code;
  std::uint8_t Color4Attr;
  std::uint8_t Color4Code;
};
static_assert(sizeof(DefaultsRecord) == 21, "the record is stored byte for byte");

inline constexpr std::uint8_t BorderNone = 0;
inline constexpr std::uint8_t BorderSingle = 1;
inline constexpr std::uint8_t BorderDouble = 2;
inline constexpr std::uint8_t KeyLineBottom = 1;
inline constexpr std::uint8_t KeyLineTop = 2;
inline constexpr std::uint8_t KeyLineWide = 1;
inline constexpr std::uint8_t KeyLineNarrow = 2;

inline constexpr std::size_t DefaultsRecordSize = 21;
inline constexpr std::size_t PasswordBlockSize = 21;
inline constexpr std::size_t MaxPasswordLength = 20;
// The record and the password block together, as they follow the stub.
inline constexpr std::size_t AppendedBlocksSize = DefaultsRecordSize + PasswordBlockSize;

// The record that a packing tool uses when it is given none: no border,
// a one-column margin each side, the key line on row 25, four colours on
// light grey switched by ~ + { }.
inline constexpr std::array<std::uint8_t, 21> ExampleRecordBytes = {
    0x00, 0x00, 0x01, 0x50, 0x01, 0x19, 0x02, 0x4F, 0x01, 0x18, 0x01,
    0x01, 0x17, 0x71, 0x7E, 0x74, 0x2B, 0x70, 0x7B, 0x7E, 0x7D};

}  // namespace vellorin
