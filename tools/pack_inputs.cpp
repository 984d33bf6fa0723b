/*
 * Gathers what the packing tool needs besides the document: whole files or standard input, a
 * password taken from a file's first line or typed at the terminal without echo, and a viewer
 * program's bytes checked against the length its ELF headers give. Problems are reported by
 * throwing Failure with a message naming the file or cause.
 */
#include "tools/pack_inputs.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "common/elf_length.h"
#include "tools/tool_failure.h"
#include "tools/viewer_arch.h"

namespace vellorin::pack {
namespace {

namespace fs = std::filesystem;

// Reads a line from the terminal without showing it.
std::string AskHidden(int fd, const char* prompt) {
  [[maybe_unused]] auto w = write(fd, prompt, std::strlen(prompt));
  termios saved{};
  // tcgetattr fails when fd is not a terminal; echo is then left alone and the line is read as it
  // comes.
  const bool isTerminal = tcgetattr(fd, &saved) == 0;
  if (isTerminal) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // TCSAFLUSH also drops anything typed before the prompt, so it cannot become part of the
    // password.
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
  std::ifstream in;
  if (path == "-") {
    return std::string(std::istreambuf_iterator<char>(std::cin), {});
  }
  in.open(path, std::ios::binary);
  if (!in) throw Failure{path + ": " + std::strerror(errno)};
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) throw Failure{path + ": read error"};
  return bytes.str();
}

std::string PasswordFromFile(const std::string& path) {
  const std::string text = ReadWholeFile(path);
  // Without a newline find gives npos and substr keeps the whole text; "pw\r\nrest" gives "pw".
  std::string password = text.substr(0, text.find('\n'));
  if (!password.empty() && password.back() == '\r') password.pop_back();
  return password;
}

std::string AskPassword(bool twice) {
  // The terminal itself, not standard input, so a document read from "-" does not get in the way
  // of the prompt.
  const int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (tty < 0) throw Failure{"--ask-password needs a terminal"};
  const std::string password = AskHidden(tty, "Password: ");
  // Asked only once, the password is compared with itself and the check below passes.
  const std::string again = twice ? AskHidden(tty, "Password again: ") : password;
  close(tty);
  if (password != again) throw Failure{"the two passwords differ"};
  return password;
}

std::string FindStub(const std::string& given) {
  return given.empty() ? FindViewer("") : given;
}

std::string StubBytes(const std::string& path) {
  const std::string bytes = ReadWholeFile(path);
  const auto length = ElfFileLength(path);
  if (!length) throw Failure{path + ": not a viewer program (no ELF executable)"};
  // ELF length 1000 with 800 bytes read means the file was cut short.
  if (*length > static_cast<std::int64_t>(bytes.size())) {
    throw Failure{path + ": cut short; its headers describe " + std::to_string(*length) + " bytes"};
  }
  // ELF length 1000 with 1200 bytes read gives "has 200 bytes appended".
  if (*length != static_cast<std::int64_t>(bytes.size())) {
    throw Failure{path + ": has " + std::to_string(static_cast<std::int64_t>(bytes.size()) - *length) +
                  " bytes appended; give the plain viewer program, not a self-displaying file"};
  }
  return bytes;
}

}  // namespace vellorin::pack
