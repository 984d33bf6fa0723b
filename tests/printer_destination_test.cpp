/*
 * Checks where printing goes. PrinterSetting prefers an environment value over a default.
 * ChoosePrinterDestination turns a setting and a search path into a Device path, a Command, or a
 * spooler Program found through an installed-check callback. The callback here, IsInstalled,
 * answers from gPrograms and records every path it is asked about in gAsked. Each case therefore
 * sets gPrograms and clears gAsked before the call.
 */
#include "viewer/printer_destination.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace vellorin::stub {
namespace {

// What the case at hand has installed, and what the search asked about.
std::set<std::string> gPrograms;
std::vector<std::string> gAsked;

// Records every probe in order, so a case can tell whether and where the search looked.
bool IsInstalled(const char* path) {
  gAsked.emplace_back(path);
  return gPrograms.contains(path);
}

TEST(PrinterDestinationTest, EnvironmentWinsWhenSetAndNotEmpty) {
  struct Case {
    const char* name;
    const char* environment;
    std::string_view expected;
  };
  // Only nullptr and the empty string fall back to the default; a single space is kept as the
  // setting.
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

TEST(PrinterDestinationTest, ChoosesPathCommandOrSpooler) {
  struct Case {
    const char* name;
    std::string_view setting;
    std::string_view searchPath;
    std::set<std::string> programs;  // what exists and may be run
    PrinterDestination expected;
  };
  // A setting starting with '|' is a command, and the rest is kept with its spaces. Any other
  // setting except the spooler one is a path. For the spooler, lp anywhere on the path wins over
  // lpr, even over an lpr in an earlier folder. With neither found, the destination is /dev/lp0.
  // An empty entry, an empty path or a trailing colon means "./".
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
    // Only the spooler setting may probe for programs.
    if (c.setting != kSpoolerSetting) {
      EXPECT_TRUE(gAsked.empty()) << "looked for a spooler although none was asked for";
    }
  }
}

}  // namespace
}  // namespace vellorin::stub
