#include "kit/terminal/terminfo/compiled.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kit/terminal/terminfo/database.h"
#include "tests/kit/terminal/terminfo/library.h"

namespace vellorin {
namespace {

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every value of both entries, standard and extended, as the library names
// them; the first difference of each kind is reported.
void ExpectSameValues(const CompiledTerminfo& ours, const test::LibraryEntry& library) {
  std::vector<std::string> flags = test::LibraryFlagNames();
  std::vector<std::string> numbers = test::LibraryNumberNames();
  std::vector<std::string> strings = test::LibraryStringNames();
  for (const auto& name : library.ExtendedFlags()) flags.push_back(name);
  for (const auto& name : library.ExtendedNumbers()) numbers.push_back(name);
  for (const auto& name : library.ExtendedStrings()) strings.push_back(name);
  for (const auto& name : flags) {
    ASSERT_EQ(ours.Flag(name.c_str()), library.Flag(name.c_str())) << name;
  }
  for (const auto& name : numbers) {
    // The library puts the size of the screen it runs on, or 80 by 24, in
    // place of the entry's; the programs take it from the terminal.
    if (name == "cols" || name == "lines") continue;
    ASSERT_EQ(ours.Number(name.c_str()), library.Number(name.c_str())) << name;
  }
  for (const auto& name : strings) {
    ASSERT_EQ(ours.String(name.c_str()), library.String(name.c_str())) << name;
  }
}

// Every entry of the machine's database, read by this reader and by the
// terminfo library: every flag, number and string equal, so every
// capability the renderer derives from them too, and the programs' own
// search finds the same entry and derives the same capabilities.
TEST(CompiledTerminfo, EveryEntryOfTheDatabaseReadsAsTheLibraryReadsIt) {
  const auto files = test::DatabaseFiles();
  ASSERT_GT(files.size(), 2000u) << "the database (ncurses-base and ncurses-term) is not installed";
  int legacy = 0, wide = 0, withExtended = 0, refused = 0;
  for (const test::DatabaseFile& file : files) {
    SCOPED_TRACE(file.path);
    const std::string bytes = FileBytes(file.path);
    const auto ours = CompiledTerminfo::Read(bytes);
    ASSERT_TRUE(ours.has_value());
    (bytes[1] == '\x01' ? legacy : wide) += 1;
    const auto library = test::LibraryEntry::Load(file.folder, file.name);
    if (!library) {
      // The library will not use a printing terminal's entry, nor one that
      // says it describes no real terminal and cannot address the cursor.
      ASSERT_TRUE(ours->Flag("hc") || (ours->Flag("gn") && !ours->String("cup")))
          << "refused by the library for another reason";
      ++refused;
    } else {
      ExpectSameValues(*ours, *library);
      if (!library->ExtendedFlags().empty() || !library->ExtendedStrings().empty()) ++withExtended;
      ASSERT_EQ(CapsFromEntry(*ours), CapsFromEntry(*library));
    }
    // The environment the library was given, $TERMINFO the file's folder.
    const auto loaded = LoadTerminalCaps(file.name.c_str());
    if (library) {
      ASSERT_TRUE(loaded.has_value());
      ASSERT_EQ(*loaded, CapsFromEntry(*library));
    } else {
      ASSERT_FALSE(loaded.has_value());
    }
  }
  std::printf("checked %zu entries: %d legacy, %d with 32-bit numbers, %d with extended capabilities, "
              "%d refused as printing or generic terminals\n",
              files.size(), legacy, wide, withExtended, refused);
  EXPECT_GT(legacy, 0);
  EXPECT_GT(wide, 0);
  EXPECT_GT(withExtended, 0);
}

class CompiledTerminfoBytes : public ::testing::Test {
 protected:
  const std::string whole = FileBytes("/lib/terminfo/x/xterm-256color");
};

// A file cut anywhere reads as nothing, or as its standard part alone where
// the cut falls where an extended part could begin; never as anything else.
TEST_F(CompiledTerminfoBytes, ACutFileIsRefusedOrReadWithoutItsExtendedPart) {
  ASSERT_GT(whole.size(), 1000u);
  const auto full = CompiledTerminfo::Read(whole);
  ASSERT_TRUE(full && full->Flag("XT"));
  int read = 0;
  for (std::size_t length = 0; length < whole.size(); ++length) {
    const auto cut = CompiledTerminfo::Read(std::string_view(whole).substr(0, length));
    if (!cut) continue;
    ++read;
    EXPECT_FALSE(cut->Flag("XT")) << length;
    EXPECT_EQ(cut->String("cup"), full->String("cup")) << length;
    EXPECT_EQ(cut->Number("colors"), 256) << length;
  }
  EXPECT_LE(read, 2);
}

// Little-endian 16-bit numbers, for entries made in the tests.
std::string Shorts(std::initializer_list<int> values) {
  std::string out;
  for (const int v : values) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>((v >> 8) & 0xff));
  }
  return out;
}

// A legacy entry with two flags (am set: its place is 1), three numbers
// (cols 80, it absent, lines cancelled) and the strings given as offsets
// into the table given.
std::string Legacy(std::initializer_list<int> offsets, std::string_view table) {
  const std::string names = "t|test";
  std::string out = Shorts({0432, static_cast<int>(names.size() + 1), 2, 3, static_cast<int>(offsets.size()),
                            static_cast<int>(table.size())});
  out += names + '\0';
  out += std::string("\0\1", 2);
  if (out.size() % 2) out.push_back('\0');
  out += Shorts({80, -1, -2});
  out += Shorts(offsets);
  out += table;
  return out;
}

