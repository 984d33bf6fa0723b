/*
 * Reads a self-displaying file through a descriptor and streams ranges of it. ReadPackedFile
 * rejects anything but a regular file and tells the format from the first bytes. A page goes to
 * ReadPackedPage, which decodes its document through the page layout. An ELF or PE program is
 * measured by its headers, and the settings record and password block are read just behind it.
 * Both paths then read the viewer's version note through ReadNote and the text's character-set
 * mark. Every read goes through ReadExactlyAt, and ForEachPiece and ForEachFilePiece hand a range
 * on in bounded pieces.
 */
#include "pack/packed_file.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "format/elf_length.h"
#include "format/pe_length.h"
#include "format/version_note.h"
#include "pack/defaults_check.h"
#include "pack/interruption.h"

namespace vellorin::pack {
namespace {

// A real note segment holds a few hundred bytes; a bigger one is not read.
constexpr std::uint64_t kMaxNoteSegment = 64 * 1024;
// Each streamed range is read through one buffer of this size, so a 150 KiB range goes out as
// pieces of 64, 64 and 22 KiB.
constexpr std::size_t kPieceSize = 64 * 1024;

// Loops because pread may return fewer bytes than asked. It returns true only when all count bytes
// arrived, and a count of zero reads nothing and succeeds. On false, errno holds pread's error, or
// EIO when the file ended.
bool ReadExactlyAt(int fd, void* buffer, std::size_t count, std::int64_t offset) {
  auto* bytes = static_cast<char*>(buffer);
  while (count > 0) {
    const ssize_t n = pread(fd, bytes, count, offset);
    // A read broken by a signal is tried again when RetryAfterSignal allows it; otherwise the
    // negative result falls through as a failure.
    if (n < 0 && RetryAfterSignal(errno)) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;  // the file ended early, or shrank under us
      return false;
    }
    bytes += n;
    count -= static_cast<std::size_t>(n);
    offset += n;
  }
  return true;
}

// A note's words are in the byte order of the viewer that carries it.
std::uint32_t Word(const std::vector<char>& bytes, std::size_t at, bool bigEndian) {
  // The caller must leave four bytes at at. FindNoteIn's loop guarantees this for all three header
  // words, since at least 12 bytes remain.
  return static_cast<std::uint32_t>(
      ElfField(reinterpret_cast<const unsigned char*>(bytes.data()) + at, 4, bigEndian));
}

// Rounds up to a multiple of four, as note fields are padded: 5 gives 8, 8 stays 8, 0 stays 0. A
// 32-bit size plus 3 cannot overflow 64 bits.
std::size_t Padded(std::uint64_t size) {
  return static_cast<std::size_t>((size + 3) & ~std::uint64_t{3});
}

// Looks through the notes of one segment for the viewer's note of a type:
// its text, when printable.
std::optional<std::string> FindNoteIn(const std::vector<char>& notes, bool bigEndian, std::uint32_t wanted) {
  constexpr std::size_t kHeader = 12;
  std::size_t at = 0;
  // The checks below keep at within the buffer, so this subtraction never wraps. A tail shorter
  // than a header is ignored.
  while (notes.size() - at >= kHeader) {
    const std::uint32_t nameSize = Word(notes, at, bigEndian);
    const std::uint32_t descSize = Word(notes, at + 4, bigEndian);
    const std::uint32_t type = Word(notes, at + 8, bigEndian);
    const std::size_t name = at + kHeader;
    // Sizes are checked one at a time against what is left, so no sum of
    // hostile 32-bit sizes can wrap.
    if (Padded(nameSize) > notes.size() - name) return std::nullopt;
    const std::size_t desc = name + Padded(nameSize);
    if (Padded(descSize) > notes.size() - desc) return std::nullopt;
    // The first note matching name size, name bytes and type decides the result. If its text is
    // not printable, nothing is returned and later notes are not searched.
    if (nameSize == VersionNoteNameSize && type == wanted &&
        std::memcmp(notes.data() + name, VersionNoteName, nameSize) == 0) {
      const std::string_view field(notes.data() + desc, descSize);
      // The text ends at its first NUL, so a descriptor holding "1.4" and five NULs gives "1.4". A
      // space, a control byte or a byte outside ASCII makes it unprintable.
      const std::string version(field.substr(0, field.find('\0')));
      const bool printable = !version.empty() && std::all_of(version.begin(), version.end(),
                                                             [](char c) { return c > ' ' && c < 127; });
      return printable ? std::optional(version) : std::nullopt;
    }
    at = desc + Padded(descSize);
  }
  return std::nullopt;
}

// A note a Windows viewer keeps in its ".version" section; the section must
// lie inside the program's first length bytes.
std::optional<std::string> ReadPeNote(int fd, std::int64_t length, std::uint32_t type) {
  // No section named ".version" within length, an empty one, or one over 64 KiB gives no note.
  const auto section = FindPeSection(length, PeReader(fd), ".version");
  if (!section || section->Size == 0 || section->Size > kMaxNoteSegment) return std::nullopt;
  std::vector<char> notes(section->Size);
  if (!ReadExactlyAt(fd, notes.data(), notes.size(), section->Offset)) return std::nullopt;
  // The format is little-endian, as is every machine Windows runs this on.
  return FindNoteIn(notes, false, type);
}

}  // namespace

