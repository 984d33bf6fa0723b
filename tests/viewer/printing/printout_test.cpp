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

  std::string Print(const std::string& text, const CodeCharSet& codes = kCodes) {
    WriteDocument(text);
    MemoryPrinter printer;
    EXPECT_EQ(PrintDocument(printer, document, kTextStart, false, codes), PrintOutcome::Printed);
    return printer.bytes;
  }

  // The stub's state for PrintWithProgressBox, over the document.
  void SetUpStub() {
    Stub().Image.ExePath = document.string();
    Stub().Image.StubSize = kTextStart - 42;
    Stub().CodeChars = kCodes;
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

// A printer that types a key into the keyboard once it has been sent a
// number of lines, as a reader would while it prints.
class TypingPrinter final : public Printer {
 public:
  TypingPrinter(kit::TestBackend& backend, int afterLines, std::vector<std::uint16_t> keys, bool paced)
      : backend_(backend), afterLines_(afterLines), keys_(std::move(keys)), paced_(paced) {}
  void Close() override { closed = true; }
  void Cancel() override { cancelled = true; }
  bool Paced() const override { return paced_; }

  std::string bytes;
  bool closed = false;
  bool cancelled = false;

 protected:
  void Send(std::string_view sent) override {
    bytes += sent;
    if (sent.ends_with("\r\n") && ++lines_ == afterLines_) {
      for (const std::uint16_t key : keys_) backend_.TypeAhead(key);
    }
  }

 private:
  kit::TestBackend& backend_;
  int afterLines_;
  std::vector<std::uint16_t> keys_;
  bool paced_;
  int lines_ = 0;
};

// The progress names the line and the total, estimated until the end of the
// text, exact at it; a printer on a port gets its 25 ms after every line, a
// spooler or a file none.
TEST_F(PrintingTest, ProgressShowsTheLineAndTheTotal) {
  WriteDocument(Paragraphs(1, 11));
  for (const bool paced : {true, false}) {
    SCOPED_TRACE(paced ? "paced" : "at full speed");
    kit::Start(backend);
    backend.pauses.clear();
    MemoryPrinter printer;
    printer.paced = paced;
    EXPECT_EQ(PrintDocument(printer, document, kTextStart, true, kCodes), PrintOutcome::Printed);
    EXPECT_EQ(kit::ScreenRowText(11, 20, 61), "          Printing line 12 of 12          ");
    EXPECT_EQ(backend.pauses, paced ? std::vector<unsigned>(12, 25) : std::vector<unsigned>{});
  }
}

TEST_F(PrintingTest, WithoutProgressNothingIsShownOrAwaited) {
  Print(Paragraphs(1, 11));
  EXPECT_EQ(kit::ScreenRowText(11), Rep(' ', 80));
  EXPECT_TRUE(backend.pauses.empty());
}

// Esc typed while it prints cancels the printout at the next line; any other
// key is dropped and the printout goes on to its end.
TEST_F(PrintingTest, EscCancelsAndOtherKeysAreDropped) {
  WriteDocument(Paragraphs(1, 120));
  struct Case {
    const char* name;
    std::vector<std::uint16_t> keys;
    bool paced;
    PrintOutcome outcome;
    std::string printed;  // the printout's start, or all of it
  };
  const std::string whole = kMargin + PrintedParagraphs(1, 50) + FF + kMargin + PrintedParagraphs(51, 100) + FF +
                            kMargin + PrintedParagraphs(101, 120) + Line("") + FF;
  const Case cases[] = {
      {"Esc on a port", {keys::Esc}, true, PrintOutcome::Cancelled, kMargin + PrintedParagraphs(1, 3)},
      {"Esc at full speed", {keys::Esc}, false, PrintOutcome::Cancelled, kMargin + PrintedParagraphs(1, 3)},
      {"Esc after other keys", {keys::PgDn, keys::Word(0x1E, 'a'), keys::Esc}, false, PrintOutcome::Cancelled,
       kMargin + PrintedParagraphs(1, 3)},
      {"keys that are not Esc", {keys::Enter, keys::End, keys::Home, keys::Word(0x2D, 'x')}, false,
       PrintOutcome::Printed, whole},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit::Start(backend);
    TypingPrinter printer(backend, 5 + 3, c.keys, c.paced);  // the margin and three lines
    EXPECT_EQ(PrintDocument(printer, document, kTextStart, true, kCodes), c.outcome);
    EXPECT_EQ(printer.bytes, c.printed);
    EXPECT_FALSE(kit::TypedKey().has_value());  // every key taken
  }
}

// Ctrl-Break is acted on at the first look at the keys: the printout stops
// after its first line and the run ends with 255.
TEST_F(PrintingTest, CtrlBreakStopsPrintoutAfterTheLineUnderWay) {
  backend.AddKey(keys::CtrlBreak);
  WriteDocument(Paragraphs(1, 5));
  MemoryPrinter printer;
  try {
    PrintDocument(printer, document, kTextStart, true, kCodes);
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
  SetUpStub();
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
      PrintDocument(printer, c.path, kTextStart, false, kCodes);
      ADD_FAILURE() << "the printout did not fail";
    } catch (const kit::ProgramEnded& ended) {
      EXPECT_EQ(ended.shellText, c.report);
    }
  }
}

