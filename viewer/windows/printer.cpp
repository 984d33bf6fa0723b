// The printer's line and page ends on Windows, the same bytes as on Linux
// (viewer/printer.cpp, whose device printer is POSIX).
#include "viewer/printer.h"

namespace vellorin::stub {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kFormFeed = "\f";

}  // namespace

// The line and its end go out in one write, so a reader never sees half a line.
void Printer::WriteLine(std::string_view text) {
  std::string line(text);
  line += kLineEnd;
  Send(line);
}

// Ends the page.
void Printer::FormFeed() { Send(kFormFeed); }

}  // namespace vellorin::stub
