/*
 * Tests how the printer destination is chosen and how a print job is named. PrinterSetting picks
 * the environment value over a default. ChoosePrinterDestination sorts a setting into a device
 * path, a command (after a leading bar) or, for the spooler setting, a program found on a search
 * path. The existence check is passed in as IsInstalled, which answers from gPrograms and logs to
 * gAsked; each case resets both. JobTitle turns the started file name into a printable title, and
 * SpoolerArguments builds the argument list the spooler is run with.
 */
#include "viewer/printing/destination.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace vellorin::stub {
namespace {

// What the case at hand has installed, and what the search asked about.
std::set<std::string> gPrograms;
// Every path the search probed, in order, so a case can prove that no search happened.
std::vector<std::string> gAsked;

// Replaces the real existence check: it records the question, then answers only from the case's
// own set of programs.
bool IsInstalled(const char* path) {
  gAsked.emplace_back(path);
  return gPrograms.contains(path);
}

// Only a null or empty value falls back to the default; any other text, even a lone blank, is
// taken as given.
TEST(PrinterDestinationTest, EnvironmentWinsWhenSetAndNotEmpty) {
  struct Case {
    const char* name;
    const char* environment;
    std::string_view expected;
  };
  const Case cases[] = {
      {"unset", nullptr, "spooler"},
      {"empty", "", "spooler"},
      {"a path", "/dev/usb/lp0", "/dev/usb/lp0"},
      {"a command", "|lp -d office", "|lp -d office"},
      {"only blanks are a setting", " ", " "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PrinterSetting(c.environment, "spooler"), c.expected);
  }
}

// The cases show that lp is looked for in every folder before lpr is tried, so "/a:/b" with /a/lpr
// and /b/lp yields /b/lp. An empty path, an empty entry or a trailing colon is searched as "./",
// and a folder's trailing slash is not doubled.
TEST(PrinterDestinationTest, ChoosesPathCommandOrSpooler) {
  struct Case {
    const char* name;
    std::string_view setting;
    std::string_view searchPath;
    std::set<std::string> programs;  // what exists and may be run
    PrinterDestination expected;
  };
  const Case cases[] = {
      {"a device", "/dev/usb/lp0", "/usr/bin", {"/usr/bin/lp"},
       {PrinterKind::Device, "/dev/usb/lp0"}},
      {"a relative file", "printout.txt", "/usr/bin", {}, {PrinterKind::Device, "printout.txt"}},
      {"a command keeps its spaces", "| lp -d office ", "/usr/bin", {},
       {PrinterKind::Command, " lp -d office "}},
      {"a bar inside is a path", "a|b", "/usr/bin", {}, {PrinterKind::Device, "a|b"}},
      {"lp on the path", "spooler", "/usr/local/bin:/usr/bin", {"/usr/bin/lp", "/usr/bin/lpr"},
       {PrinterKind::Program, "/usr/bin/lp"}},
      {"the first lp found", "spooler", "/opt/cups/bin:/usr/bin", {"/opt/cups/bin/lp", "/usr/bin/lp"},
       {PrinterKind::Program, "/opt/cups/bin/lp"}},
      {"lp before an lpr found earlier", "spooler", "/a:/b", {"/a/lpr", "/b/lp"},
       {PrinterKind::Program, "/b/lp"}},
      {"lpr when there is no lp", "spooler", "/bin:/usr/bin", {"/usr/bin/lpr"},
       {PrinterKind::Program, "/usr/bin/lpr"}},
      {"neither: the parallel port", "spooler", "/bin:/usr/bin", {"/usr/bin/lpq"},
       {PrinterKind::Device, "/dev/lp0"}},
      {"an empty entry is the current folder", "spooler", "/bin::/usr/bin", {"./lp"},
       {PrinterKind::Program, "./lp"}},
      {"an empty path is the current folder", "spooler", "", {"./lpr"},
       {PrinterKind::Program, "./lpr"}},
      {"a folder ending in a slash", "spooler", "/usr/bin/", {"/usr/bin/lp"},
       {PrinterKind::Program, "/usr/bin/lp"}},
      {"a trailing colon", "spooler", "/usr/bin:", {"./lp"}, {PrinterKind::Program, "./lp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gPrograms = c.programs;
    gAsked.clear();
    EXPECT_EQ(ChoosePrinterDestination(c.setting, c.searchPath, IsInstalled), c.expected);
    // Paths and commands are settled from the text alone, so only the spooler setting may call
    // IsInstalled.
    if (c.setting != kSpoolerSetting) {
      EXPECT_TRUE(gAsked.empty()) << "looked for a spooler although none was asked for";
    }
  }
}

// The job is named after the file as it was started; whatever the name
// holds, the title is UTF-8 without controls and at most 255 bytes.
TEST(PrinterDestinationTest, JobTitleIsTheFilesOwnNameMadeSafe) {
  const std::string e = "\xC3\xA9";  // é, two bytes
  struct Case {
    const char* name;
    std::string startedAs;
    std::string expected;
  };
  const Case cases[] = {
      {"a bare name", "notes", "notes"},
      {"the last part of a path", "/home/ann/docs/Q3 report", "Q3 report"},
      {"a relative path", "./notes", "notes"},
      {"UTF-8 is kept", "Caf" + e + " \xE2\x94\x8C\xF0\x9F\x93\x84", "Caf" + e + " ┌📄"},
      {"a name like an option stays one", "-d office", "-d office"},
      {"control characters", "a\tb\x1B[31mc\x7F\xC2\x9B", "a?b?[31mc??"},
      {"a lone continuation byte", "a\x80" "b", "a?b"},
      {"a code page byte", "Caf\x82", "Caf?"},
      {"a truncated sequence at the end", "ab\xE2\x94", "ab??"},
      {"an overlong slash", "a\xC0\xAF" "b", "a??b"},
      {"overlong in three and four bytes", "\xE0\x80\xAF|\xF0\x80\x80\xAF", "???|????"},
      {"a surrogate", "\xED\xA0\x80", "???"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "????"},
      {"a folder's trailing slash leaves nothing", "docs/", ""},
      {"nothing", "", ""},
      {"255 bytes are kept", std::string(255, 'x'), std::string(255, 'x')},
      {"256 bytes are cut", std::string(256, 'x'), std::string(255, 'x')},
      {"a cut never splits a character", std::string(254, 'x') + e + "y", std::string(254, 'x')},
      {"a cut counts replaced bytes once", std::string(254, 'x') + "\x01\x02", std::string(254, 'x') + "?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(JobTitle(c.startedAs), c.expected);
  }
}

// lp reads the title after -t, lpr after -T; each is an argument of its own,
// never put together into a command line.
TEST(PrinterDestinationTest, SpoolerGetsTheTitleInItsOwnOption) {
  using Arguments = std::vector<std::string>;
  struct Case {
    const char* name;
    std::string_view program;
    std::string_view title;
    Arguments expected;
  };
  // The program's base name becomes the first argument, so "./lp" gives "lp". An empty title adds
  // no option, and a program other than lp or lpr gets no title at all.
  const Case cases[] = {
      {"lp", "/usr/bin/lp", "Q3 report", {"lp", "-t", "Q3 report"}},
      {"lpr", "/usr/bin/lpr", "Q3 report", {"lpr", "-T", "Q3 report"}},
      {"a shell's words stay one argument", "./lp", "a'b; rm -rf ~ $(x)", {"lp", "-t", "a'b; rm -rf ~ $(x)"}},
      {"no title", "/usr/bin/lp", "", {"lp"}},
      {"a program of unknown options", "/opt/bin/lpq", "notes", {"lpq"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SpoolerArguments(c.program, c.title), c.expected);
  }
}

}  // namespace
}  // namespace vellorin::stub