// What Alt-P does: the white-on-blue box with the progress on its middle
// row, the document from the stub's text start on the printer device,
// replacing what the device file held, and afterwards the screen as it was
// under the box.
TEST_F(PrintingTest, ProgressBoxAndPrintoutOnPrinterDevice) {
  SetUpStub();
  WriteDocument("~Hello\r\n");
  std::ofstream(gPrinterPath) << Rep('X', 1000);
  kit::WriteAt(Rep('\xCD', 80), 10, 1, 0x1E);  // a border row under the box
  const kit::VideoMemory before = kit::PeekVideo();

  PrintWithProgressBox();

  EXPECT_EQ(ReadFile(gPrinterPath), kMargin + Line("Hello") + Line("") + FF);
  // The box as last shown, at the end of the printout.
  const kit::VideoMemory& shown = backend.lastVideo;
  const auto at = [&shown](int row, int column, int byte) {
    return shown[static_cast<std::size_t>((row - 1) * 160 + (column - 1) * 2 + byte)];
  };
  for (int row = 10; row <= 12; ++row) {
    SCOPED_TRACE(row);
    EXPECT_NE(at(row, 19, 1), 0x1F);
    for (int column = 20; column <= 61; ++column) EXPECT_EQ(at(row, column, 1), 0x1F);
    EXPECT_NE(at(row, 62, 1), 0x1F);
  }
  std::string middle;
  for (int column = 20; column <= 61; ++column) middle += static_cast<char>(at(11, column, 0));
  EXPECT_EQ(middle, "           Printing line 2 of 2           ");
  EXPECT_TRUE(backend.pauses.empty());  // a file, not a port
  EXPECT_EQ(kit::PeekVideo(), before);
}

// Keys typed while it printed do nothing afterwards: the next showing
// starts with an empty keyboard.
TEST_F(PrintingTest, KeysTypedWhilePrintingAreGoneAfterIt) {
  SetUpStub();
  WriteDocument(Paragraphs(1, 5));
  backend.TypeAhead(keys::PgDn);
  backend.TypeAhead(keys::End);
  PrintWithProgressBox();
  EXPECT_FALSE(kit::TypedKey().has_value());
  EXPECT_EQ(ReadFile(gPrinterPath), kMargin + PrintedParagraphs(1, 5) + Line("") + FF);
}

// Where a printout goes: VELLORIN_PRINTER before the build-time setting,
// the spooler lp before lpr. A path gets the document's own bytes, a program
// their UTF-8 form; lp and lpr name the job after the file as it was started,
// a command line gets no arguments of ours.
TEST_F(PrintingTest, PrintoutGoesWhereTheReaderOrTheBuildChose) {
  SetUpStub();
  Stub().StartedAs = "/home/ann/Q3 report";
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
  PrintDocument(codePage, document, kTextStart, false, kCodes);
  MemoryPrinter utf8(PrinterText::Utf8);
  PrintDocument(utf8, document, kTextStart, false, kCodes);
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
    PrintDocument((folder / "gone.exe").string(), "gone", kTextStart, false);
    ADD_FAILURE() << "the printout did not fail";
  } catch (const kit::ProgramEnded& ended) {
    EXPECT_EQ(ended.exitCode, 2);
    EXPECT_EQ(ended.shellText, "Runtime error 002 at 0007:0010.\n");
  }
}

}  // namespace
}  // namespace vellorin::stub
