// The length of a PE executable (a Windows program) as its own headers
// describe it: the headers and the raw data of its sections. Whatever follows
// (the display settings, the password block and the text of a self-displaying
// file) lies beyond it, so the Windows viewer finds its appended blocks there,
// as the Linux viewer does through its ELF headers.
//
// The headers come from a file that someone sent: every offset and size in
// them is checked against the file's size before it is used, and every field
// is read through a byte reader that knows the format is little-endian,
// never by laying a structure over the bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace vellorin {

// Fills buffer with the file's bytes from offset on; false when it cannot
// (the caller's file is shorter, or a read failed).
using PeReadAt = std::function<bool(std::uint64_t offset, std::span<std::uint8_t> buffer)>;

// The offset where a PE program's own bytes end, for a file of fileSize
// bytes; nothing when the file is not a PE program, or when its headers name
// a place beyond its end.
std::optional<std::int64_t> PeFileLength(std::int64_t fileSize, const PeReadAt& readAt);

// The same for a file held in memory.
std::optional<std::int64_t> PeFileLength(std::span<const std::uint8_t> file);

// The machine a PE program is built for (0x8664 for x86-64), read with the
// same care; nothing when the file is no PE program.
std::optional<std::uint16_t> PeMachine(std::int64_t fileSize, const PeReadAt& readAt);

// Where a section's raw data lies in the file.
struct PeSection {
  std::uint32_t Offset;
  std::uint32_t Size;  // 0 for a section without data in the file

  bool operator==(const PeSection&) const = default;
};

// The first section called name (at most 8 bytes, as the format keeps
// them), read with the same care; nothing when the file is no PE program,
// has no such section, or has any section beyond its end. The Windows
// viewer keeps its version note in the section ".version".
std::optional<PeSection> FindPeSection(std::int64_t fileSize, const PeReadAt& readAt, std::string_view name);

}  // namespace vellorin
