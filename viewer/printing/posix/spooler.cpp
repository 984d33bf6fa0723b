#include "viewer/printing/posix/spooler.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "kit/screen.h"
#include "kit/text/cp437.h"

namespace vellorin::stub {
namespace {

// The same places as the device printer's open, write and close, so that a
// report names the step whichever way the printout went.
constexpr ErrorSite kSiteStart{0x0007, 0x0010};
constexpr ErrorSite kSiteWrite{0x0007, 0x0024};
constexpr ErrorSite kSiteEnd{0x0007, 0x0038};

// What is kept of a spooler's messages; the rest is read and dropped.
constexpr std::size_t kMessageLimit = 4096;
// How long a wait for the spooler's end goes without a look at the signals.
constexpr int kWatchMs = 50;
// The printout goes to its file in pieces of about this size.
constexpr std::size_t kFlushSize = 64 * 1024;
// The most arguments a program is started with (lp -t title, sh -c line).
constexpr std::size_t kMaxArguments = 8;
// How far the child closes descriptors one by one where close_range is missing.
constexpr int kFallbackDescriptorLimit = 4096;

// The printout under way, for the exit procedure that drops it when the run
// ends before the printout does.
SpoolerPrinter* gOpenSpooler = nullptr;

int RetryClose(int fd) {
  // EINTR still closes the descriptor on Linux: never close it twice.
  return (close(fd) == 0 || errno == EINTR) ? 0 : -1;
}

// Moves a descriptor above standard input, output and error, so that
// putting the pipes in their places in the child cannot overwrite one.
bool KeepAboveStandard(int& fd) {
  if (fd > STDERR_FILENO) return true;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (moved < 0) return false;
  close(fd);
  fd = moved;
  return true;
}

// Opens a pipe into ends[0] (read) and ends[1] (write); leaves them -1 when
// it cannot.
bool OpenPipe(int* ends) {
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  if (KeepAboveStandard(ends[0]) && KeepAboveStandard(ends[1])) return true;
  const int err = errno;
  close(ends[0]);
  close(ends[1]);
  ends[0] = ends[1] = -1;
  errno = err;
  return false;
}

// A file for the printout that no folder lists: made without a name in
// TMPDIR, else /tmp; in memory where no folder takes such a file. It is gone
// with its last descriptor.
int OpenSpoolFile() {
  const char* folder = std::getenv("TMPDIR");
  if (folder == nullptr || *folder == '\0') folder = "/tmp";
  int fd = open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) fd = memfd_create("vellorin-printout", MFD_CLOEXEC);
  if (fd >= 0 && !KeepAboveStandard(fd)) {
    const int err = errno;
    close(fd);
    errno = err;
    fd = -1;
  }
  return fd;
}

// Everything the child needs, made before the fork.
struct ChildPlan {
  const char* program;
  char* const* argv;
  int input;   // becomes standard input: the printout
  int output;  // becomes standard output and error
};

void WriteText(const char* text) {
  [[maybe_unused]] auto ignored = write(STDERR_FILENO, text, std::strlen(text));
}

[[noreturn]] void BecomeSpooler(const ChildPlan& plan) {
  // A session of its own: no controlling terminal to open, no keyboard
  // signals. It has the whole printout, so it is left to queue it even
  // should the stub end meanwhile.
  setsid();
  // Signals the stub ignores while it prints would stay ignored in the
  // program.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &action, nullptr);
  sigaction(SIGXFSZ, &action, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // Standard error is still the terminal until this succeeds: fail silently.
  if (dup2(plan.input, STDIN_FILENO) < 0 || dup2(plan.output, STDOUT_FILENO) < 0 ||
      dup2(plan.output, STDERR_FILENO) < 0) {
    _exit(127);
  }
  if (close_range(STDERR_FILENO + 1, ~0U, 0) != 0) {
    // Kernels before 5.9: descriptors beyond the usual limit are left.
    for (int fd = STDERR_FILENO + 1; fd < kFallbackDescriptorLimit; ++fd) close(fd);
  }
  execv(plan.program, plan.argv);
  // Said where the spooler's own messages go, as a shell would say it. The
  // stub has one thread, so the child may format the text.
  const char* reason = std::strerror(errno);
  WriteText(plan.argv[0]);
  WriteText(": ");
  WriteText(reason);
  WriteText("\n");
  _exit(127);
}

bool Succeeded(int status) {
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Takes the next UTF-8 character from text; nothing for a malformed one,
// of which one byte is taken.
std::optional<char32_t> NextCodePoint(std::string_view& text) {
  const auto lead = static_cast<std::uint8_t>(text[0]);
  int length = 0;
  if (lead < 0x80) {
    length = 1;
  } else if (lead >= 0xC2 && lead < 0xE0) {
    length = 2;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    length = 3;
  } else if (lead >= 0xF0 && lead < 0xF5) {
    length = 4;
  }
  if (length == 0 || text.size() < static_cast<std::size_t>(length)) {
    text.remove_prefix(1);
    return std::nullopt;
  }
  char32_t u = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    const auto next = static_cast<std::uint8_t>(text[i]);
    if ((next & 0xC0) != 0x80) {
      text.remove_prefix(1);
      return std::nullopt;
    }
    u = (u << 6) | (next & 0x3F);
  }
  text.remove_prefix(static_cast<std::size_t>(length));
  return u;
}

}  // namespace

std::string SpoolerMessage(std::string_view said) {
  std::string message;
  while (!said.empty()) {
    const std::optional<char32_t> u = NextCodePoint(said);
    if (u == U'\n' || u == U'\t') {
      message.push_back(static_cast<char>(*u));
      continue;
    }
    if (u && (*u < 0x20 || *u == 0x7F || (*u >= 0x80 && *u < 0xA0))) continue;
    // The shell text is in the screen's code page; a character of it below
    // 32 would reach the terminal as a control character.
    const std::optional<std::uint8_t> c = u ? cp437::FromUnicode(*u) : std::nullopt;
    message.push_back(c && *c >= 0x20 ? static_cast<char>(*c) : '?');
  }
  if (!message.empty() && message.back() != '\n') message.push_back('\n');
  return message;
}

// A program reads its text in UTF-8, whatever the document's code page.
SpoolerPrinter::SpoolerPrinter(const char* program, const char* const* argv)
    : Printer(PrinterText::Utf8), program_(program) {
  for (const char* const* argument = argv; *argument != nullptr; ++argument) argv_.emplace_back(*argument);
  if (argv_.empty()) argv_.emplace_back(program);
  spool_ = OpenSpoolFile();
  if (spool_ < 0) kit::RuntimeErrorFromErrno(errno, kSiteStart);
  // A printout grown past the size the system allows this process must end
  // the run with the report, not kill it before it restores the terminal;
  // and the program's end must be there to wait for, whatever SIGCHLD was.
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &action, &savedSizeAction_);
  action.sa_handler = SIG_DFL;
  sigaction(SIGCHLD, &action, &savedChildAction_);
  signalsSet_ = true;
  gOpenSpooler = this;
  kit::AddExitProcedure([] {
    if (gOpenSpooler != nullptr) gOpenSpooler->Abandon();
  });
}

