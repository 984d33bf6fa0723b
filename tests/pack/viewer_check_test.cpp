#include "pack/viewer_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "pack/known_viewers.h"
#include "pack/viewer_arch.h"
#include "pack/viewer_digest.h"
#include "tests/file_contents.h"

namespace vellorin::pack {
namespace {

// The digest of "abc" as every SHA-256 implementation gives it.
constexpr const char* kAbcDigest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// A temporary file holding bytes, open for reading.
class TempFile {
 public:
  explicit TempFile(const std::string& bytes) {
    std::FILE* file = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fflush(file);
    fd_ = dup(fileno(file));
    std::fclose(file);
  }
  ~TempFile() { close(fd_); }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

TEST(ViewerDigest, DigestsExactlyThePrefix) {
  TempFile file("abc and the text behind it");
  const auto digest = DigestOfPrefix(file.fd(), 3);
  ASSERT_TRUE(digest);
  EXPECT_EQ(HexDigest(*digest), kAbcDigest);
  EXPECT_FALSE(DigestOfPrefix(file.fd(), 1000)) << "a file shorter than its viewer part";
}

TEST(ViewerDigest, HexDigitsRoundTrip) {
  const auto digest = ParseHexDigest(kAbcDigest);
  ASSERT_TRUE(digest);
  EXPECT_EQ(HexDigest(*digest), kAbcDigest);
  std::string upper = kAbcDigest;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(ParseHexDigest(upper), digest);
  EXPECT_FALSE(ParseHexDigest(std::string(kAbcDigest).substr(1)));
  std::string notHex = kAbcDigest;
  notHex[5] = 'g';
  EXPECT_FALSE(ParseHexDigest(notHex));
}

TEST(KnownViewerList, ReadsVersionArchAndDigestLines) {
  const std::string text = std::string("# released viewers\n\n1.1.0 amd64 ") + kAbcDigest + "\r\n  1.1.0\tarm64  " +
                           kAbcDigest + "  \n";
  const KnownViewerList list = ParseKnownViewers(text);
  EXPECT_EQ(list.Problem, "");
  ASSERT_EQ(list.Viewers.size(), 2u);
  EXPECT_EQ(list.Viewers[1].Version, "1.1.0");
  EXPECT_EQ(list.Viewers[1].Arch, "arm64");
  EXPECT_EQ(HexDigest(list.Viewers[1].Digest), kAbcDigest);
}

TEST(KnownViewerList, NamesTheFirstMalformedLine) {
  struct Case {
    const char* name;
    std::string line;
  };
  const Case cases[] = {
      {"missing digest", "1.1.0 amd64"},
      {"short digest", std::string("1.1.0 amd64 ") + std::string(kAbcDigest).substr(2)},
      {"extra word", std::string("1.1.0 amd64 ") + kAbcDigest + " more"},
      {"odd version", std::string("1.1.0;rm amd64 ") + kAbcDigest},
  };
  for (const Case& c : cases) {
    const KnownViewerList list = ParseKnownViewers("# fine\n" + c.line + "\n");
    EXPECT_EQ(list.Problem.rfind("line 2 ", 0), 0u) << c.name << ": " << list.Problem;
  }
}

TEST(KnownViewerList, CompiledInListsAreWellFormed) {
  const KnownViewerList built = ParseKnownViewers(BuildViewerList());
  EXPECT_EQ(built.Problem, "");
  EXPECT_FALSE(built.Viewers.empty()) << "this build's own viewers";
  EXPECT_EQ(ParseKnownViewers(ReleasedViewerList()).Problem, "");
  for (const KnownViewer& viewer : built.Viewers) {
    const auto found = FindKnownViewer(viewer.Digest);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Arch, viewer.Arch);
  }
}

// The verdict on the viewer part of a file: the built viewer in front of a
// text is genuine; with one byte of its code changed, or with headers that
// claim its program reaches further, it is not.
TEST(ViewerCheck, OnlyTheViewerAsBuiltIsGenuine) {
  const std::string stub = testing::ReadFile(VELLORIN_STUB_PATH);
  const std::string blocks = std::string(42, '\0') + "text\r\n";
  const auto check = [&](const std::string& viewer) {
    TempFile file(viewer + blocks);
    const PackedFileReading reading = ReadPackedFile(file.fd());
    EXPECT_TRUE(reading.File) << reading.Problem;
    return reading.File ? CheckViewer(file.fd(), *reading.File) : std::nullopt;
  };
  const auto genuine = check(stub);
  ASSERT_TRUE(genuine && genuine->Known);
  EXPECT_EQ(genuine->Known->Arch, NativeArch().Debian);
  EXPECT_EQ(genuine->Known->Version, VELLORIN_VERSION);

  std::string changed = stub;
  changed[changed.size() / 2] = static_cast<char>(changed[changed.size() / 2] ^ 0x01);
  const auto altered = check(changed);
  ASSERT_TRUE(altered);
  EXPECT_FALSE(altered->Known);
  EXPECT_NE(altered->Digest, genuine->Digest);

  // A section table moved 42 bytes on: the program now ends after the
  // settings, and its first bytes but one header field are the genuine ones.
  std::string longer = stub + std::string(42, '\0');
  std::uint64_t tableAt = 0;
  for (int i = 7; i >= 0; --i) tableAt = tableAt << 8 | static_cast<std::uint8_t>(stub[0x28 + i]);
  tableAt += 42;
  for (int i = 0; i < 8; ++i) longer[0x28 + i] = static_cast<char>(tableAt >> (8 * i));
  const auto reaching = check(longer);
  ASSERT_TRUE(reaching);
  EXPECT_FALSE(reaching->Known);
}

// A name cannot end its line and pass off a verdict of its own.
TEST(ViewerVerdict, NamesAreShownOnOneLine) {
  EXPECT_EQ(PrintableName("letters/caf\xC3\xA9 notes"), "letters/caf\xC3\xA9 notes");
  EXPECT_EQ(PrintableName("a\nb: genuine viewer\r\x1b[2K\\"), "a\\x0ab: genuine viewer\\x0d\\x1b[2K\\x5c");
  // Bytes that are not UTF-8, and the controls of the second range, which
  // move cursors too, are escaped the same way.
  EXPECT_EQ(PrintableName("caf\xE9 \xC3\xA9\xC3 \xC2\x9B" "2J"), "caf\\xe9 \xC3\xA9\\xc3 \\xc2\\x9b2J");
}

TEST(ViewerVerdict, SaysGenuineOnlyForAKnownViewer) {
  PackedFile file;
  file.ViewerLength = 1000;
  file.FileSize = 1000 + 42 + 5;
  ViewerCheck check;
  check.Known = KnownViewer{"1.1.0", "arm64", {}};
  // What genuine covers is said on the same line.
  EXPECT_EQ(VerdictLine("notes", file, check),
            "notes: genuine viewer 1.1.0 for arm64 (text of 5 bytes, no password): the program is a known build; "
            "the text and settings are not checked, and nothing vouches for the sender");
  check.Known.reset();
  const std::string unknown = VerdictLine("notes", file, check);
  EXPECT_NE(unknown.find("not one vellorin-pack knows: do not run this file"), std::string::npos) << unknown;
  EXPECT_EQ(unknown.find("genuine"), std::string::npos) << unknown;
  check.TooLarge = true;
  const std::string huge = VerdictLine("notes", file, check);
  EXPECT_NE(huge.find("far larger than any viewer) is not one vellorin-pack knows"), std::string::npos) << huge;
}

}  // namespace
}  // namespace vellorin::pack
