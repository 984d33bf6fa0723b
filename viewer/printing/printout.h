// Printing the document on the printer that stands for "lpt1": pages of a
// 5-line top margin and 50 text lines indented by five spaces, each ended by a
// form feed, with the running line count shown as progress.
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

// Puts up the progress box and prints the whole document, as the showing
// cycle does after Alt-P.
void PrintWithProgressBox();

// Prints the text of the self-displaying file fileName, which starts at
// textStart, where VELLORIN_PRINTER or the build-time setting sends it;
// counterColumn 0 shows no progress. A spooler's job is named after
// startedAs, the path the file was started as.
void PrintDocument(const std::string& fileName, std::string_view startedAs,
                   std::int64_t textStart, std::uint8_t counterColumn);

// The same on a printer the caller has opened and closes afterwards.
void PrintDocument(Printer& printer, const std::string& fileName, std::int64_t textStart,
                   std::uint8_t counterColumn, const CodeCharSet& codeChars,
                   TextCharset charset = TextCharset::CodePage437);

// Fetches the next print line into line; false when the end of the text has
// been reached with this line.
bool NextPrintLine(PrintReader& reader, std::string& line);

// The same for a UTF-8 text (utf8_lines.cpp): lines of 70 display columns,
// in UTF-8.
bool NextUtf8PrintLine(PrintReader& reader, std::string& line);

}  // namespace vellorin::stub
