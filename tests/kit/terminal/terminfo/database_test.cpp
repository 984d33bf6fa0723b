/*
 * Tests how terminfo entries are found on disk. The folder order is built from three environment
 * values: a folder searched first, a home folder whose ".terminfo" is used, and a colon-separated
 * list where an empty item stands for "/usr/share/terminfo". The system folders follow, each once.
 * The fixture makes folders under a temporary root holding copies of the machine's vt100 and linux
 * entries under made-up names. Found then reports which copy a lookup reached by the first of its
 * names. The last test sets $TERMINFO in the process and restores it before anything can fail.
 */
#include "kit/terminal/terminfo/database.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vellorin {
namespace {

namespace fs = std::filesystem;

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(TerminfoFolders, TheLibrarysOrder) {
  const std::vector<std::string> system = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo",
                                           "/usr/lib/terminfo"};
  // Appends only the system folders not already listed, so a system folder named earlier keeps its
  // place and is not repeated.
  const auto withSystem = [&](std::vector<std::string> first) {
    for (const std::string& folder : system) {
      if (std::find(first.begin(), first.end(), folder) == first.end()) first.push_back(folder);
    }
    return first;
  };
  struct Case {
    const char* what;
    TerminfoEnvironment environment;
    std::vector<std::string> folders;
  };
  // nullptr means unset and "" means set but empty; in "/b::/c" and ":/b:" the empty items become
  // "/usr/share/terminfo", which appears once however many empty items there are.
  const Case cases[] = {
      {"nothing set", {}, system},
      {"all set, an empty entry for the system's folder",
       {"/a", "/home/reader", "/b::/c"},
       withSystem({"/a", "/home/reader/.terminfo", "/b", "/usr/share/terminfo", "/c"})},
      {"empty values", {"", "", ""}, withSystem({"/usr/share/terminfo"})},
      {"a list with empty ends: each folder once", {nullptr, nullptr, ":/b:"},
       withSystem({"/usr/share/terminfo", "/b"})},
      {"a system folder named first", {"/lib/terminfo"},
       {"/lib/terminfo", "/etc/terminfo", "/usr/share/terminfo", "/usr/lib/terminfo"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TerminfoFolders(c.environment), c.folders) << c.what;
  }
}

// Folders of entries made from the machine's own files, under names no
// system folder has.
class TerminfoDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps concurrent test runs apart, and remove_all clears what an earlier run
    // left behind.
    root = fs::temp_directory_path() / ("vellorin-terminfo-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    // The copies come from /lib/terminfo, so these tests need the vt100 and linux entries
    // installed there.
    vt100 = FileBytes("/lib/terminfo/v/vt100");
    linuxEntry = FileBytes("/lib/terminfo/l/linux");
    ASSERT_FALSE(vt100.empty());
    ASSERT_FALSE(linuxEntry.empty());
  }
  void TearDown() override { fs::remove_all(root); }

  // Creates the folder under the root on first use and returns its path as a string for the
  // environment.
  std::string Folder(const std::string& name) {
    fs::create_directories(root / name);
    return (root / name).string();
  }
  // leaf is the subfolder an entry lives in: its first letter, or that letter's hexadecimal code.
  void Put(const std::string& folder, const std::string& leaf, const std::string& name, const std::string& bytes) {
    fs::create_directories(fs::path(folder) / leaf);
    std::ofstream(fs::path(folder) / leaf / name, std::ios::binary) << bytes;
  }
  // Which of the two entries was found.
  std::string Found(const char* name, const TerminfoEnvironment& environment) {
    const auto entry = FindTerminfo(name, environment);
    if (!entry) return "nothing";
    // Names such as "vt100|vt100-am|..." give "vt100"; with no '|' the whole string is returned.
    return entry->Names().substr(0, entry->Names().find('|'));
  }

  fs::path root;
  std::string vt100, linuxEntry;
};

