// The printout of a UTF-8 document: lines of 70 display columns that never
// split a character, sent as UTF-8 to every kind of printer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kit/screen.h"
#include "kit/test/backend.h"
#include "tests/file_contents.h"
#include "viewer/printing/printout.h"

namespace vellorin::stub {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kTextStart = 100;
const CodeCharSet kCodes = {'~', '+', '{', '}'};

std::string Repeat(const std::string& piece, int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += piece;
  return text;
}

class Utf8Printout : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::Start(backend);
    folder = vellorin::testing::MakeTemporaryFolder("vellorin-utf8-printing");
    ASSERT_FALSE(folder.empty());
  }
  void TearDown() override { fs::remove_all(folder); }

  // The lines a printer gets for the text, margins and page ends left out.
  std::vector<std::string> PrintedLines(const std::string& text, PrinterText kind = PrinterText::Utf8) {
    const fs::path document = folder / "document.exe";
    std::ofstream(document, std::ios::binary) << std::string(kTextStart, 'S') << text;
    MemoryPrinter printer(kind);
    PrintDocument(printer, document.string(), kTextStart, false, kCodes, TextCharset::Utf8);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < printer.bytes.size();) {
      const std::size_t end = printer.bytes.find("\r\n", at);
      if (end == std::string::npos) break;
      const std::string line = printer.bytes.substr(at, end - at);
      if (line.size() > 5 && line.substr(0, 5) == "     ") lines.push_back(line.substr(5));
      at = end + 2;
    }
    return lines;
  }

  kit::TestBackend backend;
  fs::path folder;
};

TEST_F(Utf8Printout, LinesOfSeventyColumnsNeverSplitACharacter) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"wide characters, thirty-five to a line", Repeat("\u6771", 80) + "\r\n",
       {Repeat("\u6771", 35), Repeat("\u6771", 35), Repeat("\u6771", 10)}},
      {"a wide character that would end past column 70 starts the next line",
       std::string(69, 'a') + "\u6771b\r\n", {std::string(69, 'a'), "\u6771b"}},
      {"broken after the last space, by columns", Repeat("\u6771\u4EAC ", 14) + "\u5927\u962A\r\n",
       {Repeat("\u6771\u4EAC ", 14), "\u5927\u962A"}},
      {"a letter with its marks and an emoji sequence stay whole",
       std::string(69, 'x') + "q\u0323\u0302\U0001F468\u200D\U0001F469 z\r\n",
       {std::string(69, 'x') + "q\u0323\u0302", "\U0001F468\u200D\U0001F469 z"}},
      {"codes out, controls as pictures, bad bytes as U+FFFD", "~a+\x01\xFF\xC3\r\n", {"a\u263A\uFFFD\uFFFD"}},
  };
  for (const Case& c : cases) EXPECT_EQ(PrintedLines(c.text), c.lines) << c.name;
}

// A printer on a port takes the code page's bytes of a code page document,
// but no code page holds a UTF-8 one: it gets UTF-8 too.
TEST_F(Utf8Printout, EveryPrinterGetsUtf8) {
  const std::string text = "n\u00E3o \u6771\u4EAC \U0001F1F5\U0001F1F9\r\n";
  EXPECT_EQ(PrintedLines(text, PrinterText::CodePage), PrintedLines(text, PrinterText::Utf8));
  EXPECT_EQ(PrintedLines(text, PrinterText::CodePage).front(), "n\u00E3o \u6771\u4EAC \U0001F1F5\U0001F1F9");
}

}  // namespace
}  // namespace vellorin::stub
