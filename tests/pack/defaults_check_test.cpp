/*
 * Tests CheckDefaults on a defaults record. Each case starts from the example record copied out of
 * ExampleRecordBytes, applies one change, and expects either no warning, for the unchanged record,
 * or exactly one warning with the given text.
 */
#include "pack/defaults_check.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vellorin::pack {
namespace {

DefaultsRecord Example() {
  DefaultsRecord record;
  // memcpy fills the record from raw bytes, so ExampleRecordBytes must hold at least sizeof record
  // bytes.
  std::memcpy(&record, ExampleRecordBytes.data(), sizeof record);
  return record;
}

// Settings the defaults editor would never write are named as the manual
// pages name them, with what the viewer makes of them.
TEST(DefaultsCheck, WarningsUseTheWordsOfTheManual) {
  struct Case {
    const char* name;
    void (*change)(DefaultsRecord&);
    const char* warning;  // empty: none
  };
  const Case cases[] = {
      {"the built-in settings", [](DefaultsRecord&) {}, ""},
      {"border style",
       [](DefaultsRecord& r) {
         // TextTop changes along with the border style, yet the case still expects just one
         // warning, about the style.
         r.BorderStyle = 202;
         r.TextTop = 2;
       },
       "the border style is 202, not 0 (none), 1 (single) or 2 (double); the viewer draws a double border"},
      {"key line place", [](DefaultsRecord& r) { r.KeyLinePos = 7; },
       "the key line's place is 7, not 1 (bottom) or 2 (top); the viewer shows no key line"},
      {"text window", [](DefaultsRecord& r) { r.TextLeft = 30; },
       "the text window's left column is 30, where the defaults editor gives 1 to 6"},
      {"a space as a code character", [](DefaultsRecord& r) { r.Color3Code = ' '; },
       "the code character of colour 3 is a space: every space of the text would vanish, and its words run "
       "together"},
      {"a control character as a code character", [](DefaultsRecord& r) { r.Color2Code = 7; },
       "the code character of colour 2 is byte 7, not a printable character: every such byte of the text "
       "would "
       "vanish"},
  };
  for (const Case& c : cases) {
    DefaultsRecord record = Example();
    c.change(record);
    const std::vector<std::string> warnings = CheckDefaults(record);
    if (std::string(c.warning).empty()) {
      EXPECT_TRUE(warnings.empty()) << c.name;
    } else {
      // ASSERT stops the case before warnings[0] is read when the count is wrong.
      ASSERT_EQ(warnings.size(), 1u) << c.name;
      EXPECT_EQ(warnings[0], c.warning) << c.name;
    }
  }
}

}  // namespace
}  // namespace vellorin::pack
