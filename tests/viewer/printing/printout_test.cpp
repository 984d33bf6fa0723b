#include "viewer/printing/printout.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "kit/pc_keys.h"
#include "kit/screen.h"
#include "kit/test/backend.h"
#include "tests/file_contents.h"
#include "viewer/printing/built_in_destination.h"
#include "viewer/stub.h"

namespace vellorin::stub {

namespace {
// The printer of this test program: a file in the test's own folder.
std::string gPrinterPath;
}  // namespace

const char* PrinterDevicePath() { return gPrinterPath.c_str(); }

namespace {

namespace fs = std::filesystem;

// Bytes standing in for the stub program, the record and the password block.
constexpr std::int64_t kTextStart = 100;
const CodeCharSet kCodes = {'~', '+', '{', '}'};

const std::string FF = "\f";
const std::string kMargin = "\r\n\r\n\r\n\r\n\r\n";

std::string Line(const std::string& text) { return "     " + text + "\r\n"; }
std::string Rep(char c, std::size_t n) { return std::string(n, c); }

// Paragraphs "Paragraph from" to "Paragraph to", each ended by CR LF.
std::string Paragraphs(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) text += "Paragraph " + std::to_string(i) + "\r\n";
  return text;
}

// The same paragraphs as the printer gets them.
std::string PrintedParagraphs(int from, int to) {
  std::string bytes;
  for (int i = from; i <= to; ++i) bytes += Line("Paragraph " + std::to_string(i));
  return bytes;
}

using vellorin::testing::ReadFile;

class PrintingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::Start(backend);
    folder = vellorin::testing::MakeTemporaryFolder("vellorin-printing");
    ASSERT_FALSE(folder.empty());
    document = folder / "document.exe";
    gPrinterPath = (folder / "lpt1").string();
    // The reader's own choice would send these printouts elsewhere.
    unsetenv("VELLORIN_PRINTER");
  }
  void TearDown() override { fs::remove_all(folder); }

  // A self-displaying file whose text starts at kTextStart.
  void WriteDocument(const std::string& text) {
    std::ofstream(document, std::ios::binary) << Rep('S', kTextStart) << text;
  }

  std::string Print(const std::string& text, const CodeCharSet& codes = kCodes,
                    std::uint8_t counterColumn = 0) {
    WriteDocument(text);
    MemoryPrinter printer;
    PrintDocument(printer, document, kTextStart, counterColumn, codes);
    return printer.bytes;
  }

  // The one-row window of the progress box, with the screen taken over.
  void OpenProgressRow() {
    kit::ClearWindow();
    kit::SetWindow(30, 11, 50, 11);
  }

  kit::TestBackend backend;
  fs::path folder;
  fs::path document;
};

