// The length of an ELF executable as its own headers describe it: where the
// program ends and anything appended to it begins. The stub finds its
// appended blocks there, so stripping or relinking it never puts them out of
// reach.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vellorin {

// Reads the ELF header (and program headers when needed) of an open file
// descriptor. Nothing when the file is not a 64-bit little-endian ELF file,
// or when its headers name offsets that no file can reach.
std::optional<std::int64_t> ElfFileLength(int fd);
std::optional<std::int64_t> ElfFileLength(const std::string& path);

}  // namespace vellorin
