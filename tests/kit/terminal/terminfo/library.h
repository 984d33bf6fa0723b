// The terminfo library's reading of entries, which the programs' own reader
// is compared with. Kept apart so that the library's header, which defines
// a macro for every capability name, reaches no other test.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/terminal/capabilities.h"
#include "kit/terminal/terminfo/parameters.h"

namespace vellorin::test {

// The entry the library loads for name when $TERMINFO is folder, as
// setupterm leaves it; unloaded when this goes.
class LibraryEntry final : public TerminfoEntry {
 public:
  // Nothing where setupterm refuses the entry.
  static std::optional<LibraryEntry> Load(const std::string& folder, const std::string& name);
  LibraryEntry(LibraryEntry&& other) noexcept;
  LibraryEntry(const LibraryEntry&) = delete;
  ~LibraryEntry() override;

  bool Flag(const char* name) const override;
  int Number(const char* name) const override;
  std::optional<std::string> String(const char* name) const override;

  // The names of the entry's extended flags, numbers and strings.
  std::vector<std::string> ExtendedFlags() const;
  std::vector<std::string> ExtendedNumbers() const;
  std::vector<std::string> ExtendedStrings() const;

 private:
  explicit LibraryEntry(void* terminal) : terminal_(terminal) {}
  void Select() const;
  void* terminal_;
};

// The library's tables of standard names.
std::vector<std::string> LibraryFlagNames();
std::vector<std::string> LibraryNumberNames();
std::vector<std::string> LibraryStringNames();

// tiparm's expansion of a capability with integer parameters, its static
// variables (%PA..%PZ, which it keeps from call to call) cleared first.
std::optional<std::string> LibraryExpand(const std::string& capability, const TerminfoParameters& parameters);

// The compiled entries of the machine's terminfo database: every file of
// /etc/terminfo, /lib/terminfo and /usr/share/terminfo, with its folder;
// each under every name it has (aliases are links), or under one alone.
struct DatabaseFile {
  std::string folder;
  std::string name;
  std::string path;
};
std::vector<DatabaseFile> DatabaseFiles(bool oneNamePerFile = false);

}  // namespace vellorin::test
