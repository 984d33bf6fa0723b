#include "tools/text_conversion.h"

#include <gtest/gtest.h>

namespace vellorin::pack {
namespace {

TEST(TextConversion, Cases) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
    std::size_t replaced;
  };
  const Case cases[] = {
      {"line feeds become CR LF", "a\nb\n", "a\r\nb\r\n", 0},
      {"CR LF stays", "a\r\nb\r\n", "a\r\nb\r\n", 0},
      {"empty lines", "\n\n", "\r\n\r\n", 0},
      {"lone CR stays", "a\rb", "a\rb", 0},
      {"box drawing", "\u250C\u2500\u2510", "\xDA\xC4\xBF", 0},
      {"accented letters", "\u00E9t\u00E9 \u00C4", "\x82t\x82 \x8E", 0},
      {"arrows", "\u2191\u2193", "\x18\x19", 0},
      {"byte-order mark dropped", "\xEF\xBB\xBFhi", "hi", 0},
      {"unmappable replaced", "a\u4E2Db\U0001F600c", "a?b?c", 2},
      {"invalid UTF-8 replaced", "a\xFF\xC3(b", "a?\?(b", 2},
      {"truncated at the end", "ab\xE2\x94", "ab??", 2},
      {"overlong form refused", "\xC0\xAF", "??", 2},
      {"tabs and form feeds kept", "\ta\fb", "\ta\fb", 0},
  };
  for (const Case& c : cases) {
    const ConvertedText converted = ConvertText(c.in);
    EXPECT_EQ(converted.bytes, c.out) << c.name;
    EXPECT_EQ(converted.replaced, c.replaced) << c.name;
  }
}

}  // namespace
}  // namespace vellorin::pack