TEST_F(PrintingTest, PrinterGetsPagesOfMarginIndentedLinesAndFormFeed) {
  struct Case {
    const char* name;
    std::string text;
    std::string printed;
    CodeCharSet codes = kCodes;
  };
  const std::string digits = [] {
    std::string s;
    for (int i = 0; i < 20; ++i) s += "0123456789";
    return s;
  }();
  const Case cases[] = {
      {"empty text", "", kMargin + Line("") + FF},
      {"exactly fifty paragraphs", Paragraphs(1, 50),
       kMargin + PrintedParagraphs(1, 50) + FF + kMargin + Line("") + FF},
      {"several pages", Paragraphs(1, 120),
       kMargin + PrintedParagraphs(1, 50) + FF + kMargin + PrintedParagraphs(51, 100) + FF +
           kMargin + PrintedParagraphs(101, 120) + Line("") + FF},
      {"last 70 bytes without a line end", "alpha\r\n" + Rep('z', 70),
       kMargin + Line("alpha") + Line(Rep('z', 70)) + FF},
      {"200 characters without a space", digits + "\r\n",
       kMargin + Line(digits.substr(0, 70)) + Line(digits.substr(70, 70)) +
           Line(digits.substr(140)) + Line("") + FF},
      {"break after the last space in 70", Rep('x', 65) + " " + Rep('y', 20) + "\r\n",
       kMargin + Line(Rep('x', 65) + " ") + Line(Rep('y', 20)) + Line("") + FF},
      {"a space in byte 71 is no break", Rep('x', 70) + " z\r\n",
       kMargin + Line(Rep('x', 70)) + Line(" z") + Line("") + FF},
      {"a space in byte 1 alone gives a hard cut", " " + Rep('x', 75) + "\r\n",
       kMargin + Line(" " + Rep('x', 69)) + Line(Rep('x', 6)) + Line("") + FF},
      {"70 bytes and the line end", Rep('x', 70) + "\r\n",
       kMargin + Line(Rep('x', 70)) + Line("") + FF},
      {"a line of a form feed restarts the page", Paragraphs(1, 10) + "\f\r\n" + Paragraphs(11, 59),
       kMargin + PrintedParagraphs(1, 10) + FF + kMargin + Line("") + PrintedParagraphs(11, 59) +
           FF + kMargin + Line("") + FF},
      {"a paragraph ending in a form feed", "one\r\ntwo\f\r\n",
       kMargin + Line("one") + FF + kMargin + Line("two") + Line("") + FF},
      {"only one form feed is taken out", "\fmid\f\r\na\fb\r\n",
       kMargin + FF + kMargin + Line("mid\f") + Line("a\fb") + Line("") + FF},
      {"colour code characters removed after the cut",
       "~red+ and {black}\r\n" + Rep('x', 68) + "~~~yy\r\n",
       kMargin + Line("red and black") + Line(Rep('x', 68)) + Line("yy") + Line("") + FF},
      {"a code character 0 removes every byte 0", std::string("a\0b\r\n", 5),
       kMargin + Line("ab") + Line("") + FF, {'~', 0, '{', '}'}},
      {"lone carriage returns lose the next character", "abc\rdef\rghi\r\nend\r",
       kMargin + Line("abc") + Line("ef") + Line("hi") + Line("end") + Line("") + FF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Print(c.text, c.codes), c.printed);
  }
}

// The count goes to column 12 of the one-row window without leading blanks,
// with a 25 ms pause after each line, the final empty one included.
TEST_F(PrintingTest, ProgressShowsLineCountAtCounterColumn) {
  OpenProgressRow();
  Print(Paragraphs(1, 11), kCodes, 12);
  EXPECT_EQ(kit::ScreenRowText(11, 40, 44), " 12  ");
  EXPECT_EQ(backend.pauses, std::vector<unsigned>(12, 25));
}

TEST_F(PrintingTest, CounterColumnZeroShowsNothingAndWaitsNever) {
  OpenProgressRow();
  Print(Paragraphs(1, 11));
  EXPECT_EQ(kit::ScreenRowText(11), Rep(' ', 80));
  EXPECT_TRUE(backend.pauses.empty());
}

// Ctrl-Break is acted on at the first progress write: the printout stops
// after its first line and the run ends with 255.
TEST_F(PrintingTest, CtrlBreakStopsPrintoutAtNextProgressWrite) {
  OpenProgressRow();
  backend.AddKey(keys::CtrlBreak);
  WriteDocument(Paragraphs(1, 5));
  MemoryPrinter printer;
  try {
    PrintDocument(printer, document, kTextStart, 12, kCodes);
    ADD_FAILURE() << "the printout was not stopped";
  } catch (const kit::ProgramEnded& ended) {
    EXPECT_EQ(ended.exitCode, 255);
    EXPECT_EQ(ended.shellText, "^C\n");
  }
  EXPECT_EQ(printer.bytes, kMargin + Line("Paragraph 1"));
  EXPECT_TRUE(backend.pauses.empty());
}

// A Ctrl-Break left over from viewing ends the run at "Printing: ", before
// the printer is touched.
TEST_F(PrintingTest, CtrlBreakFromViewingEndsAtTheBoxBeforeThePrinterOpens) {
  Stub().Image.ExePath = document.string();
  Stub().Image.StubSize = kTextStart - 42;
  WriteDocument(Paragraphs(1, 5));
  backend.AddKey(keys::CtrlBreak);
  try {
    PrintWithProgressBox();
    ADD_FAILURE() << "the printout was not stopped";
  } catch (const kit::ProgramEnded& ended) {
    EXPECT_EQ(ended.exitCode, 255);
  }
  EXPECT_FALSE(fs::exists(gPrinterPath));
}

