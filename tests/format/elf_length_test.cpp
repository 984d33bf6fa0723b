/*
 * Tests the ELF header reader and the file length derived from it, mostly on images that ElfImage
 * builds byte by byte for each class and byte order. An image is written to a temporary file, read
 * back through ReadElfHeaders or ElfFileLength, and the parsed class, byte order, machine,
 * segments and length are compared with what was put in. Appended bytes must never count, and
 * images with impossible or foreign header fields must give no result.
 */
#include "format/elf_length.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace vellorin {
namespace {

std::int64_t FileSize(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// A small ELF image of either class and byte order: the header, two program
// headers (a loadable segment and a note), the segments' bytes and, when
// asked, a section header table at the end, each field written as the
// class and byte order put it.
class ElfImage {
 public:
  ElfImage(bool wide, bool bigEndian) : wide_(wide), big_(bigEndian) {}

  // Sizes of the ELF header, a program header and a section header for the image's class: 64, 56
  // and 64 bytes for ELF64; 52, 32 and 40 for ELF32.
  std::string Build(bool withSections) {
    const std::size_t header = wide_ ? 64 : 52;
    const std::size_t segment = wide_ ? 56 : 32;
    const std::size_t section = wide_ ? 64 : 40;
    bytes_.assign(header + 2 * segment, '\0');
    bytes_[0] = 0x7f;
    bytes_.replace(1, 3, "ELF");
    // Identification bytes: class (1 for 32-bit, 2 for 64-bit), data encoding (1 little-endian, 2
    // big-endian) and version 1.
    bytes_[4] = wide_ ? 2 : 1;
    bytes_[5] = big_ ? 2 : 1;
    bytes_[6] = 1;
    Put(16, 2, 2);       // an executable
    Put(18, 2, 0x1234);  // the machine, to see its byte order
    // The loadable segment covers bytes 0 to 1000 and the note 1000 to 1048, so the section table,
    // when present, starts at 1048; three entries make the length 1240 for ELF64 and 1168 for
    // ELF32.
    const std::uint64_t loadEnd = 1000, noteAt = 1000, noteSize = 48;
    const std::uint64_t sectionsAt = noteAt + noteSize;
    if (wide_) {
      // ELF64 places: program header table offset at 32, section header table offset at 40, then
      // header size, program header size and count, and section header size and count from 52.
      Put(32, 8, header);
      Put(40, 8, withSections ? sectionsAt : 0);
      Put(52, 2, header);
      Put(54, 2, segment);
      Put(56, 2, 2);
      Put(58, 2, section);
      Put(60, 2, withSections ? 3 : 0);
      PutSegment64(header, 1, 0, loadEnd);
      PutSegment64(header + segment, 4, noteAt, noteSize);
    } else {
      // The same fields at their ELF32 places, with offsets 4 bytes wide.
      Put(28, 4, header);
      Put(32, 4, withSections ? sectionsAt : 0);
      Put(40, 2, header);
      Put(42, 2, segment);
      Put(44, 2, 2);
      Put(46, 2, section);
      Put(48, 2, withSections ? 3 : 0);
      PutSegment32(header, 1, 0, loadEnd);
      PutSegment32(header + segment, 4, noteAt, noteSize);
    }
    // Filler byte 0x5a pads up to the note's end and through the section table; without sections
    // the image ends at 1048.
    bytes_.resize(sectionsAt + (withSections ? 3 * section : 0), '\x5a');
    return bytes_;
  }

  // Writes one field, big-endian or little-endian as the image is.
  void Put(std::size_t at, std::size_t width, std::uint64_t value) {
    for (std::size_t i = 0; i < width; ++i) {
      // For value 0x1234 and width 2, big-endian writes 0x12 then 0x34, little-endian 0x34 then
      // 0x12.
      const std::size_t shift = 8 * (big_ ? width - 1 - i : i);
      bytes_[at + i] = static_cast<char>(value >> shift & 0xff);
    }
  }

 private:
  // ELF64 program header: type at 0, file offset at 8, size in the file at 32.
  void PutSegment64(std::size_t at, std::uint32_t type, std::uint64_t offset, std::uint64_t size) {
    Put(at, 4, type);
    Put(at + 8, 8, offset);
    Put(at + 32, 8, size);
  }
  // ELF32 program header: type at 0, file offset at 4, size in the file at 16.
  void PutSegment32(std::size_t at, std::uint32_t type, std::uint64_t offset, std::uint64_t size) {
    Put(at, 4, type);
    Put(at + 4, 4, offset);
    Put(at + 16, 4, size);
  }

  bool wide_, big_;
  std::string bytes_;
};

std::string WriteTemp(const std::string& name, const std::string& bytes) {
  const std::string path = ::testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::optional<ElfHeaders> HeadersOf(const std::string& path) {
  // The descriptor is closed whether or not the headers parsed; a path that cannot be opened gives
  // nothing.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  auto headers = ReadElfHeaders(fd);
  close(fd);
  return headers;
}

TEST(ElfLength, TheBuiltStubEndsWhereItsHeadersSay) {
  EXPECT_EQ(ElfFileLength(VELLORIN_STUB_PATH), FileSize(VELLORIN_STUB_PATH));
}

TEST(ElfLength, AppendedBytesDoNotMoveTheEnd) {
  std::ifstream stub(VELLORIN_STUB_PATH, std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(stub), {});
  const std::string path = WriteTemp("elf_length_appended", bytes + std::string(42, '\x01') + "the text\r\n");
  EXPECT_EQ(ElfFileLength(path), static_cast<std::int64_t>(bytes.size()));
  std::remove(path.c_str());
}

// Every class and byte order, with and without a section header table, read
// the same way whatever the byte order of the machine running the test.
TEST(ElfLength, EachClassAndByteOrder) {
  struct Case {
    bool wide, big, sections;
    std::int64_t length;
  };
  // Expected lengths leave out the appended text: 1048 for the segments, plus three section
  // headers when present.
  const Case cases[] = {
      {true, false, true, 1048 + 3 * 64},  {true, false, false, 1048},
      {true, true, true, 1048 + 3 * 64},   {true, true, false, 1048},
      {false, false, true, 1048 + 3 * 40}, {false, false, false, 1048},
      {false, true, true, 1048 + 3 * 40},  {false, true, false, 1048},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.wide ? "ELF64 " : "ELF32 ") + (c.big ? "big-endian" : "little-endian") +
                 (c.sections ? " with sections" : " without sections"));
    ElfImage image(c.wide, c.big);
    const std::string path = WriteTemp("elf_length_case", image.Build(c.sections) + "appended text");
    const auto headers = HeadersOf(path);
    ASSERT_TRUE(headers.has_value());
    EXPECT_EQ(headers->Length, c.length);
    EXPECT_EQ(headers->Wide, c.wide);
    EXPECT_EQ(headers->BigEndian, c.big);
    EXPECT_EQ(headers->Machine, 0x1234);
    ASSERT_EQ(headers->Segments.size(), 2u);
    EXPECT_EQ(headers->Segments[1].Type, 4u);
    EXPECT_EQ(headers->Segments[1].Offset, 1000u);
    EXPECT_EQ(headers->Segments[1].FileSize, 48u);
    std::remove(path.c_str());
  }
}

TEST(ElfLength, FieldsReadInTheFilesByteOrder) {
  const unsigned char bytes[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
  // Bytes 01 02 read little-endian give 0x0201 and big-endian 0x0102; the wider fields follow the
  // same rule.
  EXPECT_EQ(ElfField(bytes, 2, false), 0x0201u);
  EXPECT_EQ(ElfField(bytes, 2, true), 0x0102u);
  EXPECT_EQ(ElfField(bytes, 4, false), 0x04030201u);
  EXPECT_EQ(ElfField(bytes, 4, true), 0x01020304u);
  EXPECT_EQ(ElfField(bytes, 8, false), 0x0807060504030201u);
  EXPECT_EQ(ElfField(bytes, 8, true), 0x0102030405060708u);
}

// Headers that no file can hold, or that are not ELF, give nothing.
TEST(ElfLength, RefusedHeaders) {
  struct Case {
    const char* name;
    bool wide;
    std::size_t at, width;
    std::uint64_t value;
  };
  const Case cases[] = {
      {"unknown class", true, 4, 1, 3},
      {"unknown byte order", true, 5, 1, 0},
      {"header size too small", true, 52, 2, 63},
      {"program header too small", false, 42, 2, 31},
      {"section table past 63 bits", true, 40, 8, 0x7fffffffffffffff},
      {"program headers beyond the file", false, 28, 4, 0xffffff00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The image is big-endian, so each damaging value is written most significant byte first, as
    // Put would write it.
    std::string bytes = ElfImage(c.wide, true).Build(true);
    for (std::size_t i = 0; i < c.width; ++i) {
      const std::size_t shift = 8 * (c.width - 1 - i);
      bytes[c.at + i] = static_cast<char>(c.value >> shift & 0xff);
    }
    const std::string path = WriteTemp("elf_length_refused", bytes);
    EXPECT_EQ(ElfFileLength(path), std::nullopt);
    std::remove(path.c_str());
  }
}

TEST(ElfLength, NotAnElfFile) {
  const std::string path = WriteTemp("elf_length_text", "just some text, long enough to fill an ELF header's sixty-four bytes.");
  EXPECT_EQ(ElfFileLength(path), std::nullopt);
  EXPECT_EQ(ElfFileLength(::testing::TempDir() + "no such file"), std::nullopt);
  // Forty bytes of a real image stop short of the 64-byte ELF64 header.
  const std::string cut = WriteTemp("elf_length_cut", ElfImage(true, false).Build(true).substr(0, 40));
  EXPECT_EQ(ElfFileLength(cut), std::nullopt);
  std::remove(path.c_str());
  std::remove(cut.c_str());
}

}  // namespace
}  // namespace vellorin
