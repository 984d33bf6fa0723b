/*
 * Drives the defaults editor and its dialogue with scripted keys through the kit's test backend,
 * then checks the settings file, the screen, the tones and how the run ended. Each test changes
 * into a new temporary folder in SetUp and removes it in TearDown, since the editor writes
 * VELLORIN.DEF in the current folder. RunEditor feeds a script and catches the ProgramEnded the
 * kit throws when the program exits; RunDialogueUntilKeysRunOut lets the keys run out part-way, so
 * the screen can be examined at that point. Parameterised suites cover whole passes, prompt
 * colours, refusal messages and confirmations.
 */
#include "defaults/dialogue.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "kit/pc_keys.h"
#include "kit/screen.h"
#include "kit/test/backend.h"

namespace vellorin::defaults {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// In the scripts, \x01 stands for F1 and \x03 for Ctrl-Break; \r is Enter.
// Spaces only separate the answers, for the reader.
void AddScript(kit::TestBackend& backend, std::string_view script) {
  for (char c : script) {
    switch (c) {
      // Spaces are dropped, so a script cannot type a real space.
      case ' ': break;
      case '\x01': backend.AddKey(keys::F1); break;
      case '\x03': backend.AddKey(keys::CtrlBreak); break;
      case '\r': backend.AddKey(keys::Enter); break;
      // Every other character is sent as keys::Word(0, c), with its byte as the second argument.
      default: backend.AddKey(keys::Word(0, static_cast<std::uint8_t>(c)));
    }
  }
}

Bytes Hex(std::string_view text) {
  std::istringstream in{std::string(text)};
  Bytes bytes;
  unsigned value;
  while (in >> std::hex >> value) bytes.push_back(static_cast<std::uint8_t>(value));
  return bytes;
}

// A screen row without its trailing blanks.
std::string Row(int row, int first = 1, int last = 80) {
  std::string text = kit::ScreenRowText(row, first, last);
  // On an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so all of it is
  // erased and the row equals "".
  return text.erase(text.find_last_not_of(' ') + 1);
}

// Each test runs in a folder of its own, as the editor writes where it runs.
class DefaultsDialogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    // The process id keeps test processes running side by side apart; tests of one process reuse
    // the name, since TearDown removes the folder each time.
    folder_ = fs::temp_directory_path() / ("kambrell-test-" + std::to_string(getpid()));
    fs::create_directories(folder_);
    fs::current_path(folder_);
    // Started after the change of folder, on this fixture's own backend, which each test gets
    // anew.
    kit::Start(backend);
  }

  void TearDown() override {
    // The test leaves the folder before removing it.
    fs::current_path(previous_);
    fs::remove_all(folder_);
  }

  // The whole program on a script; how its run ended.
  kit::ProgramEnded RunEditor(std::string_view script) {
    AddScript(backend, script);
    try {
      RunDefaultsEditor();
    } catch (const kit::ProgramEnded& ended) {
      return ended;
    }
    // An editor that returns instead of exiting is recorded as code -1, which no test expects, so
    // the exit code check fails.
    return {-1, "the editor returned"};
  }

  // The dialogue alone, until the script runs out in the middle of it.
  void RunDialogueUntilKeysRunOut(std::string_view script) {
    AddScript(backend, script);
    // The expectation fails when the dialogue ends before it has read past the end of the script.
    EXPECT_THROW(RunDialogue(), kit::KeysExhausted);
  }

  bool FileExists() const { return fs::exists(folder_ / "VELLORIN.DEF"); }
  std::string FilePath() const { return (folder_ / "VELLORIN.DEF").string(); }

  Bytes FileBytes() const {
    std::ifstream in(folder_ / "VELLORIN.DEF", std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }

  kit::TestBackend backend;

 private:
  fs::path previous_;
  fs::path folder_;
};

// Scripts of whole passes, in the order the questions come.
constexpr std::string_view kExamplePass = "8 n 1\r1\r0\r0\r b 2 7 2~ 4+ 1{ 6}";
// Letters as code characters, and a colour equal to the blue background
// (the third), each confirmed with y.
constexpr std::string_view kSmallestFramePass = "2 y 8 2 18\r63\r5\r21\r 5\r5\r2\r2\r t 2 7ay 1by 2ycy 3dy";

// One whole run: the keys to type, the expected settings file as hex text for Hex, and the number
// of tones the backend should record.
struct DialogueCase {
  const char* name;
  std::string_view script;
  const char* bytes;
  std::size_t beeps;
};

class WholeDialogueTest : public DefaultsDialogueTest, public ::testing::WithParamInterface<DialogueCase> {};