SpoolerPrinter::~SpoolerPrinter() { Abandon(); }

void SpoolerPrinter::Send(std::string_view bytes) {
  if (spool_ < 0 || handedOver_) kit::RuntimeError(ErrorCode::FileNotOpen, kSiteWrite);
  pending_.append(bytes);
  if (pending_.size() >= kFlushSize) Flush();
}

// Writes what is pending into the printout's file.
void SpoolerPrinter::Flush() {
  std::string_view bytes = pending_;
  while (!bytes.empty()) {
    const ssize_t written = write(spool_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) kit::RuntimeErrorFromErrno(errno, kSiteWrite);
    if (written == 0) kit::RuntimeError(ErrorCode::DiskWriteError, kSiteWrite);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  pending_.clear();
}

// The printout is complete: the program gets it from its start.
void SpoolerPrinter::Close() {
  if (spool_ < 0 || handedOver_) kit::RuntimeError(ErrorCode::FileNotOpen, kSiteEnd);
  Flush();
  if (lseek(spool_, 0, SEEK_SET) != 0) kit::RuntimeErrorFromErrno(errno, kSiteEnd);
  Start();
  if (!Succeeded(WaitForEnd())) Fail(ErrorCode::DriveNotReady, kSiteEnd);
  // It reads the file through the stub's own open description of it, so
  // where that stands is how far it read. One that ended well without
  // reading to the end broke the printout off: a write fault, as for a
  // device that stops taking bytes.
  const off_t reached = lseek(spool_, 0, SEEK_CUR);
  if (reached >= 0 && reached < lseek(spool_, 0, SEEK_END)) Fail(ErrorCode::DeviceWriteFault, kSiteWrite);
  Release();
}

void SpoolerPrinter::Cancel() { Release(); }

// Hands the printout's file to the program as its standard input. A program
// that cannot be run is found when the child ends, with the reason as its
// message, like a spooler that fails.
void SpoolerPrinter::Start() {
  int ends[2] = {-1, -1};  // what the program says: read end first
  if (!OpenPipe(ends)) kit::RuntimeErrorFromErrno(errno, kSiteStart);
  // execv's list is not const only for the sake of old C code; it is not
  // changed. A spooler is given a few arguments: its name, a title option.
  std::array<char*, kMaxArguments + 1> argv{};
  for (std::size_t i = 0; i < argv_.size() && i < kMaxArguments; ++i) argv[i] = argv_[i].data();
  const ChildPlan plan{program_.c_str(), argv.data(), spool_, ends[1]};
  const pid_t pid = fork();
  if (pid == 0) BecomeSpooler(plan);
  const int err = errno;
  close(ends[1]);
  if (pid < 0) {
    close(ends[0]);
    kit::RuntimeErrorFromErrno(err, kSiteStart);
  }
  // The program has the printout now; the stub keeps its descriptor only
  // to see how far it was read.
  handedOver_ = true;
  pid_ = pid;
  output_ = ends[0];
  fcntl(output_, F_SETFL, O_NONBLOCK);  // a fresh pipe has no other flag
}

// A program that has the whole printout is left to queue it; a printout not
// handed over yet is dropped with its file, the last descriptor of which is
// the stub's.
void SpoolerPrinter::Abandon() {
  pid_ = -1;
  Release();
}

// Keeps the start of what the spooler writes; reads until nothing is left
// for now, and lets go of the pipe at its end.
void SpoolerPrinter::DrainOutput() {
  char buffer[4096];
  while (output_ >= 0) {
    const ssize_t got = read(output_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) return;
    if (got <= 0) {
      RetryClose(output_);
      output_ = -1;
      return;
    }
    const std::size_t room = kMessageLimit - std::min(kMessageLimit, said_.size());
    said_.append(buffer, std::min(room, static_cast<std::size_t>(got)));
  }
}

// Drains the output until the spooler has ended and returns its wait
// status. A child of it that keeps the output open is not waited for.
// Ctrl-Break and the signals that end the run are acted on meanwhile, so a
// spooler that never ends keeps no one in the document; the spooler, which
// has the whole printout, is left to queue it.
int SpoolerPrinter::WaitForEnd() {
  int status = 0;
  pid_t ended;
  while ((ended = waitpid(pid_, &status, WNOHANG)) == 0 || (ended < 0 && errno == EINTR)) {
    // Once the output is closed this is a pause between looks.
    pollfd fd{output_, POLLIN, 0};
    const int ready = poll(&fd, 1, kWatchMs);
    if (ready < 0) {
      kit::PauseMs(0);  // a signal that may end the run
    } else if (ready > 0) {
      DrainOutput();
    } else {
      kit::CheckCtrlBreak();
    }
  }
  // Whatever it wrote last is in the pipe already.
  if (output_ >= 0) DrainOutput();
  pid_ = -1;
  if (ended < 0) return 0;  // reaped elsewhere: its status is lost
  if (WIFSIGNALED(status)) Say(strsignal(WTERMSIG(status)));
  return status;
}

// Closes what is left open and hands back the signals.
void SpoolerPrinter::Release() {
  if (spool_ >= 0) RetryClose(spool_);
  if (output_ >= 0) RetryClose(output_);
  spool_ = output_ = -1;
  pending_.clear();
  if (signalsSet_) {
    sigaction(SIGXFSZ, &savedSizeAction_, nullptr);
    sigaction(SIGCHLD, &savedChildAction_, nullptr);
    signalsSet_ = false;
  }
  if (gOpenSpooler == this) gOpenSpooler = nullptr;
}

// Adds a line of the stub's own about the spooler to what it said.
void SpoolerPrinter::Say(const char* text) {
  said_ += argv_[0];
  said_ += ": ";
  said_ += text;
  said_ += '\n';
}

// Ends the run with the report, after what the spooler said.
void SpoolerPrinter::Fail(ErrorCode code, ErrorSite site) {
  const int number = static_cast<int>(code);
  std::string shellText = SpoolerMessage(said_);
  Release();
  kit::Halt(number, shellText + FormatRuntimeError(number, site) + "\n");
}

}  // namespace vellorin::stub
