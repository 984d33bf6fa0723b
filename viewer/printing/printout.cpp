// The printout reads the document again from the stub's own executable, 71
// bytes at a time with a seek before each read, so it needs no buffer beyond
// one line and is independent of the viewer's block buffer and line layout.
#include "viewer/printing/printout.h"

#include <algorithm>
#include <string_view>

#include "kit/screen.h"
#include "viewer/printing/choice.h"
#include "viewer/stub.h"

namespace vellorin::stub {
namespace {

constexpr ErrorSite kSiteDocumentOpen{0x0007, 0x0052};
constexpr ErrorSite kSiteDocumentSeek{0x0007, 0x0066};
constexpr ErrorSite kSiteDocumentRead{0x0007, 0x007A};
constexpr ErrorSite kSiteDocumentClose{0x0007, 0x008E};

constexpr int kTopMargin = 5;
constexpr int kLinesPerPage = 50;
constexpr std::size_t kReadSize = 71;
constexpr std::size_t kFallbackWidth = 70;
constexpr std::string_view kIndent = "     ";
constexpr unsigned kProgressDelayMs = 25;
constexpr std::uint8_t kCounterColumn = 12;
constexpr std::string_view kPrintingLabel = "Printing: ";

constexpr char kFormFeed = 12;
constexpr char kCarriageReturn = 13;

// Where a print line ends in the bytes read, and how far ReadPos moves on.
struct Cut {
  std::size_t Length;
  std::int64_t Advance;
  bool More;  // false when these were the last bytes of the text
};

// Breaks at the last space within the first 70 bytes; the space stays at the
// end of the line. Without one (a space in byte 1 alone does not count) the
// line is cut hard after 70 bytes. Byte 71 is only looked at, never taken.
Cut CutAtSpace(const char* bytes) {
  std::size_t k = kFallbackWidth;
  while (k > 1 && bytes[k - 1] != ' ') --k;
  if (k == 1) k = kFallbackWidth;
  return {k, static_cast<std::int64_t>(k), true};
}

// Decides the cut for n bytes read (1 to 71).
Cut CutPrintLine(const char* bytes, std::size_t n) {
  const char* carriageReturn = std::find(bytes, bytes + n, kCarriageReturn);
  if (carriageReturn != bytes + n) {
    // The byte after the carriage return is skipped whatever it is: it is
    // meant to be the line feed of the pair.
    const auto length = static_cast<std::size_t>(carriageReturn - bytes);
    return {length, static_cast<std::int64_t>(length) + 2, true};
  }
  if (n == kReadSize) return CutAtSpace(bytes);
  return {n, static_cast<std::int64_t>(n), false};
}

// The piece with every colour code character taken out.
std::string WithoutCodeChars(std::string_view piece, const CodeCharSet& codeChars) {
  std::string line;
  for (char c : piece) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (std::find(codeChars.begin(), codeChars.end(), byte) == codeChars.end()) line.push_back(c);
  }
  return line;
}

void WriteTopMargin(Printer& printer) {
  for (int i = 0; i < kTopMargin; ++i) printer.WriteLine({});
}

// A line that starts or ends with a form feed starts a new page; only that one
// form feed is taken out of it, the first if it leads, else the last.
bool TakePageBreak(std::string& line) {
  if (line.empty()) return false;
  if (line.front() == kFormFeed) {
    line.erase(0, 1);
    return true;
  }
  if (line.back() == kFormFeed) {
    line.pop_back();
    return true;
  }
  return false;
}

// The running count at the counter column of the window's first row. The
// console write is where a pending Ctrl-Break stops the printout.
void ShowProgress(std::uint16_t lineCount, std::uint8_t counterColumn) {
  if (counterColumn == 0) return;
  kit::MoveCursor(counterColumn, 1);
  kit::Write(std::to_string(lineCount));
  kit::PauseMs(kProgressDelayMs);
}

}  // namespace

// Rows 10 to 12 white on blue, "Printing: " on the middle one, the count after it.
void PrintWithProgressBox() {
  kit::SetWindow(25, 10, 55, 12);
  kit::SetBackground(1);
  kit::SetForeground(15);
  kit::ClearWindow();
  kit::SetWindow(30, 11, 50, 11);
  kit::Write(kPrintingLabel);
  const StubState& stub = Stub();
  PrintDocument(stub.Image.ExePath, stub.StartedAs, stub.Image.ShownTextStart(), kCounterColumn);
}

// Opens the printer before the document and closes it after, as "lpt1" was.
void PrintDocument(const std::string& fileName, std::string_view startedAs,
                   std::int64_t textStart, std::uint8_t counterColumn) {
  ChosenPrinter printer;
  OpenChosenPrinter(printer, startedAs);
  PrintDocument(printer.Get(), fileName, textStart, counterColumn, Stub().CodeChars, Stub().Image.Charset);
  printer.Get().Close();
}

// One page per pass, until a line meets the end of the text; every page,
// the last too, ends with a form feed.
void PrintDocument(Printer& printer, const std::string& fileName, std::int64_t textStart,
                   std::uint8_t counterColumn, const CodeCharSet& codeChars, TextCharset charset) {
  // A UTF-8 text goes to every printer as UTF-8: no code page holds it.
  const bool utf8 = charset == TextCharset::Utf8;
  BlockFile document;
  PrintReader reader{document, textStart - 1, codeChars};
  std::uint16_t lineCount = 0;  // shown as progress; wraps after 65535 lines
  bool textDone = false;
  if (const int err = document.Open(fileName); err != 0) {
    kit::RuntimeErrorFromErrno(err, kSiteDocumentOpen);
  }
  std::string line;
  while (!textDone) {
    WriteTopMargin(printer);
    for (int pageLine = 1; pageLine <= kLinesPerPage; ++pageLine) {
      ++lineCount;
      if (!(utf8 ? NextUtf8PrintLine(reader, line) : NextPrintLine(reader, line))) textDone = true;
      if (TakePageBreak(line)) {
        printer.FormFeed();
        WriteTopMargin(printer);
        pageLine = 1;
      }
      if (textDone) pageLine = kLinesPerPage;
      if (utf8) {
        printer.WriteUtf8Line(std::string(kIndent) + line);
      } else {
        printer.WriteLine(std::string(kIndent) + line);
      }
      ShowProgress(lineCount, counterColumn);
    }
    printer.FormFeed();
  }
  document.Close(kSiteDocumentClose);
}

// Reads up to 71 bytes after ReadPos, cuts them into one print line and
// moves ReadPos past what the line used. Code characters go after the cut, so
// a printed line can be shorter than the bytes it came from.
bool NextPrintLine(PrintReader& reader, std::string& line) {
  reader.Document.Seek(reader.ReadPos + 1, kSiteDocumentSeek);
  std::array<char, kReadSize> bytes{};
  const std::size_t n = reader.Document.Read(bytes.data(), bytes.size(), kSiteDocumentRead);
  if (n == 0) {
    line.clear();
    reader.ReadPos += 1;
    return false;
  }
  const Cut cut = CutPrintLine(bytes.data(), n);
  line = WithoutCodeChars(std::string_view(bytes.data(), cut.Length), reader.CodeChars);
  reader.ReadPos += cut.Advance;
  return cut.More;
}

}  // namespace vellorin::stub
