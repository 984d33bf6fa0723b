#include "pack/reread_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pack/failure.h"
#include "pack/interruption.h"

namespace vellorin::pack {
namespace {

// A file without a name in the folder for temporary files: it goes with
// the last descriptor, however the program ends.
int UnnamedFile() {
  const char* folder = std::getenv("TMPDIR");
  if (folder == nullptr || *folder == '\0') folder = "/tmp";
  int fd = open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // A file system without unnamed files: a named one, unlinked at once.
  std::string name = std::string(folder) + "/vellorin-pack.XXXXXX";
  fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) unlink(name.c_str());
  return fd;
}

[[noreturn]] void KeepFailed(const char* what) {
  throw Failure{std::string("cannot keep standard input while looking at it (") + what +
                "): " + std::strerror(errno)};
}

}  // namespace

RereadInput::RereadInput(InputFile& file, bool look) : file_(file), rewound_(!look) {
  if (!look || file_.CanRewind()) return;
  kept_ = UnnamedFile();
  if (kept_ < 0) KeepFailed("create");
}

RereadInput::~RereadInput() {
  if (kept_ >= 0) close(kept_);
}

std::size_t RereadInput::Read(char* buffer, std::size_t size) {
  if (rewound_ && kept_ >= 0 && !keptDone_) {
    for (;;) {
      const ssize_t n = pread(kept_, buffer, size, keptRead_);
      if (n < 0 && RetryAfterSignal(errno)) continue;
      if (n < 0) KeepFailed("read");
      if (n > 0) {
        keptRead_ += n;
        return static_cast<std::size_t>(n);
      }
      keptDone_ = true;  // what was kept is given; on with the input
      break;
    }
  }
  const std::size_t n = file_.Read(buffer, size);
  if (rewound_ || kept_ < 0) return n;
  for (std::size_t written = 0; written < n;) {
    const ssize_t w = write(kept_, buffer + written, n - written);
    if (w < 0 && RetryAfterSignal(errno)) continue;
    if (w < 0) KeepFailed("write");
    written += static_cast<std::size_t>(w);
  }
  return n;
}

void RereadInput::Rewind() {
  if (rewound_) return;  // read once only, or rewound already
  rewound_ = true;
  if (kept_ < 0) file_.Rewind();
}

}  // namespace vellorin::pack
