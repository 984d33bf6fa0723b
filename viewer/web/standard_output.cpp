// A page has no standard output: what a program would write there is shown
// as the page's text outside the screen. The viewer writes none in a page,
// since a page always shows its document.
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

}  // namespace vellorin::stub
