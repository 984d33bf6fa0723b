#include "viewer/printing/posix/device.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "kit/screen.h"

namespace vellorin::stub {
namespace {

constexpr ErrorSite kSiteOpen{0x0007, 0x0010};
constexpr ErrorSite kSiteWrite{0x0007, 0x0024};
constexpr ErrorSite kSiteClose{0x0007, 0x0038};

// Device files are never created: a printer that is not there must fail with
// "file not found" rather than leave a plain file behind in /dev.
bool IsDeviceFolder(const std::string& path) { return path.starts_with("/dev/"); }

// Opens without waiting: a named pipe nobody reads is a printer that is not
// ready (ENXIO), not a reason to hang. Writes wait again, as on a printer.
int OpenForWriting(const std::string& path) {
  int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (!IsDeviceFolder(path)) flags |= O_CREAT | O_TRUNC;
  int fd;
  do {
    fd = open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return fd;
  const int status = fcntl(fd, F_GETFL);
  if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) < 0) {
    const int err = errno;
    close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

}  // namespace

// Opens the printer or ends the run with the code its errno maps to.
DevicePrinter::DevicePrinter(const std::string& path) {
  fd_ = OpenForWriting(path);
  if (fd_ < 0) kit::RuntimeErrorFromErrno(errno, kSiteOpen);
  struct stat status {};
  characterDevice_ = fstat(fd_, &status) == 0 && S_ISCHR(status.st_mode);
  // A pipe whose reader went away, or a file grown past the size the
  // system allows this process, must end the run with the runtime error
  // report, not kill the program with a signal before it can restore the
  // terminal.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &savedPipeAction_);
  sigaction(SIGXFSZ, &ignore, &savedSizeAction_);
}

// Closes a printer the run left open, without a report.
DevicePrinter::~DevicePrinter() {
  if (const int fd = Release(); fd >= 0) close(fd);
}

// Writes every byte at once; a write that takes none of them is a short
// write, 101. A signal may cut a write short, so the rest is written again
// once the kit has seen the signal.
void DevicePrinter::Send(std::string_view bytes) {
  if (fd_ < 0) kit::RuntimeError(ErrorCode::FileNotOpen, kSiteWrite);
  while (!bytes.empty()) {
    const ssize_t written = write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) {
        // A printer that takes no more bytes keeps the run in this write; the
        // signal that broke in may be one that ends the run, and the kit acts
        // on signals only when it waits.
        kit::PauseMs(0);
        continue;
      }
      kit::RuntimeErrorFromErrno(errno, kSiteWrite);
    }
    if (written == 0) kit::RuntimeError(ErrorCode::DiskWriteError, kSiteWrite);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Closes the printer; EINTR counts as closed, as the descriptor is gone.
void DevicePrinter::Close() {
  const int fd = Release();
  if (fd < 0) kit::RuntimeError(ErrorCode::FileNotOpen, kSiteClose);
  if (close(fd) != 0 && errno != EINTR) kit::RuntimeErrorFromErrno(errno, kSiteClose);
}

// A device has printed what it was sent; a file keeps it.
void DevicePrinter::Cancel() {
  if (const int fd = Release(); fd >= 0) close(fd);
}

// Hands the descriptor over to be closed, once, and puts the signals back.
int DevicePrinter::Release() {
  const int fd = fd_;
  if (fd >= 0) {
    sigaction(SIGPIPE, &savedPipeAction_, nullptr);
    sigaction(SIGXFSZ, &savedSizeAction_, nullptr);
  }
  fd_ = -1;
  return fd;
}

}  // namespace vellorin::stub
