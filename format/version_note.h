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

}  // namespace vellorin
