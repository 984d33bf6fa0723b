/*
 * Tests the PE length reader and the section lookup on small 64-bit programs that PeBuilder makes
 * in memory. The length is the furthest of the size of headers and the end of any section's raw
 * data, so bytes appended after it never count. Damaged copies of a good program check that any
 * header or section reaching past the file, and any file lacking the MZ and PE signatures or
 * carrying an unknown optional header magic, gives no result. A reader that records how far it was
 * asked to read checks that the length reader stays inside the file.
 */
#include "format/pe_length.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vellorin {
namespace {

// A section of a hand-made program: where its raw data lies in the file.
struct Section {
  // File offset of the section's raw data; left out of the length when RawSize is 0.
  std::uint32_t RawPointer;
  std::uint32_t RawSize;
  // Written into the 8-byte name field, cut at 8 characters.
  const char* Name = "";
};

// Builds the bytes of a small 64-bit PE program: the DOS header pointing at
// the PE header at 0x80, a 240-byte optional header, the section table, and
// the file padded out to its furthest section, then extra bytes appended.
class PeBuilder {
 public:
  PeBuilder& Sections(std::vector<Section> sections) {
    sections_ = std::move(sections);
    return *this;
  }
  PeBuilder& HeadersSize(std::uint32_t size) {
    headersSize_ = size;
    return *this;
  }
  PeBuilder& Appended(std::size_t count) {
    appended_ = count;
    return *this;
  }

