/*
 * Tests ReadPackedFile and its helpers on files built in memory: a viewer (the built stub, a page
 * or a Windows program), followed by a settings record, a password block and the text. MemoryFile
 * writes the bytes to an anonymous memory file, so the reader gets a descriptor the way a received
 * file reaches it, and Read wraps that for one call. Refusal tests corrupt ELF or PE header fields
 * through WithHeader or direct byte edits, then look for a phrase in Problem. Other tests cover
 * the version and charset notes, password matching, reading in pieces, paragraph counting and the
 * lines DescribePackedFile writes.
 */
#include "pack/packed_file.h"

#include <elf.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "pack/file_info.h"
#include "pack/viewer_arch.h"
#include "tests/file_contents.h"

namespace vellorin::pack {
namespace {

// Read once and kept for the whole run; tests append to it or edit a copy of it.
const std::string& Stub() {
  static const std::string bytes = testing::ReadFile(VELLORIN_STUB_PATH);
  return bytes;
}

// Each pair of hex digits becomes one byte; a final odd digit is dropped, because the loop needs
// two characters left. For example, "0A1" gives the single byte 0x0A.
std::string Record(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// Its 42 hex digits make 21 bytes. With the password block, they fill the 42 bytes that
// ReadsWhatFollowsTheBuiltViewer expects between the viewer's end and the text.
const std::string kExampleRecord = Record("000001500119024F0118010117717E742B707B7E7D");
// sample/sample.def
const std::string kSampleRecord = Record("1E0201500119034E02180101711F7E1E2B177B127D");

std::string PasswordBlock(const std::string& password, std::uint8_t length) {
  // The length byte comes first, then the password, with zeros to PasswordBlockSize. The length is
  // set apart from the bytes, so a case can store a length that disagrees with them, such as 0
  // with "junk" or 200 with twenty letters.
  std::string block(PasswordBlockSize, '\0');
  block[0] = static_cast<char>(length);
  block.replace(1, password.size(), password);
  return block;
}

// The bytes as a file in memory, the way a received file reaches the reader.
class MemoryFile {
 public:
  // MFD_CLOEXEC keeps the descriptor from passing into any program this process executes; a short
  // write shows up as a test failure.
  explicit MemoryFile(const std::string& bytes) : fd_(memfd_create("packed", MFD_CLOEXEC)) {
    EXPECT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  ~MemoryFile() { close(fd_); }
  int fd() const { return fd_; }

 private:
  int fd_;
};

PackedFileReading Read(const std::string& bytes) {
  // The descriptor closes when Read returns, so tests that go on to read pieces, notes or the
  // architecture keep their own MemoryFile open instead.
  const MemoryFile file(bytes);
  return ReadPackedFile(file.fd());
}

// The stub with its ELF header changed by edit.
std::string WithHeader(const std::function<void(Elf64_Ehdr&)>& edit) {
  std::string bytes = Stub();
  Elf64_Ehdr header;
  // The header is copied out and back with memcpy, because the string's buffer need not be aligned
  // for Elf64_Ehdr; only the header's bytes change.
  std::memcpy(&header, bytes.data(), sizeof header);
  edit(header);
  std::memcpy(bytes.data(), &header, sizeof header);
  return bytes;
}

// Where the stub's version note begins: its 12-byte header.
std::size_t VersionNoteAt(const std::string& stub) {
  // The length is given explicitly, because the string holds zero bytes that would end a plain
  // literal early.
  const std::string header("\x09\0\0\0\x10\0\0\0\x01\0\0\0vellorin\0", 21);
  const std::size_t at = stub.find(header);
  EXPECT_NE(at, std::string::npos);
  return at;
}

TEST(PackedFile, ReadsWhatFollowsTheBuiltViewer) {
  // The viewer, the record, the password "Secret" stored with length 6, then 8 bytes of text
  // containing a CR LF.
  const auto reading = Read(Stub() + kExampleRecord + PasswordBlock("Secret", 6) + "one\r\ntwo");
  ASSERT_TRUE(reading.File) << reading.Problem;
  const PackedFile& file = *reading.File;
  EXPECT_EQ(file.ViewerLength, static_cast<std::int64_t>(Stub().size()));
  EXPECT_EQ(std::string(file.RecordBytes.begin(), file.RecordBytes.end()), kExampleRecord);
  EXPECT_EQ(file.Password(), "Secret");
  // The record and the password block together take the 42 bytes between the viewer and the text.
  EXPECT_EQ(file.TextStart(), file.ViewerLength + 42);
  EXPECT_EQ(file.TextLength(), 8);
  EXPECT_EQ(file.ViewerVersion, VELLORIN_VERSION);
}

// A page: its viewer part as written, its document decoded, read through
// the same offsets as a program's file.
TEST(PackedFile, ReadsAPageDecodingItsDocument) {
  // The page's viewer part is markup up to PageDocumentOpening, so ViewerLength counts only those
  // bytes, and the base64 after them holds the same record, block and text as the program case.
  const std::string viewer = std::string(PageStart) + "<head>" + std::string(PageVersionOpening) +
                             "1.1.0\"></head>" + std::string(PageDocumentOpening);
  Base64Writer base64;
  std::string page = viewer + base64.Piece(kExampleRecord + PasswordBlock("Secret", 6) + "one\r\ntwo");
  page += base64.Finish();
  page += PageEnd;
  const MemoryFile memory(page);
  const auto reading = ReadPackedFile(memory.fd());
  ASSERT_TRUE(reading.File) << reading.Problem;
  const PackedFile& file = *reading.File;
  EXPECT_EQ(file.Format, ProgramFormat::Page);
  EXPECT_EQ(file.ViewerLength, static_cast<std::int64_t>(viewer.size()));
  EXPECT_EQ(std::string(file.RecordBytes.begin(), file.RecordBytes.end()), kExampleRecord);
  EXPECT_EQ(file.Password(), "Secret");
  EXPECT_EQ(file.TextLength(), 8);
  EXPECT_EQ(file.ViewerVersion, "1.1.0");
  EXPECT_EQ(ArchOfProgram(memory.fd())->Debian, std::string("web"));
  std::string text;
  // Offsets are in decoded bytes: reading from one past TextStart gives the text without its first
  // byte, which shows that ForEachFilePiece decodes the page instead of handing back base64.
  ASSERT_TRUE(ForEachFilePiece(memory.fd(), file, file.TextStart() + 1, file.FileSize,
                               [&](std::string_view piece) { text += piece; }));
  EXPECT_EQ(text, "ne\r\ntwo");
  // With a byte of markup in its document, it is none.
  page[viewer.size() + 10] = '<';
  const auto refused = Read(page);
  EXPECT_FALSE(refused.File);
  EXPECT_NE(refused.Problem.find("base64"), std::string::npos);
}

TEST(PackedFile, RefusesWhatIsNotASelfDisplayingFile) {
  // A record plus an empty password block; cutting it to 41 bytes leaves the file one byte short
  // of both blocks.
  const std::string blocks = kExampleRecord + PasswordBlock("", 0);
  struct Case {
    const char* name;
    std::string bytes;
    const char* problem;
  };
  // Each case must be refused with its phrase in Problem. The offsets near 2^64 check that the
  // reader's sums over header fields are refused rather than wrapping around to small offsets
  // inside the file.
  const Case cases[] = {
      {"empty file", "", "no viewer program"},
      {"text file", "just some text, long enough to fill an ELF header's sixty-four bytes.\n",
       "no viewer program"},
      {"plain program", Stub(), "nothing behind it"},
      {"one byte short of the blocks", Stub() + blocks.substr(0, 41), "ends before"},
      {"cut short inside the program", Stub().substr(0, Stub().size() - 100), "ends inside"},
      {"section table far beyond the end",
       WithHeader([](Elf64_Ehdr& h) { h.e_shoff = std::uint64_t{1} << 40; }) + blocks, "ends inside"},
      {"section table offset that overflows",
       WithHeader([](Elf64_Ehdr& h) { h.e_shoff = ~std::uint64_t{0} - 8; }) + blocks, "no viewer program"},
      {"section table size that overflows",
       WithHeader([](Elf64_Ehdr& h) { h.e_shoff = (std::uint64_t{1} << 63) - 4; }) + blocks,
       "no viewer program"},
      {"program headers offset that overflows",
       WithHeader([](Elf64_Ehdr& h) { h.e_phoff = ~std::uint64_t{0} - 8; }) + blocks, "no viewer program"},
      {"program header entries too small", WithHeader([](Elf64_Ehdr& h) { h.e_phentsize = 1; }) + blocks,
       "no viewer program"},
      {"unknown class", WithHeader([](Elf64_Ehdr& h) { h.e_ident[EI_CLASS] = ELFCLASSNUM; }) + blocks,
       "no viewer program"},
      {"unknown byte order", WithHeader([](Elf64_Ehdr& h) { h.e_ident[EI_DATA] = ELFDATANUM; }) + blocks,
       "no viewer program"},
  };
  for (const Case& c : cases) {
    const auto reading = Read(c.bytes);
    EXPECT_FALSE(reading.File) << c.name;
    EXPECT_NE(reading.Problem.find(c.problem), std::string::npos) << c.name << ": " << reading.Problem;
  }
}

#ifdef VELLORIN_WINDOWS_VIEWER
// A file packed for Windows: its length from the PE headers, its version from
// the ".version" section, and the same refusals as for ELF when the headers
// name places outside the file.
class WindowsFile : public ::testing::Test {
 protected:
  static const std::string& Viewer() {
    static const std::string bytes = testing::ReadFile(VELLORIN_WINDOWS_VIEWER);
    return bytes;
  }
  // Little-endian: bytes at+3 down to at are shifted in, so the bytes 01 02 03 04 give 0x04030201.
  static std::uint32_t U32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
  }
  // Writes the low byte first, the same order U32 reads.
  static void PutU32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
  }
  // Where the first section header starts.
  static std::size_t SectionTable(const std::string& bytes) {
    // Offset 0x3C holds where the PE signature starts, and the COFF header follows its 4 bytes.
    // The 16-bit size of the optional header sits 16 bytes into the COFF header, and the section
    // table follows the 20-byte COFF header and the optional header.
    const std::size_t coff = U32(bytes, 0x3C) + 4;
    const std::size_t optionalSize = static_cast<std::uint8_t>(bytes[coff + 16]) |
                                     static_cast<std::uint8_t>(bytes[coff + 17]) << 8;
    return coff + 20 + optionalSize;
  }
  // The text "text\r\n" is the 6 bytes that TextLength must report.
  static std::string Blocks() { return kExampleRecord + PasswordBlock("", 0) + "text\r\n"; }
};

TEST_F(WindowsFile, ReadsWhatFollowsTheBuiltViewer) {
  const MemoryFile file(Viewer() + Blocks());
  const auto reading = ReadPackedFile(file.fd());
  ASSERT_TRUE(reading.File) << reading.Problem;
  EXPECT_EQ(reading.File->Format, ProgramFormat::Pe);
  EXPECT_EQ(reading.File->ViewerLength, static_cast<std::int64_t>(Viewer().size()));
  EXPECT_EQ(reading.File->TextLength(), 6);
  EXPECT_EQ(reading.File->ViewerVersion, std::optional<std::string>(VELLORIN_VERSION));
  const ViewerArch* arch = ArchOfProgram(file.fd());
  ASSERT_NE(arch, nullptr);
  EXPECT_STREQ(arch->Debian, "win64");
}

TEST_F(WindowsFile, HeadersNamingPlacesOutsideTheFileAreRefused) {
  const std::size_t table = SectionTable(Viewer());
  // Copies the viewer, applies the edit, then appends the blocks, so a case differs from a good
  // file only in its headers.
  const auto edited = [&](const std::function<void(std::string&)>& edit) {
    std::string bytes = Viewer();
    edit(bytes);
    return bytes + Blocks();
  };
  // Offsets 16 and 20 in the first section header hold its raw data size and raw data offset.
  // "just MZ" keeps only the two signature bytes. Every case must fail with the same phrase.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"cut inside the program", Viewer().substr(0, Viewer().size() - 100)},
      {"new header beyond the end", edited([](std::string& b) { PutU32(b, 0x3C, 0xFFFFFFF0); })},
      {"no PE signature", edited([](std::string& b) { b[U32(b, 0x3C)] = 'X'; })},
      {"section data beyond the end", edited([&](std::string& b) { PutU32(b, table + 20, 0xFFFFFF00); })},
      {"section size beyond the end", edited([&](std::string& b) { PutU32(b, table + 16, 0x7FFFFFFF); })},
      {"just MZ", std::string("MZ") + Blocks()},
  };
  for (const auto& c : cases) {
    const auto reading = Read(c.bytes);
    EXPECT_FALSE(reading.File) << c.name;
    EXPECT_NE(reading.Problem.find("no whole Windows program"), std::string::npos) << c.name << ": "
                                                                                   << reading.Problem;
  }
}

TEST_F(WindowsFile, OtherMachinesAndMissingVersionsAreNamedAsSuch) {
  std::string bytes = Viewer();
  // IMAGE_FILE_MACHINE_ARM64: a PE program, but for no viewer this tool has.
  const std::size_t machine = U32(bytes, 0x3C) + 4;
  bytes[machine] = '\x64';
  bytes[machine + 1] = '\xAA';
  const MemoryFile arm(bytes + Blocks());
  // The file still reads as packed; only ArchOfProgram finds no viewer for that machine and
  // returns null.
  EXPECT_TRUE(ReadPackedFile(arm.fd()).File);
  EXPECT_EQ(ArchOfProgram(arm.fd()), nullptr);

  bytes = Viewer();
  const std::size_t table = SectionTable(bytes);
  // Only the low byte of the 16-bit section count is read, which covers any viewer with fewer than
  // 256 sections.
  const std::size_t sections = static_cast<std::uint8_t>(bytes[machine + 2]);
  bool renamed = false;
  for (std::size_t i = 0; i < sections; ++i) {
    // Section headers are 40 bytes each, and each begins with its 8-byte name. Changing the second
    // letter to 'V' hides the section, so the file still reads but has no version.
    if (bytes.compare(table + 40 * i, 8, std::string(".version", 8)) == 0) {
      bytes[table + 40 * i + 1] = 'V';
      renamed = true;
    }
  }
  // Fails the test if the viewer has no ".version" section, which would otherwise make the check
  // below pass on an unedited file.
  ASSERT_TRUE(renamed);
  const auto reading = Read(bytes + Blocks());
  ASSERT_TRUE(reading.File);
  EXPECT_EQ(reading.File->ViewerVersion, std::nullopt);
}
#endif

TEST(PackedFile, SegmentThatOverflowsIsRefused) {
  std::string bytes = Stub();
  Elf64_Ehdr header;
  std::memcpy(&header, bytes.data(), sizeof header);
  Elf64_Phdr segment;
  // The first program header sits at e_phoff. An offset 17 below 2^64 with 64 bytes of size wraps
  // past the top, and the read must refuse it.
  std::memcpy(&segment, bytes.data() + header.e_phoff, sizeof segment);
  segment.p_offset = ~std::uint64_t{0} - 16;
  segment.p_filesz = 64;
  std::memcpy(bytes.data() + header.e_phoff, &segment, sizeof segment);
  EXPECT_FALSE(Read(bytes + kExampleRecord + PasswordBlock("", 0)).File);
}

TEST(PackedFile, OnlyARegularFileIsRead) {
  int ends[2];
  // A pipe is not a regular file; OpenRegularFile on a directory returns -1 and names a folder in
  // the problem.
  ASSERT_EQ(pipe(ends), 0);
  const auto reading = ReadPackedFile(ends[0]);
  EXPECT_FALSE(reading.File);
  EXPECT_NE(reading.Problem.find("not a regular file"), std::string::npos);
  close(ends[0]);
  close(ends[1]);
  std::string problem;
  EXPECT_EQ(OpenRegularFile(::testing::TempDir(), problem), -1);
  EXPECT_NE(problem.find("folder"), std::string::npos);
}

TEST(PackedFile, VersionNoteCases) {
  const std::size_t note = VersionNoteAt(Stub());
  // Skips the note's 12-byte header and the 12 bytes of owner name to reach its description, where
  // the version string lies.
  const std::size_t desc = note + 12 + 12;
  struct Case {
    const char* name;
    std::function<void(std::string&)> edit;
    std::optional<std::string> version;
  };
  // Each edit spoils only the version. The file must still read, with ViewerVersion empty, so a
  // bad note never refuses the file itself.
  const Case cases[] = {
      {"as built", [](std::string&) {}, VELLORIN_VERSION},
      {"another version", [&](std::string& s) { s.replace(desc, 6, std::string("9.8.7\0", 6)); }, "9.8.7"},
      {"not printable", [&](std::string& s) { s[desc] = '\x1B'; }, std::nullopt},
      {"empty", [&](std::string& s) { s[desc] = '\0'; }, std::nullopt},
      {"another owner", [&](std::string& s) { s[note + 12] = 'V'; }, std::nullopt},
      {"description size past the segment",
       [&](std::string& s) { s.replace(note + 4, 4, "\xFF\xFF\xFF\xFF"); }, std::nullopt},
      {"name size past the segment", [&](std::string& s) { s.replace(note, 4, "\xF0\xFF\xFF\xFF"); },
       std::nullopt},
  };
  for (const Case& c : cases) {
    std::string bytes = Stub();
    c.edit(bytes);
    const auto reading = Read(bytes + kExampleRecord + PasswordBlock("", 0));
    ASSERT_TRUE(reading.File) << c.name;
    EXPECT_EQ(reading.File->ViewerVersion, c.version) << c.name;
  }
}

// The viewer names UTF-8 in a note beside its version; one without the
// note (every viewer before UTF-8 documents) shows code page 437 only.
TEST(PackedFile, TheViewerSaysWhetherItReadsUtf8) {
  const std::size_t note = VersionNoteAt(Stub());
  const std::string charsetNote("\x09\0\0\0\x10\0\0\0\x02\0\0\0vellorin\0\0\0\0utf-8", 29);
  // The charset note is expected directly after the version note, 40 bytes past where it begins.
  ASSERT_EQ(Stub().compare(note + 40, charsetNote.size(), charsetNote), 0) << "the note follows the version";
  const MemoryFile asBuilt(Stub());
  EXPECT_TRUE(ViewerReadsUtf8(asBuilt.fd(), static_cast<std::int64_t>(Stub().size())));
  std::string older = Stub();
  // Bytes 8 to 11 of a note header hold its type; changing it leaves the note there, but no longer
  // the charset note.
  older[note + 40 + 8] = '\x07';  // a note of another type, as an older viewer might carry
  const MemoryFile withoutNote(older);
  // The version note still reads, so only the missing charset note makes ViewerReadsUtf8 false.
  EXPECT_TRUE(ReadVersionNote(withoutNote.fd(), static_cast<std::int64_t>(older.size())));
  EXPECT_FALSE(ViewerReadsUtf8(withoutNote.fd(), static_cast<std::int64_t>(older.size())));
}

// The text's first bytes name its character set: the byte-order mark UTF-8.
TEST(PackedFile, TheMarkMakesTheTextUtf8) {
  const std::string front = Stub() + kExampleRecord + PasswordBlock("", 0);
  // Only the whole three-byte mark at the very start gives Utf8. Two of its bytes, the mark after
  // another byte, or an empty text all leave code page 437.
  const std::pair<std::string, TextCharset> cases[] = {
      {"\xEF\xBB\xBF\xE6\x9D\xB1\r\n", TextCharset::Utf8},
      {"\xEF\xBB\xBF", TextCharset::Utf8},
      {"\xEF\xBB", TextCharset::CodePage437},
      {"plain\r\n", TextCharset::CodePage437},
      {"", TextCharset::CodePage437},
      {"x\xEF\xBB\xBF", TextCharset::CodePage437},
  };
  for (const auto& [text, charset] : cases) {
    const auto reading = Read(front + text);
    ASSERT_TRUE(reading.File) << text;
    EXPECT_EQ(reading.File->Charset, charset) << text;
  }
}

TEST(PackedFile, PasswordIsTakenAsTheViewerTakesIt) {
  // Twenty letters, the most a block stores.
  const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
  struct Case {
    const char* name;
    std::string block;
    std::string given;
    bool opens;
  };
  // Matching is case-sensitive. A longer given password is compared on its first 20 bytes, and a
  // stored length above 20 is taken as 20.
  const Case cases[] = {
      {"none stored, none given", PasswordBlock("", 0), "", true},
      {"length 0 with bytes behind it", PasswordBlock("junk", 0), "", true},
      {"exact", PasswordBlock("MiXed", 5), "MiXed", true},
      {"other case", PasswordBlock("MiXed", 5), "MIXED", false},
      {"missing", PasswordBlock("MiXed", 5), "", false},
      {"longer given, first 20 match", PasswordBlock(twenty, 20), twenty + "UVWXY", true},
      {"length byte beyond 20 counts as 20", PasswordBlock(twenty, 200), twenty, true},
  };
  for (const Case& c : cases) {
    const auto reading = Read(Stub() + kExampleRecord + c.block);
    ASSERT_TRUE(reading.File) << c.name;
    EXPECT_EQ(PasswordOpens(*reading.File, c.given), c.opens) << c.name;
  }
}

TEST(PackedFile, PiecesStopAtAnEarlyEnd) {
  const MemoryFile file(std::string(100000, 'x'));
  std::int64_t seen = 0;
  // Reading from offset 10 to 100000 delivers 99990 bytes across the pieces; an end one byte past
  // the file makes ForEachPiece return false.
  EXPECT_TRUE(ForEachPiece(file.fd(), 10, 100000, [&](std::string_view piece) { seen += piece.size(); }));
  EXPECT_EQ(seen, 99990);
  EXPECT_FALSE(ForEachPiece(file.fd(), 0, 100001, [](std::string_view) {}));
}

TEST(ParagraphCounter, Cases) {
  struct Case {
    const char* name;
    std::string text;
    std::int64_t paragraphs;
  };
  const Case cases[] = {
      {"empty", "", 0},
      {"one ended", "a\r\n", 1},
      {"last one open", "a\r\nb", 2},
      {"empty paragraphs", "\r\n\r\n", 2},
      {"lone CR and LF end nothing", "a\rb\nc", 1},
  };
  for (const Case& c : cases) {
    // Whole and byte-by-byte feeding must agree, so a CR LF split across two pieces still ends
    // exactly one paragraph.
    ParagraphCounter whole, bytewise;
    whole.Piece(c.text);
    for (char ch : c.text) bytewise.Piece(std::string_view(&ch, 1));
    EXPECT_EQ(whole.Count(), c.paragraphs) << c.name;
    EXPECT_EQ(bytewise.Count(), c.paragraphs) << c.name;
  }
}

TEST(DescribePackedFile, SampleSettings) {
  // The text "x\r\n" is the 3 bytes and 1 paragraph of the last expected line.
  const auto reading = Read(Stub() + kSampleRecord + PasswordBlock("pw", 2) + "x\r\n");
  ASSERT_TRUE(reading.File);
  const std::vector<std::string> expected = {
      "viewer:       " + std::to_string(Stub().size()) + " bytes, version " VELLORIN_VERSION,
      "border:       double, columns 1 to 80, rows 1 to 25, yellow on blue",
      "text window:  columns 3 to 78, rows 2 to 24 (76 columns, 23 rows)",
      "margins:      left 1, right 1, top 0, bottom 0",
      "key line:     bottom, wide, blue on light gray",
      "colour 1:     white on blue, code character ~",
      "colour 2:     yellow on blue, code character +",
      "colour 3:     light gray on blue, code character {",
      "colour 4:     green on blue, code character }",
      "password:     yes, needed to read or extract the text",
      "text:         3 bytes, 1 paragraph, code page 437",
  };
  EXPECT_EQ(DescribePackedFile(*reading.File, 1), expected);
}

TEST(DescribePackedFile, NoBorderAndOddValues) {
  // No border, key line at the top, a blinking colour, a control character
  // and no code character, as a hand-made record might hold.
  std::string record = kExampleRecord;
  record[8] = 3;        // TextTop: margin 1 below the key line
  record[10] = 2;       // KeyLinePos top
  record[13] = '\xEE';  // blinking yellow on brown
  record[16] = 0;       // colour 2 has no code character
  record[18] = 30;      // colour 3 switched by a control character
  const auto reading = Read(Stub() + record + PasswordBlock("", 0));
  ASSERT_TRUE(reading.File);
  // Lines are checked by position: 1 border, 3 margins, 4 key line, 5 to 7 colours, 9 password, 10
  // text.
  const std::vector<std::string> lines = DescribePackedFile(*reading.File, 0);
  EXPECT_EQ(lines[1], "border:       none");
  EXPECT_EQ(lines[3], "margins:      left 1, right 1, top 1, bottom 1");
  EXPECT_EQ(lines[4], "key line:     top, wide, the whole row, light gray on blue");
  EXPECT_EQ(lines[5], "colour 1:     blinking yellow on brown, code character ~");
  EXPECT_EQ(lines[6], "colour 2:     red on light gray, no code character");
  EXPECT_EQ(lines[7], "colour 3:     black on light gray, code character 30 (not printable)");
  EXPECT_EQ(lines[9], "password:     none");
  // No text follows the block, so both counts are 0.
  EXPECT_EQ(lines[10], "text:         0 bytes, 0 paragraphs, code page 437");
}

}  // namespace
}  // namespace vellorin::pack
