#include "viewer/printing/posix/spooler.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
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
// How often a printout that waits on its spooler looks at the keyboard, so
// that Ctrl-Break stops one that takes no more bytes.
constexpr int kWatchMs = 50;
// How far the child closes descriptors one by one where close_range is missing.
constexpr int kFallbackDescriptorLimit = 4096;

// The spooler of the printout under way, for the exit procedure that kills
// it when the run ends before the printout does.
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

// Everything the child needs, made before the fork.
struct ChildPlan {
  const char* program;
  char* const* argv;
  int input;   // becomes standard input
  int output;  // becomes standard output and error
  pid_t parent;
};

void WriteText(const char* text) {
  [[maybe_unused]] auto ignored = write(STDERR_FILENO, text, std::strlen(text));
}

[[noreturn]] void BecomeSpooler(const ChildPlan& plan) {
  // A session of its own: no controlling terminal to open, no keyboard signals.
  setsid();
  // Should the stub die without killing it, the spooler dies too instead of
  // queuing what it has got so far.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != plan.parent) _exit(127);
  // The stub ignores SIGPIPE while it prints; an ignored signal would stay
  // ignored in the program.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &action, nullptr);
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
    : Printer(PrinterText::Utf8), name_(argv[0] != nullptr ? argv[0] : program) {
  Start(program, argv);
}

SpoolerPrinter::~SpoolerPrinter() {
  Abandon();
}

// A program that cannot be run is found when the child ends, with the
// reason on its error output, like a spooler that fails.
void SpoolerPrinter::Start(const char* program, const char* const* argv) {
  // The printout's pipe and the pipe of what the spooler says; read end first.
  int ends[4] = {-1, -1, -1, -1};
  int err = 0;
  for (int i = 0; i < 4 && err == 0; i += 2) {
    if (!OpenPipe(&ends[i])) err = errno;
  }
  pid_t pid = -1;
  if (err == 0) {
    TakeSignals();
    // execv's list is not const only for the sake of old C code; it is
    // not changed.
    const ChildPlan plan{program, const_cast<char* const*>(argv), ends[0], ends[3], getpid()};
    pid = fork();
    if (pid == 0) BecomeSpooler(plan);
    if (pid < 0) err = errno;
  }
  if (err != 0) {
    for (const int fd : ends) {
      if (fd >= 0) close(fd);
    }
    Release();
    kit::RuntimeErrorFromErrno(err, kSiteStart);
  }
  close(ends[0]);
  close(ends[3]);
  pid_ = pid;
  input_ = ends[1];
  output_ = ends[2];
  gOpenSpooler = this;
  kit::AddExitProcedure([] {
    if (gOpenSpooler != nullptr) gOpenSpooler->Abandon();
  });
  // Fresh pipes have no other flag that this would clear.
  fcntl(input_, F_SETFL, O_NONBLOCK);
  fcntl(output_, F_SETFL, O_NONBLOCK);
}

// A spooler that stops reading must end the run with the write fault
// report, not kill the stub with SIGPIPE before it restores the terminal;
// and its end must be there to wait for, whatever SIGCHLD was.
void SpoolerPrinter::TakeSignals() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &action, &savedPipeAction_);
  action.sa_handler = SIG_DFL;
  sigaction(SIGCHLD, &action, &savedChildAction_);
  signalsSet_ = true;
}

// Writes every byte, reading what the spooler says meanwhile so that it
// never waits on a full output pipe while the stub waits on a full input.
void SpoolerPrinter::Send(std::string_view bytes) {
  if (input_ < 0) kit::RuntimeError(ErrorCode::FileNotOpen, kSiteWrite);
  while (!bytes.empty()) {
    pollfd fds[2] = {{input_, POLLOUT, 0}, {output_, POLLIN, 0}};
    const int ready = poll(fds, 2, kWatchMs);
    if (ready < 0) {
      if (errno != EINTR) kit::RuntimeErrorFromErrno(errno, kSiteWrite);
      // The signal may be one that ends the run; the kit acts on signals
      // only when it waits.
      kit::PauseMs(0);
      continue;
    }
    if (ready == 0) {
      kit::CheckCtrlBreak();
      continue;
    }
    if (fds[1].revents != 0) DrainOutput();
    if (fds[0].revents == 0) continue;
    const ssize_t written = write(input_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      if (errno == EPIPE) StoppedReading();
      kit::RuntimeErrorFromErrno(errno, kSiteWrite);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// The end of the input is the spooler's signal to queue the job.
void SpoolerPrinter::Close() {
  if (input_ < 0) kit::RuntimeError(ErrorCode::FileNotOpen, kSiteEnd);
  Finish();
  Release();
}

void SpoolerPrinter::Abandon() {
  if (pid_ > 0) {
    // Its whole process group: a shell's command line may have children
    // that hold the input too.
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }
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
// Ctrl-Break and the signals that end the run are acted on meanwhile.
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

// Closes what is left open and hands back the signals; the spooler has been
// waited for or killed.
void SpoolerPrinter::Release() {
  if (input_ >= 0) RetryClose(input_);
  if (output_ >= 0) RetryClose(output_);
  input_ = output_ = -1;
  if (signalsSet_) {
    sigaction(SIGPIPE, &savedPipeAction_, nullptr);
    sigaction(SIGCHLD, &savedChildAction_, nullptr);
    signalsSet_ = false;
  }
  if (gOpenSpooler == this) gOpenSpooler = nullptr;
}

// Adds a line of the stub's own about the spooler to what it said.
void SpoolerPrinter::Say(const char* text) {
  said_ += name_;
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

// The spooler closed its input before the printout's end. Once it has
// ended: if it failed, it is not ready; if it ended well, the printout broke
// off, a write fault, as for a device that stops taking bytes.
void SpoolerPrinter::StoppedReading() {
  Finish();
  Fail(ErrorCode::DeviceWriteFault, kSiteWrite);
}

// Ends the spooler's input and waits for it; one that failed or died is a
// printer that is not ready.
void SpoolerPrinter::Finish() {
  RetryClose(input_);
  input_ = -1;
  if (!Succeeded(WaitForEnd())) Fail(ErrorCode::DriveNotReady, kSiteEnd);
}

}  // namespace vellorin::stub
