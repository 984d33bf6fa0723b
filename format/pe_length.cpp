#include "format/pe_length.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vellorin {
namespace {

// The parts of the format this reader needs, as offsets and sizes in bytes.
constexpr std::size_t kDosHeaderSize = 64;
constexpr std::uint64_t kNewHeaderPointerAt = 0x3C;  // e_lfanew, 32 bits
constexpr std::size_t kSignatureAndCoffSize = 4 + 20;  // "PE\0\0" and the file header
constexpr std::size_t kMachineAt = 4;                // after the signature
constexpr std::size_t kSectionCountAt = 4 + 2;       // after Machine
constexpr std::size_t kOptionalSizeAt = 4 + 16;      // SizeOfOptionalHeader
// SizeOfHeaders sits at the same place in the optional header of 32-bit and
// 64-bit programs; the header is at least this long to hold it.
constexpr std::size_t kSizeOfHeadersAt = 60;
constexpr std::size_t kOptionalNeeded = kSizeOfHeadersAt + 4;
constexpr std::uint16_t kMagicPe32 = 0x10B;
constexpr std::uint16_t kMagicPe32Plus = 0x20B;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kRawSizeAt = 16;     // SizeOfRawData
constexpr std::size_t kRawPointerAt = 20;  // PointerToRawData

// Little-endian fields of a piece of header read into memory. A field that
// does not lie wholly inside the piece reads as nothing.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::optional<std::uint16_t> U16(std::size_t at) const {
    if (at > bytes_.size() || bytes_.size() - at < 2) return std::nullopt;
    return static_cast<std::uint16_t>(bytes_[at] | bytes_[at + 1] << 8);
  }

  std::optional<std::uint32_t> U32(std::size_t at) const {
    const auto low = U16(at);
    const auto high = U16(at + 2);
    if (!low || !high) return std::nullopt;
    return static_cast<std::uint32_t>(*low) | static_cast<std::uint32_t>(*high) << 16;
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

// Reads a piece of header that must lie inside the file.
class HeaderFile {
 public:
  HeaderFile(std::int64_t size, const PeReadAt& readAt) : size_(size), readAt_(readAt) {}

  bool Holds(std::uint64_t offset, std::uint64_t count) const {
    return size_ >= 0 && offset <= static_cast<std::uint64_t>(size_) &&
           count <= static_cast<std::uint64_t>(size_) - offset;
  }

  bool Read(std::uint64_t offset, std::span<std::uint8_t> buffer) const {
    return Holds(offset, buffer.size()) && readAt_(offset, buffer);
  }

 private:
  std::int64_t size_;
  const PeReadAt& readAt_;
};

// A section's name (8 bytes, NUL-padded) and where its raw data lies; a
// section without raw data (uninitialised data) has RawSize 0, and its file
// pointer means nothing.
struct SectionHeader {
  std::array<std::uint8_t, 8> Name;
  std::uint32_t RawPointer;
  std::uint32_t RawSize;
};

// What the headers say, once every place they name is known to be inside
// the file.
struct Headers {
  std::uint16_t Machine;
  std::uint32_t HeadersSize;
  std::uint64_t TableAt;
  std::uint16_t SectionCount;
};

std::optional<Headers> ReadHeaders(const HeaderFile& file) {
  std::array<std::uint8_t, kDosHeaderSize> dos{};
  if (!file.Read(0, dos) || dos[0] != 'M' || dos[1] != 'Z') return std::nullopt;
  const std::uint32_t newHeaderAt = *ByteReader(dos).U32(kNewHeaderPointerAt);

  std::array<std::uint8_t, kSignatureAndCoffSize> coff{};
  if (!file.Read(newHeaderAt, coff) || std::memcmp(coff.data(), "PE\0\0", 4) != 0) return std::nullopt;
  const ByteReader coffReader(coff);
  const std::uint16_t machine = *coffReader.U16(kMachineAt);
  const std::uint16_t sectionCount = *coffReader.U16(kSectionCountAt);
  const std::uint16_t optionalSize = *coffReader.U16(kOptionalSizeAt);
  if (optionalSize < kOptionalNeeded) return std::nullopt;

  const std::uint64_t optionalAt = static_cast<std::uint64_t>(newHeaderAt) + kSignatureAndCoffSize;
  std::array<std::uint8_t, kOptionalNeeded> optional{};
  if (!file.Read(optionalAt, optional)) return std::nullopt;
  const ByteReader optionalReader(optional);
  const std::uint16_t magic = *optionalReader.U16(0);
  if (magic != kMagicPe32 && magic != kMagicPe32Plus) return std::nullopt;
  const std::uint32_t headersSize = *optionalReader.U32(kSizeOfHeadersAt);

  const std::uint64_t tableAt = optionalAt + optionalSize;
  const std::uint64_t tableSize = static_cast<std::uint64_t>(sectionCount) * kSectionHeaderSize;
  if (!file.Holds(0, headersSize) || !file.Holds(tableAt, tableSize)) return std::nullopt;
  return Headers{machine, headersSize, tableAt, sectionCount};
}

// Section index's header; nothing when it cannot be read or its raw data
// lies beyond the file.
std::optional<SectionHeader> ReadSection(const HeaderFile& file, const Headers& headers, std::uint32_t index) {
  std::array<std::uint8_t, kSectionHeaderSize> bytes{};
  if (!file.Read(headers.TableAt + static_cast<std::uint64_t>(index) * kSectionHeaderSize, bytes)) {
    return std::nullopt;
  }
  const ByteReader reader(bytes);
  SectionHeader section{};
  std::copy_n(bytes.begin(), section.Name.size(), section.Name.begin());
  section.RawSize = *reader.U32(kRawSizeAt);
  section.RawPointer = *reader.U32(kRawPointerAt);
  if (section.RawSize != 0 && !file.Holds(section.RawPointer, section.RawSize)) return std::nullopt;
  return section;
}

}  // namespace

