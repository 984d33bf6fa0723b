/*
 * Checks ElfFileLength, the length of an ELF file as its headers give it, against the built stub,
 * the stub with bytes appended, and files that are not ELF or do not exist.
 */
#include "common/elf_length.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

namespace vellorin {
namespace {

std::int64_t FileSize(const std::string& path) {
  struct stat info {};
  // Gives -1 when stat fails.
  return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

TEST(ElfLength, TheBuiltStubEndsWhereItsHeadersSay) {
  EXPECT_EQ(ElfFileLength(VELLORIN_STUB_PATH), FileSize(VELLORIN_STUB_PATH));
}

TEST(ElfLength, AppendedBytesDoNotMoveTheEnd) {
  std::ifstream stub(VELLORIN_STUB_PATH, std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(stub), {});
  const std::string path = ::testing::TempDir() + "elf_length_appended";
  // 42 bytes of 0x01 and a line of text after the stub must not count toward its length.
  std::ofstream(path, std::ios::binary) << bytes << std::string(42, '\x01') << "the text\r\n";
  EXPECT_EQ(ElfFileLength(path), static_cast<std::int64_t>(bytes.size()));
  std::remove(path.c_str());
}

TEST(ElfLength, NotAnElfFile) {
  const std::string path = ::testing::TempDir() + "elf_length_text";
  std::ofstream(path) << "just some text, long enough to fill an ELF header's sixty-four bytes.";
  EXPECT_EQ(ElfFileLength(path), std::nullopt);
  EXPECT_EQ(ElfFileLength(::testing::TempDir() + "no such file"), std::nullopt);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace vellorin