TEST_P(WholeDialogueTest, WritesTheRecordOfTheLastPass) {
  const kit::ProgramEnded ended = RunEditor(GetParam().script);
  EXPECT_EQ(ended.exitCode, 0);
  // The editor ends with exit code 0 and reports the full path of the file it wrote.
  EXPECT_EQ(ended.shellText, "kambrell: settings written to " + FilePath() + "\n");
  EXPECT_EQ(FileBytes(), Hex(GetParam().bytes));
  EXPECT_EQ(backend.tones.size(), GetParam().beeps);
  // No keys left means the editor read the whole script, so stray trailing keys cannot go
  // unnoticed.
  EXPECT_EQ(backend.KeysLeft(), 0u);
}

std::string Join(std::initializer_list<std::string_view> parts) {
  std::string joined;
  for (auto part : parts) joined += part;
  return joined;
}

// The first pass is turned down with n and the second accepted; its expected bytes equal those of
// the example pass alone, so only the last pass reaches the file.
const std::string kSecondPassDiffers = Join({kSmallestFramePass, "n", kExamplePass, "y"});
const std::string kExampleConfirmed = Join({kExamplePass, "y"});
// A capital Y, so the final answer is also accepted in upper case.
const std::string kSmallestConfirmed = Join({kSmallestFramePass, "Y"});