TEST_F(TerminfoDatabase, TheFirstFolderThatHasTheEntryWins) {
  const std::string first = Folder("first"), second = Folder("second"), home = Folder("home");
  Put(first, "v", "vellorin-both", vt100);
  Put(second, "v", "vellorin-both", linuxEntry);
  Put(second, "v", "vellorin-second", linuxEntry);
  Put(home + "/.terminfo", "v", "vellorin-home", linuxEntry);
  const std::string dirs = second;
  // The home folder is searched as home/.terminfo, where vellorin-home was put, and dirs is the
  // list searched after.
  const TerminfoEnvironment environment{first.c_str(), home.c_str(), dirs.c_str()};
  EXPECT_EQ(Found("vellorin-both", environment), "vt100");
  EXPECT_EQ(Found("vellorin-second", environment), "linux");
  EXPECT_EQ(Found("vellorin-home", environment), "linux");
  EXPECT_EQ(Found("vellorin-none", environment), "nothing");
  // vt100 is in none of the made folders, so finding it shows the system folders are searched
  // after them.
  EXPECT_EQ(Found("vt100", environment), "vt100") << "the system's folders come last";
}

TEST_F(TerminfoDatabase, BothLayouts) {
  const std::string folder = Folder("db");
  Put(folder, "v", "vellorin-letter", vt100);
  // "76" is the hexadecimal code of 'v', the other layout a database can use.
  Put(folder, "76", "vellorin-hex", linuxEntry);
  const TerminfoEnvironment environment{folder.c_str()};
  EXPECT_EQ(Found("vellorin-letter", environment), "vt100");
  EXPECT_EQ(Found("vellorin-hex", environment), "linux");
}

// What stands where an entry belongs but is none does not hide the entry of
// the next folder, and stops nothing.
TEST_F(TerminfoDatabase, WhatIsNoEntryIsPassedOver) {
  const std::string bad = Folder("bad"), good = Folder("good");
  // Five things that are no usable entry: half a file, a file longer than kLongest, an empty file,
  // a folder, and a FIFO, which a plain blocking open would wait on with no writer.
  Put(bad, "v", "vellorin-cut", vt100.substr(0, vt100.size() / 2));
  Put(bad, "v", "vellorin-long", vt100 + std::string(CompiledTerminfo::kLongest, '\0'));
  Put(bad, "v", "vellorin-empty", "");
  fs::create_directories(fs::path(bad) / "v" / "vellorin-folder");
  ASSERT_EQ(mkfifo((fs::path(bad) / "v" / "vellorin-fifo").c_str(), 0600), 0);
  for (const char* name : {"vellorin-cut", "vellorin-long", "vellorin-empty", "vellorin-folder", "vellorin-fifo"}) {
    Put(good, "v", name, linuxEntry);
    const TerminfoEnvironment environment{bad.c_str(), nullptr, good.c_str()};
    EXPECT_EQ(Found(name, environment), "linux") << name;
    // Either the file gives no bytes or its bytes do not parse.
    EXPECT_FALSE(ReadTerminfoFile(bad, name).has_value() && CompiledTerminfo::Read(*ReadTerminfoFile(bad, name)))
        << name;
  }
}

TEST_F(TerminfoDatabase, NamesThatArePathsAreNotLookedUp) {
  const std::string folder = Folder("db");
  Put(folder, "v", "vt100", vt100);
  // The empty name, one with a slash and one climbing out with ".." are all refused, though
  // folder/v/vt100 exists.
  for (const char* name : {"", "v/vt100", "../db/v/vt100"}) {
    EXPECT_FALSE(ReadTerminfoFile(folder, name).has_value()) << name;
  }
}

// The programs' entry point: a database entry is used before the built-in
// description of the same name, and a name that is neither gives nothing.
TEST_F(TerminfoDatabase, AnEntryInADatabaseWinsOverTheBuiltInOne) {
  const std::string folder = Folder("db");
  Put(folder, "x", "xterm-256color", vt100);
  // getenv's pointer may not survive the setenv below, so its value is copied into restore first.
  const char* saved = std::getenv("TERMINFO");
  const std::string restore = saved ? saved : "";
  setenv("TERMINFO", folder.c_str(), 1);
  const auto caps = LoadTerminalCaps("xterm-256color");
  const auto unknown = LoadTerminalCaps("vellorin-unknown-terminal");
  // Restored before the ASSERTs, so a failure does not leave $TERMINFO set for later tests.
  saved ? setenv("TERMINFO", restore.c_str(), 1) : unsetenv("TERMINFO");
  ASSERT_TRUE(caps.has_value());
  // Zero colours shows the database's vt100 bytes were used, not the built-in xterm-256color
  // description.
  EXPECT_EQ(caps->Colours, 0) << "vt100's entry, under the name of a terminal with colours";
  EXPECT_FALSE(unknown.has_value());
}

}  // namespace
}  // namespace vellorin
