/*
 * Works out the length of an ELF program from its headers, in either class and byte order. The
 * length is the furthest end of the file header, the program header table, the section header
 * table and each segment's file data. ReadElfHeaders reads the fields through pread at fixed
 * offsets and also keeps the machine and every segment. Both ElfFileLength overloads reduce its
 * result to the length alone.
 */
#include "format/elf_length.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace vellorin {
namespace {

// Where a field lies in a header, and how wide it is.
struct Field {
  std::size_t Offset;
  std::size_t Width;
};

// The places of the fields that the length depends on, for one class.
struct ClassLayout {
  std::size_t HeaderSize;
  Field ProgramHeadersAt, SectionHeadersAt, HeaderSizeField;
  Field ProgramHeaderSize, ProgramHeaderCount, SectionHeaderSize, SectionHeaderCount;
  std::size_t SegmentSize;
  Field SegmentType, SegmentOffset, SegmentFileSize;
};

// A 32-bit header is 52 bytes with the program header offset at 28, 4 wide; a 64-bit one is 64
// bytes with it at 32, 8 wide. Segment entries are 32 and 56 bytes.
constexpr ClassLayout kElf32{52, {28, 4}, {32, 4}, {40, 2}, {42, 2}, {44, 2}, {46, 2}, {48, 2},
                             32, {0, 4}, {4, 4}, {16, 4}};
constexpr ClassLayout kElf64{64, {32, 8}, {40, 8}, {52, 2}, {54, 2}, {56, 2}, {58, 2}, {60, 2},
                             56, {0, 4}, {8, 8}, {32, 8}};
constexpr Field kMachine{18, 2};
constexpr unsigned char kMagic[4] = {0x7f, 'E', 'L', 'F'};
constexpr std::size_t kClassAt = 4, kDataAt = 5;
constexpr unsigned char kClass32 = 1, kClass64 = 2, kLittleEndian = 1, kBigEndian = 2;
// Large enough for a 64-bit file header and for a 56-byte segment entry, so one size serves both
// buffers.
constexpr std::size_t kLargestHeader = 64;

bool ReadAt(int fd, void* buffer, std::size_t count, std::uint64_t offset) {
  // A short read counts as failure, so any piece past the end of the file fails.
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

// Builds the value most significant byte first: bytes 34 12, width 2, little-endian, give 0x1234.
std::uint64_t ElfField(const unsigned char* bytes, std::size_t width, bool bigEndian) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    const std::size_t byte = bigEndian ? i : width - 1 - i;
    value = value << 8 | bytes[byte];
  }
  return value;
}

std::optional<ElfHeaders> ReadElfHeaders(int fd) {
  unsigned char header[kLargestHeader];
  // Only the magic and the class and data bytes are read first, because the header's size depends
  // on the class.
  if (!ReadAt(fd, header, sizeof kMagic + 2, 0) || std::memcmp(header, kMagic, sizeof kMagic) != 0) {
    return std::nullopt;
  }
  const unsigned char elfClass = header[kClassAt];
  const unsigned char data = header[kDataAt];
  if ((elfClass != kClass32 && elfClass != kClass64) || (data != kLittleEndian && data != kBigEndian)) {
    return std::nullopt;
  }
  ElfHeaders elf;
  elf.Wide = elfClass == kClass64;
  elf.BigEndian = data == kBigEndian;
  const ClassLayout& layout = elf.Wide ? kElf64 : kElf32;
  if (!ReadAt(fd, header, layout.HeaderSize, 0)) return std::nullopt;
  const auto field = [&](const unsigned char* bytes, Field f) { return ElfField(bytes + f.Offset, f.Width, elf.BigEndian); };
  elf.Machine = static_cast<std::uint16_t>(field(header, kMachine));
  const std::uint64_t programHeadersAt = field(header, layout.ProgramHeadersAt);
  const std::uint64_t sectionHeadersAt = field(header, layout.SectionHeadersAt);
  const std::uint64_t programHeaderSize = field(header, layout.ProgramHeaderSize);
  const std::uint64_t programHeaderCount = field(header, layout.ProgramHeaderCount);
  // A header that claims to be shorter than its class's layout is refused.
  if (field(header, layout.HeaderSizeField) < layout.HeaderSize) return std::nullopt;
  // Entries shorter than the fields read are refused; longer ones are stepped over by
  // programHeaderSize.
  if (programHeaderCount > 0 && programHeaderSize < layout.SegmentSize) return std::nullopt;
  // The linker and strip put the section header table last; without one,
  // the furthest end of a segment or of the program headers is the end.
  std::uint64_t end = layout.HeaderSize;
  // An offset of 0 means there is no section header table.
  if (sectionHeadersAt != 0) {
    const auto table = PieceEnd(sectionHeadersAt, field(header, layout.SectionHeaderCount),
                                field(header, layout.SectionHeaderSize));
    if (!table) return std::nullopt;
    end = std::max(end, *table);
  }
  const auto programHeaders = PieceEnd(programHeadersAt, programHeaderCount, programHeaderSize);
  if (!programHeaders) return std::nullopt;
  end = std::max(end, *programHeaders);
  // PieceEnd has already bounded the whole table, so programHeadersAt + i * programHeaderSize
  // cannot overflow.
  for (std::uint64_t i = 0; i < programHeaderCount; ++i) {
    unsigned char bytes[kLargestHeader];
    if (!ReadAt(fd, bytes, layout.SegmentSize, programHeadersAt + i * programHeaderSize)) return std::nullopt;
    const ElfSegment segment{static_cast<std::uint32_t>(field(bytes, layout.SegmentType)),
                             field(bytes, layout.SegmentOffset), field(bytes, layout.SegmentFileSize)};
    const auto segmentEnd = PieceEnd(segment.Offset, 1, segment.FileSize);
    if (!segmentEnd) return std::nullopt;
    end = std::max(end, *segmentEnd);
    elf.Segments.push_back(segment);
  }
  // Every end passed PieceEnd, so end fits in int64_t.
  elf.Length = static_cast<std::int64_t>(end);
  return elf;
}

std::optional<std::int64_t> ElfFileLength(int fd) {
  const auto elf = ReadElfHeaders(fd);
  if (!elf) return std::nullopt;
  return elf->Length;
}

std::optional<std::int64_t> ElfFileLength(const std::string& path) {
  // The descriptor is closed whether or not the headers read.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  const auto length = ElfFileLength(fd);
  close(fd);
  return length;
}

}  // namespace vellorin
