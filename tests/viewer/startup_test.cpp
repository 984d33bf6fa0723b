/*
 * Tests of how the stub starts up. Write builds a file of a fake program part, a defaults record,
 * a 21-byte password block and the text. Run passes arguments to RunStub and catches the
 * ProgramEnded it throws, to check the exit status, standard error and what stays on the screen.
 * RunToFirstKey gives the backend no keys, so the stub stops at its first key read with the frame
 * drawn, where the screen's characters and attributes are checked. Each test starts the backend
 * again before writing its file.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <fstream>
#include <string>
#include <vector>

#include "kit/pc_keys.h"
#include "kit/screen.h"
#include "kit/test/backend.h"
#include "viewer/stub.h"

namespace vellorin::stub {
namespace {

// RunStub is told the program part is this long, so the record is read from this offset; Write
// fills exactly this many bytes first.
constexpr std::int64_t kFakeStubSize = 64;

// Copies as many bytes from ExampleRecordBytes as the record holds.
DefaultsRecord Example() {
  DefaultsRecord record;
  std::memcpy(&record, ExampleRecordBytes.data(), sizeof record);
  return record;
}

// A frame from column left to column right over rows 1 to 25, with the text area one cell inside
// it on every side; for example left 18 and right 63 give text columns 19 to 62 and rows 2 to 24.
DefaultsRecord Bordered(std::uint8_t left, std::uint8_t right, std::uint8_t style, std::uint8_t keyStyle) {
  DefaultsRecord d = Example();
  d.BorderAttr = 0x1E;
  d.BorderStyle = style;
  d.BorderLeft = left;
  d.BorderRight = right;
  d.BorderTop = 1;
  d.BorderBottom = 25;
  d.TextLeft = static_cast<std::uint8_t>(left + 1);
  d.TextRight = static_cast<std::uint8_t>(right - 1);
  d.TextTop = 2;
  d.TextBottom = 24;
  d.KeyLineStyle = keyStyle;
  return d;
}

// A self-displaying file with a stand-in for the program part.
class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override { kit::Start(backend); }
  void TearDown() override { std::remove(path.c_str()); }

  // The password block is a length byte, the password, then 0xAA filler up to 21 bytes. A cut
  // writes only that many leading bytes of the file, so short files can be made; npos writes all
  // of it.
  void Write(const DefaultsRecord& record, const std::string& password,
             const std::string& text = "Hello\r\n", std::size_t cut = std::string::npos) {
    std::string bytes(kFakeStubSize, '\x7f');
    bytes.append(reinterpret_cast<const char*>(&record), sizeof record);
    std::string block(21, '\xAA');
    block[0] = static_cast<char>(password.size());
    block.replace(1, password.size(), password);
    bytes += block + text;
    std::ofstream(path, std::ios::binary) << bytes.substr(0, cut);
  }

  // Runs the stub to its end; the key script should leave it.
  kit::ProgramEnded Run(std::vector<std::string> args) {
    args.insert(args.begin(), "doc");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    // The stub ends by throwing ProgramEnded, which carries the exit code and shell text. A normal
    // return fails the test and yields a default value.
    try {
      RunStub({path, kFakeStubSize}, static_cast<int>(argv.size()), argv.data());
    } catch (const kit::ProgramEnded& end) {
      return end;
    }
    ADD_FAILURE() << "the stub did not end";
    return {};
  }

  // Runs until the first key read, to look at the frame.
  void RunToFirstKey(std::vector<std::string> args = {}) {
    args.insert(args.begin(), "doc");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    // No keys were queued, so the first key read throws KeysExhausted and the screen is left as
    // the stub drew it.
    EXPECT_THROW(RunStub({path, kFakeStubSize}, static_cast<int>(argv.size()), argv.data()),
                 kit::KeysExhausted);
  }

  kit::TestBackend backend;
  // Tests may run in parallel processes: each has a file of its own.
  std::string path = ::testing::TempDir() + "startup_test_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                     std::to_string(getpid());
};

// A refused password is a failure: the reason on standard error, status 1,
// the screen untouched; the right one opens the file.
TEST_F(StartupTest, PasswordCheck) {
  struct Case {
    const char* name;
    std::string stored;
    std::vector<std::string> args;
    std::string refusal;  // empty: the file opens
  };
  const std::string twenty = "abcdefghijKLMNOPQRST";
  const std::string missing = "Access to this file requires a password on the command line.\n";
  const std::string wrong = "Wrong password.\n";
  const Case cases[] = {
      {"no password, several arguments", "", {"a", "b", "c"}, ""},
      {"no password, none given", "", {}, ""},
      {"mixed case given in upper case", "Secret", {"SECRET"}, wrong},
      {"mixed case given exactly", "Secret", {"Secret"}, ""},
      {"exact password and a second argument", "Secret", {"Secret", "x"},
       "The password must be the only argument.\n"},
      {"a wrong password and a second argument", "Secret", {"secret", "x"}, wrong},
      {"missing", "Secret", {}, missing},
      {"empty", "Secret", {""}, wrong},
      {"twenty stored, first twenty of 25 match", twenty, {twenty + "vwxyz"}, ""},
      {"shorter than stored", "Secret", {"Secre"}, wrong},
  };
  // Each case restarts the backend and queues Esc so that a file which opens also leaves the
  // viewer and ends.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit::Start(backend);
    backend.AddKey(keys::Esc);
    Write(Example(), c.stored);
    ::testing::internal::CaptureStderr();
    const kit::ProgramEnded end = Run(c.args);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(end.exitCode, c.refusal.empty() ? 0 : 1);
    EXPECT_EQ(kit::ScreenTaken(), c.refusal.empty());
    EXPECT_EQ(said, c.refusal);
    EXPECT_EQ(backend.shellText, "");  // nothing on standard output
    // Cleared so the next case starts with empty output.
    backend.shellText.clear();
  }
}

TEST_F(StartupTest, RefusalLeavesTheScreenAlone) {
  Write(Example(), "pw");
  ::testing::internal::CaptureStderr();
  const kit::ProgramEnded end = Run({"wrong"});
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(end.exitCode, 1);
  // Nothing was presented, and row 1 columns 1 to 6 are still blank.
  EXPECT_EQ(backend.presents, 0);
  EXPECT_EQ(kit::ScreenRowText(1, 1, 6), "      ");
}

TEST_F(StartupTest, LengthByteZeroMeansNoPasswordWhateverFollows) {
  // Only the length byte counts; the 20 filler bytes after it are not taken as a password.
  Write(Example(), "");  // the rest of the block is 0xAA
  backend.AddKey(keys::Esc);
  Run({});
  EXPECT_TRUE(kit::ScreenTaken());
}

TEST_F(StartupTest, OverlongLengthByteIsCappedAtTwenty) {
  Write(Example(), "");
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  // The record is 21 bytes, as the cut points below imply, so offset 64 + 21 is the password
  // length byte.
  file.seekp(kFakeStubSize + 21);
  file.put(static_cast<char>(200));
  file.close();
  backend.AddKey(keys::Esc);
  // A length of 200 is read as 20, so the 20 0xAA filler bytes are the password and giving them
  // opens the file.
  const kit::ProgramEnded end = Run({std::string(20, '\xAA')});
  EXPECT_EQ(end.exitCode, 0);
  EXPECT_TRUE(kit::ScreenTaken());
}

TEST_F(StartupTest, FileCutShortIsReadError100) {
  // With a 21-byte record, 84 stops one byte into the end of the record and 105 stops one byte
  // before the end of the password block at 106.
  for (std::size_t cut : {0ul, 63ul, 64ul, 84ul, 105ul}) {  // empty, inside the program, to 1 byte short
    kit::Start(backend);
    Write(Example(), "", "", cut);
    const kit::ProgramEnded end = Run({});
    EXPECT_EQ(end.exitCode, 100) << cut;
    // rfind from position 0 returns 0 only when the shell text starts with this prefix.
    EXPECT_EQ(end.shellText.rfind("Runtime error 100 at ", 0), 0u) << cut;
    EXPECT_FALSE(kit::ScreenTaken());
  }
}

TEST_F(StartupTest, MissingExecutableIsError2) {
  std::remove(path.c_str());
  const kit::ProgramEnded end = Run({});
  EXPECT_EQ(end.exitCode, 2);
}

TEST_F(StartupTest, NoBorderKeyLineAtTheBottomFillsTheRow) {
  Write(Example(), "");
  RunToFirstKey();
  EXPECT_EQ(kit::ScreenRowText(25, 1, 15), "   Use Keys:   ");
  // The key line colours all 80 columns of row 25, not only its label.
  for (int column = 1; column <= 80; ++column) EXPECT_EQ(kit::ScreenAttr(25, column), 0x17);
  EXPECT_EQ(kit::ScreenAttr(1, 1), 0x71);  // the screen cleared in text colour 1
  EXPECT_FALSE(backend.lastCursor.Visible);
}

TEST_F(StartupTest, NoBorderKeyLineOnTopPaintsRowOne) {
  DefaultsRecord d = Example();
  d.KeyLinePos = KeyLineTop;
  // With the key line on row 1, the text takes rows 2 to 25.
  d.TextTop = 2;
  d.TextBottom = 25;
  Write(d, "");
  RunToFirstKey();
  EXPECT_EQ(kit::ScreenRowText(1, 1, 15), "   Use Keys:   ");
  EXPECT_EQ(kit::ScreenAttr(1, 80), 0x17);
  EXPECT_EQ(kit::ScreenAttr(25, 1), 0x71);
}

TEST_F(StartupTest, KeyLinePosZeroDrawsNoKeyLine) {
  DefaultsRecord d = Example();
  d.KeyLinePos = 0;
  Write(d, "", "Hello\r\n");
  RunToFirstKey();
  EXPECT_EQ(kit::ScreenAttr(25, 1), 0x71);
  // With position 0, row 25 keeps the cleared text colour and shows no label.
  EXPECT_EQ(kit::ScreenRowText(25).find("Use Keys"), std::string::npos);
}

TEST_F(StartupTest, Frames) {
  struct Case {
    const char* name;
    std::uint8_t left, right, style, keyStyle;
    std::uint8_t corner, side;
    int keyColumn;
    std::size_t keyLength;
  };
  // The wide key line is 60 columns starting at 11; the narrow one is 42 columns starting at 20. A
  // style other than single draws the double frame, as style 3 shows.
  const Case cases[] = {
      {"single, wide", 1, 80, BorderSingle, KeyLineWide, 0xDA, 0xC4, 11, 60},
      {"double", 1, 80, BorderDouble, KeyLineWide, 0xC9, 0xCD, 11, 60},
      {"style 3 is double", 1, 80, 3, KeyLineWide, 0xC9, 0xCD, 11, 60},
      {"narrowest, narrow key line", 18, 63, BorderSingle, KeyLineNarrow, 0xDA, 0xC4, 20, 42},
  };
  for (const Case& c : cases) {
    kit::Start(backend);
    Write(Bordered(c.left, c.right, c.style, c.keyStyle), "");
    RunToFirstKey();
    EXPECT_EQ(kit::ScreenChar(1, c.left), c.corner) << c.name;
    EXPECT_EQ(kit::ScreenChar(1, c.left + 1), c.side) << c.name;
    EXPECT_EQ(kit::ScreenAttr(1, c.left), 0x1E) << c.name;
    // The frame's side character sits just left of the key line and just right of its last column,
    // so the key line is set into the bottom border.
    EXPECT_EQ(kit::ScreenChar(25, c.keyColumn - 1), c.side) << c.name;
    const std::string keyLine = kit::ScreenRowText(25, c.keyColumn, c.keyColumn + int(c.keyLength) - 1);
    // The two widths start their labels at different offsets.
    EXPECT_EQ(keyLine.substr(0, 3), c.keyLength == 60 ? "  \x18" : " \x18 ") << c.name;
    EXPECT_EQ(kit::ScreenAttr(25, c.keyColumn), 0x17) << c.name;
    EXPECT_EQ(kit::ScreenChar(25, c.keyColumn + int(c.keyLength)), c.side) << c.name;
  }
}

TEST_F(StartupTest, MonochromeUsesFixedAttributesButKeepsTheBorder) {
  // The backend is built with 7, which this test treats as monochrome. The text colours are
  // replaced by the fixed set checked below, while the border keeps its recorded attribute.
  kit::TestBackend mono(7);
  kit::Start(mono);
  Write(Bordered(1, 80, BorderDouble, KeyLineWide), "");
  RunToFirstKey();
  EXPECT_EQ(kit::ScreenAttr(2, 2), 0x0F);   // cleared in text colour 1
  EXPECT_EQ(kit::ScreenAttr(25, 11), 0x70); // key line reversed
  EXPECT_EQ(kit::ScreenAttr(1, 1), 0x1E);   // border as recorded
  EXPECT_EQ(Stub().TextColours, (std::array<std::uint8_t, 4>{0x0F, 0x07, 0x70, 0x01}));
}

TEST_F(StartupTest, EscLeavesABlankScreenInTheStartAttribute) {
  // The second argument is the screen's start attribute. After Esc the whole screen is blank in it
  // and the cursor is shown again at row 1, column 1.
  kit::TestBackend blue(3, 0x1F);
  kit::Start(blue);
  blue.AddKey(keys::Esc);
  Write(Bordered(1, 80, BorderSingle, KeyLineWide), "");
  const kit::ProgramEnded end = Run({});
  EXPECT_EQ(end.exitCode, 0);
  EXPECT_EQ(kit::ScreenRowText(1), std::string(80, ' '));
  EXPECT_EQ(kit::ScreenAttr(25, 80), 0x1F);
  EXPECT_TRUE(blue.lastCursor.Visible);
  EXPECT_EQ(blue.lastCursor.Column, 1);
  EXPECT_EQ(blue.lastCursor.Row, 1);
}

TEST_F(StartupTest, HostileGeometryNeverWritesOutsideTheScreen) {
  // Every record field is 0, then every field is 255. The test has no expectations of its own: the
  // run must simply finish. A KeysExhausted, thrown when the viewer reads past the queued Esc, is
  // accepted.
  for (std::uint8_t v : {0, 255}) {
    kit::Start(backend);
    DefaultsRecord d;
    std::memset(&d, v, sizeof d);
    Write(d, "");
    backend.AddKey(keys::Esc);
    try {
      Run({});
    } catch (const kit::KeysExhausted&) {
    }
  }
}

}  // namespace
}  // namespace vellorin::stub
