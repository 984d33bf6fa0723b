// The stub of a self-displaying file.
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "format/block_file.h"
#include "format/elf_length.h"
#include "kit/screen.h"
#include "kit/terminal/backend.h"
#include "kit/terminal/capabilities.h"
#include "viewer/stub.h"

namespace {

constexpr vellorin::ErrorSite kSiteOwnLength{0x0001, 0x0003};

// Why a terminal gets the plain text, when the reader can mend it: a TERM
// that names no description, in the databases or built in. TERM unset or
// "dumb" asks for plain output, and says so itself.
std::string UnknownTerminalNote(const char* term) {
  if (term == nullptr || *term == '\0' || std::string_view(term) == "dumb") return {};
  // The name as given, without anything the terminal would act on.
  std::string note = "no description of terminal '";
  for (const char* c = term; *c != '\0' && c < term + 64; ++c) note += (*c >= ' ' && *c <= '~') ? *c : '?';
  return note.append("': the text is written plainly; set TERM\n");
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vellorin;
  const int keyboard = kit::TerminalKeyboard();
  const char* term = std::getenv("TERM");
  const std::optional<TerminalCaps> caps = LoadTerminalCaps(term);
  // The screen is drawn only on a terminal that can be drawn on, with a
  // keyboard to read; anywhere else the text is written plainly, as a pager
  // would write it.
  const bool plain = !isatty(STDOUT_FILENO) || keyboard < 0 || !caps || !caps->Drawable();
  // Without colours the viewer shows what it shows on a monochrome display.
  const bool monochrome = NoColourRequested() || (caps && caps->Colours == 0);
  kit::TerminalBackend terminal(keyboard, STDOUT_FILENO, caps.value_or(TerminalCaps{}), monochrome);
  terminal.SetBeforeSignalEnd(kit::RunExitProcedures);
  kit::Start(terminal);
  // The running executable itself, whatever its name or path.
  const std::string self = "/proc/self/exe";
  // A file that may be run but not read (mode 711, another user's) ends with
  // the reason its open gives, access denied, not as a file cut short.
  if (const int err = BlockFile().Open(self); err != 0) kit::RuntimeErrorFromErrno(err, kSiteOwnLength);
  const auto stubSize = ElfFileLength(self);
  if (!stubSize) kit::RuntimeError(ErrorCode::ReadPastEnd, kSiteOwnLength);
  // On a terminal, the reader is told why the text comes out plainly; into
  // a file or a pipe, plain text is what was asked for.
  const bool onTerminal = isatty(STDOUT_FILENO) && keyboard >= 0;
  const std::string note = onTerminal && !caps ? UnknownTerminalNote(term) : std::string();
  stub::RunStub({self, *stubSize, plain, note}, argc, argv);
}