TEST(CompiledTerminfo, AMadeUpLegacyEntry) {
  const auto entry = CompiledTerminfo::Read(Legacy({0, -1, -2, 3, 99, 4}, std::string("ab\0\0cd", 6)));
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->Names(), "t|test");
  EXPECT_FALSE(entry->Flag("bw"));
  EXPECT_TRUE(entry->Flag("am"));
  EXPECT_FALSE(entry->Flag("xenl"));  // past the flags stored
  EXPECT_EQ(entry->Number("cols"), 80);
  EXPECT_EQ(entry->Number("it"), -1);
  EXPECT_EQ(entry->Number("lines"), -1);
  EXPECT_EQ(entry->String("cbt"), "ab");
  EXPECT_EQ(entry->String("bel"), std::nullopt);    // absent
  EXPECT_EQ(entry->String("cr"), std::nullopt);     // cancelled
  EXPECT_EQ(entry->String("csr"), "");
  EXPECT_EQ(entry->String("tbc"), std::nullopt);    // outside the table
  EXPECT_EQ(entry->String("clear"), std::nullopt);  // runs to the table's end without a NUL
  EXPECT_EQ(entry->String("XT"), std::nullopt);
}

TEST(CompiledTerminfo, BrokenHeadersAreRefused) {
  const std::string good = Legacy({0}, std::string("x\0", 2));
  ASSERT_TRUE(CompiledTerminfo::Read(good).has_value());
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string badMagic = good;
  badMagic[0] = 0x1b;
  std::string negativeCount = good;
  negativeCount[4] = '\xff';
  negativeCount[5] = '\xff';
  std::string namesWithoutEnd = good;
  namesWithoutEnd[12 + 6] = 'x';
  std::string tableTooLong = good;
  tableTooLong[10] = 50;
  const Case cases[] = {
      {"empty", ""},
      {"bad magic", badMagic},
      {"negative count", negativeCount},
      {"names without their NUL", namesWithoutEnd},
      {"string table past the end", tableTooLong},
      {"half an extended header", good + std::string(4, '\0')},
      {"longer than any entry", Legacy({0}, std::string(CompiledTerminfo::kLongest, '\0'))},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(CompiledTerminfo::Read(c.bytes).has_value()) << c.what;
  }
}

}  // namespace
}  // namespace vellorin

namespace vellorin {
namespace {

// An entry with the values no installed entry has, in either format: flag
// bytes other than 0 and 1, negative numbers other than -1 and -2 and the
// largest ones, string offsets at and past the table's end.
std::string OddEntry(bool wide) {
  const std::string names = "vellorin-odd|odd values";
  const std::string flags("\x02\x80\xfe\xff\x01", 5);  // bw am xsb xhp xenl
  const std::vector<std::int64_t> numbers = {-3, wide ? INT32_MIN : -32768, wide ? INT32_MAX : 32767, 0, 8};
  const std::string table("\x1b[H\0ab\0cd", 9);
  const std::vector<int> offsets = {0, -3, 9, 7, 4, 8};  // cbt bel cr csr tbc clear
  std::string out = Shorts({wide ? 01036 : 0432, static_cast<int>(names.size() + 1), static_cast<int>(flags.size()),
                            static_cast<int>(numbers.size()), static_cast<int>(offsets.size()),
                            static_cast<int>(table.size())});
  out += names + '\0' + flags;
  if (out.size() % 2) out.push_back('\0');
  for (const std::int64_t n : numbers) {
    const auto value = static_cast<std::uint32_t>(n);
    for (int byte = 0; byte < (wide ? 4 : 2); ++byte) out.push_back(static_cast<char>(value >> (8 * byte)));
  }
  for (const int offset : offsets) out += Shorts({offset});
  return out + table;
}

// The oddities read as the terminfo library reads them, the entry written
// into a folder of its own for the library to load (it reports "corrupt
// data" for the offsets past the table, and loads the entry all the same).
TEST(CompiledTerminfo, OddValuesReadAsTheLibraryReadsThem) {
  const std::string folder = testing::TempDir() + "vellorin-odd-terminfo";
  std::filesystem::create_directories(folder + "/v");
  for (const bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "32-bit numbers" : "16-bit numbers");
    const std::string bytes = OddEntry(wide);
    std::ofstream(folder + "/v/vellorin-odd", std::ios::binary) << bytes;
    const auto ours = CompiledTerminfo::Read(bytes);
    ASSERT_TRUE(ours.has_value());
    const auto library = test::LibraryEntry::Load(folder, "vellorin-odd");
    ASSERT_TRUE(library.has_value());
    for (const char* flag : {"bw", "am", "xsb", "xhp", "xenl", "mir"}) {
      EXPECT_EQ(ours->Flag(flag), library->Flag(flag)) << flag;
    }
    for (const char* number : {"it", "lh", "lm", "xmc", "colors", "pairs"}) {
      EXPECT_EQ(ours->Number(number), library->Number(number)) << number;
    }
    for (const char* string : {"cbt", "bel", "cr", "csr", "tbc", "clear", "el"}) {
      EXPECT_EQ(ours->String(string), library->String(string)) << string;
    }
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace vellorin
