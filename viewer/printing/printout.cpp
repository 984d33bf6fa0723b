// The printout reads the document again from the stub's own executable, 71
// bytes at a time with a seek before each read, so it needs no buffer beyond
// one line and is independent of the viewer's block buffer and line layout.
#include "viewer/printing/printout.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "kit/pc_keys.h"
#include "kit/screen.h"
#include "viewer/printing/choice.h"
#include "viewer/printing/progress.h"
#include "viewer/stub.h"

namespace vellorin::stub {
namespace {

constexpr ErrorSite kSiteDocumentOpen{0x0007, 0x0052};
constexpr ErrorSite kSiteDocumentSeek{0x0007, 0x0066};
constexpr ErrorSite kSiteDocumentRead{0x0007, 0x007A};
constexpr ErrorSite kSiteDocumentClose{0x0007, 0x008E};

constexpr ErrorSite kSiteDocumentSize{0x0007, 0x00A2};

constexpr int kTopMargin = 5;
constexpr int kLinesPerPage = 50;
constexpr std::size_t kReadSize = 71;
constexpr std::size_t kFallbackWidth = 70;
constexpr std::string_view kIndent = "     ";
// A printer on a port gets a pause after every line, as it always has.
constexpr unsigned kProgressDelayMs = 25;
// A printout that goes as fast as it can is shown every so many lines; the
// keys are looked at after every line.
constexpr std::uint64_t kLinesBetweenShows = 64;
// The box: white on blue, rows 10 to 12, wide enough for the progress of a
// printout of millions of lines.
constexpr int kBoxLeft = 20;
constexpr int kBoxRight = 61;
constexpr int kBoxTop = 10;
constexpr int kBoxBottom = 12;
constexpr std::uint8_t kBoxAttribute = 0x1F;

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

// The progress, centred on the box's middle row.
void ShowProgress(const PrintProgress& progress) {
  const int width = kBoxRight - kBoxLeft + 1;
  std::string text = progress.Text();
  if (static_cast<int>(text.size()) > width) text.resize(static_cast<std::size_t>(width));
  std::string row(static_cast<std::size_t>(width), ' ');
  row.replace((row.size() - text.size()) / 2, text.size(), text);
  kit::WriteAt(row, kBoxTop + 1, kBoxLeft, kBoxAttribute);
}

// Shows how far the printout has come and looks at the keys typed since:
// Esc cancels (false), Ctrl-Break ends the run, any other key is dropped, as
// it would act on a document that is not shown. A printer on a port is paced
// as it always was, each line shown; anything else takes the lines as fast
// as they come, and the screen keeps up every so many lines.
bool FollowProgress(const PrintProgress& progress, bool paced) {
  if (paced || progress.Known() || progress.Lines() % kLinesBetweenShows == 1) {
    ShowProgress(progress);
    if (paced) {
      kit::PauseMs(kProgressDelayMs);
    } else {
      kit::Refresh();
    }
  }
  while (const std::optional<std::uint16_t> key = kit::TypedKey()) {
    if (*key == keys::Esc) return false;
  }
  return true;
}

}  // namespace

// Rows 10 to 12 white on blue, how far the printout has come on the middle
// one. What the box covers comes back afterwards: the frame, the key line
// and the margins, which the next showing does not paint.
void PrintWithProgressBox() {
  const kit::VideoMemory under = kit::PeekVideo();
  kit::SetWindow(kBoxLeft, kBoxTop, kBoxRight, kBoxBottom);
  kit::SetBackground(1);
  kit::SetForeground(15);
  kit::ClearWindow();
  // A Ctrl-Break left over from reading ends the run here, before the
  // printer is touched.
  kit::CheckCtrlBreak();
  const StubState& stub = Stub();
  PrintDocument(stub.Image.ExePath, stub.StartedAs, stub.Image.ShownTextStart(), true);
  kit::Video() = under;
  while (kit::TypedKey()) {
  }
}

// Opens the printer before the document and lets go of it after, as "lpt1"
// was: closed on a whole printout, cancelled on a broken-off one.
PrintOutcome PrintDocument(const std::string& fileName, std::string_view startedAs,
                           std::int64_t textStart, bool showProgress) {
  ChosenPrinter printer;
  OpenChosenPrinter(printer, startedAs);
  const PrintOutcome outcome =
      PrintDocument(printer.Get(), fileName, textStart, showProgress, Stub().CodeChars, Stub().Image.Charset);
  if (outcome == PrintOutcome::Printed) {
    printer.Get().Close();
  } else {
    printer.Get().Cancel();
  }
  return outcome;
}

// One page per pass, until a line meets the end of the text; every page,
// the last too, ends with a form feed.
PrintOutcome PrintDocument(Printer& printer, const std::string& fileName, std::int64_t textStart,
                           bool showProgress, const CodeCharSet& codeChars, TextCharset charset) {
  // A UTF-8 text goes to every printer as UTF-8: no code page holds it.
  const bool utf8 = charset == TextCharset::Utf8;
  BlockFile document;
  PrintReader reader{document, textStart - 1, codeChars};
  bool textDone = false;
  if (const int err = document.Open(fileName); err != 0) {
    kit::RuntimeErrorFromErrno(err, kSiteDocumentOpen);
  }
  PrintProgress progress(document.Size(kSiteDocumentSize) - textStart);
  std::string line;
  while (!textDone) {
    WriteTopMargin(printer);
    for (int pageLine = 1; pageLine <= kLinesPerPage; ++pageLine) {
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
      progress.Line(reader.ReadPos + 1 - textStart, textDone);
      if (showProgress && !FollowProgress(progress, printer.Paced())) {
        document.CloseIgnoringErrors();
        return PrintOutcome::Cancelled;
      }
    }
    printer.FormFeed();
  }
  document.Close(kSiteDocumentClose);
  return PrintOutcome::Printed;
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
