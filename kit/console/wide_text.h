// Text between the program's own strings (UTF-8 paths and arguments, code
// page 437 screen text) and the UTF-16 of the Windows system interface.
#pragma once

#include <string>
#include <string_view>

namespace vellorin::wide {

std::wstring FromUtf8(std::string_view text);
std::string ToUtf8(std::wstring_view text);

// Code page 437 bytes as the UTF-16 of their glyphs; bytes below 128 stay
// themselves, so line ends and BEL keep their meaning.
std::wstring FromCp437(std::string_view text);

}  // namespace vellorin::wide
