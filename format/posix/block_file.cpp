/*
 * Reads a file through one read-only descriptor in fd_, which is -1 whenever nothing is open.
 * Every operation but Open and CloseIgnoringErrors starts with RequireOpen, so a closed file
 * raises FileNotOpen. Failures raise runtime errors built from errno, except Open, which returns
 * errno or 0 so the caller can decide.
 */
#include "format/block_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "kit/screen.h"

namespace vellorin {

BlockFile::~BlockFile() { CloseIgnoringErrors(); }

int BlockFile::Open(const std::string& path) {
  // Reopening first drops any earlier descriptor, so one object never holds two.
  CloseIgnoringErrors();
  // Read-only: a running program cannot be opened for writing, nor can an
  // installed read-only file, and reading is all that is needed.
  fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  return fd_ < 0 ? errno : 0;
}

void BlockFile::RequireOpen(ErrorSite site) const {
  if (fd_ < 0) kit::RuntimeError(ErrorCode::FileNotOpen, site);
}

std::int64_t BlockFile::Size(ErrorSite site) {
  RequireOpen(site);
  struct stat info {};
  if (fstat(fd_, &info) != 0) kit::RuntimeErrorFromErrno(errno, site);
  return info.st_size;
}

void BlockFile::Seek(std::int64_t position, ErrorSite site) {
  RequireOpen(site);
  if (position < 0) kit::RuntimeError(ErrorCode::ReadPastEnd, site);
  if (lseek(fd_, position, SEEK_SET) < 0) kit::RuntimeErrorFromErrno(errno, site);
}

std::size_t BlockFile::Read(void* buffer, std::size_t count, ErrorSite site) {
  RequireOpen(site);
  auto* bytes = static_cast<char*>(buffer);
  std::size_t total = 0;
  // read may return fewer bytes than asked, so the loop goes on until count is reached; an
  // interrupted read is retried.
  while (total < count) {
    const ssize_t got = read(fd_, bytes + total, count - total);
    if (got < 0) {
      if (errno == EINTR) continue;
      kit::RuntimeErrorFromErrno(errno, site);
    }
    // Zero means end of file: the short total is returned, and ReadExactly turns it into
    // ReadPastEnd.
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
  // fd_ is cleared before close, so a close that raises still leaves the object closed and the
  // destructor closes nothing twice.
  fd_ = -1;
  if (close(fd) != 0 && errno != EINTR) kit::RuntimeErrorFromErrno(errno, site);
}

void BlockFile::CloseIgnoringErrors() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

}  // namespace vellorin
