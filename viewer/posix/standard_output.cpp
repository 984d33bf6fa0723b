/*
 * Writes bytes to standard output or standard error in full, looping over short writes and
 * retrying any write a signal interrupted.
 */
#include "viewer/standard_output.h"

#include <unistd.h>

#include <cerrno>

#include "kit/screen.h"

namespace vellorin::stub {

void WriteStandardOutput(std::string_view bytes, ErrorSite site) {
  while (!bytes.empty()) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EPIPE) kit::Halt(0);  // the reader has had enough, as with a pager
      kit::RuntimeErrorFromErrno(errno, site);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void WriteStandardError(std::string_view line) {
  while (!line.empty()) {
    const ssize_t n = write(STDERR_FILENO, line.data(), line.size());
    if (n < 0 && errno == EINTR) continue;
    // Any other failure, or a write of nothing, drops the rest silently instead of ending the run
    // or looping forever.
    if (n <= 0) return;
    line.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace vellorin::stub
