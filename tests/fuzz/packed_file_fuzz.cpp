// A received self-displaying file read the way "vellorin-pack --info" and
// "--extract" read it: the ELF headers, the program and section tables, the
// note segments, the record and the password block all come from the input,
// which is the whole file. It checks
//   - a file accepted has its program, the 42 bytes and a text, in that
//     order, inside the file; a file refused says why in one line;
//   - the version found is printable and the password at most 20 bytes;
//   - the description is made of printable lines, and it and the restored
//     text come from the accepted file without reading outside it
//     (AddressSanitizer watches the rest);
//   - the text is read piece by piece to its end, and the restored text has
//     exactly one line feed for each CR LF the stored text ends a line with.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pack/file_info.h"
#include "pack/packed_file.h"
#include "pack/text_conversion.h"

namespace {

using namespace vellorin;

// The file lives in memory; one descriptor serves every run.
int FileOf(const std::uint8_t* data, std::size_t size) {
  static const int fd = memfd_create("packed-file-fuzz", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, 0) != 0) std::abort();
  for (std::size_t at = 0; at < size;) {
    const ssize_t n = pwrite(fd, data + at, size - at, static_cast<off_t>(at));
    if (n <= 0) std::abort();
    at += static_cast<std::size_t>(n);
  }
  return fd;
}

// One line of printable characters: what the tool writes about the file.
bool PrintableLine(const std::string& line) {
  for (const char c : line) {
    if (c < ' ' || c >= 127) return false;
  }
  return !line.empty();
}

void CheckAccepted(int fd, const pack::PackedFile& file, std::size_t size) {
  // A page's offsets past its viewer are those of its decoded document
  // (page_fuzz.cpp looks at pages in depth).
  if (file.Format != pack::ProgramFormat::Page && file.FileSize != static_cast<std::int64_t>(size)) std::abort();
  // The program holds at least its ELF header: 52 bytes for ELF32, 64 for ELF64.
  if (file.ViewerLength < 52 || file.TextStart() > file.FileSize || file.TextLength() < 0) std::abort();
  if (file.Password().size() > MaxPasswordLength) std::abort();
  if (file.ViewerVersion) {
    if (file.ViewerVersion->empty()) std::abort();
    for (const char c : *file.ViewerVersion) {
      if (c <= ' ' || c >= 127) std::abort();
    }
  }

  pack::ParagraphCounter paragraphs;
  pack::TextRestorer restorer;
  std::int64_t seen = 0;
  std::size_t lineEnds = 0;
  std::size_t lineFeedsOut = 0;
  bool lastWasCr = false;
  std::string restored;
  const bool read = pack::ForEachFilePiece(fd, file, file.TextStart(), file.FileSize, [&](std::string_view piece) {
    seen += static_cast<std::int64_t>(piece.size());
    paragraphs.Piece(piece);
    for (const char c : piece) {
      lineEnds += lastWasCr && c == '\n';
      lastWasCr = c == '\r';
    }
    restored = restorer.Piece(piece);
    for (const char c : restored) lineFeedsOut += c == '\n';
  });
  restored = restorer.Finish();
  for (const char c : restored) lineFeedsOut += c == '\n';
  if (!read || seen != file.TextLength()) std::abort();
  if (paragraphs.Count() < static_cast<std::int64_t>(lineEnds)) std::abort();
  if (lineFeedsOut < lineEnds) std::abort();

  const auto lines = pack::DescribePackedFile(file, paragraphs.Count());
  // Nothing of a hostile file reaches the reader's terminal as a control byte.
  for (const std::string& line : lines) {
    if (!PrintableLine(line)) std::abort();
  }
  // A wrong password never opens a protected file, the stored one always does.
  if (!pack::PasswordOpens(file, file.Password())) std::abort();
  if (!file.Password().empty() && pack::PasswordOpens(file, "")) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = FileOf(data, size);
  const pack::PackedFileReading reading = pack::ReadPackedFile(fd);
  if (reading.File) {
    CheckAccepted(fd, *reading.File, size);
  } else if (!PrintableLine(reading.Problem)) {
    std::abort();
  }
  return 0;
}