std::optional<std::int64_t> PeFileLength(std::int64_t fileSize, const PeReadAt& readAt) {
  const HeaderFile file(fileSize, readAt);
  const auto headers = ReadHeaders(file);
  if (!headers) return std::nullopt;
  // The headers' own length, the section table and every section's data
  // are inside the file; the furthest end of them is the program's.
  std::uint64_t end = std::max<std::uint64_t>(
      headers->HeadersSize, headers->TableAt + std::uint64_t{headers->SectionCount} * kSectionHeaderSize);
  for (std::uint32_t i = 0; i < headers->SectionCount; ++i) {
    const auto section = ReadSection(file, *headers, i);
    if (!section) return std::nullopt;
    // Two 32-bit numbers: their sum fits 64 bits whatever a header says.
    if (section->RawSize != 0) end = std::max(end, std::uint64_t{section->RawPointer} + section->RawSize);
  }
  return static_cast<std::int64_t>(end);
}

std::optional<std::uint16_t> PeMachine(std::int64_t fileSize, const PeReadAt& readAt) {
  const HeaderFile file(fileSize, readAt);
  const auto headers = ReadHeaders(file);
  if (!headers) return std::nullopt;
  return headers->Machine;
}

std::optional<PeSection> FindPeSection(std::int64_t fileSize, const PeReadAt& readAt, std::string_view name) {
  if (name.size() > 8) return std::nullopt;
  const HeaderFile file(fileSize, readAt);
  const auto headers = ReadHeaders(file);
  if (!headers) return std::nullopt;
  std::array<std::uint8_t, 8> wanted{};
  std::copy(name.begin(), name.end(), wanted.begin());
  // Every section is read: a file with one out of place is no program.
  std::optional<PeSection> found;
  for (std::uint32_t i = 0; i < headers->SectionCount; ++i) {
    const auto section = ReadSection(file, *headers, i);
    if (!section) return std::nullopt;
    if (section->Name == wanted && !found) found = PeSection{section->RawPointer, section->RawSize};
  }
  return found;
}

std::optional<std::int64_t> PeFileLength(std::span<const std::uint8_t> bytes) {
  return PeFileLength(static_cast<std::int64_t>(bytes.size()),
                      [bytes](std::uint64_t offset, std::span<std::uint8_t> buffer) {
                        if (offset > bytes.size() || buffer.size() > bytes.size() - offset) return false;
                        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), buffer.size(),
                                    buffer.begin());
                        return true;
                      });
}

}  // namespace vellorin
