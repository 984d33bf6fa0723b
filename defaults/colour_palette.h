// The two colour menus of the dialogue: which colour each digit key picks,
// and how the menu names it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vellorin::defaults {

struct ColourChoice {
  std::uint8_t Colour;               // PC colour number
  std::string_view MenuLine;         // as the border and text colour menus write it
  std::string_view KeyLineMenuLine;  // as the key line foreground menu writes it
};

// Eight choices, picked by the digits 1 to 8.
using Palette = std::array<ColourChoice, 8>;

// Screen and key line backgrounds: the eight colours a background can take.
inline constexpr Palette BackgroundPalette = {{
    {0, "       1. Black", "       1. Black"},
    {1, "       2. Blue", "       2. Blue"},
    {2, "       3. Green", "       3. Green"},
    {3, "       4. Cyan", "       4. Cyan"},
    {4, "       5. Red", "       5. Red"},
    {5, "       6. Magenta", "       6. Magenta"},
    {6, "       7. Brown", "       7. Brown"},
    {7, "       8. Light Gray", "       8. Light Gray"},
}};

// Border, key line foreground and text colours. Cyan, magenta and brown are
// left out; the key line menu spells two names differently.
inline constexpr Palette ForegroundPalette = {{
    {0, "       1. Black", "       1. Black"},
    {1, "       2. Blue", "       2. Blue"},
    {2, "       3. Green", "       3. Green"},
    {4, "       4. Red", "       4. Red"},
    {8, "       5. Darkgray", "       5. Dark Gray"},
    {14, "       6. Yellow", "       6. Yellow"},
    {7, "       7. Lightgray", "       7. Light Gray"},
    {15, "       8. White", "       8. White"},
}};

// The colour that a digit key '1' to '8' picks from a palette.
constexpr std::uint8_t PaletteColour(const Palette& palette, std::uint8_t digit) {
  return palette[static_cast<std::size_t>(digit - '1')].Colour;
}

}  // namespace vellorin::defaults
