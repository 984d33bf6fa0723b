/*
 * Checks the built-in terminfo descriptions against the machine's own database. It checks that the
 * common terminals are built in and that unknown or empty names give nothing. Each description
 * must parse and give the same names and capabilities as the installed entry. The name tables that
 * compiled values are found by must match the library's. A recording wrapper around the database
 * entry notes every flag, number and string that capability derivation asks for, and exactly those
 * names are then compared one by one between the two readings.
 */
#include "kit/terminal/terminfo/builtin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "kit/terminal/terminfo/compiled.h"
#include "kit/terminal/terminfo/names.h"
#include "tests/kit/terminal/terminfo/library.h"

namespace vellorin {
namespace {

// An entry that notes every capability asked of it.
class RecordingEntry final : public TerminfoEntry {
 public:
  // Holds only a reference, so the wrapped entry must outlive the recorder.
  explicit RecordingEntry(const TerminfoEntry& entry) : entry_(entry) {}
  bool Flag(const char* name) const override {
    flags.insert(name);
    return entry_.Flag(name);
  }
  int Number(const char* name) const override {
    numbers.insert(name);
    return entry_.Number(name);
  }
  std::optional<std::string> String(const char* name) const override {
    strings.insert(name);
    return entry_.String(name);
  }
  // Mutable because the overridden queries are const; sets keep each asked name once however often
  // it is asked.
  mutable std::set<std::string> flags, numbers, strings;

 private:
  const TerminfoEntry& entry_;
};

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as an empty string, the same as an empty file.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The machine's own entry of a terminal, from the first system folder that has it.
std::optional<CompiledTerminfo> DatabaseEntry(const std::string& name) {
  for (const char* folder : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
    // Only the first-letter layout is tried here, e.g. "/usr/share/terminfo/x/xterm" for "xterm".
    const std::string bytes = FileBytes(std::string(folder) + "/" + name[0] + "/" + name);
    // The first non-empty file decides, so if Read refuses it the result is nothing and later
    // folders are not tried.
    if (!bytes.empty()) return CompiledTerminfo::Read(bytes);
  }
  return std::nullopt;
}

TEST(BuiltinTerminfo, TheCommonTerminalsAreBuiltIn) {
  const auto names = BuiltinTerminfoNames();
  for (const char* term : {"xterm", "xterm-256color", "tmux", "tmux-256color", "screen", "screen-256color", "linux",
                           "vt100", "vt220", "rxvt-unicode-256color"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), term), names.end()) << term;
  }
  // Both an unknown name and the empty name give nothing rather than some fallback description.
  EXPECT_FALSE(BuiltinTerminfo("no-such-terminal").has_value());
  EXPECT_FALSE(BuiltinTerminfo("").has_value());
}

// Each built-in description answers every question the renderer asks as
// the machine's database entry does: the same capabilities result. When
// this fails after the renderer asks something new, or after the database
// changed, scripts/terminfo-tables makes the table again.
TEST(BuiltinTerminfo, EachAnswersAsTheDatabaseEntryDoes) {
  std::size_t bytes = 0;
  for (const std::string_view name : BuiltinTerminfoNames()) {
    SCOPED_TRACE(std::string(name));
    const auto builtin = BuiltinTerminfo(name);
    ASSERT_TRUE(builtin.has_value());
    // Sums the unpacked sizes of all descriptions for the line printed at the end.
    bytes += builtin->size();
    const auto ours = CompiledTerminfo::Read(*builtin);
    ASSERT_TRUE(ours.has_value());
    const auto database = DatabaseEntry(std::string(name));
    ASSERT_TRUE(database.has_value()) << "the machine's database has no entry to compare with";
    EXPECT_EQ(ours->Names(), database->Names());
    // Queries pass through to the database entry, so CapsFromEntry on it both gives the expected
    // capabilities and fills the sets the loops below compare by.
    const RecordingEntry recorded(*database);
    EXPECT_EQ(CapsFromEntry(*ours), CapsFromEntry(recorded));
    for (const auto& flag : recorded.flags) EXPECT_EQ(ours->Flag(flag.c_str()), database->Flag(flag.c_str())) << flag;
    for (const auto& number : recorded.numbers) {
      EXPECT_EQ(ours->Number(number.c_str()), database->Number(number.c_str())) << number;
    }
    for (const auto& string : recorded.strings) {
      EXPECT_EQ(ours->String(string.c_str()), database->String(string.c_str())) << string;
    }
    // Guards that the derivation asked enough strings, more than 40, for the comparison to mean
    // something.
    EXPECT_GT(recorded.strings.size(), 40u);
  }
  std::printf("built-in descriptions: %zu bytes unpacked\n", bytes);
}

// The names a compiled entry's values are found by are the library's own.
TEST(BuiltinTerminfo, TheStandardNamesAreTheLibrarys) {
  const struct {
    std::string_view ours;
    std::vector<std::string> library;
  } tables[] = {{kTerminfoFlagNames, test::LibraryFlagNames()},
                {kTerminfoNumberNames, test::LibraryNumberNames()},
                {kTerminfoStringNames, test::LibraryStringNames()}};
  for (const auto& table : tables) {
    std::string joined;
    // Each library name is followed by a NUL, so {"bw", "am"} gives "bw\0am\0", which the built-in
    // table must equal byte for byte.
    for (const auto& name : table.library) joined += name + '\0';
    EXPECT_EQ(table.ours, joined);
    for (std::size_t i = 0; i < table.library.size(); ++i) {
      // A name's index must be its place in the library's table; the ASSERT ends the test at the
      // first mismatch.
      ASSERT_EQ(TerminfoNameIndex(table.ours, table.library[i]), i) << table.library[i];
    }
    // "XT" is not a standard name, and the empty name matches nothing either.
    EXPECT_EQ(TerminfoNameIndex(table.ours, "XT"), std::nullopt);
    EXPECT_EQ(TerminfoNameIndex(table.ours, ""), std::nullopt);
  }
}

}  // namespace
}  // namespace vellorin
