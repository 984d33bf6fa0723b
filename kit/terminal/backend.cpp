#include "kit/terminal/backend.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "kit/pc_keys.h"
#include "kit/too_small_message.h"
#include "kit/text/cp437.h"

namespace vellorin::kit {
namespace {

// Signal handlers only record; the back end acts at its next wait.
volatile std::sig_atomic_t gEndSignal = 0;
volatile std::sig_atomic_t gResized = 0;
volatile std::sig_atomic_t gStopRequested = 0;
int gWakePipe[2] = {-1, -1};
TerminalBackend* gActive = nullptr;

void RecordSignal(int signal) {
  const int savedErrno = errno;
  switch (signal) {
    case SIGWINCH: gResized = 1; break;
    case SIGTSTP: gStopRequested = 1; break;
    case SIGCONT: gResized = 1; break;
    default: gEndSignal = signal; break;
  }
  if (gWakePipe[1] >= 0) {
    const char byte = 0;
    [[maybe_unused]] auto ignored = write(gWakePipe[1], &byte, 1);
  }
  errno = savedErrno;
}

constexpr int kHandledSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGWINCH, SIGTSTP, SIGCONT};

void InstallHandlers() {
  if (gWakePipe[0] < 0 && pipe2(gWakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    gWakePipe[0] = gWakePipe[1] = -1;
  }
  struct sigaction action {};
  action.sa_handler = RecordSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : kHandledSignals) sigaction(signal, &action, nullptr);
}

void RestoreAtExit() {
  if (gActive != nullptr) gActive->Restore();
}

// A lone Esc is told from the start of a key sequence by this much silence.
constexpr int kEscapeWaitMs = 50;

// Ctrl-Z, as the decoder gives a control character: with the terminal's own
// signal keys off, the back end suspends the program itself.
constexpr std::uint16_t kSuspendKey = keys::Word(0, 26);

// Milliseconds of the monotonic clock, straight from the system: the
// library's clocks bring its stream formatting along, which the static
// viewer's C library cannot compile.
std::int64_t NowMs() {
  timespec time{};
  clock_gettime(CLOCK_MONOTONIC, &time);
  return static_cast<std::int64_t>(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

std::string ShellBytes(std::string_view text) {
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x80) {
      out.push_back(c);
    } else {
      cp437::AppendUtf8(out, byte);
    }
  }
  return out;
}

}  // namespace

int TerminalKeyboard() {
  if (isatty(STDIN_FILENO)) return STDIN_FILENO;
  return open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
}

namespace {

// Without colours, the screen is shown by the renderer's monochrome path.
TerminalCaps ForDisplay(TerminalCaps caps, bool monochrome) {
  if (monochrome) caps.Colours = 0;
  return caps;
}

}  // namespace

TerminalBackend::TerminalBackend(int inFd, int outFd, TerminalCaps caps, bool monochrome)
    : inFd_(inFd),
      outFd_(outFd),
      keyboardIsTerminal_(inFd >= 0 && isatty(inFd)),
      monochrome_(monochrome),
      caps_(ForDisplay(std::move(caps), monochrome)),
      renderer_(caps_) {
  for (const auto& [sequence, key] : caps_.Keys) decoder_.DeclareKey(sequence, key);
}

TerminalBackend::~TerminalBackend() { Restore(); }