INSTANTIATE_TEST_SUITE_P(
    Dialogues, WholeDialogueTest,
    ::testing::Values(
        DialogueCase{"NoBorderKeyLineBottom", kExampleConfirmed,
                     "00 00 01 50 01 19 02 4F 01 18 01 01 17 71 7E 74 2B 70 7B 7E 7D", 0},
        // Dark gray on a black key line is accepted; F1 leaves several colours without a code.
        DialogueCase{"NoBorderKeyLineTopCodesByF1", "1 N 0\r0\r2\r2\r T 1 5 8\x01 7\x01 3\x01 2\x01 y",
                     "00 00 01 50 01 19 01 50 04 17 02 01 08 0F 00 07 00 02 00 01 00", 0},
        DialogueCase{"WholeScreenBorderWithBorderColours",
                     "2 y 8 1 1\r80\r1\r25\r 0\r0\r0\r0\r b 1 8~ 6+ 3{ 4} y",
                     "1F 01 01 50 01 19 02 4F 02 18 01 01 1F 1F 7E 1E 2B 12 7B 14 7D", 0},
        // White on blue reversed gives blue on light gray, 113.
        DialogueCase{"SmallestFrameReversed", kSmallestConfirmed,
                     "1F 02 12 3F 05 15 18 39 08 12 02 02 71 17 41 10 42 11 43 12 44", 0},
        DialogueCase{"NarrowKeyLineBelowSixty", "1y71 18\r77\r1\r25\r 0\r0\r0\r0\r b1 8!6@3#4$ y",
                     "07 01 12 4D 01 19 13 4C 02 18 01 02 07 0F 21 0E 40 02 23 04 24", 0},
        DialogueCase{"WideKeyLineFromSixty", "1y71 17\r77\r1\r25\r 0\r0\r0\r0\r b1 8!6@3#4$ y",
                     "07 01 11 4D 01 19 12 4C 02 18 01 01 07 0F 21 0E 40 02 23 04 24", 0},
        DialogueCase{"ReversedDarkGrayOnBlackRefused", "1y51 1\r80\r1\r25\r 0\r0\r0\r0\r b2 x\r 8!6@3#4$ y",
                     "08 01 01 50 01 19 02 4F 02 18 01 01 08 0F 21 0E 40 02 23 04 24", 1},
        DialogueCase{"ReversedLightGrayOnLightGrayRefused",
                     "8y72 1\r80\r1\r25\r 0\r0\r0\r0\r b2 \r 8!6@3#4$ y",
                     "77 02 01 50 01 19 02 4F 02 18 01 01 77 7F 21 7E 40 72 23 74 24", 1},
        DialogueCase{"KeyLineForegroundEqualToBackgroundChanged", "8n 1\r1\r0\r0\r b 2 2 \r 7 2~ 4+ 1{ 6} y",
                     "00 00 01 50 01 19 02 4F 01 18 01 01 17 71 7E 74 2B 70 7B 7E 7D", 1},
        DialogueCase{"RepeatedColoursAndCodesRefused",
                     "8n 1\r1\r0\r0\r b 2 7 2ay 2\r4 A\ra\r+ 4\r2\r1 +\ra\r{ 2\r4\r1\r6 a\r+\r{\r} y",
                     "00 00 01 50 01 19 02 4F 01 18 01 01 17 71 41 74 2B 70 7B 7E 7D", 13},
        // A colour equal to the background and a letter or digit as a code
        // character are asked again when the user does not confirm them.
        DialogueCase{"HidingChoicesNotConfirmedAreAskedAgain",
                     "8 n 1\r1\r0\r0\r b 2 7 7n2 an~ 4+ 7n1 5n{ 6} y",
                     "00 00 01 50 01 19 02 4F 01 18 01 01 17 71 7E 74 2B 70 7B 7E 7D", 0},
        DialogueCase{"SecondPassReplacesTheFirst", kSecondPassDiffers,
                     "00 00 01 50 01 19 02 4F 01 18 01 01 17 71 7E 74 2B 70 7B 7E 7D", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DefaultsDialogueTest, CtrlBreakAtAQuestionWritesNothing) {
  // Ctrl-Break follows the y at once, so the run ends with code 255 and no file is written.
  const kit::ProgramEnded ended = RunEditor("2y\x03");
  EXPECT_EQ(ended.exitCode, 255);
  EXPECT_FALSE(FileExists());
  // The keyboard reports Ctrl-Break at once, so the kit acts on it at the
  // echo of the answer before it.
  EXPECT_EQ(Row(1), "Do you wish to have a border around the text window? (Y/N) Y^C");
}

TEST_F(DefaultsDialogueTest, FirstScreenInTheStartingAttribute) {
  // Set before the dialogue, so the bottom-right cell shows that the first screen keeps this
  // attribute.
  kit::SetTextAttribute(0x1E);
  RunDialogueUntilKeysRunOut("");
  EXPECT_EQ(Row(1), " ************************* VELLORIN DEFAULT SETTINGS **************************");
  EXPECT_EQ(Row(4), "       1. Black");
  EXPECT_EQ(Row(11), "       8. Light Gray");
  EXPECT_EQ(Row(13), "Choose a screen background color by typing a number:");
  EXPECT_EQ(kit::ScreenAttr(25, 80), 0x1E);
}

struct InkCase {
  const char* name;
  std::string_view script;
  // The screen row, from 1, whose first cell's attribute is checked.
  int row;  // the prompt's row
  std::uint8_t attribute;
};

class PromptInkTest : public DefaultsDialogueTest, public ::testing::WithParamInterface<InkCase> {};

TEST_P(PromptInkTest, PromptsAreBlackOnLightBackgrounds) {
  RunDialogueUntilKeysRunOut(GetParam().script);
  // Column 1 of the prompt's row; after answering 4 the question on row 1 has 0x30, after 2 it has
  // 0x17.
  EXPECT_EQ(kit::ScreenAttr(GetParam().row, 1), GetParam().attribute);
}

INSTANTIATE_TEST_SUITE_P(Backgrounds, PromptInkTest,
                         ::testing::Values(InkCase{"CyanBorderQuestion", "4", 1, 0x30},
                                           InkCase{"BlueBorderQuestion", "2", 1, 0x17},
                                           InkCase{"LightGrayBorderColour", "8y", 10, 0x70},
                                           InkCase{"BlueBorderColour", "2y", 10, 0x17},
                                           InkCase{"LightGrayMainColour", "8n0\r0\r0\r0\rb27", 10, 0x70},
                                           InkCase{"BlueMainColour", "2n0\r0\r0\r0\rb17", 10, 0x1F}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DefaultsDialogueTest, PreviewShowsTheFrameAndDotsWhileTheKeyLineIsPlaced) {
  // The script stops after the eight numbers of the frame and the key line, before T or B is
  // answered, so the preview is still placing the key line.
  RunDialogueUntilKeysRunOut("2y82 18\r63\r5\r21\r 5\r5\r2\r2\r");
  // The frame's corners sit at row 5, column 18 and row 21, column 63, the 18, 63, 5 and 21 typed.
  EXPECT_EQ(kit::ScreenChar(5, 18), 0xC9);
  EXPECT_EQ(kit::ScreenChar(21, 63), 0xBC);
  EXPECT_EQ(kit::ScreenAttr(5, 18), 0x1F);
  // Masking with 0x70 keeps bits 4 to 6 of the attribute only, so the foreground and the top bit
  // do not matter.
  EXPECT_EQ(kit::ScreenAttr(1, 1) & 0x70, 0x00);   // black outside the frame
  EXPECT_EQ(kit::ScreenAttr(6, 19) & 0x70, 0x10);  // the background inside it
  // Columns 24 to 57 hold 57 - 24 + 1 = 34 cells, each the byte 0xF9, on rows 8 and 18; the cells
  // just outside them are blank.
  for (int row : {8, 18}) EXPECT_EQ(kit::ScreenRowText(row, 24, 57), std::string(34, '\xF9'));
  EXPECT_EQ(kit::ScreenChar(8, 23), ' ');
  EXPECT_EQ(kit::ScreenChar(8, 58), ' ');
  EXPECT_EQ(Row(17, 24, 57), "listed at the top or bottom? T/B");
}

TEST_F(DefaultsDialogueTest, PreviewShowsTheKeyLineWhileColoursAreAsked) {
  // Answering t and 2 moves on to the colour questions, so the key line now stands on row 5 inside
  // the frame.
  RunDialogueUntilKeysRunOut("2y82 18\r63\r5\r21\r 5\r5\r2\r2\r t2");
  EXPECT_EQ(kit::ScreenRowText(5, 20, 61), " \x18  \x19  PgUp  PgDn  Home  End  Alt-P  ESC  ");
  EXPECT_EQ(kit::ScreenAttr(5, 20), 0x71);
  EXPECT_EQ(kit::ScreenChar(5, 18), 0xC9);
  EXPECT_EQ(Row(8, 24, 57), "       1. Black");  // the dots went with the clear
  EXPECT_EQ(Row(17, 24, 57), "Choose main (first) text color:");
}

TEST_F(DefaultsDialogueTest, ReversalRefusedWithItsMessage) {
  RunDialogueUntilKeysRunOut("1y51 1\r80\r1\r25\r 0\r0\r0\r0\r b2");
  // A refused reversal sounds exactly one tone.
  EXPECT_EQ(backend.tones.size(), 1u);
  const char* lines[] = {"",
                         "Unable to reverse these colors",
                         "without rendering Key line",
                         "unreadable.",
                         "",
                         "Using unreversed colors.",
                         "",
                         "Hit ENTER to continue."};
  // Eight rows from row 2, each taken between columns 2 and 79.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Row(2 + i, 2, 79), lines[i]);
  // "Hit ENTER to continue." has 22 characters starting at column 2, so the cursor waits at column
  // 2 + 22 = 24.
  EXPECT_EQ(kit::CursorColumn(), 24);
}

struct RefusalCase {
  const char* name;
  std::string_view script;
  const char* message;
};

class RefusalMessageTest : public DefaultsDialogueTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalMessageTest, BeepsAndWaitsForEnterBehindTheMessage) {
  RunDialogueUntilKeysRunOut(GetParam().script);
  // Each refusal sounds one tone, and row 1 of the message area stays blank above the message.
  EXPECT_EQ(backend.tones.size(), 1u);
  EXPECT_EQ(Row(1, 2, 79), "");
  EXPECT_EQ(Row(2, 2, 79), GetParam().message);
  EXPECT_EQ(Row(3, 2, 79), "Hit ENTER to change selection.");
  // "Hit ENTER to change selection." has 30 characters starting at column 2, so the cursor waits
  // at column 32.
  EXPECT_EQ(kit::CursorColumn(), 32);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusalMessageTest,
    ::testing::Values(RefusalCase{"KeyLineForeground", "8n1\r1\r0\r0\rb22",
                                  "Foreground can't equal background!"},
                      RefusalCase{"Colour", "8n1\r1\r0\r0\rb27 2ay2", "Color already used!"},
                      RefusalCase{"Code", "8n1\r1\r0\r0\rb27 2ay4A", "Character already used!"}),
    [](const auto& info) { return std::string(info.param.name); });

// Before a choice hides part of the text, the editor says what will happen
// and asks, in an ink that shows on the background.
struct ConfirmationCase {
  const char* name;
  std::string_view script;
  const char* first;
  const char* second;
};

class ConfirmationTest : public DefaultsDialogueTest, public ::testing::WithParamInterface<ConfirmationCase> {};

TEST_P(ConfirmationTest, SaysWhatWillVanishAndAsks) {
  RunDialogueUntilKeysRunOut(GetParam().script);
  // The cursor row is turned into a screen row by adding the saved window's Top less one; the two
  // lines of the message stand above it.
  const int row = kit::CursorRow() + kit::SaveWindowBounds().Top - 1;
  EXPECT_EQ(Row(row - 2, 2, 79), GetParam().first);
  EXPECT_EQ(Row(row - 1, 2, 79), GetParam().second);
  EXPECT_EQ(Row(row, 2, 79), "Take it all the same? Y/N");
  EXPECT_EQ(kit::ScreenAttr(row - 2, 2), 0x70);  // black on the light gray background
  // No tone, unlike a refusal: the choice is asked about, not rejected.
  EXPECT_TRUE(backend.tones.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Confirmations, ConfirmationTest,
    ::testing::Values(ConfirmationCase{"Letter", "8n1\r1\r0\r0\rb27 2a", "Every A in the text will",
                                       "vanish: it switches colors."},
                      ConfirmationCase{"Digit", "8n1\r1\r0\r0\rb27 2~ 4 7", "Every 7 in the text will",
                                       "vanish: it switches colors."},
                      ConfirmationCase{"MainColourOnItsBackground", "8n1\r1\r0\r0\rb27 7",
                                       "This color is the background:", "text in it cannot be seen."},
                      ConfirmationCase{"LaterColourOnItsBackground", "8n1\r1\r0\r0\rb27 2~ 7",
                                       "This color is the background:", "text in it cannot be seen."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellorin::defaults
