// The block file on Windows, through the C runtime's low-level files: its
// descriptors are what BlockFile keeps, and it maps each Windows failure to
// the errno that the runtime error table knows. Paths are UTF-8 and opened
// as UTF-16, so a document under any name opens; positions are 64-bit.
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <algorithm>
#include <climits>

#include "format/block_file.h"
#include "kit/console/wide_text.h"
#include "kit/screen.h"

namespace vellorin {

BlockFile::~BlockFile() { CloseIgnoringErrors(); }

int BlockFile::Open(const std::string& path) {
  CloseIgnoringErrors();
  // Shared with every other reader and writer: the running program's own
  // file is held open by Windows itself.
  fd_ = _wopen(wide::FromUtf8(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  return fd_ < 0 ? errno : 0;
}

void BlockFile::RequireOpen(ErrorSite site) const {
  if (fd_ < 0) kit::RuntimeError(ErrorCode::FileNotOpen, site);
}

std::int64_t BlockFile::Size(ErrorSite site) {
  RequireOpen(site);
  const __int64 size = _filelengthi64(fd_);
  if (size < 0) kit::RuntimeErrorFromErrno(errno, site);
  return size;
}

void BlockFile::Seek(std::int64_t position, ErrorSite site) {
  RequireOpen(site);
  if (position < 0) kit::RuntimeError(ErrorCode::ReadPastEnd, site);
  if (_lseeki64(fd_, position, SEEK_SET) < 0) kit::RuntimeErrorFromErrno(errno, site);
}

std::size_t BlockFile::Read(void* buffer, std::size_t count, ErrorSite site) {
  RequireOpen(site);
  auto* bytes = static_cast<char*>(buffer);
  std::size_t total = 0;
  while (total < count) {
    // One read takes at most what an unsigned int counts.
    const auto chunk = static_cast<unsigned>(std::min<std::size_t>(count - total, INT_MAX));
    const int got = _read(fd_, bytes + total, chunk);
    if (got < 0) kit::RuntimeErrorFromErrno(errno, site);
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
  const int fd = fd_;
  fd_ = -1;
  if (_close(fd) != 0) kit::RuntimeErrorFromErrno(errno, site);
}

void BlockFile::CloseIgnoringErrors() {
  if (fd_ >= 0) _close(fd_);
  fd_ = -1;
}

}  // namespace vellorin
