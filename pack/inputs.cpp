#include "pack/inputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "pack/failure.h"
#include "pack/interruption.h"
#include "pack/packed_file.h"
#include "pack/viewer_arch.h"
#include "pack/viewer_check.h"

namespace vellorin::pack {
namespace {

constexpr std::size_t kLongestPasswordLine = 4096;

}  // namespace

InputFile::InputFile(const std::string& path) : path_(path) {
  if (path == "-") {
    fd_ = STDIN_FILENO;
    return;
  }
  // A named pipe waits here for its writer; Ctrl-C must still end the wait.
  while ((fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)) < 0) {
    if (!RetryAfterSignal(errno)) throw Failure{path + ": " + std::strerror(errno)};
  }
  struct stat info {};
  if (fstat(fd_, &info) == 0 && S_ISDIR(info.st_mode)) {
    close(fd_);
    throw Failure{path + ": is a folder, not a file"};
  }
}

InputFile::~InputFile() {
  if (fd_ != STDIN_FILENO) close(fd_);
}

std::size_t InputFile::Read(char* buffer, std::size_t size) {
  for (;;) {
    CheckInterruption();
    const ssize_t n = read(fd_, buffer, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (!RetryAfterSignal(errno)) {
      const std::string name = fd_ == STDIN_FILENO ? "standard input" : path_;
      throw Failure{name + ": cannot read it: " + std::strerror(errno)};
    }
  }
}

bool InputFile::CanRewind() const {
  struct stat info {};
  return fstat(fd_, &info) == 0 && S_ISREG(info.st_mode) && lseek(fd_, 0, SEEK_CUR) >= 0;
}

void InputFile::Rewind() {
  if (lseek(fd_, 0, SEEK_SET) != 0) throw Failure{path_ + ": cannot read it again: " + std::strerror(errno)};
}

std::string ReadWholeFile(const std::string& path, std::size_t limit) {
  InputFile file(path);
  std::string bytes;
  char piece[64 * 1024];
  while (bytes.size() < limit) {
    const std::size_t n = file.Read(piece, std::min(sizeof piece, limit - bytes.size()));
    if (n == 0) break;
    bytes.append(piece, n);
  }
  return bytes;
}

std::string PasswordFromFile(const std::string& path) {
  // Only the first line counts, and no password is longer than a line; a
  // file without one (a device that never ends) is not read for ever.
  const std::string text = ReadWholeFile(path, kLongestPasswordLine);
  std::string password = text.substr(0, text.find('\n'));
  if (!password.empty() && password.back() == '\r') password.pop_back();
  return password;
}

std::string FindStub(const std::string& given) {
  return given.empty() ? FindViewer("") : given;
}

ViewerProgram ReadViewerProgram(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) throw Failure{path + ": " + std::strerror(errno)};
  if (S_ISDIR(info.st_mode)) throw Failure{path + ": is a folder, not a viewer program"};
  if (!S_ISREG(info.st_mode)) throw Failure{path + ": not a viewer program (not a regular file)"};
  std::string problem;
  const int fd = OpenRegularFile(path, problem);
  if (fd < 0) throw Failure{path + ": " + problem};
  // Any viewer is a few hundred kilobytes; a far larger file is not read whole.
  ViewerProgram viewer{ReadWholeFile(path, MaxViewerLength + 1), {}, false};
  const auto size = static_cast<std::int64_t>(viewer.Bytes.size());
  if (size > MaxViewerLength) {
    close(fd);
    throw Failure{path + ": not a viewer program (far larger than any viewer)"};
  }
  const auto length = ProgramLength(fd, size);
  viewer.Windows = FormatOfProgram(fd) == ProgramFormat::Pe;
  viewer.Arch = ArchOfProgram(fd);
  viewer.Page = FormatOfProgram(fd) == ProgramFormat::Page;
  // Any program has the shape of a viewer; only the viewer carries its
  // version note, and any other program in front of a text would run as
  // itself in its place.
  const std::optional<std::string> version = length && *length <= size ? ReadVersionNote(fd, *length) : std::nullopt;
  viewer.ReadsUtf8 = version && ViewerReadsUtf8(fd, *length);
  close(fd);
  if (!length) throw Failure{path + ": not a viewer program (no ELF or PE executable, no page's viewer)"};
  if (*length > size) {
    throw Failure{path + ": cut short; its headers describe " + std::to_string(*length) + " bytes"};
  }
  if (*length != size) {
    throw Failure{path + ": has " + std::to_string(size - *length) +
                  " bytes appended; give the plain viewer program, not a self-displaying file"};
  }
  if (!version) throw Failure{path + ": not a viewer program (it carries no viewer version)"};
  viewer.Version = *version;
  return viewer;
}

void RequireViewerForCharset(const ViewerProgram& viewer, TextCharset charset, const std::string& what,
                             const std::string& instead) {
  if (charset != TextCharset::Utf8 || viewer.ReadsUtf8) return;
  throw Failure{what + " is UTF-8, which viewer " + viewer.Version + " cannot show (it shows code page 437 only); " +
                instead};
}

}  // namespace vellorin::pack
