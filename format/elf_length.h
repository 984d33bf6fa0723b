// The length of an ELF executable as its own headers describe it: where the
// program ends and anything appended to it begins. The stub finds its
// appended blocks there, so stripping or relinking it never puts them out of
// reach. Viewers are built for several architectures, so the headers are
// read in the file's own word size (ELF32 or ELF64) and byte order, never
// the reading machine's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellorin {

// Reads one unsigned field of width bytes (1, 2, 4 or 8) in the byte order
// of the file it came from. Every multi-byte field of a viewer's headers
// and notes goes through here.
std::uint64_t ElfField(const unsigned char* bytes, std::size_t width, bool bigEndian);

// A loadable or other segment, as its program header describes it.
struct ElfSegment {
  std::uint32_t Type = 0;
  std::uint64_t Offset = 0;
  std::uint64_t FileSize = 0;
};

// What the headers say about the whole file.
struct ElfHeaders {
  bool Wide = false;       // ELF64; else ELF32
  bool BigEndian = false;  // the file's byte order
  std::uint16_t Machine = 0;
  std::int64_t Length = 0;  // where the program ends
  std::vector<ElfSegment> Segments;
};

// Reads the ELF header and program headers of an open file descriptor.
// Nothing when the file is not an ELF file of either class and byte order,
// or when its headers name offsets that no file can reach.
std::optional<ElfHeaders> ReadElfHeaders(int fd);

std::optional<std::int64_t> ElfFileLength(int fd);
std::optional<std::int64_t> ElfFileLength(const std::string& path);

}  // namespace vellorin