PeReadAt PeReader(int fd) {
  // Offsets beyond INT64_MAX are refused before they are cast to pread's signed offset.
  return [fd](std::uint64_t offset, std::span<std::uint8_t> buffer) {
    return offset <= static_cast<std::uint64_t>(INT64_MAX) &&
           ReadExactlyAt(fd, buffer.data(), buffer.size(), static_cast<std::int64_t>(offset));
  };
}

DefaultsRecord PackedFile::Defaults() const {
  DefaultsRecord record;
  // The record's bytes are copied as they lie in the file, without any check; CheckDefaults judges
  // them later.
  std::memcpy(&record, RecordBytes.data(), sizeof record);
  return record;
}

std::string_view PackedFile::Password() const {
  // The block's first byte is the length and the characters follow it. A length above
  // MaxPasswordLength is capped, so stray bytes beyond the block's limit are never read.
  const std::size_t length = std::min<std::size_t>(PasswordBlock[0], MaxPasswordLength);
  return {reinterpret_cast<const char*>(PasswordBlock.data()) + 1, length};
}

bool PasswordOpens(const PackedFile& file, std::string_view given) {
  // Only the first MaxPasswordLength characters of the given password count, so a longer one with
  // the right start opens the file.
  return given.substr(0, MaxPasswordLength) == file.Password();
}

int OpenRegularFile(const std::string& path, std::string& problem) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer, and O_NOCTTY keeps a terminal
  // from becoming the controlling one. The fstat below then turns away everything but a regular
  // file.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    problem = std::strerror(errno);
    return -1;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    // If fstat itself failed, info stays zeroed, so the message is the one for a file that is not
    // regular.
    problem = S_ISDIR(info.st_mode) ? "is a folder, not a self-displaying file"
                                    : "not a regular file, so not a self-displaying file";
    close(fd);
    return -1;
  }
  return fd;
}

PageReadAt PageReader(int fd) { return PeReader(fd); }

ProgramFormat FormatOfProgram(int fd) {
  // A file shorter than PageStart fails the page test. Whatever bytes were read still decide
  // between MZ and ELF, and unread ones stay NUL, which makes the file ELF.
  std::string start(PageStart.size(), '\0');
  if (ReadExactlyAt(fd, start.data(), start.size(), 0) && StartsAsPage(start)) return ProgramFormat::Page;
  return start[0] == 'M' && start[1] == 'Z' ? ProgramFormat::Pe : ProgramFormat::Elf;
}

std::optional<std::int64_t> ProgramLength(int fd, std::int64_t fileSize) {
  switch (FormatOfProgram(fd)) {
    // A PE length is checked against fileSize, and a page's viewer is sought only within
    // MaxPageViewerLength. An ELF length comes from the headers alone and may pass the file's end.
    case ProgramFormat::Pe: return PeFileLength(fileSize, PeReader(fd));
    case ProgramFormat::Page: return PageViewerLength(fileSize, PageReader(fd), MaxPageViewerLength);
    case ProgramFormat::Elf: break;
  }
  return ElfFileLength(fd);
}

