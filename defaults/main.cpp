// The defaults editor: asks every display setting of a self-displaying file,
// shows each answer on its own screen, and writes "VELLORIN.DEF".
#include <unistd.h>

#include <new>

#include "common/screen_kit.h"
#include "common/terminal_backend.h"
#include "defaults/defaults_dialogue.h"

namespace {

constexpr vellorin::ErrorSite kSiteMemory{0x0002, 0x0001};


}  // namespace

int main() {
  using namespace vellorin;
  // The editor takes no mouse input: the terminal back end switches every
  // mouse-reporting mode off when it takes the terminal and again when it
  // gives it back, so no mouse report ever reaches a question.
  kit::TerminalBackend terminal(kit::TerminalKeyboard(), STDOUT_FILENO);
  kit::Start(terminal);
  try {
    defaults::RunDefaultsEditor();
  } catch (const std::bad_alloc&) {
    kit::RuntimeError(ErrorCode::OutOfMemory, kSiteMemory);
  }
}
