/*
 * Tests the prompted input helpers: NumberInLine judging the first run of text in a line,
 * AskNumber asking until an allowed well-formed number is typed, AskKey taking a single allowed
 * key, WaitForEnter, and Ctrl-Break ending the run. Keys are queued on the test backend before
 * each call and refused answers beep, recorded in backend.tones. Several tests let a question run
 * out of queued keys and expect kit::KeysExhausted, so they can look at the screen right after a
 * refusal. Row trims trailing blanks so screen rows compare as plain strings.
 */
#include "defaults/prompted_input.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "kit/pc_keys.h"
#include "kit/screen.h"
#include "kit/test/backend.h"

namespace vellorin::defaults {
namespace {

using Kind = TypedNumber::Kind;

// A screen row without its trailing blanks.
std::string Row(int row) {
  std::string text = kit::ScreenRowText(row);
  // On an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
  // erased and the result is "".
  return text.erase(text.find_last_not_of(' ') + 1);
}

class PromptedInputTest : public ::testing::Test {
 protected:
  void SetUp() override { kit::Start(backend); }

  kit::TestBackend backend;
};

struct LineCase {
  const char* line;
  Kind kind;
  std::int32_t value;
};

class NumberInLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(NumberInLineTest, JudgesTheFirstRun) {
  const TypedNumber typed = NumberInLine(GetParam().line);
  EXPECT_EQ(typed.kind, GetParam().kind);
  // The value is compared only for well-formed input; other kinds give no value to judge.
  if (GetParam().kind == Kind::WellFormed) {
    EXPECT_EQ(typed.value, GetParam().value);
  }
}

// Leading blanks are skipped and the run ends at a blank. A sign, leading zeros and a $ hex prefix
// in either case are accepted; a run must fit 32-bit signed range, so 2147483647 and -2147483648
// are well-formed but 2147483648 and $80000000 are not.
INSTANTIATE_TEST_SUITE_P(
    Lines, NumberInLineTest,
    ::testing::Values(LineCase{"", Kind::Blank, 0}, LineCase{"    ", Kind::Blank, 0},
                      LineCase{"7 xyz", Kind::WellFormed, 7}, LineCase{"   12   ", Kind::WellFormed, 12},
                      LineCase{"xyz 7", Kind::Malformed, 0}, LineCase{"7x", Kind::Malformed, 0},
                      LineCase{"+7", Kind::WellFormed, 7}, LineCase{"-249", Kind::WellFormed, -249},
                      LineCase{"007", Kind::WellFormed, 7}, LineCase{"$7", Kind::WellFormed, 7},
                      LineCase{"$0C", Kind::WellFormed, 12}, LineCase{"-$0c", Kind::WellFormed, -12},
                      LineCase{"+", Kind::Malformed, 0}, LineCase{"$", Kind::Malformed, 0},
                      LineCase{"+-7", Kind::Malformed, 0}, LineCase{"7$", Kind::Malformed, 0},
                      LineCase{"$G", Kind::Malformed, 0}, LineCase{"1e3", Kind::Malformed, 0},
                      LineCase{"2147483647", Kind::WellFormed, 2147483647},
                      LineCase{"2147483648", Kind::Malformed, 0},
                      LineCase{"-2147483648", Kind::WellFormed, INT32_MIN},
                      LineCase{"$7fffffff", Kind::WellFormed, 2147483647},
                      LineCase{"$80000000", Kind::Malformed, 0},
                      LineCase{"99999999999999999999", Kind::Malformed, 0},
                      // Only the first 32 characters of a run are judged.
                      LineCase{"00000000000000000000000000000007xyz", Kind::WellFormed, 7},
                      LineCase{"0000000000000000000000000000000x7", Kind::Malformed, 0}));

struct AskNumberCase {
  const char* typed;  // what the user types, Enters included
  std::int16_t result;
  std::size_t beeps;
};

class AskNumberTest : public PromptedInputTest, public ::testing::WithParamInterface<AskNumberCase> {};

TEST_P(AskNumberTest, AcceptsOnlyAllowedWellFormedNumbers) {
  // Every case answers in 1 to 18, so 0, 19, 263 and -249 are well-formed yet refused.
  AnswerSet allowed = AnswerRange(1, 18);
  backend.Type(GetParam().typed);
  EXPECT_EQ(AskNumber("Column: ", allowed), GetParam().result);
  // Each refusal, whether out of range, malformed or blank, beeps once at 200 Hz for 50 ms; an
  // accepted answer never beeps.
  ASSERT_EQ(backend.tones.size(), GetParam().beeps);
  for (const auto& tone : backend.tones) {
    EXPECT_EQ(tone.hertz, 200u);
    EXPECT_EQ(tone.milliseconds, 50u);
  }
  // All typed keys must be consumed, so nothing is read past the accepted Enter.
  EXPECT_EQ(backend.KeysLeft(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Answers, AskNumberTest,
                         ::testing::Values(AskNumberCase{"7 xyz\r", 7, 0}, AskNumberCase{"xyz 7\r3\r", 3, 1},
                                           AskNumberCase{"263\r3\r", 3, 1}, AskNumberCase{"-249\r3\r", 3, 1},
                                           AskNumberCase{"abc\r3\r", 3, 1},
                                           AskNumberCase{"0\r19\r18\r", 18, 2}, AskNumberCase{"+7\r", 7, 0},
                                           AskNumberCase{"007\r", 7, 0}, AskNumberCase{"$7\r", 7, 0},
                                           AskNumberCase{"$0C\r", 12, 0}, AskNumberCase{"$0c\r", 12, 0},
                                           AskNumberCase{"\r  \r7\r", 7, 2},
                                           AskNumberCase{"1x\x1b"
                                                         "12\r",
                                                         12, 0},
                                           AskNumberCase{"88\b\b5\r", 5, 0}));

// Enter alone is refused in place: what is typed next is echoed behind the
// question, not at the start of the row below it.
TEST_F(PromptedInputTest, EmptyLineIsRefusedAndTheNextAnswerEchoesBehindThePrompt) {
  backend.Type("\r100");
  // After the refusal the question waits for Enter behind "100", so the queue runs out and the
  // throw stops it there.
  EXPECT_THROW(AskNumber("Row for bottom border (21-25): ", AnswerRange(21, 25)), kit::KeysExhausted);
  EXPECT_EQ(Row(1), "Row for bottom border (21-25): 100");
  EXPECT_EQ(Row(2), "");
  EXPECT_EQ(backend.tones.size(), 1u);
}

TEST_F(PromptedInputTest, AnAcceptedAnswerMovesToTheNextRow) {
  backend.Type("3\r");
  EXPECT_EQ(AskNumber("Left: ", AnswerRange(0, 5)), 3);
  EXPECT_EQ(Row(1), "Left: 3");
  EXPECT_EQ(kit::CursorRow(), 2);
  EXPECT_EQ(kit::CursorColumn(), 1);
}

TEST_F(PromptedInputTest, RefusalRewritesThePromptWhereItBegan) {
  kit::Write("> ");
  backend.Type("abc\r");
  EXPECT_THROW(AskNumber("Left: ", AnswerRange(0, 5)), kit::KeysExhausted);
  EXPECT_EQ(Row(1), "> Left:");
  EXPECT_EQ(Row(2), "");
  EXPECT_EQ(kit::CursorRow(), 1);
  // "> " fills columns 1-2 and "Left: " columns 3-8, so the cursor waits at 9 with the refused
  // answer erased.
  EXPECT_EQ(kit::CursorColumn(), 9);
}

// A refused answer never reaches the row below, so a question on the bottom
// row does not scroll the window and leaves no attempt behind.
TEST_F(PromptedInputTest, RefusalOnTheBottomRowLeavesNoAttemptBehind) {
  kit::SetWindow(1, 1, 80, 25);
  kit::WriteAt("above", 24, 1, 0x07);
  kit::MoveCursor(1, 25);
  backend.Type("abc\r");
  EXPECT_THROW(AskNumber("Top: ", AnswerRange(1, 5)), kit::KeysExhausted);
  EXPECT_EQ(Row(24), "above");
  EXPECT_EQ(Row(25), "Top:");
  EXPECT_EQ(kit::CursorRow(), 25);
  // "Top: " takes columns 1-5 of row 25, so the cursor is at 6.
  EXPECT_EQ(kit::CursorColumn(), 6);
}

TEST_F(PromptedInputTest, RefusalOfAWrappedAnswerBlanksEveryRowItTook) {
  kit::SetWindow(1, 1, 20, 10);
  kit::Write("> ");
  backend.Type("abcdefghijklmnopq\r");
  // In a 20-column window, "> Num: " and 17 letters make 24 characters, wrapping onto row 2, which
  // the refusal must blank.
  EXPECT_THROW(AskNumber("Num: ", AnswerRange(1, 5)), kit::KeysExhausted);
  EXPECT_EQ(Row(1), "> Num:");
  EXPECT_EQ(Row(2), "");
  EXPECT_EQ(kit::CursorColumn(), 8);
}

struct AskKeyCase {
  const char* name;
  std::vector<std::uint16_t> keys;
  const char* allowed;  // characters, plus character 0 when allowZero
  bool allowZero;
  std::uint8_t result;
  std::size_t beeps;
};

class AskKeyTest : public PromptedInputTest, public ::testing::WithParamInterface<AskKeyCase> {};

TEST_P(AskKeyTest, UpperCasesAndRefusesWithOneBeep) {
  const AskKeyCase& c = GetParam();
  AnswerSet allowed = AnswerChars(c.allowed);
  // Allowing 0 lets an extended key such as F1 or Up be accepted as the answer 0.
  if (c.allowZero) allowed.set(0);
  for (std::uint16_t key : c.keys) backend.AddKey(key);
  EXPECT_EQ(AskKey("Q? ", allowed), c.result);
  EXPECT_EQ(backend.tones.size(), c.beeps);
  EXPECT_EQ(backend.KeysLeft(), 0u);
  // The prompt is written once and only the accepted answer is echoed.
  EXPECT_EQ(kit::ScreenRowText(1, 1, 4), std::string("Q? ") + static_cast<char>(c.result));
  EXPECT_EQ(kit::CursorRow(), 2);
  EXPECT_EQ(kit::CursorColumn(), 1);
}

// A key word whose first argument to keys::Word is 0, carrying the character as a plain key.
constexpr std::uint16_t Plain(char c) { return keys::Word(0, static_cast<std::uint8_t>(c)); }

// Keys are upper-cased before the set is checked, so 'a' becomes 'A', which "aB" lacks, and is
// refused, while 'b' gives 'B'. Space and Delete are refused even with 0 allowed.
INSTANTIATE_TEST_SUITE_P(
    Keys, AskKeyTest,
    ::testing::Values(
        AskKeyCase{"LowerCaseAnswered", {Plain('y')}, "YN", false, 'Y', 0},
        AskKeyCase{"UpperCaseAnswered", {Plain('N')}, "YN", false, 'N', 0},
        AskKeyCase{"OtherKeyRefused", {Plain('x'), Plain('y')}, "YN", false, 'Y', 1},
        // F1's scan code is 59, the code of ';': it must not count as a key.
        AskKeyCase{"ExtendedKeyRefusedOnce", {keys::F1, Plain('n')}, "YN;", false, 'N', 1},
        AskKeyCase{"LowerCaseInSetNeverReturned", {Plain('a'), Plain('b')}, "aB", false, 'B', 1},
        AskKeyCase{"ExtendedKeyAcceptedAsZero", {keys::F1}, "~", true, 0, 0},
        AskKeyCase{"CursorKeyAcceptedAsZero", {keys::Up}, "~", true, 0, 0},
        AskKeyCase{"SpaceAndDeleteRefused", {Plain(' '), Plain('\x7f'), Plain('~')}, "~", true, '~', 2}),
    [](const auto& info) { return std::string(info.param.name); });

struct EnterCase {
  const char* name;
  std::uint16_t enter;
};

class WaitForEnterTest : public PromptedInputTest, public ::testing::WithParamInterface<EnterCase> {};

TEST_P(WaitForEnterTest, DropsEveryOtherKeySilently) {
  // Only the Enter under test ends the wait; the keys before it, Ctrl-Enter included, are dropped
  // with no beep and no echo, and the key after it stays queued.
  backend.AddKeys({Plain('a'), keys::Esc, keys::F1, keys::Up, keys::CtrlEnter, GetParam().enter, Plain('z')});
  WaitForEnter();
  EXPECT_EQ(backend.KeysLeft(), 1u);
  EXPECT_TRUE(backend.tones.empty());
  EXPECT_EQ(Row(1), "");
}

// Three forms of Enter, each carrying character 13 with a different first argument.
INSTANTIATE_TEST_SUITE_P(Enters, WaitForEnterTest,
                         ::testing::Values(EnterCase{"Enter", keys::Enter},
                                           EnterCase{"KeypadEnter", keys::Word(0xE0, 13)},
                                           EnterCase{"CtrlM", keys::Word(0x32, 13)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PromptedInputTest, CtrlBreakAtAQuestionEndsWith255) {
  backend.AddKeys({Plain('4'), keys::CtrlBreak});
  try {
    // Ctrl-Break typed after "4" must end the program with code 255 instead of returning, and
    // leaves "^C" echoed after the typed 4.
    AskNumber("Left: ", AnswerRange(0, 5));
    FAIL() << "the question returned";
  } catch (const kit::ProgramEnded& ended) {
    EXPECT_EQ(ended.exitCode, 255);
  }
  EXPECT_EQ(Row(1), "Left: 4^C");
}

}  // namespace
}  // namespace vellorin::defaults
