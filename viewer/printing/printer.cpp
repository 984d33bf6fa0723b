#include "viewer/printing/printer.h"

#include <cstdint>

#include "kit/text/cp437.h"

namespace vellorin::stub {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kFormFeed = "\f";

}  // namespace

// The code page shows pictures for the control characters, so nothing but
// the layout's own controls reaches the program as a control character.
std::string Utf8PrintText(std::string_view codePage) {
  std::string text;
  text.reserve(codePage.size() + codePage.size() / 2);
  for (const char c : codePage) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r') {
      text.push_back(c);
    } else {
      cp437::AppendUtf8(text, byte);
    }
  }
  return text;
}

// The line and its end go out in one write, so a reader never sees half a
// line. The line end is the same in either character set.
void Printer::WriteLine(std::string_view text) {
  std::string line = text_ == PrinterText::Utf8 ? Utf8PrintText(text) : std::string(text);
  line += kLineEnd;
  Send(line);
}

void Printer::WriteUtf8Line(std::string_view text) {
  std::string line(text);
  line += kLineEnd;
  Send(line);
}

// Ends the page.
void Printer::FormFeed() { Send(kFormFeed); }

}  // namespace vellorin::stub
