// In a page the one file is the page's own document: the settings, the
// password and the text as they travel inside it. The page's script keeps
// them and hands out pieces on request, so the module holds no more of a
// document than its block buffer, whatever the document's length.
#include "format/block_file.h"

#include <cerrno>

#include "kit/screen.h"

#if defined(__wasm__)
#define VELLORIN_DOCUMENT_CALL(name) __attribute__((import_module("page"), import_name(#name)))
#else
#define VELLORIN_DOCUMENT_CALL(name)
#endif

extern "C" {
// A descriptor of the document, each with a position of its own; -1 when
// the page holds no document.
VELLORIN_DOCUMENT_CALL(document_open) int vellorin_page_document_open();
// Sizes and positions as doubles: exact to 2^53 bytes, and the page's script
// has no other number.
VELLORIN_DOCUMENT_CALL(document_size) double vellorin_page_document_size(int fd);
VELLORIN_DOCUMENT_CALL(document_seek) void vellorin_page_document_seek(int fd, double position);
// Copies up to count bytes from the position on and moves it; the count copied.
VELLORIN_DOCUMENT_CALL(document_read) int vellorin_page_document_read(int fd, void* buffer, int count);
VELLORIN_DOCUMENT_CALL(document_close) void vellorin_page_document_close(int fd);
}

namespace vellorin {
namespace {

// One request at a time stays well inside the page's int.
constexpr std::size_t kLargestRead = 1 << 20;

}  // namespace

BlockFile::~BlockFile() { CloseIgnoringErrors(); }

int BlockFile::Open(const std::string& /*path*/) {
  CloseIgnoringErrors();
  fd_ = vellorin_page_document_open();
  return fd_ < 0 ? ENOENT : 0;
}

void BlockFile::RequireOpen(ErrorSite site) const {
  if (fd_ < 0) kit::RuntimeError(ErrorCode::FileNotOpen, site);
}

std::int64_t BlockFile::Size(ErrorSite site) {
  RequireOpen(site);
  return static_cast<std::int64_t>(vellorin_page_document_size(fd_));
}

void BlockFile::Seek(std::int64_t position, ErrorSite site) {
  RequireOpen(site);
  if (position < 0) kit::RuntimeError(ErrorCode::ReadPastEnd, site);
  vellorin_page_document_seek(fd_, static_cast<double>(position));
}

std::size_t BlockFile::Read(void* buffer, std::size_t count, ErrorSite site) {
  RequireOpen(site);
  auto* bytes = static_cast<char*>(buffer);
  std::size_t total = 0;
  while (total < count) {
    const std::size_t want = count - total < kLargestRead ? count - total : kLargestRead;
    const int got = vellorin_page_document_read(fd_, bytes + total, static_cast<int>(want));
    if (got < 0) kit::RuntimeErrorFromErrno(EIO, site);
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  return total;
}

void BlockFile::ReadExactly(void* buffer, std::size_t count, ErrorSite site) {
  if (Read(buffer, count, site) != count) kit::RuntimeError(ErrorCode::ReadPastEnd, site);
}

void BlockFile::Close(ErrorSite site) {
  RequireOpen(site);
  CloseIgnoringErrors();
}

void BlockFile::CloseIgnoringErrors() {
  if (fd_ >= 0) vellorin_page_document_close(fd_);
  fd_ = -1;
}

}  // namespace vellorin
