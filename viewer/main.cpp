// The stub of a self-displaying file.
#include <unistd.h>

#include "common/elf_length.h"
#include "common/screen_kit.h"
#include "common/terminal_backend.h"
#include "viewer/stub.h"

namespace {

constexpr vellorin::ErrorSite kSiteOwnLength{0x0001, 0x0003};

}  // namespace

int main(int argc, char** argv) {
  using namespace vellorin;
  kit::TerminalBackend terminal(kit::TerminalKeyboard(), STDOUT_FILENO);
  kit::Start(terminal);
  // The running executable itself, whatever its name or path.
  const std::string self = "/proc/self/exe";
  const auto stubSize = ElfFileLength(self);
  if (!stubSize) kit::RuntimeError(ErrorCode::ReadPastEnd, kSiteOwnLength);
  stub::RunStub({self, *stubSize, !isatty(STDOUT_FILENO)}, argc, argv);
}
