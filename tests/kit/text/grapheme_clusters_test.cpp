// Grapheme cluster boundaries against every line of Unicode's own break
// tests (GraphemeBreakTest.txt of the data the tables were made from).
#include "kit/text/grapheme_clusters.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vellorin::unicode {
namespace {

// One test line: "÷ 0020 × 0308 ÷ 0020 ÷" gives the code points and, before
// each, whether a boundary lies there.
struct BreakTest {
  std::u32string code_points;
  std::vector<bool> boundary_before;
  std::string line;
};

std::vector<BreakTest> ReadBreakTests() {
  std::vector<BreakTest> tests;
  std::ifstream file(VELLORIN_GRAPHEME_BREAK_TEST);
  std::string line;
  while (std::getline(file, line)) {
    const std::string data = line.substr(0, line.find('#'));
    std::istringstream fields(data);
    BreakTest test;
    test.line = line;
    std::string field;
    bool boundary = false;
    while (fields >> field) {
      if (field == "\xC3\xB7") {  // ÷
        boundary = true;
      } else if (field == "\xC3\x97") {  // ×
        boundary = false;
      } else {
        test.code_points += static_cast<char32_t>(std::stoul(field, nullptr, 16));
        test.boundary_before.push_back(boundary);
      }
    }
    if (!test.code_points.empty()) tests.push_back(test);
  }
  return tests;
}

TEST(GraphemeClusters, BreakWhereEveryUnicodeBreakTestSays) {
  const std::vector<BreakTest> tests = ReadBreakTests();
  ASSERT_GT(tests.size(), 500u) << "the break tests of " << VELLORIN_GRAPHEME_BREAK_TEST;
  for (const BreakTest& test : tests) {
    ClusterState state;
    std::vector<bool> found;
    for (const char32_t c : test.code_points) found.push_back(BoundaryBefore(state, c));
    EXPECT_EQ(found, test.boundary_before) << test.line;
  }
}

}  // namespace
}  // namespace vellorin::unicode
