#include "pack/text.h"

#include <gtest/gtest.h>

namespace vellorin::pack {
namespace {

TEST(PackText, RawTextsTheViewerCannotShowWholeAreWarnedAbout) {
  struct Case {
    const char* name;
    std::string text;
    std::string warning;  // a part of the one warning; empty: none
  };
  const Case cases[] = {
      {"empty", "", "empty"},
      {"no final line end", "hello world", "last character"},
      {"a Unix line end", "hello\n", "last character"},
      {"a lone CR", "hello\r", "last character"},
      {"one byte", "x", "last character"},
      {"CR LF at the end", "hello\r\n", ""},
      {"only CR LF", "\r\n", ""},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> warnings = RawTextWarnings(c.text);
    if (c.warning.empty()) {
      EXPECT_TRUE(warnings.empty()) << c.name;
    } else {
      ASSERT_EQ(warnings.size(), 1u) << c.name;
      EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << c.name << ": " << warnings[0];
    }
  }
}

TEST(PackText, NotUtf8SaysWhereAndWhatToDo) {
  const std::string latin1 = "caf\xE9\nGr\xF6\xDF" "e";
  EXPECT_EQ(NotUtf8Message("in.txt", latin1, ConvertText(latin1)),
            "in.txt: not UTF-8 at line 1, column 4 (byte 0xE9); name its encoding with --encoding "
            "(LATIN1 or WINDOWS-1252, say)");
  const std::string utf16("\xFF\xFEh\0", 4);
  EXPECT_EQ(NotUtf8Message("in.txt", utf16, ConvertText(utf16)),
            "in.txt: not UTF-8 at line 1, column 1 (byte 0xFF); it looks like UTF-16: give --encoding UTF-16");
}

}  // namespace
}  // namespace vellorin::pack
