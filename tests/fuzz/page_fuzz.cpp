// A received web page read the way "vellorin-pack --info", "--extract" and
// "--verify" read it. The input is either the whole page after its first
// bytes, or what follows the opening of the document's element behind a
// small viewer part, so that the document and the page's end get most of
// the fuzzer's attention. It checks
//   - a page accepted is one: its viewer part ends with the document's
//     opening, its document holds base64 characters only and it ends with
//     the fixed end; a page refused says why in one line;
//   - the settings, the password and the text decode to exactly the bytes
//     the whole document decodes to, read in one piece or in several, and
//     the document's length is what its base64 stands for;
//   - the text's bytes encoded again decode to themselves.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "format/page.h"
#include "pack/packed_file.h"
#include "pack/viewer_check.h"

namespace {

using namespace vellorin;

const std::string kSmallViewer = std::string(PageStart) + "\n<html><head>" + std::string(PageVersionOpening) +
                                 "1.1.0\"></head><body>" + std::string(PageDocumentOpening);

int FileOf(const std::string& bytes) {
  static const int fd = memfd_create("page-fuzz", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, 0) != 0) std::abort();
  for (std::size_t at = 0; at < bytes.size();) {
    const ssize_t n = pwrite(fd, bytes.data() + at, bytes.size() - at, static_cast<off_t>(at));
    if (n <= 0) std::abort();
    at += static_cast<std::size_t>(n);
  }
  return fd;
}

bool PrintableLine(const std::string& line) {
  for (const char c : line) {
    if (c < ' ' || c >= 127) return false;
  }
  return !line.empty();
}

std::string Read(int fd, const pack::PackedFile& file, std::int64_t begin, std::int64_t end) {
  std::string bytes;
  if (!pack::ForEachFilePiece(fd, file, begin, end, [&](std::string_view piece) { bytes += piece; })) std::abort();
  return bytes;
}

void CheckAccepted(int fd, const pack::PackedFile& file, const std::string& page) {
  if (file.Format != pack::ProgramFormat::Page || !file.Page) std::abort();
  const auto viewer = static_cast<std::size_t>(file.ViewerLength);
  if (viewer > page.size() || page.compare(0, PageStart.size(), PageStart) != 0) std::abort();
  if (page.compare(viewer - PageDocumentOpening.size(), PageDocumentOpening.size(), PageDocumentOpening) != 0) {
    std::abort();
  }
  if (page.size() - viewer < PageEnd.size() || page.compare(page.size() - PageEnd.size(), PageEnd.size(), PageEnd) != 0) {
    std::abort();
  }
  const std::string encoded = page.substr(viewer, page.size() - viewer - PageEnd.size());
  if (encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") !=
      std::string::npos) {
    std::abort();
  }
  std::string whole;
  if (!DecodeBase64(encoded, whole)) std::abort();
  if (file.FileSize != file.ViewerLength + static_cast<std::int64_t>(whole.size())) std::abort();
  // The blocks and the text, read as the tool reads them.
  if (whole.compare(0, DefaultsRecordSize, reinterpret_cast<const char*>(file.RecordBytes.data()), DefaultsRecordSize) != 0) {
    std::abort();
  }
  const std::string text = Read(fd, file, file.TextStart(), file.FileSize);
  if (text != whole.substr(AppendedBlocksSize)) std::abort();
  // Any range, wherever its edges fall in the groups of four.
  const std::int64_t middle = file.ViewerLength + static_cast<std::int64_t>(whole.size() / 3);
  if (Read(fd, file, middle, file.FileSize - 1) !=
      whole.substr(static_cast<std::size_t>(middle - file.ViewerLength), static_cast<std::size_t>(file.FileSize - 1 - middle))) {
    std::abort();
  }
  Base64Writer writer;
  std::string again = writer.Piece(text.substr(0, text.size() / 2));
  again += writer.Piece(text.substr(text.size() / 2));
  again += writer.Finish();
  std::string back;
  if (!DecodeBase64(again, back) || back != text) std::abort();
  if (file.ViewerVersion && !PrintableLine(*file.ViewerVersion)) std::abort();
  if (!pack::CheckViewer(fd, file)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string page = (data[0] & 1) != 0 ? std::string(PageStart) + rest : kSmallViewer + rest;
  const int fd = FileOf(page);
  const pack::PackedFileReading reading = pack::ReadPackedFile(fd);
  if (reading.File) {
    CheckAccepted(fd, *reading.File, page);
  } else if (!PrintableLine(reading.Problem)) {
    std::abort();
  }
  return 0;
}
