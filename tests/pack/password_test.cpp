#include "pack/password.h"

#include <gtest/gtest.h>

namespace vellorin::pack {
namespace {

// The block holds bytes: a password is measured in them, and the message
// says how many a character took.
TEST(Password, ProblemsAreSaidInBytes) {
  struct Case {
    const char* name;
    std::string password;
    const char* problem;  // empty: fine
  };
  const Case cases[] = {
      {"twenty ASCII letters", std::string(20, 'A'), ""},
      {"ten accented letters", "\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9", ""},
      {"empty", "", "an empty password protects nothing"},
      {"too many ASCII letters", std::string(25, 'x'), "a password holds at most 20 bytes; this one has 25"},
  };
  for (const Case& c : cases) {
    const auto problem = PasswordProblem(c.password);
    if (std::string(c.problem).empty()) {
      EXPECT_FALSE(problem) << c.name << ": " << problem.value_or("");
    } else {
      ASSERT_TRUE(problem) << c.name;
      EXPECT_EQ(*problem, c.problem) << c.name;
    }
  }
  std::string accents;
  for (int i = 0; i < 20; ++i) accents += "\u00E9";
  EXPECT_EQ(
      PasswordProblem(accents).value_or(""),
      "a password holds at most 20 bytes; this one has 40 bytes in 20 characters (\u00E9 takes 2 bytes)");
}

}  // namespace
}  // namespace vellorin::pack
