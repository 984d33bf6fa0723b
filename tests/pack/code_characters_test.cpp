/*
 * Tests the tally of code characters, the four bytes the viewer may take as colour switches.
 * Effect says whether a byte is shown, hidden as a switch, or left out of printouts. Note records
 * where a code character turned up in the text, and Warnings turns those notes into one message
 * with counts and places. ParseCodesOption checks a --codes value, filling a problem string when
 * it refuses one.
 */
#include "pack/code_characters.h"

#include <gtest/gtest.h>

namespace vellorin::pack {
namespace {

// What the viewer does with a byte: switches colours with it while the
// first code character is set, and prints none of the four either way.
TEST(CodeCharacters, EffectFollowsTheViewer) {
  // Whether the first code is set decides if the viewer switches colours at all. With it zero, the
  // other codes only drop their bytes from printouts, as off shows below.
  const CodeCharacterTally on({'~', '+', 0, '}'});
  EXPECT_EQ(on.Effect('~'), CodeEffect::Hidden);
  EXPECT_EQ(on.Effect('}'), CodeEffect::Hidden);
  EXPECT_EQ(on.Effect('a'), CodeEffect::Shown);
  // A zero code matches byte 0 itself; zero does not mean "no code" to Effect.
  EXPECT_EQ(on.Effect(0), CodeEffect::NotPrinted);  // a code of 0 takes every byte 0 out of printouts
  const CodeCharacterTally off({0, '+', 0, 0});
  EXPECT_EQ(off.Effect('+'), CodeEffect::NotPrinted);
  const CodeCharacterTally none({0, 0, 0, 0});
  EXPECT_EQ(none.Effect('~'), CodeEffect::Shown);
}

TEST(CodeCharacters, WarningsNameEachCharacterHowOftenAndWhere) {
  CodeCharacterTally tally({'~', '+', '{', '}'});
  EXPECT_TRUE(tally.Warnings().empty());
  // The notes come out of text order. The warning lists characters in the order of the codes,
  // totals all three notes, and gives each character the first position noted for it.
  tally.Note('+', {1, 15});
  tally.Note('~', {1, 22});
  tally.Note('+', {3, 1});
  const std::vector<std::string> warnings = tally.Warnings();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(
      warnings[0],
      "the viewer takes 3 characters of the text as colour switches and does not show them: '~' once "
      "(first at line 1, column 22), '+' 2 times (first at line 1, column 15); to show them, choose other "
      "code characters with --codes (or in kambrell), or --codes none");
  CodeCharacterTally off({0, '+', 0, 0});
  off.Note('+', {2, 3});
  ASSERT_EQ(off.Warnings().size(), 1u);
  // rfind from position 0 checks that the warning begins with this prefix.
  EXPECT_EQ(off.Warnings()[0].rfind("printouts leave out 1 character", 0), 0u) << off.Warnings()[0];
}

TEST(CodeCharacters, CodesOptionIsCheckedAsTheDefaultsEditorChecks) {
  struct Case {
    const char* value;
    CodeCharacters codes;
    const char* problem;  // a part of it; empty: accepted
  };
  const Case cases[] = {
      {"none", {0, 0, 0, 0}, ""},
      {"#%^&", {'#', '%', '^', '&'}, ""},
      {"~", {'~', 0, 0, 0}, ""},
      {"ab", {'a', 'b', 0, 0}, ""},
      {"", {}, "one to four"},
      {"12345", {}, "one to four"},
      {"a a", {}, "the space cannot be a code character"},
      {"aa", {}, "'a' is given twice"},
      {"\x7F", {}, "byte 127 cannot be a code character"},
      {"\xC3\xA9", {}, "byte 195 cannot"},
  };
  for (const Case& c : cases) {
    std::string problem;
    const std::optional<CodeCharacters> codes = ParseCodesOption(c.value, problem);
    // An empty problem marks a value that must be accepted. Otherwise the problem text only has to
    // contain the listed part.
    if (std::string(c.problem).empty()) {
      ASSERT_TRUE(codes) << c.value << ": " << problem;
      EXPECT_EQ(*codes, c.codes) << c.value;
    } else {
      EXPECT_FALSE(codes) << c.value;
      EXPECT_NE(problem.find(c.problem), std::string::npos) << c.value << ": " << problem;
    }
  }
}

}  // namespace
}  // namespace vellorin::pack
