// The ELF note in which the stub carries its version: owner "vellorin",
// type 1, the version as a NUL-padded string of at most 15 characters.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vellorin {

// The owner name with its terminating NUL, padded to a multiple of four.
inline constexpr char VersionNoteName[12] = "vellorin";
inline constexpr std::uint32_t VersionNoteNameSize = 9;
inline constexpr std::uint32_t VersionNoteType = 1;
inline constexpr std::uint32_t VersionNoteDescSize = 16;

// A second note of the same owner and size names the character sets the
// viewer reads besides code page 437 ("utf-8"); a viewer without it, as
// every one before UTF-8 documents, shows code page 437 only.
inline constexpr std::uint32_t CharsetNoteType = 2;
inline constexpr char CharsetNoteText[] = "utf-8";

}  // namespace vellorin