TEST_F(PrintingTest, DocumentFailuresEndTheRun) {
  struct Case {
    const char* name;
    fs::path path;
    std::string report;
  };
  const Case cases[] = {
      {"missing", folder / "gone.exe", "Runtime error 002 at 0007:0052.\n"},
      {"a directory", folder, "Runtime error 005 at 0007:007A.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryPrinter printer;
    try {
      PrintDocument(printer, c.path, kTextStart, 0, kCodes);
      ADD_FAILURE() << "the printout did not fail";
    } catch (const kit::ProgramEnded& ended) {
      EXPECT_EQ(ended.shellText, c.report);
    }
  }
}

// What Alt-P does: the white-on-blue box, "Printing: " and the count after
// it, and the document from the stub's text start on the printer device,
// replacing what the device file held.
TEST_F(PrintingTest, ProgressBoxAndPrintoutOnPrinterDevice) {
  Stub().Image.ExePath = document.string();
  Stub().Image.StubSize = kTextStart - 42;
  Stub().CodeChars = kCodes;
  WriteDocument("~Hello\r\n");
  std::ofstream(gPrinterPath) << Rep('X', 1000);

  PrintWithProgressBox();

  EXPECT_EQ(ReadFile(gPrinterPath), kMargin + Line("Hello") + Line("") + FF);
  for (int row = 10; row <= 12; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(kit::ScreenAttr(row, 24), 0x07);
    for (int column = 25; column <= 55; ++column) EXPECT_EQ(kit::ScreenAttr(row, column), 0x1F);
    EXPECT_EQ(kit::ScreenAttr(row, 56), 0x07);
  }
  EXPECT_EQ(kit::ScreenRowText(10, 25, 55), Rep(' ', 31));
  EXPECT_EQ(kit::ScreenRowText(11, 25, 55), "     Printing:  2              ");
  EXPECT_EQ(kit::ScreenRowText(12, 25, 55), Rep(' ', 31));
  EXPECT_EQ(backend.pauses, std::vector<unsigned>(2, 25));
}

// Where a printout goes: VELLORIN_PRINTER before the build-time setting,
// the spooler lp before lpr. A path gets the document's own bytes, a program
// their UTF-8 form; lp and lpr name the job after the file as it was started,
// a command line gets no arguments of ours.
TEST_F(PrintingTest, PrintoutGoesWhereTheReaderOrTheBuildChose) {
  Stub().Image.ExePath = document.string();
  Stub().Image.StubSize = kTextStart - 42;
  Stub().StartedAs = "/home/ann/Q3 report";
  Stub().CodeChars = kCodes;
  WriteDocument("~Caf\x82 \xDA\xC4\xBF\r\n");
  const std::string codePage = kMargin + Line("Caf\x82 \xDA\xC4\xBF") + Line("") + FF;
  const std::string utf8 = kMargin + Line("Café ┌─┐") + Line("") + FF;
  const fs::path spoolers = folder / "bin";
  fs::create_directory(spoolers);
  for (const char* name : {"lp", "lpr"}) {
    const std::string out = (folder / name).string();
    std::ofstream(spoolers / name) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << out
                                   << ".args'\n/bin/cat > '" << out << "'\n";
    fs::permissions(spoolers / name, fs::perms::owner_all);
  }
  // Only the fake spoolers are on the path, whatever this machine has.
  struct PathGuard {
    std::string saved = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    ~PathGuard() {
      setenv("PATH", saved.c_str(), 1);
      unsetenv("VELLORIN_PRINTER");
    }
  } pathGuard;
  setenv("PATH", spoolers.c_str(), 1);
  struct Case {
    const char* name;
    std::string environment;  // "" leaves VELLORIN_PRINTER unset
    std::string buildTime;
    bool withLp;
    fs::path printedOn;
    std::string printout;
    std::string args;  // what a spooler was given, one argument a line
  };
  const std::string command = "|'" + (spoolers / "lp").string() + "' -d office";
  const Case cases[] = {
      {"the build-time device", "", (folder / "lpt1").string(), true, folder / "lpt1", codePage, ""},
      {"a path in the environment", (folder / "elsewhere").string(), (folder / "lpt1").string(),
       true, folder / "elsewhere", codePage, ""},
      {"a command in the environment", command, (folder / "lpt1").string(), true, folder / "lp",
       utf8, "-d\noffice\n"},
      {"the spooler lp", "", "spooler", true, folder / "lp", utf8, "-t\nQ3 report\n"},
      {"lpr when there is no lp", "", "spooler", false, folder / "lpr", utf8, "-T\nQ3 report\n"},
      {"the environment names the spooler", "spooler", (folder / "lpt1").string(), true,
       folder / "lp", utf8, "-t\nQ3 report\n"},
  };
  const char* const outputs[] = {"lpt1", "elsewhere", "lp", "lpr"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* name : outputs) fs::remove(folder / name);
    if (!c.withLp) fs::permissions(spoolers / "lp", fs::perms::owner_read);
    if (c.environment.empty()) {
      unsetenv("VELLORIN_PRINTER");
    } else {
      setenv("VELLORIN_PRINTER", c.environment.c_str(), 1);
    }
    gPrinterPath = c.buildTime;
    try {
      PrintWithProgressBox();
    } catch (const kit::ProgramEnded& ended) {
      ADD_FAILURE() << ended.shellText;
    }
    fs::permissions(spoolers / "lp", fs::perms::owner_all);
    EXPECT_EQ(ReadFile(c.printedOn), c.printout);
    if (!c.args.empty()) {
      EXPECT_EQ(ReadFile(c.printedOn.string() + ".args"), c.args);
    }
    for (const char* name : outputs) {
      if (folder / name != c.printedOn) {
        EXPECT_FALSE(fs::exists(folder / name)) << name;
      }
    }
  }
}

