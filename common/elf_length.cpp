#include "common/elf_length.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace vellorin {
namespace {

bool ReadAt(int fd, void* buffer, std::size_t count, std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
  return pread(fd, buffer, count, static_cast<off_t>(offset)) == static_cast<ssize_t>(count);
}

// The end of a piece that starts at offset and holds count items of size
// bytes; nothing when a hostile header makes it overflow 63 bits.
std::optional<std::uint64_t> PieceEnd(std::uint64_t offset, std::uint64_t count, std::uint64_t size) {
  std::uint64_t bytes = 0;
  std::uint64_t end = 0;
  if (__builtin_mul_overflow(count, size, &bytes) || __builtin_add_overflow(offset, bytes, &end) ||
      end > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return std::nullopt;
  }
  return end;
}

}  // namespace

std::optional<std::int64_t> ElfFileLength(int fd) {
  Elf64_Ehdr header;
  if (!ReadAt(fd, &header, sizeof header, 0)) return std::nullopt;
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_ehsize < sizeof header) {
    return std::nullopt;
  }
  if (header.e_phnum > 0 && header.e_phentsize < sizeof(Elf64_Phdr)) return std::nullopt;
  // The linker and strip put the section header table last; without one,
  // the furthest end of a segment or of the program headers is the end.
  std::uint64_t end = sizeof header;
  if (header.e_shoff != 0) {
    const auto table = PieceEnd(header.e_shoff, header.e_shnum, header.e_shentsize);
    if (!table) return std::nullopt;
    end = std::max(end, *table);
  }
  const auto programHeaders = PieceEnd(header.e_phoff, header.e_phnum, header.e_phentsize);
  if (!programHeaders) return std::nullopt;
  end = std::max(end, *programHeaders);
  for (std::uint64_t i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment;
    if (!ReadAt(fd, &segment, sizeof segment, header.e_phoff + i * header.e_phentsize)) return std::nullopt;
    const auto segmentEnd = PieceEnd(segment.p_offset, 1, segment.p_filesz);
    if (!segmentEnd) return std::nullopt;
    end = std::max(end, *segmentEnd);
  }
  return static_cast<std::int64_t>(end);
}

std::optional<std::int64_t> ElfFileLength(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  const auto length = ElfFileLength(fd);
  close(fd);
  return length;
}

}  // namespace vellorin
