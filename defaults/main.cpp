// The defaults editor: asks every display setting of a self-displaying file,
// shows each answer on its own screen, and writes "VELLORIN.DEF".
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "defaults/dialogue.h"
#include "defaults/file.h"
#include "kit/screen.h"
#include "kit/terminal/backend.h"
#include "kit/terminal/capabilities.h"

namespace {

constexpr vellorin::ErrorSite kSiteMemory{0x0002, 0x0001};

constexpr const char* kUsage =
    "Usage: kambrell [--help | --version]\n"
    "\n"
    "Asks for the display settings of self-displaying files (the screen's\n"
    "background, the border, the margins, the key line and four text colours\n"
    "with their code characters), shows each answer on a live preview, and\n"
    "writes them as VELLORIN.DEF in the current folder, where vellorin-pack\n"
    "takes them from. It needs a colour terminal of at least 80x25.\n"
    "\n"
    "  -h, --help     show this help\n"
    "  --version      show the version\n";

[[noreturn]] void Refuse(const char* why) {
  std::fprintf(stderr, "kambrell: %s\n", why);
  std::exit(1);
}

// The editor draws its dialogue and reads its answers on a terminal: it
// says so and writes nothing where there is none it can use.
void RequireTerminal(const std::optional<vellorin::TerminalCaps>& caps) {
  const int controlling = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (controlling < 0 || !isatty(STDOUT_FILENO)) Refuse("needs a terminal to run in.");
  close(controlling);
  if (!caps || !caps->Drawable()) Refuse("needs a terminal with cursor addressing (see TERM).");
  if (caps->Colours == 0) Refuse("needs a colour terminal.");
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vellorin;
  if (argc > 1) {
    const std::string_view argument = argv[1];
    if (argc == 2 && (argument == "-h" || argument == "--help")) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (argc == 2 && argument == "--version") {
      std::puts("kambrell " VELLORIN_VERSION);
      return 0;
    }
    std::fputs("Usage: kambrell [--help | --version]\n", stderr);
    return 2;
  }
  // The editor exists to choose colours: it shows them even where NO_COLOR
  // asks for none.
  const std::optional<TerminalCaps> caps = LoadTerminalCaps(std::getenv("TERM"));
  RequireTerminal(caps);
  // Twenty questions answered for a file that cannot be written are lost.
  if (const auto problem = defaults::FindWriteProblem(std::string(defaults::DefaultsFileName))) {
    const std::string why = "cannot write VELLORIN.DEF here: " + defaults::DescribeProblem(*problem) + ".";
    Refuse(why.c_str());
  }
  // The editor takes no mouse input: the terminal back end switches every
  // mouse-reporting mode off when it takes the terminal and again when it
  // gives it back, so no mouse report ever reaches a question.
  kit::TerminalBackend terminal(kit::TerminalKeyboard(), STDOUT_FILENO, *caps);
  terminal.SetBeforeSignalEnd(kit::RunExitProcedures);
  kit::Start(terminal);
  try {
    defaults::RunDefaultsEditor();
  } catch (const std::bad_alloc&) {
    kit::RuntimeError(ErrorCode::OutOfMemory, kSiteMemory);
  }
}