void TerminalBackend::WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(outFd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // a terminal that is gone cannot be drawn on; the next read ends the run
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void TerminalBackend::Activate() {
  if (active_) return;
  active_ = true;
  gActive = this;
  static bool atExitRegistered = false;
  if (!atExitRegistered) {
    std::atexit(RestoreAtExit);
    atExitRegistered = true;
  }
  InstallHandlers();
  undo_.Push([] {
    for (int signal : kHandledSignals) std::signal(signal, SIG_DFL);
  });

  termios saved{};
  if (inFd_ >= 0 && tcgetattr(inFd_, &saved) == 0) {
    termios raw = saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_cflag |= CS8;
    // ISIG off: Ctrl-C arrives as a key, which the kit treats as Ctrl-Break.
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(inFd_, TCSAFLUSH, &raw);
    const int fd = inFd_;
    undo_.Push([fd, saved] { tcsetattr(fd, TCSAFLUSH, &saved); });
  }
  // No mouse report may ever reach the keyboard: every reporting mode the
  // terminal has off, at the start and again at the end, whatever it had
  // switched on.
  WriteAll(caps_.MouseOff);
  undo_.Push([this] { WriteAll(caps_.MouseOff); });
  if (!caps_.EnterScreen.empty()) {
    WriteAll(caps_.EnterScreen);
    undo_.Push([this] { WriteAll(caps_.LeaveScreen); });
  } else {
    // No second screen to leave: the shell gets a cleared one back.
    undo_.Push([this] { ClearInTerminalColours(); });
  }
  if (caps_.AutowrapSwitch) {
    WriteAll("\x1b[?7l");
    undo_.Push([this] { WriteAll("\x1b[?7h"); });
  }
  undo_.Push([this] { WriteAll(renderer_.Release()); });
  MeasureTerminal();
  ClearInTerminalColours();
}

void TerminalBackend::Restore() {
  undo_.Unwind();
  active_ = false;
  if (gActive == this) gActive = nullptr;
}

std::string TerminalBackend::ResetColours() const { return caps_.Reset ? "\x1b[0m" : ""; }

// The whole terminal blank in its own colours, as the surround of the screen
// and the shell want it.
void TerminalBackend::ClearInTerminalColours() { WriteAll(ResetColours() + caps_.Clear); }

// Asks the terminal its size; only at the start and after a resize or a
// stop, since every key would otherwise pay for the question. The screen is
// placed in the middle of a larger terminal; a smaller one that says it can
// change its size is asked, once, for 80x25, and for its own size at the end.
void TerminalBackend::MeasureTerminal() {
  winsize size{};
  if (ioctl(outFd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    fits_ = true;  // a size that cannot be had is taken to fit
    rows_ = columns_ = 0;
    renderer_.Place(ScreenRows, ScreenColumns);
    return;
  }
  fits_ = size.ws_col >= ScreenColumns && size.ws_row >= ScreenRows;
  if (size.ws_row != rows_ || size.ws_col != columns_) renderer_.Place(size.ws_row, size.ws_col);
  rows_ = size.ws_row;
  columns_ = size.ws_col;
  if (!fits_ && caps_.WindowOps && !resizeAsked_) {
    resizeAsked_ = true;
    WriteAll("\x1b[8;25;80t");
    const std::string previous = "\x1b[8;" + std::to_string(rows_) + ";" + std::to_string(columns_) + "t";
    undo_.Push([this, previous] { WriteAll(previous); });
  }
}

void TerminalBackend::Redraw() {
  if (!fits_) {
    if (!tooSmallShown_) {
      // Broken between words one column short of the width, so that no
      // number is cut and no terminal wraps a line of its own accord; as
      // many lines as there are rows, so nothing scrolls.
      std::string message = ResetColours() + caps_.Clear + caps_.HideCursor;
      int row = 1;
      for (const char c : WrapWords(TooSmallMessage("terminal", columns_, rows_), columns_ - 1)) {
        if (c == '\n' && ++row > rows_) break;
        message += c == '\n' ? std::string_view("\r\n") : std::string_view(&c, 1);
      }
      WriteAll(message);
      tooSmallShown_ = true;
      renderer_.Invalidate();
    }
    return;
  }
  tooSmallShown_ = false;
  static const UnicodeCells kNoUnicode;
  WriteAll(renderer_.Update(lastVideo_, lastUnicode_ != nullptr ? *lastUnicode_ : kNoUnicode, lastCursor_));
}

void TerminalBackend::Present(const VideoMemory& video, CursorState cursor) {
  Activate();
  lastVideo_ = video;
  lastUnicode_ = nullptr;
  lastCursor_ = cursor;
  havePicture_ = true;
  Redraw();
}

void TerminalBackend::PresentUnicode(const VideoMemory& video, const UnicodeCells& unicode, CursorState cursor) {
  Activate();
  lastVideo_ = video;
  lastUnicode_ = &unicode;
  lastCursor_ = cursor;
  havePicture_ = true;
  Redraw();
}

void TerminalBackend::WriteShellText(std::string_view text) { WriteAll(ShellBytes(text)); }

void TerminalBackend::ActOnSignals() {
  if (gEndSignal != 0) {
    const int signal = gEndSignal;
    if (beforeSignalEnd_ != nullptr) beforeSignalEnd_();
    Restore();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    std::_Exit(128 + signal);
  }
  if (gStopRequested != 0) {
    gStopRequested = 0;
    Restore();  // puts the default action back, so the shell sees an ordinary stop
    std::raise(SIGTSTP);
    // Continued: take the terminal again and draw everything anew.
    Activate();
    gResized = 1;
  }
  if (gResized != 0) {
    gResized = 0;
    MeasureTerminal();
    renderer_.Invalidate();
    tooSmallShown_ = false;
    if (havePicture_ && active_) {
      ClearInTerminalColours();
      Redraw();
    }
  }
}

bool TerminalBackend::WaitForInput(int timeoutMs) {
  while (true) {
    ActOnSignals();
    pollfd fds[2] = {{inFd_, POLLIN, 0}, {gWakePipe[0], POLLIN, 0}};
    const int ready = poll(fds, gWakePipe[0] >= 0 ? 2 : 1, timeoutMs);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return true;  // let the read report what is wrong
    }
    if (gWakePipe[0] >= 0 && (fds[1].revents & POLLIN)) {
      char drain[64];
      while (read(gWakePipe[0], drain, sizeof drain) > 0) {
      }
      ActOnSignals();
    }
    if (fds[0].revents != 0) return true;
    if (ready == 0) return false;
  }
}

void TerminalBackend::ReadInput() {
  std::uint8_t bytes[256];
  ssize_t count;
  do {
    count = read(inFd_, bytes, sizeof bytes);
  } while (count < 0 && errno == EINTR);
  if (count <= 0) {
    if (count < 0 && errno == EAGAIN) return;
    // The terminal is gone: end at once, as a hangup would.
    Restore();
    std::signal(SIGHUP, SIG_DFL);
    std::raise(SIGHUP);
    std::_Exit(128 + SIGHUP);
  }
  lastInputMs_ = NowMs();
  for (ssize_t i = 0; i < count; ++i) {
    if (auto key = decoder_.Feed(bytes[i])) decoded_.push_back(*key);
    while (auto key = decoder_.Next()) decoded_.push_back(*key);
  }
}

// Keys come only from a terminal: bytes piped to the program are not key
// presses, and a Ctrl-C there arrives as a signal. A reader with no keyboard
// at all, who cannot press Esc, leaves as if they had.
std::optional<std::uint16_t> TerminalBackend::ReadKey(bool wait) {
  if (!keyboardIsTerminal_) {
    if (!wait) return std::nullopt;
    return keys::Esc;
  }
  while (true) {
    while (decoded_.empty()) {
      if (!wait) {
        if (WaitForInput(0)) {
          ReadInput();
        } else if (decoder_.Pending() && NowMs() - lastInputMs_ >= kEscapeWaitMs) {
          // A look without waiting tells a lone Esc by the silence after it
          // too, so that Esc pressed while work goes on (a printout) is seen
          // then, not held back until the next wait for a key.
          if (auto key = decoder_.Timeout()) decoded_.push_back(*key);
          while (auto key = decoder_.Next()) decoded_.push_back(*key);
        }
        if (decoded_.empty()) return std::nullopt;
        break;
      }
      if (WaitForInput(decoder_.Pending() ? kEscapeWaitMs : -1)) {
        ReadInput();
      } else {
        if (auto key = decoder_.Timeout()) decoded_.push_back(*key);
        while (auto key = decoder_.Next()) decoded_.push_back(*key);
      }
    }
    const std::uint16_t key = decoded_.front();
    decoded_.erase(decoded_.begin());
    // Ctrl-Z stops the program as it stops a pager: the terminal given back,
    // and on its return the screen drawn again where the reader was.
    if (key == kSuspendKey && active_) {
      gStopRequested = 1;
      ActOnSignals();
      if (!wait) return std::nullopt;
      continue;
    }
    // While the terminal is too small to show the screen, a key would act
    // unseen: only Esc, to leave, and Ctrl-Break count until it is shown.
    if (fits_ || !active_ || key == keys::Esc || key == keys::CtrlBreak) return key;
  }
}

void TerminalBackend::ToneOn(unsigned) { WriteAll("\a"); }

void TerminalBackend::Pause(unsigned milliseconds) {
  const std::int64_t until = NowMs() + milliseconds;
  while (true) {
    ActOnSignals();
    const std::int64_t left = until - NowMs();
    if (left <= 0) return;
    pollfd wake{gWakePipe[0], POLLIN, 0};
    if (poll(&wake, gWakePipe[0] >= 0 ? 1 : 0, static_cast<int>(left)) > 0) {
      char drain[64];
      while (read(gWakePipe[0], drain, sizeof drain) > 0) {
      }
    }
  }
}

void TerminalBackend::End(int exitCode, std::string_view shellText) {
  Restore();
  WriteShellText(shellText);
  std::exit(exitCode);
}

}  // namespace vellorin::kit
