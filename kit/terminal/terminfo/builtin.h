// Descriptions of the common terminals carried in the programs, for
// containers and small systems that have no terminfo database or not the
// entry of the terminal in use. Each is the terminal's compiled entry from
// Debian's database, with the capabilities the programs read; an entry
// found in a database is always used before it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellorin {

// The compiled entry built in for the terminal of this name.
std::optional<std::string> BuiltinTerminfo(std::string_view name);

// The terminals that have one.
std::vector<std::string_view> BuiltinTerminfoNames();

}  // namespace vellorin
