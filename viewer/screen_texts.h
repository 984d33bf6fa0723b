// Texts and box characters that the stub shows and the defaults editor
// previews; both must draw exactly the same screen.
#pragma once

#include <cstdint>
#include <string_view>

namespace vellorin {

// \x18 and \x19 are the up and down arrows of the PC character set.
inline constexpr std::string_view KeyLineFullText =
    "   Use Keys:   \x18   \x19   PgUp   PgDn   Home   End;   Alt-P prints;   ESC exits.   ";
inline constexpr std::string_view KeyLineWideText =
    "  \x18  \x19  PgUp  PgDn  Home  End;  Alt-P prints;  ESC exits.   ";
inline constexpr std::string_view KeyLineNarrowText = " \x18  \x19  PgUp  PgDn  Home  End  Alt-P  ESC  ";
static_assert(KeyLineFullText.size() == 80);
static_assert(KeyLineWideText.size() == 60);
static_assert(KeyLineNarrowText.size() == 42);

// What the stub says when a file's password is missing, when the one given
// is not the file's, and when more than the password is given.
inline constexpr std::string_view PasswordRefusalText =
    "Access to this file requires a password on the command line.";
inline constexpr std::string_view WrongPasswordText = "Wrong password.";
inline constexpr std::string_view PasswordNotAloneText = "The password must be the only argument.";

struct BorderChars {
  std::uint8_t TopLeft, TopRight, BottomLeft, BottomRight, Vertical, Horizontal;
};
inline constexpr BorderChars SingleLineBorder = {0xDA, 0xBF, 0xC0, 0xD9, 0xB3, 0xC4};
inline constexpr BorderChars DoubleLineBorder = {0xC9, 0xBB, 0xC8, 0xBC, 0xBA, 0xCD};

}  // namespace vellorin
