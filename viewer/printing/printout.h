// Printing the document on the printer that stands for "lpt1": pages of a
// 5-line top margin and 50 text lines indented by five spaces, each ended by a
// form feed, with how far it has come shown as progress and Esc to cancel.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "format/block_file.h"
#include "format/text_charset.h"
#include "viewer/printing/printer.h"

namespace vellorin::stub {

// The four colour code characters, none of which reaches the printer.
using CodeCharSet = std::array<std::uint8_t, 4>;

// What NextPrintLine works on: the open document and the place reached in it.
struct PrintReader {
  BlockFile& Document;
  // The next unread byte is at ReadPos + 1; 64 bits so that documents
  // beyond 2 GiB print to the end.
  std::int64_t ReadPos;
  CodeCharSet CodeChars;
};

// How a printout ended: printed whole, or cancelled with Esc.
enum class PrintOutcome { Printed, Cancelled };

// Puts up the progress box and prints the whole document, as the showing
// cycle does after Alt-P; Esc cancels the printout. The screen is put back
// as it was under the box, and keys typed meanwhile are dropped.
void PrintWithProgressBox();

// Prints the text of the self-displaying file fileName, which starts at
// textStart, where VELLORIN_PRINTER or the build-time setting sends it. With
// showProgress the box's middle row says how far it has come, a printer on
// a port is paced, and Esc cancels; without, it prints straight through. A
// spooler's job is named after startedAs, the path the file was started as.
PrintOutcome PrintDocument(const std::string& fileName, std::string_view startedAs,
                           std::int64_t textStart, bool showProgress);

// The same on a printer the caller has opened, and closes or cancels
// afterwards as the outcome says.
PrintOutcome PrintDocument(Printer& printer, const std::string& fileName, std::int64_t textStart,
                           bool showProgress, const CodeCharSet& codeChars,
                           TextCharset charset = TextCharset::CodePage437);

// Fetches the next print line into line; false when the end of the text has
// been reached with this line.
bool NextPrintLine(PrintReader& reader, std::string& line);

// The same for a UTF-8 text (utf8_lines.cpp): lines of 70 display columns,
// in UTF-8.
bool NextUtf8PrintLine(PrintReader& reader, std::string& line);

}  // namespace vellorin::stub
