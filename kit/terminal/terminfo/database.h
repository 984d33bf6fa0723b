// Finding a terminal's compiled entry in the terminfo database, in the
// order the terminfo library searches: $TERMINFO, ~/.terminfo, each folder
// of $TERMINFO_DIRS (an empty one meaning the system's own), then
// /etc/terminfo, /lib/terminfo, /usr/share/terminfo and /usr/lib/terminfo.
// A folder keeps an entry under its first character (x/xterm) or, where
// file names ignore case, under that character in hex (78/xterm).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/terminal/terminfo/compiled.h"

namespace vellorin {

// The variables that choose the folders; a null pointer is one not set.
struct TerminfoEnvironment {
  const char* terminfo = nullptr;      // TERMINFO
  const char* home = nullptr;          // HOME
  const char* terminfoDirs = nullptr;  // TERMINFO_DIRS

  static TerminfoEnvironment OfProcess();
};

// The folders to search, in order, each once.
std::vector<std::string> TerminfoFolders(const TerminfoEnvironment& environment);

// The bytes of the entry of this name in folder under either layout: a
// regular file no longer than any compiled entry. name must be a plain
// terminal name, without '/'.
std::optional<std::string> ReadTerminfoFile(const std::string& folder, std::string_view name);

// The first entry of this name, in the order of the folders, that is a whole
// compiled entry; one that is not does not hide those after it.
std::optional<CompiledTerminfo> FindTerminfo(std::string_view name, const TerminfoEnvironment& environment);

}  // namespace vellorin
