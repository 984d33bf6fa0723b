// A page has no standard output or error: what a program would write there
// is shown as the page's text outside the screen. The viewer writes no plain
// text in a page, since a page always shows its document.
#include "viewer/standard_output.h"

#include <string>

#include "kit/browser/page.h"
#include "kit/text/cp437.h"

namespace vellorin::stub {

void WriteStandardOutput(std::string_view bytes, ErrorSite /*site*/) {
  std::string text;
  for (const char c : bytes) cp437::AppendUtf8(text, static_cast<std::uint8_t>(c));
  vellorin_page_shell_text(text.data(), static_cast<int>(text.size()));
}

// A refusal is shown as the page's text too: the page, which sees that
// nothing was drawn, asks for the password again.
void WriteStandardError(std::string_view line) { vellorin_page_shell_text(line.data(), static_cast<int>(line.size())); }

}  // namespace vellorin::stub
