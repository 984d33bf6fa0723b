#include "pack/inputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <optional>

#include "pack/failure.h"
#include "pack/packed_file.h"
#include "pack/viewer_arch.h"

namespace vellorin::pack {
namespace {

namespace fs = std::filesystem;

// Reads a line from the terminal without showing it.
std::string AskHidden(int fd, const char* prompt) {
  [[maybe_unused]] auto w = write(fd, prompt, std::strlen(prompt));
  termios saved{};
  const bool isTerminal = tcgetattr(fd, &saved) == 0;
  if (isTerminal) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(fd, TCSAFLUSH, &quiet);
  }
  std::string line;
  char c;
  while (read(fd, &c, 1) == 1 && c != '\n') line.push_back(c);
  if (isTerminal) tcsetattr(fd, TCSAFLUSH, &saved);
  w = write(fd, "\n", 1);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

std::string ReadWholeFile(const std::string& path) {
  if (path == "-") return std::string(std::istreambuf_iterator<char>(std::cin), {});
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw Failure{path + ": " + std::strerror(errno)};
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    close(fd);
    throw Failure{path + ": is a folder, not a file"};
  }
  std::string bytes;
  char piece[64 * 1024];
  for (;;) {
    const ssize_t n = read(fd, piece, sizeof piece);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      close(fd);
      throw Failure{path + ": cannot read it: " + std::strerror(err)};
    }
    if (n == 0) break;
    bytes.append(piece, static_cast<std::size_t>(n));
  }
  close(fd);
  return bytes;
}

std::string PasswordFromFile(const std::string& path) {
  const std::string text = ReadWholeFile(path);
  std::string password = text.substr(0, text.find('\n'));
  if (!password.empty() && password.back() == '\r') password.pop_back();
  return password;
}

std::string AskPassword(bool twice) {
  const int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (tty < 0) throw Failure{"--ask-password needs a terminal"};
  const std::string password = AskHidden(tty, "Password: ");
  const std::string again = twice ? AskHidden(tty, "Password again: ") : password;
  close(tty);
  if (password != again) throw Failure{"the two passwords differ"};
  return password;
}

std::string FindStub(const std::string& given) {
  return given.empty() ? FindViewer("") : given;
}

ViewerProgram ReadViewerProgram(const std::string& path) {
  ViewerProgram viewer{ReadWholeFile(path), {}, false};
  const auto size = static_cast<std::int64_t>(viewer.Bytes.size());
  std::string problem;
  const int fd = OpenRegularFile(path, problem);
  if (fd < 0) throw Failure{path + ": " + problem};
  const auto length = ProgramLength(fd, size);
  viewer.Windows = FormatOfProgram(fd) == ProgramFormat::Pe;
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
