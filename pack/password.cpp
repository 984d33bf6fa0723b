#include "pack/password.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "format/defaults_record.h"
#include "pack/failure.h"
#include "pack/interruption.h"

namespace vellorin::pack {
namespace {

constexpr std::size_t kLongestLine = 4096;

// The length of the UTF-8 character led by a byte; 1 for anything else.
std::size_t CharacterLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  return 1;
}

// "40 bytes in 20 characters (é takes 2 bytes)", or "25" when every
// character is one byte.
std::string SizeInWords(std::string_view password) {
  std::size_t characters = 0;
  std::string_view wide;
  for (std::size_t i = 0; i < password.size(); ++characters) {
    const std::size_t length =
        std::min(CharacterLength(static_cast<unsigned char>(password[i])), password.size() - i);
    if (length > 1 && wide.empty()) wide = password.substr(i, length);
    i += length;
  }
  if (wide.empty()) return std::to_string(password.size());
  return std::to_string(password.size()) + " bytes in " + std::to_string(characters) + " characters (" +
         std::string(wide) + " takes " + std::to_string(wide.size()) + " bytes)";
}

void Say(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && RetryAfterSignal(errno)) continue;
    if (n <= 0) return;  // the terminal went away: the answer will tell
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// The terminal's echo, off while a password is typed and back on however
// the typing ends, Ctrl-C included.
class EchoOff {
 public:
  explicit EchoOff(int fd) : fd_(fd), isTerminal_(tcgetattr(fd, &saved_) == 0) {
    if (!isTerminal_) return;
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(fd, TCSAFLUSH, &quiet);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;
  ~EchoOff() {
    if (isTerminal_) tcsetattr(fd_, TCSAFLUSH, &saved_);
    Say(fd_, "\n");
  }

 private:
  int fd_;
  termios saved_{};
  bool isTerminal_;
};

// Reads a line from the terminal without showing it.
std::string AskHidden(int fd, const char* prompt) {
  const InterruptionScope scope;
  Say(fd, prompt);
  const EchoOff quiet(fd);
  std::string line;
  for (;;) {
    char c;
    const ssize_t n = read(fd, &c, 1);
    if (n < 0 && RetryAfterSignal(errno)) continue;
    if (n <= 0 || c == '\n') break;
    if (line.size() < kLongestLine) line.push_back(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// The terminal, open for asking; closed when the asking is over.
class Terminal {
 public:
  Terminal() : fd_(open("/dev/tty", O_RDWR | O_CLOEXEC)) {
    if (fd_ < 0) throw Failure{"--ask-password needs a terminal"};
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  ~Terminal() { close(fd_); }
  int Fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::optional<std::string> PasswordProblem(std::string_view password) {
  if (password.empty()) return "an empty password protects nothing";
  if (password.size() > MaxPasswordLength) {
    return "a password holds at most " + std::to_string(MaxPasswordLength) + " bytes; this one has " +
           SizeInWords(password);
  }
  return std::nullopt;
}

std::string AskPassword() {
  const Terminal tty;
  return AskHidden(tty.Fd(), "Password: ");
}

std::string AskNewPassword() {
  const Terminal tty;
  std::string reason;
  for (int attempt = 1; attempt <= PasswordAttempts; ++attempt) {
    const std::string password = AskHidden(tty.Fd(), "Password: ");
    if (const auto problem = PasswordProblem(password)) {
      reason = *problem;
    } else if (AskHidden(tty.Fd(), "Password again: ") != password) {
      reason = "the two passwords differ";
    } else {
      return password;
    }
    if (attempt < PasswordAttempts) Say(tty.Fd(), reason + "; once more.\n");
  }
  throw Failure{reason + "; nothing written"};
}

}  // namespace vellorin::pack