  std::vector<std::uint8_t> Build() const {
    // The file starts at the size of headers and grows to the end of each section that has raw
    // data, so a pointer such as 0xFFFFFFF0 with size 0 adds nothing.
    std::vector<std::uint8_t> file(headersSize_);
    for (const Section& s : sections_) {
      if (s.RawSize != 0) file.resize(std::max<std::size_t>(file.size(), s.RawPointer + s.RawSize));
    }
    // The section table, 40 bytes per entry from kTableAt (0x188), must fit in the file even when
    // the size of headers is smaller.
    file.resize(std::max<std::size_t>(file.size(), kTableAt + sections_.size() * 40));
    file[0] = 'M';
    file[1] = 'Z';
    // e_lfanew at 0x3C points at the PE signature; every field is little-endian.
    Put32(file, 0x3C, kPeAt);
    std::copy_n("PE\0\0", 4, file.begin() + kPeAt);
    // Machine 0x8664 (x86-64), the section count, the optional header size at +20, the PE32+ magic
    // 0x20B at +24, and SizeOfHeaders at offset 60 of the optional header.
    Put16(file, kPeAt + 4, 0x8664);
    Put16(file, kPeAt + 6, static_cast<std::uint16_t>(sections_.size()));
    Put16(file, kPeAt + 20, kOptionalSize);
    Put16(file, kPeAt + 24, 0x20B);
    Put32(file, kPeAt + 24 + 60, headersSize_);
    for (std::size_t i = 0; i < sections_.size(); ++i) {
      const std::string name = sections_[i].Name;
      std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 8), file.begin() + kTableAt + i * 40);
      // Each section entry holds SizeOfRawData at 16 and PointerToRawData at 20.
      Put32(file, kTableAt + i * 40 + 16, sections_[i].RawSize);
      Put32(file, kTableAt + i * 40 + 20, sections_[i].RawPointer);
    }
    file.resize(file.size() + appended_, 0x5A);
    return file;
  }

  static constexpr std::size_t kPeAt = 0x80;
  static constexpr std::uint16_t kOptionalSize = 240;
  static constexpr std::size_t kTableAt = kPeAt + 24 + kOptionalSize;

 private:
  static void Put16(std::vector<std::uint8_t>& f, std::size_t at, std::uint16_t v) {
    f[at] = static_cast<std::uint8_t>(v);
    f[at + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  static void Put32(std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v) {
    Put16(f, at, static_cast<std::uint16_t>(v));
    Put16(f, at + 2, static_cast<std::uint16_t>(v >> 16));
  }

  std::vector<Section> sections_;
  std::uint32_t headersSize_ = 0x400;
  std::size_t appended_ = 0;
};

// Little-endian 32-bit write used to damage built files outside PeBuilder.
void Put32(std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Reads from a file held in memory.
PeReadAt ReaderOf(const std::vector<std::uint8_t>& file) {
  return [&file](std::uint64_t offset, std::span<std::uint8_t> buffer) {
    // Comparing the size against the room left after offset, rather than adding offset and size,
    // keeps a huge offset from wrapping round and passing.
    if (offset > file.size() || buffer.size() > file.size() - offset) return false;
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(offset), buffer.size(), buffer.begin());
    return true;
  };
}

std::optional<PeSection> Find(const std::vector<std::uint8_t>& file, std::string_view name) {
  return FindPeSection(static_cast<std::int64_t>(file.size()), ReaderOf(file), name);
}

struct LengthCase {
  const char* Name;
  std::vector<Section> Sections;
  std::int64_t Length;
};

// Appended bytes (42 bytes of settings and password, then text) never count.
TEST(PeLength, HeadersAndSectionsRawDataMakeTheLength) {
  // In the second case the ends are 0x1600, 0x1000 and 0x1800, and the size-0 section at
  // 0xFFFFFFF0 is skipped, so the length is 0x1800; with no sections only the 0x400 of headers
  // remains.
  const LengthCase cases[] = {
      {"one section", {{0x400, 0x200}}, 0x600},
      {"several sections out of order, one without raw data",
       {{0x1000, 0x600}, {0x400, 0xC00}, {0xFFFFFFF0, 0}, {0x1600, 0x200}},
       0x1800},
      {"no sections", {}, 0x400},
  };
  for (const LengthCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(PeFileLength(PeBuilder().Sections(c.Sections).Build()), c.Length);
    EXPECT_EQ(PeFileLength(PeBuilder().Sections(c.Sections).Appended(42 + 1000).Build()), c.Length);
  }
}

TEST(PeLength, HeadersThatReachBeyondTheFileAreRefused) {
  const auto good = PeBuilder().Sections({{0x400, 0x200}}).Build();
  struct Damage {
    const char* Name;
    std::size_t At;
    std::uint32_t Value;
  };
  const std::size_t section = PeBuilder::kTableAt;
  // The good file is 0x600 bytes, so 0x201 bytes of section data or 0x601 bytes of headers reach
  // one byte past its end; an optional header of 60 bytes cannot hold the 4-byte size of headers
  // at its offset 60.
  const Damage damages[] = {
      {"PE header pointer beyond the end", 0x3C, 0x10000},
      {"PE header pointer at the top of 32 bits", 0x3C, 0xFFFFFFFF},
      {"PE header pointer short of a whole header", 0x3C, static_cast<std::uint32_t>(good.size() - 20)},
      {"section data beyond the end", section + 16, 0x201},
      {"section data far beyond the end", section + 20, 0xFFFFFF00},
      {"headers longer than the file", PeBuilder::kPeAt + 24 + 60, 0x601},
      {"a section table beyond the end", PeBuilder::kPeAt + 6, 0xFFFF},
      {"an optional header too short for its size of headers", PeBuilder::kPeAt + 20, 60},
      {"an optional header too long for the file", PeBuilder::kPeAt + 20, 0xFFFF},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.Name);
    auto file = good;
    // The section count and the optional header size are 16-bit fields, written as two bytes so
    // the field after each stays intact.
    if (d.At == PeBuilder::kPeAt + 6 || d.At == PeBuilder::kPeAt + 20) {
      file[d.At] = static_cast<std::uint8_t>(d.Value);
      file[d.At + 1] = static_cast<std::uint8_t>(d.Value >> 8);
    } else {
      Put32(file, d.At, d.Value);
    }
    EXPECT_EQ(PeFileLength(file), std::nullopt);
  }
}

