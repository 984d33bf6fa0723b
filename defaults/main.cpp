// The defaults editor: asks every display setting of a self-displaying file,
// shows each answer on its own screen, and writes "VELLORIN.DEF".
#include <fcntl.h>
#include <unistd.h>

#include <new>

#include "common/screen_kit.h"
#include "common/terminal_backend.h"
#include "defaults/defaults_dialogue.h"

namespace {

constexpr vellorin::ErrorSite kSiteMemory{0x0002, 0x0001};

// Keys come from the terminal even when standard input is a file or a pipe.
int KeyboardFd() {
  if (isatty(STDIN_FILENO)) return STDIN_FILENO;
  const int fd = open("/dev/tty", O_RDWR | O_CLOEXEC);
  return fd >= 0 ? fd : STDIN_FILENO;
}

}  // namespace

int main() {
  using namespace vellorin;
  // The editor takes no mouse input: the terminal back end switches every
  // mouse-reporting mode off when it takes the terminal and again when it
  // gives it back, so no mouse report ever reaches a question.
  kit::TerminalBackend terminal(KeyboardFd(), STDOUT_FILENO);
  kit::Start(terminal);
  try {
    defaults::RunDefaultsEditor();
  } catch (const std::bad_alloc&) {
    kit::RuntimeError(ErrorCode::OutOfMemory, kSiteMemory);
  }
}
