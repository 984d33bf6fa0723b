#include "viewer/printing/printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "kit/screen.h"
#include "kit/test/backend.h"
#include "tests/file_contents.h"
#include "viewer/printing/posix/device.h"

namespace vellorin::stub {
namespace {

namespace fs = std::filesystem;

using vellorin::testing::ReadFile;

class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::Start(backend);
    folder = vellorin::testing::MakeTemporaryFolder("vellorin-printer");
    ASSERT_FALSE(folder.empty());
  }
  void TearDown() override { fs::remove_all(folder); }

  kit::TestBackend backend;
  fs::path folder;
};

// The bytes reach a plain file with every write, before the printer is closed,
// and an old printout in the file is gone.
TEST_F(PrinterTest, PlainFileGetsLineEndsAndFormFeedsAsTheyAreWritten) {
  for (const bool existed : {false, true}) {
    SCOPED_TRACE(existed ? "file there before" : "file created");
    const fs::path path = folder / (existed ? "old" : "new");
    if (existed) std::ofstream(path) << std::string(500, 'X');

    DevicePrinter printer(path);
    printer.WriteLine("ab");
    EXPECT_EQ(ReadFile(path), "ab\r\n");
    printer.FormFeed();
    printer.WriteLine("");
    EXPECT_EQ(ReadFile(path), "ab\r\n\f\r\n");
    printer.Close();
  }
}

// Each way of failing ends the run with its code, at the call that failed.
TEST_F(PrinterTest, FailuresEndTheRunWithTheMappedCode) {
  struct Case {
    const char* name;
    std::function<std::string(const fs::path&)> printerPath;
    std::string report;
  };
  const Case cases[] = {
      {"folder missing", [](const fs::path& f) { return (f / "gone" / "lpt1").string(); },
       "Runtime error 002 at 0007:0010.\n"},
      {"a directory", [](const fs::path& f) { return f.string(); },
       "Runtime error 005 at 0007:0010.\n"},
      // A device that is not there must not be made into a plain file.
      {"device missing", [](const fs::path&) { return std::string("/dev/vellorin-no-printer"); },
       "Runtime error 002 at 0007:0010.\n"},
      {"device full", [](const fs::path&) { return std::string("/dev/full"); },
       "Runtime error 101 at 0007:0024.\n"},
      {"a pipe nobody reads",
       [](const fs::path& f) {
         const fs::path fifo = f / "unread";
         mkfifo(fifo.c_str(), 0600);
         return fifo.string();
       },
       "Runtime error 152 at 0007:0010.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.printerPath(folder);
    try {
      DevicePrinter printer(path);
      printer.WriteLine("text");
      printer.Close();
      ADD_FAILURE() << "the printer did not fail";
    } catch (const kit::ProgramEnded& ended) {
      EXPECT_EQ(ended.shellText, c.report);
      EXPECT_EQ(ended.exitCode, std::stoi(c.report.substr(14, 3)));
    }
  }
  EXPECT_FALSE(fs::exists("/dev/vellorin-no-printer"));
}

// A program is sent each byte as the glyph the screen shows for it; TAB,
// line feed, form feed and carriage return keep their meaning in text, and
// the line end and the form feed that end lines and pages stay as they are.
TEST_F(PrinterTest, Utf8PrinterSendsGlyphsAndKeepsLineEndsAndFormFeeds) {
  struct Case {
    const char* name;
    std::string codePage;
    std::string utf8;
  };
  const Case cases[] = {
      {"ASCII stays", "Plain text, 100%!", "Plain text, 100%!"},
      {"accented letters", "Caf\x82 na\x8Bve \x81" "ber se\xA4or", "Café naïve über señor"},
      {"box drawing and symbols", "\xDA\xC4\xBF \xAB \xC9\xCD\xBB \xB0\xB1\xB2\xDB",
       "┌─┐ ½ ╔═╗ ░▒▓█"},
      {"the last byte", "\xFF|\xE1\xE6", "\u00A0|ßµ"},
      {"controls are shown as their pictures", "\x01\x1B[1m\x7F\x18", "☺←[1m⌂↑"},
      {"byte 0 is a blank", std::string("a\0b", 3), "a b"},
      {"controls with a meaning in text stay", "a\tb\fc\nd\re", "a\tb\fc\nd\re"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8PrintText(c.codePage), c.utf8);
    MemoryPrinter utf8(PrinterText::Utf8);
    MemoryPrinter codePage;
    for (Printer* printer : {static_cast<Printer*>(&utf8), static_cast<Printer*>(&codePage)}) {
      printer->WriteLine(c.codePage);
      printer->FormFeed();
    }
    EXPECT_EQ(utf8.bytes, c.utf8 + "\r\n\f");
    EXPECT_EQ(codePage.bytes, c.codePage + "\r\n\f");
  }
}

// No byte of a document reaches a program as a control character but those
// four: an escape sequence in the text cannot command the program's output.
TEST_F(PrinterTest, Utf8PrintTextSendsNoOtherControlCharacter) {
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const std::string utf8 = Utf8PrintText(std::string(1, static_cast<char>(byte)));
    ASSERT_FALSE(utf8.empty());
    const auto lead = static_cast<std::uint8_t>(utf8[0]);
    if (byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r') {
      EXPECT_EQ(utf8, std::string(1, static_cast<char>(byte)));
    } else if (utf8.size() == 1) {
      EXPECT_TRUE(lead >= 0x20 && lead != 0x7F) << static_cast<int>(lead);
    } else {
      // Two bytes from C2 80 to C2 9F would be a C1 control.
      EXPECT_FALSE(lead == 0xC2 && static_cast<std::uint8_t>(utf8[1]) < 0xA0);
    }
  }
}

// A printer that goes away in the middle is a write fault, not a SIGPIPE death,
// and the signal is handed back as it was once the printer is let go.
TEST_F(PrinterTest, PipeWithoutReaderIsDeviceWriteFault) {
  const fs::path fifo = folder / "lpt1";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  try {
    DevicePrinter printer(fifo);
    printer.WriteLine("first");
    char got[16] = {};
    ASSERT_EQ(read(reader, got, sizeof got), 7);
    EXPECT_EQ(std::string(got, 7), "first\r\n");
    close(reader);
    printer.WriteLine("second");
    ADD_FAILURE() << "the write did not fail";
  } catch (const kit::ProgramEnded& ended) {
    EXPECT_EQ(ended.exitCode, 160);
    EXPECT_EQ(ended.shellText, "Runtime error 160 at 0007:0024.\n");
  }
  struct sigaction now {};
  sigaction(SIGPIPE, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

}  // namespace
}  // namespace vellorin::stub