TEST(PeLength, OtherFilesAreNoPePrograms) {
  const auto good = PeBuilder().Sections({{0x400, 0x200}}).Build();
  auto noMz = good;
  noMz[1] = 'X';
  auto noSignature = good;
  noSignature[PeBuilder::kPeAt + 2] = 'X';
  auto unknownMagic = good;
  unknownMagic[PeBuilder::kPeAt + 24] = 0x07;
  const std::string text = "MZ is how this text starts, and nothing after it is a PE header at all...";
  const std::vector<std::uint8_t> textBytes(text.begin(), text.end());
  EXPECT_EQ(PeFileLength(noMz), std::nullopt);
  EXPECT_EQ(PeFileLength(noSignature), std::nullopt);
  EXPECT_EQ(PeFileLength(unknownMagic), std::nullopt);
  EXPECT_EQ(PeFileLength(textBytes), std::nullopt);
  // 63 bytes stop short of the 4-byte pointer at 0x3C.
  EXPECT_EQ(PeFileLength(std::vector<std::uint8_t>(good.begin(), good.begin() + 63)), std::nullopt);
  EXPECT_EQ(PeFileLength(std::vector<std::uint8_t>{}), std::nullopt);
}

// The reader of the real file is asked only for bytes inside it.
TEST(PeLength, ReadsOnlyInsideTheFile) {
  const auto file = PeBuilder().Sections({{0x400, 0x200}, {0x600, 0x100}}).Build();
  std::uint64_t furthest = 0;
  // This reader does no bounds check of its own; it records the furthest byte asked for, which
  // must stay within the file. Two sections ending at 0x600 and 0x700 give 0x700.
  const auto length = PeFileLength(static_cast<std::int64_t>(file.size()),
                                   [&](std::uint64_t offset, std::span<std::uint8_t> buffer) {
                                     furthest = std::max<std::uint64_t>(furthest, offset + buffer.size());
                                     std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(offset),
                                                 buffer.size(), buffer.begin());
                                     return true;
                                   });
  EXPECT_EQ(length, 0x700);
  EXPECT_LE(furthest, file.size());
}

TEST(PeLength, SectionsAreFoundByTheirWholeName) {
  const auto file =
      PeBuilder().Sections({{0x400, 0x200, ".text"}, {0, 0, ".bss"}, {0x600, 0x40, ".version"}}).Appended(42).Build();
  // Names must match whole: a prefix such as .tex or a longer name such as .version. finds
  // nothing, while .bss is found with its zero offset and size.
  EXPECT_EQ(Find(file, ".version"), (PeSection{0x600, 0x40}));
  EXPECT_EQ(Find(file, ".bss"), (PeSection{0, 0}));
  EXPECT_EQ(Find(file, ".tex"), std::nullopt);
  EXPECT_EQ(Find(file, ".data"), std::nullopt);
  EXPECT_EQ(Find(file, ".version."), std::nullopt);
  // A file whose sections reach beyond its end names none of them.
  EXPECT_EQ(Find(std::vector<std::uint8_t>(file.begin(), file.begin() + 0x620), ".text"), std::nullopt);
}

#ifdef VELLORIN_WINDOWS_VIEWER
// The Windows viewer as built ends where its headers say.
TEST(PeLength, TheBuiltWindowsViewerEndsWhereItsHeadersSay) {
  FILE* f = std::fopen(VELLORIN_WINDOWS_VIEWER, "rb");
  ASSERT_NE(f, nullptr);
  std::vector<std::uint8_t> bytes;
  for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<std::uint8_t>(c));
  std::fclose(f);
  EXPECT_EQ(PeFileLength(bytes), static_cast<std::int64_t>(bytes.size()));
  // Its version note: 9-byte owner "vellorin", 16 bytes of version, type 1.
  const auto note = Find(bytes, ".version");
  ASSERT_TRUE(note.has_value());
  // A note header of three 4-byte words, the 9-byte owner padded to 12, then the 16 version bytes.
  ASSERT_GE(note->Size, 12u + 12u + 16u);
  const std::string text(bytes.begin() + note->Offset, bytes.begin() + note->Offset + 40);
  EXPECT_EQ(text.substr(0, 12), std::string("\x09\0\0\0\x10\0\0\0\x01\0\0\0", 12));
  EXPECT_EQ(text.substr(12, 9), std::string("vellorin\0", 9));
  // c_str() stops at the first zero byte, so any padding after the version string is not compared.
  EXPECT_EQ(text.substr(24, 16).c_str(), std::string(VELLORIN_VERSION));
}
#endif

}  // namespace
}  // namespace vellorin
