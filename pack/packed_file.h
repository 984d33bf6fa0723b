// Reading a self-displaying file that someone received: the viewer program
// in front (an ELF program for Linux, a PE program for Windows, or the
// viewer part of a web page), the settings record, the password block and
// where the text lies.
// Everything here takes a file descriptor and trusts nothing in the file:
// every offset is checked against the file's size before it is read, every
// read is bounded, and nothing holds more than one piece of the text.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "format/defaults_record.h"
#include "format/page.h"
#include "format/pe_length.h"
#include "format/text_charset.h"

namespace vellorin::pack {

// The kind of program a viewer is: the two lay out their headers differently;
// a page carries its viewer as markup and its document as base64.
enum class ProgramFormat { Elf, Pe, Page };

// Offsets past the viewer are offsets in the file as the viewer reads it:
// in a page, the document's bytes once decoded, counted on from the end of
// the viewer part (ForEachFilePiece reads them either way).
struct PackedFile {
  ProgramFormat Format = ProgramFormat::Elf;
  std::int64_t ViewerLength = 0;  // the program in front, as its headers say
  std::int64_t FileSize = 0;      // of a page: its viewer part and its decoded document
  std::optional<PageLayout> Page;  // a page's layout
  std::array<std::uint8_t, DefaultsRecordSize> RecordBytes{};
  std::array<std::uint8_t, PasswordBlockSize> PasswordBlock{};
  std::optional<std::string> ViewerVersion;  // from the viewer's version note
  TextCharset Charset = TextCharset::CodePage437;  // as the text's first bytes say

  DefaultsRecord Defaults() const;
  std::int64_t TextStart() const { return ViewerLength + static_cast<std::int64_t>(AppendedBlocksSize); }
  std::int64_t TextLength() const { return FileSize - TextStart(); }
  // The password as the viewer takes it: a length byte beyond 20 counts as 20.
  std::string_view Password() const;
};

// The file, or in Problem one line saying why it is not a self-displaying
// file or could not be read.
struct PackedFileReading {
  std::optional<PackedFile> File;
  std::string Problem;
};

// Reads the headers and the two blocks of the regular file open on fd.
PackedFileReading ReadPackedFile(int fd);

// Why what follows the program is no document that a packing tool made, in
// one line; nothing when it is one. Any program with bytes behind it reads
// as a PackedFile: a document's program is a viewer that carries its version
// note, or, for viewers made before they carried one, it is followed by
// settings and a password block such as the packing tool writes.
std::optional<std::string> NotADocument(const PackedFile& file);

// Opens path for reading without blocking on a FIFO and without following it
// into a device: only a regular file is accepted. Returns the descriptor, or
// -1 with a one-line reason in problem.
int OpenRegularFile(const std::string& path, std::string& problem);

// The format of the program at the start of fd: a PE program starts with
// "MZ", anything else is read as ELF (and refused when it is not).
ProgramFormat FormatOfProgram(int fd);

// The PE reader's view of fd: reads that fail or fall short are refusals.
PeReadAt PeReader(int fd);

// Where the program at the start of fd, a file of fileSize bytes, ends, as
// its ELF or PE headers say; nothing when it is no program of either kind or
// its PE headers name a place beyond the file's end. An ELF program's length
// may exceed the file: the caller tells a cut file from a whole one.
std::optional<std::int64_t> ProgramLength(int fd, std::int64_t fileSize);

// The version note of the program in the first length bytes of fd (in an
// ELF note segment, or in a PE program's ".version" section), when it has
// one whose text is printable.
std::optional<std::string> ReadVersionNote(int fd, std::int64_t length);

// Whether the program in the first length bytes of fd names UTF-8 among
// the character sets it reads, in a note beside its version.
bool ViewerReadsUtf8(int fd, std::int64_t length);

// Hands the bytes from begin to end of fd to take, piece by piece. False,
// with errno set, when a read fails or the file ends early.
bool ForEachPiece(int fd, std::int64_t begin, std::int64_t end,
                  const std::function<void(std::string_view)>& take);

// The same over the file as the viewer reads it: a page's document decoded.
bool ForEachFilePiece(int fd, const PackedFile& file, std::int64_t begin, std::int64_t end,
                      const std::function<void(std::string_view)>& take);

// A reader of fd for the page functions: reads that fail or fall short are
// refusals.
PageReadAt PageReader(int fd);

// A page's viewer part is looked for only this far in: every viewer is far
// smaller.
inline constexpr std::int64_t MaxPageViewerLength = 16 * 1024 * 1024;

// Whether a password given by a reader opens the file, as the viewer decides:
// the first 20 characters of the given one equal the stored one.
bool PasswordOpens(const PackedFile& file, std::string_view given);

}  // namespace vellorin::pack
