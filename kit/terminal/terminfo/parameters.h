// Putting integer parameters into a terminfo string: the stack language of
// terminfo(5) (%p1..%p9, %d and its printf-like flags and width, %c, %i,
// %{n}, %'c', arithmetic and logic, %? %t %e %;, %P and %g variables, %%),
// giving what the terminfo library's tiparm gives for the same integers.
// Strings that take a string parameter (%s, %l) are refused: none that the
// programs send does, and the library would read the integers as pointers.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vellorin {

// Nine parameters, as a capability may name; those not given are 0.
using TerminfoParameters = std::array<int, 9>;

// The capability with its parameters put in; nothing where it takes a
// string parameter, or where the result would be longer than any sequence
// a terminal is sent (kLongestExpansion).
std::optional<std::string> ExpandTerminfo(std::string_view capability, const TerminfoParameters& parameters);

inline constexpr std::size_t kLongestExpansion = 4096;

// Whether a %s or %l conversion appears, with any flags, width or precision
// between ("%5s", "%:-10s", "%049l").
bool TakesStringParameter(std::string_view capability);

}  // namespace vellorin
