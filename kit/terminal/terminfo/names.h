// The standard capability names of terminfo, in the order in which a
// compiled entry stores their values: an entry holds the values alone, and a
// value's place in its section says which capability it is.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace vellorin {

// Each list is the names one after another, every one ended by a NUL. They
// are the terminfo library's own tables (scripts/terminfo-tables).
extern const std::string_view kTerminfoFlagNames;
extern const std::string_view kTerminfoNumberNames;
extern const std::string_view kTerminfoStringNames;

// The place of name in one of the lists; nothing for a name it does not hold,
// such as an extended capability's.
std::optional<std::size_t> TerminfoNameIndex(std::string_view names, std::string_view name);

}  // namespace vellorin
