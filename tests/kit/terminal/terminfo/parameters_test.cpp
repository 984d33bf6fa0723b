/*
 * Tests ExpandTerminfo, the expansion of terminfo's parameterised strings, first with hand-worked
 * cases. It then compares it with tiparm through LibraryExpand on every distinct database string
 * that takes no string parameter, using a fixed list of parameter sets. The last test makes 100000
 * random strings from pieces of the language and checks those against tiparm too. String
 * parameters and results too long for a terminal are refused as nothing.
 */
#include "kit/terminal/terminfo/parameters.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "kit/terminal/terminfo/compiled.h"
#include "tests/kit/terminal/terminfo/library.h"

namespace vellorin {
namespace {

// Only the first two parameters are given here.
TerminfoParameters Params(int p1, int p2 = 0) { return {p1, p2}; }

TEST(TerminfoParameters, TheFormsOfTheLanguage) {
  struct Case {
    const char* what;
    const char* capability;
    TerminfoParameters parameters;
    const char* expanded;
  };
  // Worked cases: with %i, 4 and 9 become 5 and 10; 1 and 2 plus ' ' (32) give 33 '!' and 34 '"';
  // setaf 12 is not below 8 but below 16, so "9" then 12-8=4; the variable case stores 2*3=6 in a,
  // then 6+6 prints 12; %#o of 9 is "011".
  const Case cases[] = {
      {"cup counting from 1", "\x1b[%i%p1%d;%p2%dH", Params(4, 9), "\x1b[5;10H"},
      {"old style: the parameters on the stack", "\x1b[%d;%dH", Params(4, 9), "\x1b[4;9H"},
      // The library counts them up where they lie, the first at the bottom.
      {"old style counting from 1", "\x1b[%i%d;%dH", Params(4, 9), "\x1b[10;5H"},
      {"a constant added", "\x1b=%p1%' '%+%c%p2%' '%+%c", Params(1, 2), "\x1b=!\""},
      {"%c of 0 is sent as 0200", "%p1%c", Params(0), "\200"},
      {"setaf with bright colours", "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m",
       Params(12), "\x1b[94m"},
      {"nested conditions", "%?%p1%t%?%p2%tA%eB%;%eC%;", Params(1, 0), "B"},
      {"a variable", "%p1%{3}%*%Pa%ga%ga%+%d", Params(2), "12"},
      {"widths and flags", "%p1%03d|%p1%:-4d|%p1%x|%p1%#o|%p1% d", Params(9), "009|9   |9|011| 9"},
      {"a width too wide is dropped", "%p1%99999d", Params(7), "7"},
      {"division by zero is 0", "%p1%{0}%/%d", Params(7), "0"},
      {"a literal percent", "100%%", Params(0), "100%"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExpandTerminfo(c.capability, c.parameters), c.expanded) << c.what;
  }
}

TEST(TerminfoParameters, StringParametersAreRefused) {
  // %s, %l and their width or precision forms are all refused, even though the parameter given is
  // an integer.
  for (const char* form : {"\x1b[%p1%s", "\x1b[%p1%049l", "\x1b[%p1%:-10s", "\x1b[%p1%.3s", "%-s"}) {
    EXPECT_EQ(ExpandTerminfo(form, Params(3)), std::nullopt) << form;
  }
}

TEST(TerminfoParameters, ResultsTooLongForATerminalAreRefused) {
  std::string wide;
  // Ten fields 1000 wide come to about 10000 characters, and the whole expansion is refused rather
  // than cut short.
  for (int i = 0; i < 10; ++i) wide += "%p1%1000d";
  EXPECT_EQ(ExpandTerminfo(wide, Params(1)), std::nullopt);
}

// The parameters the renderer expands with, and some beyond.
const std::vector<TerminfoParameters>& ParameterSets() {
  // Built once, on the first call, and shared by every test after.
  static const std::vector<TerminfoParameters> sets = [] {
    std::vector<TerminfoParameters> out = {Params(4, 9), Params(23, 78), Params(2, 20), Params(9), Params(3),
                                           Params(5),    Params(0, 0),   Params(255, 1), Params(-1, 300)};
    for (int colour = 0; colour < 16; ++colour) out.push_back(Params(colour));
    // Sets all nine parameters, for strings that use %p3 to %p9.
    out.push_back({1, 2, 3, 4, 5, 6, 7, 8, 9});
    return out;
  }();
  return sets;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every string of every entry of the machine's database that takes no string
// parameter, expanded with each set of parameters here and by tiparm.
TEST(TerminfoParameters, EveryStringOfTheDatabaseExpandsAsTheLibraryExpandsIt) {
  const auto files = test::DatabaseFiles(true);
  ASSERT_GT(files.size(), 1500u);
  std::vector<std::string> names = test::LibraryStringNames();
  long expansions = 0;
  std::size_t parameterised = 0;
  // Each distinct string is expanded only once, whichever entry or name it is met under first.
  std::set<std::string> seen;  // entries share most of their strings
  for (const test::DatabaseFile& file : files) {
    SCOPED_TRACE(file.path);
    const auto entry = CompiledTerminfo::Read(FileBytes(file.path));
    ASSERT_TRUE(entry.has_value());
    const auto library = test::LibraryEntry::Load(file.folder, file.name);
    // Extended names come from the library's loading of the entry, so an entry it refuses is
    // checked on its standard strings alone.
    std::vector<std::string> all = names;
    if (library) {
      for (const auto& name : library->ExtendedStrings()) all.push_back(name);
    }
    for (const std::string& name : all) {
      const auto capability = entry->String(name.c_str());
      if (!capability || TakesStringParameter(*capability) || !seen.insert(*capability).second) continue;
      // Counts only strings containing '%' for the report, though plain strings are expanded and
      // compared too.
      if (capability->find('%') != std::string::npos) ++parameterised;
      for (const TerminfoParameters& parameters : ParameterSets()) {
        ++expansions;
        ASSERT_EQ(ExpandTerminfo(*capability, parameters), test::LibraryExpand(*capability, parameters))
            << name << " = " << *capability << " with " << parameters[0] << "," << parameters[1];
      }
    }
  }
  std::printf("%zu files, %zu different parameterised strings, %ld expansions equal to tiparm's\n", files.size(),
              parameterised, expansions);
}

// Strings made at random from the pieces of the language, many of them
// nonsense, against tiparm: the stack's empty and full ends, old-style
// strings, %i, widths, conditions and variables in every order.
TEST(TerminfoParameters, RandomStringsExpandAsTheLibraryExpandsThem) {
  const std::vector<std::string> pieces = {
      "%p1", "%p2", "%p3", "%p0", "%d",  "%c",   "%i",    "%{12}", "%{0}", "%'A'", "%+",  "%-",   "%*",
      "%/",  "%m",  "%A",  "%O",  "%&",  "%|",   "%^",    "%=",    "%<",   "%>",   "%!",  "%~",   "%?",
      "%t",  "%e",  "%;",  "%PA", "%gA", "%Pb",  "%gb",   "%%",    "x",    ";",    "%2d", "%03d", "%:-4d",
      "%x",  "%#o", "%X",  "% d", "%.3d", "%10.2d", "%99999d", "%1.2.3d", "%5p1", "%:d", "%:+d", "%+d"};
  // A fixed seed gives the same strings on every run, so a failure can be reproduced.
  std::mt19937 random(19);
  for (int n = 0; n < 100000; ++n) {
    std::string capability;
    // Between 0 and 11 pieces, so the empty string is tried too.
    const int length = static_cast<int>(random() % 12);
    for (int i = 0; i < length; ++i) capability += pieces[random() % pieces.size()];
    // The first parameter runs from -300 to 299 and the second from 0 to 99.
    const TerminfoParameters parameters = Params(static_cast<int>(random() % 600) - 300, static_cast<int>(random() % 100));
    ASSERT_EQ(ExpandTerminfo(capability, parameters), test::LibraryExpand(capability, parameters))
        << capability << " with " << parameters[0] << "," << parameters[1];
  }
}

}  // namespace
}  // namespace vellorin
