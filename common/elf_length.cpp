#include "common/elf_length.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace vellorin {
namespace {

bool ReadAt(int fd, void* buffer, std::size_t count, std::int64_t offset) {
  return pread(fd, buffer, count, offset) == static_cast<ssize_t>(count);
}

}  // namespace

std::optional<std::int64_t> ElfFileLength(int fd) {
  Elf64_Ehdr header;
  if (!ReadAt(fd, &header, sizeof header, 0)) return std::nullopt;
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_ehsize < sizeof header) {
    return std::nullopt;
  }
  // The linker and strip put the section header table last; without one,
  // the furthest end of a segment or of the program headers is the end.
  std::int64_t end = sizeof header;
  if (header.e_shoff != 0) {
    end = std::max<std::int64_t>(end, static_cast<std::int64_t>(header.e_shoff) +
                                          std::int64_t{header.e_shnum} * header.e_shentsize);
  }
  end = std::max<std::int64_t>(end, static_cast<std::int64_t>(header.e_phoff) +
                                        std::int64_t{header.e_phnum} * header.e_phentsize);
  for (int i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment;
    if (!ReadAt(fd, &segment, sizeof segment,
                static_cast<std::int64_t>(header.e_phoff) + std::int64_t{i} * header.e_phentsize)) {
      return std::nullopt;
    }
    end = std::max<std::int64_t>(end, static_cast<std::int64_t>(segment.p_offset + segment.p_filesz));
  }
  return end;
}

std::optional<std::int64_t> ElfFileLength(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  const auto length = ElfFileLength(fd);
  close(fd);
  return length;
}

}  // namespace vellorin
