/*
 * Checks how viewer architectures are named and recognised. ArchByName maps Debian, kernel and
 * other names, in any letter case, to a ViewerArch from KnownArchs. ArchOfProgram reads the
 * machine field of an ELF header from an open descriptor. FindViewer throws a usage Failure
 * listing every known name when the name is unknown. Results are compared as pointers, so two
 * names of one architecture must lead to the same object.
 */
#include "pack/viewer_arch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "pack/failure.h"

namespace vellorin::pack {
namespace {

TEST(ViewerArch, EveryNameOfAnArchitectureNamesIt) {
  const struct {
    const char* debian;
    const char* kernel;
  } names[] = {{"amd64", "x86_64"}, {"arm64", "aarch64"}, {"armhf", "armv7l"},
               {"i386", "i686"},    {"riscv64", "riscv64"}, {"s390x", "s390x"},
               {"win64", "windows-amd64"}, {"web", "html"}};
  // The table must hold as many entries as KnownArchs, so an architecture added there fails this
  // test until its names are listed here.
  ASSERT_EQ(KnownArchs().size(), std::size(names));
  for (const auto& name : names) {
    SCOPED_TRACE(name.debian);
    const ViewerArch* byDebian = ArchByName(name.debian);
    ASSERT_NE(byDebian, nullptr);
    EXPECT_STREQ(byDebian->Debian, name.debian);
    EXPECT_EQ(ArchByName(name.kernel), byDebian);
  }
  // Any letter case, and the names people use besides.
  const struct {
    const char* alias;
    const char* debian;
  } aliases[] = {{"AMD64", "amd64"}, {"X86_64", "amd64"}, {"x64", "amd64"},     {"AArch64", "arm64"},
                 {"armv8l", "armhf"}, {"ARMV7L", "armhf"},  {"x86", "i386"},     {"i686", "i386"},
                 {"Windows", "win64"}, {"WIN64", "win64"}, {"S390X", "s390x"}};
  for (const auto& name : aliases) {
    const ViewerArch* arch = ArchByName(name.alias);
    ASSERT_NE(arch, nullptr) << name.alias;
    EXPECT_STREQ(arch->Debian, name.debian) << name.alias;
  }
  // Names match whole: a trailing space, a hyphen for the underscore, a bare "arm" and the empty
  // name all find nothing.
  for (const char* unknown : {"", "armel", "sparc64", "amd64 ", "win32", "x86-64", "arm"}) {
    EXPECT_EQ(ArchByName(unknown), nullptr) << unknown;
  }
}

// The architecture comes from the ELF header's machine, read in the file's
// byte order: a big-endian header names s390x, and the same machine number
// written little-endian names nothing known.
TEST(ViewerArch, ArchitectureOfAProgramFromItsHeader) {
  // Builds a 64-byte ELF header. Bytes 0-3 hold the magic, byte 4 = 2 is the 64-bit class, byte 5
  // is the data encoding (1 little-endian, 2 big-endian), the 16-bit machine sits at 18-19 and the
  // header size at 52-53, each in the chosen order.
  const auto header = [](bool big, std::uint16_t machine) {
    std::string bytes(64, '\0');
    bytes.replace(0, 4, "\x7f" "ELF");
    bytes[4] = 2;
    bytes[5] = big ? 2 : 1;
    bytes[big ? 19 : 18] = static_cast<char>(machine & 0xff);
    bytes[big ? 18 : 19] = static_cast<char>(machine >> 8);
    bytes[big ? 53 : 52] = 64;  // the header's own size
    return bytes;
  };
  const struct {
    bool big;
    std::uint16_t machine;
    const char* arch;
  } cases[] = {{false, 62, "amd64"}, {false, 183, "arm64"}, {false, 40, "armhf"},  {false, 3, "i386"},
               {false, 243, "riscv64"}, {true, 22, "s390x"}, {false, 22 << 8, nullptr}, {false, 2, nullptr}};
  const std::string path = ::testing::TempDir() + "viewer_arch_header";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.machine);
    // The temporary stream is destroyed at the end of this statement, so the bytes are written
    // before open reads them. One path serves every case.
    std::ofstream(path, std::ios::binary) << header(c.big, c.machine);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const ViewerArch* arch = ArchOfProgram(fd);
    close(fd);
    if (c.arch == nullptr) {
      EXPECT_EQ(arch, nullptr);
    } else {
      ASSERT_NE(arch, nullptr);
      EXPECT_STREQ(arch->Debian, c.arch);
    }
  }
  std::remove(path.c_str());
}

TEST(ViewerArch, TheBuiltViewerIsOfThisMachine) {
  // VELLORIN_STUB_PATH is the built viewer. Its machine must lead to the very object NativeArch
  // returns.
  const int fd = open(VELLORIN_STUB_PATH, O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(ArchOfProgram(fd), &NativeArch());
  close(fd);
}

TEST(ViewerArch, AnUnknownNameIsAUsageError) {
  try {
    FindViewer("sparc64");
    FAIL() << "sparc64 was accepted";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code, 2);
    // Only the start of the message is fixed, because the installed viewers listed after it depend
    // on the machine.
    EXPECT_NE(failure.message.find("unknown architecture sparc64; known: amd64 (x86_64, x64), arm64 (aarch64), "
                                   "armhf (armv7l, armv8l), i386 (i686, x86), riscv64, s390x, win64 (windows-amd64, "
                                   "windows), web (html); viewers installed for: "),
              std::string::npos)
        << failure.message;
  }
}

}  // namespace
}  // namespace vellorin::pack