// A printout in UTF-8 has the same lines and pages as the printer's: the
// text is cut in the code page, where a character is a byte, and each line
// converted after.
TEST_F(PrintingTest, Utf8PrintoutHasTheSameLinesAndPages) {
  std::string text;
  for (int i = 1; i <= 60; ++i) {
    // 78 bytes with the colour codes: cut after the last space within 70.
    text += "~\xDA\xC4\xBF " + Rep('\x82', 30) + " na\x8Bve " + Rep('\x81', 30) + "+\r\n";
    if (i == 20) text += "\f\r\n";
  }
  WriteDocument(text);
  MemoryPrinter codePage;
  PrintDocument(codePage, document, kTextStart, 0, kCodes);
  MemoryPrinter utf8(PrinterText::Utf8);
  PrintDocument(utf8, document, kTextStart, 0, kCodes);
  // Line by line, the one is the UTF-8 form of the other.
  std::string converted;
  for (std::size_t at = 0; at < codePage.bytes.size();) {
    const std::size_t end = codePage.bytes.find_first_of("\r\f", at);
    converted += Utf8PrintText(std::string_view(codePage.bytes).substr(at, end - at));
    const std::size_t stop = codePage.bytes[end] == '\f' ? end + 1 : end + 2;
    converted += codePage.bytes.substr(end, stop - end);
    at = stop;
  }
  EXPECT_EQ(utf8.bytes, converted);
  for (const char end : {'\n', '\f'}) {
    EXPECT_EQ(std::count(utf8.bytes.begin(), utf8.bytes.end(), end),
              std::count(codePage.bytes.begin(), codePage.bytes.end(), end));
  }
  // The cut at the last space within 70 bytes, not 70 bytes of UTF-8.
  std::string accents, umlauts;
  for (int i = 0; i < 30; ++i) accents += "é", umlauts += "ü";
  EXPECT_NE(utf8.bytes.find("\r\n     ┌─┐ " + accents + " naïve \r\n     " + umlauts + "\r\n"),
            std::string::npos);
}

// A printer that cannot be opened stops everything before the document is read.
TEST_F(PrintingTest, PrinterThatCannotBeOpenedEndsTheRun) {
  gPrinterPath = (folder / "gone" / "lpt1").string();
  try {
    PrintDocument((folder / "gone.exe").string(), "gone", kTextStart, 0);
    ADD_FAILURE() << "the printout did not fail";
  } catch (const kit::ProgramEnded& ended) {
    EXPECT_EQ(ended.exitCode, 2);
    EXPECT_EQ(ended.shellText, "Runtime error 002 at 0007:0010.\n");
  }
}

}  // namespace
}  // namespace vellorin::stub
