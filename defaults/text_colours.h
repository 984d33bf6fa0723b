// The record's four text colours by number, 1 to 4, so the dialogue and the
// labels can treat them alike.
#pragma once

#include <array>
#include <cstdint>

#include "format/defaults_record.h"

namespace vellorin::defaults {

inline constexpr std::array<std::uint8_t DefaultsRecord::*, 4> ColourAttrFields = {
    &DefaultsRecord::Color1Attr, &DefaultsRecord::Color2Attr, &DefaultsRecord::Color3Attr,
    &DefaultsRecord::Color4Attr};
inline constexpr std::array<std::uint8_t DefaultsRecord::*, 4> ColourCodeFields = {
    &DefaultsRecord::Color1Code, &DefaultsRecord::Color2Code, &DefaultsRecord::Color3Code,
    &DefaultsRecord::Color4Code};

// The attribute of text colour n (1 to 4).
inline std::uint8_t& ColourAttr(DefaultsRecord& record, int n) { return record.*ColourAttrFields[n - 1]; }
inline std::uint8_t ColourAttr(const DefaultsRecord& record, int n) {
  return record.*ColourAttrFields[n - 1];
}

// The code character of text colour n (1 to 4); 0 for none.
inline std::uint8_t& ColourCode(DefaultsRecord& record, int n) { return record.*ColourCodeFields[n - 1]; }
inline std::uint8_t ColourCode(const DefaultsRecord& record, int n) {
  return record.*ColourCodeFields[n - 1];
}

// The ink that text colour n is shown in: its attribute's foreground.
inline std::uint8_t ColourInk(const DefaultsRecord& record, int n) {
  return static_cast<std::uint8_t>(ColourAttr(record, n) & 0x0F);
}

}  // namespace vellorin::defaults