namespace {

std::optional<std::string> ReadNote(int fd, std::int64_t length, std::uint32_t type) {
  const ProgramFormat format = FormatOfProgram(fd);
  if (format == ProgramFormat::Pe) return ReadPeNote(fd, length, type);
  if (format == ProgramFormat::Page) {
    // A page's viewer names its version and its character sets in tags.
    if (type != VersionNoteType && type != CharsetNoteType) return std::nullopt;
    // The viewer part is read up to length, clamped between 0 and MaxPageViewerLength bytes.
    std::string viewer(static_cast<std::size_t>(std::clamp<std::int64_t>(length, 0, MaxPageViewerLength)), '\0');
    if (!ReadExactlyAt(fd, viewer.data(), viewer.size(), 0)) return std::nullopt;
    return type == VersionNoteType ? PageVersion(viewer) : PageCharsets(viewer);
  }
  const auto elf = ReadElfHeaders(fd);
  if (!elf) return std::nullopt;
  // A segment is used only when it lies wholly in the first length bytes. This is tested as offset
  // against limit and then size against what remains, so no addition can overflow.
  const auto limit = static_cast<std::uint64_t>(length);
  for (const ElfSegment& segment : elf->Segments) {
    if (segment.Type != PT_NOTE || segment.FileSize > kMaxNoteSegment || segment.Offset > limit ||
        limit - segment.Offset < segment.FileSize) {
      continue;
    }
    // Oversized or out-of-range segments are skipped, but a failed read of an accepted one ends
    // the search with nothing.
    std::vector<char> notes(static_cast<std::size_t>(segment.FileSize));
    if (!ReadExactlyAt(fd, notes.data(), notes.size(), static_cast<std::int64_t>(segment.Offset))) {
      return std::nullopt;
    }
    if (auto note = FindNoteIn(notes, elf->BigEndian, type)) return note;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ReadVersionNote(int fd, std::int64_t length) {
  return ReadNote(fd, length, VersionNoteType);
}

bool ViewerReadsUtf8(int fd, std::int64_t length) {
  // Only an exact match with CharsetNoteText counts; a viewer with no such note reads as not
  // taking UTF-8.
  return ReadNote(fd, length, CharsetNoteType) == std::string(CharsetNoteText);
}

namespace {

// The character set the text's first bytes name; a text too short for the
// mark, or one that cannot be read here, is code page 437, as the viewer
// takes it.
TextCharset ReadCharset(int fd, const PackedFile& file) {
  char first[Utf8TextMark.size()] = {};
  // TextLength is never negative here, because both callers' checks leave at least the two blocks
  // before the text. A text shorter than the mark is judged on the bytes it has.
  const auto count = static_cast<std::size_t>(
      std::min<std::int64_t>(file.TextLength(), static_cast<std::int64_t>(sizeof first)));
  if (!ReadExactlyAt(fd, first, count, file.TextStart())) return TextCharset::CodePage437;
  return CharsetOfText({first, count});
}

// A page: its layout checked whole, the two blocks decoded from the start
// of its document.
PackedFileReading ReadPackedPage(int fd, std::int64_t fileSize) {
  std::string problem;
  // For a page, FileSize counts the decoded document, not the bytes on disk.
  const auto layout = ReadPageLayout(fileSize, PageReader(fd), MaxPageViewerLength, problem);
  if (!layout) return {std::nullopt, problem};
  PackedFile file;
  file.Format = ProgramFormat::Page;
  file.Page = layout;
  file.ViewerLength = layout->ViewerLength;
  file.FileSize = layout->ViewerLength + layout->DocumentLength;
  if (layout->DocumentLength == 0) return {std::nullopt, "not a self-displaying file: a page with no document"};
  if (layout->DocumentLength < std::int64_t{AppendedBlocksSize}) {
    return {std::nullopt, "not a self-displaying file: its document ends before the viewer's settings and password"};
  }
  std::string blocks;
  // The document begins with the settings record, then the password block at DefaultsRecordSize.
  if (!ForEachDocumentPiece(*layout, PageReader(fd), 0, AppendedBlocksSize,
                            [&](std::string_view piece) { blocks += piece; })) {
    return {std::nullopt, std::string("cannot read it: ") + std::strerror(errno)};
  }
  std::memcpy(file.RecordBytes.data(), blocks.data(), file.RecordBytes.size());
  std::memcpy(file.PasswordBlock.data(), blocks.data() + DefaultsRecordSize, file.PasswordBlock.size());
  file.ViewerVersion = ReadVersionNote(fd, file.ViewerLength);
  // The text's first bytes follow the two blocks in the document.
  const std::int64_t markEnd = std::min<std::int64_t>(layout->DocumentLength,
                                                      std::int64_t{AppendedBlocksSize} + std::int64_t{Utf8TextMark.size()});
  std::string first;
  if (ForEachDocumentPiece(*layout, PageReader(fd), AppendedBlocksSize, markEnd,
                           [&](std::string_view piece) { first += piece; })) {
    file.Charset = CharsetOfText(first);
  }
  return {file, {}};
}

}  // namespace

PackedFileReading ReadPackedFile(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return {std::nullopt, std::strerror(errno)};
  if (!S_ISREG(info.st_mode)) return {std::nullopt, "not a regular file, so not a self-displaying file"};
  const ProgramFormat format = FormatOfProgram(fd);
  // A page is handled whole by its layout, not by ProgramLength's header path.
  if (format == ProgramFormat::Page) return ReadPackedPage(fd, info.st_size);
  const auto viewer = ProgramLength(fd, info.st_size);
  if (!viewer) {
    // A PE program's headers are only believed when all they name is in the
    // file, so a cut one reads as no program at all.
    return {std::nullopt, format == ProgramFormat::Pe
                              ? "not a self-displaying file: no whole Windows program in front"
                              : "not a self-displaying file: no viewer program in front"};
  }
  PackedFile file;
  file.Format = format;
  file.ViewerLength = *viewer;
  file.FileSize = info.st_size;
  const std::string sizes =
      " (" + std::to_string(file.FileSize) + " bytes, the program " + std::to_string(file.ViewerLength) + ")";
  // An ELF length may exceed the file, so a cut program is caught here before anything behind it
  // is read.
  if (file.ViewerLength > file.FileSize) {
    return {std::nullopt, "not a self-displaying file: it ends inside the program in front" + sizes};
  }
  if (file.ViewerLength == file.FileSize) {
    return {std::nullopt, "not a self-displaying file: a program with nothing behind it"};
  }
  if (file.FileSize - file.ViewerLength < std::int64_t{AppendedBlocksSize}) {
    return {std::nullopt,
            "not a self-displaying file: it ends before the viewer's settings and password" + sizes};
  }
  // The record lies right after the program, and the password block right after the record.
  if (!ReadExactlyAt(fd, file.RecordBytes.data(), file.RecordBytes.size(), file.ViewerLength) ||
      !ReadExactlyAt(fd, file.PasswordBlock.data(), file.PasswordBlock.size(),
                     file.ViewerLength + std::int64_t{DefaultsRecordSize})) {
    return {std::nullopt, std::string("cannot read it: ") + std::strerror(errno)};
  }
  file.ViewerVersion = ReadVersionNote(fd, file.ViewerLength);
  file.Charset = ReadCharset(fd, file);
  return {file, {}};
}

std::optional<std::string> NotADocument(const PackedFile& file) {
  if (file.ViewerVersion) return std::nullopt;
  // A viewer without a version note still passes when the length byte is within range and the
  // settings pass CheckDefaults.
  if (file.PasswordBlock[0] <= MaxPasswordLength && CheckDefaults(file.Defaults()).empty()) return std::nullopt;
  return "not a self-displaying file: the program in front carries no viewer version, and what follows it "
         "is no display settings";
}

bool ForEachPiece(int fd, std::int64_t begin, std::int64_t end,
                  const std::function<void(std::string_view)>& take) {
  std::vector<char> piece(kPieceSize);
  while (begin < end) {
    // Interruption is checked before each piece, so a long range can be stopped between reads.
    CheckInterruption();
    const auto count =
        static_cast<std::size_t>(std::min<std::int64_t>(end - begin, std::int64_t{kPieceSize}));
    if (!ReadExactlyAt(fd, piece.data(), count, begin)) return false;
    take({piece.data(), count});
    begin += static_cast<std::int64_t>(count);
  }
  return true;
}

bool ForEachFilePiece(int fd, const PackedFile& file, std::int64_t begin, std::int64_t end,
                      const std::function<void(std::string_view)>& take) {
  // Without a page, file offsets are disk offsets and are read as they stand.
  if (!file.Page) return ForEachPiece(fd, begin, end, take);
  // The viewer part is read as it stands, the document decoded.
  if (begin < file.ViewerLength && !ForEachPiece(fd, begin, std::min(end, file.ViewerLength), take)) return false;
  if (end <= file.ViewerLength) return true;
  // EIO is set beforehand, so a decoding refusal that sets no errno of its own still reports one.
  errno = EIO;
  // Example: with a 1000-byte viewer, the range 900 to 1500 reads bytes 900 to 1000 raw, then
  // document bytes 0 to 500 decoded.
  return ForEachDocumentPiece(*file.Page, PageReader(fd), std::max(begin, file.ViewerLength) - file.ViewerLength,
                              end - file.ViewerLength, take);
}

}  // namespace vellorin::pack
