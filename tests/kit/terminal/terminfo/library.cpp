/*
 * Reads terminfo entries through the terminfo library, so that the programs' own reader can be
 * compared with it. Load points $TERMINFO at a folder and unsets TERMINFO_DIRS in the process
 * environment, then calls setupterm. Each LibraryEntry owns the TERMINAL it returns. Because the
 * library's query functions read the current terminal, every query first makes its own entry
 * current, so several entries can be alive at once. The library's standard name tables and its
 * tiparm expansion are wrapped as well, and DatabaseFiles lists every compiled entry in the system
 * folders.
 */
#include "tests/kit/terminal/terminfo/library.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <utility>

// The library's header defines a macro for every capability name; it comes
// last so that none of them reaches the code above.
#include <term.h>

namespace vellorin::test {
namespace {

// $TERMINFO names the folder searched first; the others stay out of the way.
void UseFolder(const std::string& folder) {
  setenv("TERMINFO", folder.c_str(), 1);
  unsetenv("TERMINFO_DIRS");
}

TERMINAL* Setup(const std::string& folder, const std::string& name, int* error) {
  UseFolder(folder);
  // A non-zero return means setupterm refused the entry, with error holding its reason; on success
  // cur_term is the terminal it just loaded.
  if (setupterm(name.c_str(), STDOUT_FILENO, error) != 0) return nullptr;
  return cur_term;
}

std::vector<std::string> Names(const char* const* table) {
  std::vector<std::string> names;
  // The library's name tables end with a null pointer.
  for (; *table != nullptr; ++table) names.emplace_back(*table);
  return names;
}

}  // namespace

std::optional<LibraryEntry> LibraryEntry::Load(const std::string& folder, const std::string& name) {
  int error = 0;
  TERMINAL* terminal = Setup(folder, name, &error);
  if (terminal == nullptr) return std::nullopt;
  return LibraryEntry(terminal);
}

// The moved-from object is left holding nullptr, so only one destructor frees the terminal.
LibraryEntry::LibraryEntry(LibraryEntry&& other) noexcept : terminal_(std::exchange(other.terminal_, nullptr)) {}

LibraryEntry::~LibraryEntry() {
  if (terminal_ != nullptr) del_curterm(static_cast<TERMINAL*>(terminal_));
}

void LibraryEntry::Select() const { set_curterm(static_cast<TERMINAL*>(terminal_)); }

bool LibraryEntry::Flag(const char* name) const {
  Select();
  // tigetflag gives -1 for a name that is no flag and 0 for an absent one, and both read as false.
  return tigetflag(name) > 0;
}

int LibraryEntry::Number(const char* name) const {
  Select();
  const int value = tigetnum(name);
  // Absent (-1), cancelled (-2) and not-a-number results all become -1.
  return value >= 0 ? value : -1;
}

std::optional<std::string> LibraryEntry::String(const char* name) const {
  Select();
  const char* value = tigetstr(name);
  // tigetstr gives (char*)-1 for a name that is no string capability and null for an absent or
  // cancelled one; both become nothing.
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return std::nullopt;
  return std::string(value);
}

std::vector<std::string> LibraryEntry::ExtendedFlags() const {
  const TERMTYPE& type = static_cast<TERMINAL*>(terminal_)->type;
  // ext_Names lists the extended flag names, then the number names, then the string names, so each
  // kind is a slice taken by the counts.
  return {type.ext_Names, type.ext_Names + type.ext_Booleans};
}

std::vector<std::string> LibraryEntry::ExtendedNumbers() const {
  const TERMTYPE& type = static_cast<TERMINAL*>(terminal_)->type;
  return {type.ext_Names + type.ext_Booleans, type.ext_Names + type.ext_Booleans + type.ext_Numbers};
}

std::vector<std::string> LibraryEntry::ExtendedStrings() const {
  const TERMTYPE& type = static_cast<TERMINAL*>(terminal_)->type;
  const int first = type.ext_Booleans + type.ext_Numbers;
  return {type.ext_Names + first, type.ext_Names + first + type.ext_Strings};
}

std::vector<std::string> LibraryFlagNames() { return Names(boolnames); }
std::vector<std::string> LibraryNumberNames() { return Names(numnames); }
std::vector<std::string> LibraryStringNames() { return Names(strnames); }

std::optional<std::string> LibraryExpand(const std::string& capability, const TerminfoParameters& p) {
  // Builds "%{0}%PA%{0}%PB...%{0}%PZ", which stores zero in each of the 26 static variables.
  static const std::string clearStatics = [] {
    std::string s;
    for (char c = 'A'; c <= 'Z'; ++c) s += std::string("%{0}%P") + c;
    return s;
  }();
  tiparm(clearStatics.c_str());
  // All nine parameters are always passed, whatever the capability uses.
  const char* result = tiparm(capability.c_str(), p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]);
  if (result == nullptr) return std::nullopt;
  return std::string(result);
}

std::vector<DatabaseFile> DatabaseFiles(bool oneNamePerFile) {
  std::vector<DatabaseFile> files;
  std::set<std::pair<dev_t, ino_t>> seen;  // one name of each file: aliases are links
  for (const char* folder : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
      // is_regular_file follows symbolic links, so entries linked in from another folder are kept;
      // folders and other kinds are skipped.
      if (!it->is_regular_file(error)) continue;  // follows the links between the folders
      const std::filesystem::path path = it->path();
      // Keeps only files exactly two levels down, as folder/leaf/name.
      if (path.parent_path().parent_path() != folder) continue;
      files.push_back({folder, path.filename().string(), path.string()});
    }
  }
  // Sorting by path makes the order the same on every run, and decides which name of a linked file
  // is kept below.
  std::sort(files.begin(), files.end(), [](const DatabaseFile& a, const DatabaseFile& b) { return a.path < b.path; });
  if (!oneNamePerFile) return files;
  std::erase_if(files, [&](const DatabaseFile& file) {
    struct stat status {};
    // A file whose stat fails is dropped, as is every later path to a device and inode already
    // seen.
    return stat(file.path.c_str(), &status) != 0 || !seen.insert({status.st_dev, status.st_ino}).second;
  });
  return files;
}

}  // namespace vellorin::test

// The terminfo library keeps some of what setupterm allocates for good, most
// of all for the entries it refuses; the sanitizer's leak check is told so.
extern "C" const char* __lsan_default_suppressions() { return "leak:libtinfo.so\n"; }
