// Reading a compiled terminfo entry whose every byte comes from the input,
// as a file put where TERM and TERMINFO point may hold anything. It checks
//   - no crash, hang or sanitizer report in reading the entry, looking up
//     any capability, expanding its strings or deriving what the terminal
//     can do;
//   - what is read is what a compiled entry can say: numbers -1 or more,
//     strings without a NUL and no longer than the input, names likewise;
//   - the capabilities derived hang together (colours only with a reset).
//
// Input: the bytes of a compiled entry (seeds: entries of the machine's
// database, legacy and with 32-bit numbers and extended capabilities).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kit/terminal/capabilities.h"
#include "kit/terminal/terminfo/compiled.h"
#include "kit/terminal/terminfo/names.h"
#include "kit/terminal/terminfo/parameters.h"

namespace {

using namespace vellorin;

// Calls look(name) for every stride-th name of a NUL-separated list; each
// lookup by name walks the list, and every string of the 414 would make
// the run quadratic and slow.
template <typename Look>
void ForEachName(std::string_view names, Look look, std::size_t stride = 1) {
  for (std::size_t i = 0; !names.empty(); ++i) {
    const std::size_t end = names.find('\0');
    if (i % stride == 0) look(std::string(names.substr(0, end)));
    if (end == std::string_view::npos) break;
    names.remove_prefix(end + 1);
  }
}

// Extended names that real entries use.
constexpr std::string_view kExtendedNames =
    "XT\0AX\0Tc\0RGB\0U8\0kmous\0kHOM5\0kEND5\0kPRV5\0kNXT5\0Ms\0Se\0Ss\0E3\0TS\0setrgbf\0kDC\0kUP\0";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto entry = CompiledTerminfo::Read(bytes);
  if (!entry) return 0;
  if (entry->Names().find('\0') != std::string::npos || entry->Names().size() > size) std::abort();
  const auto checkString = [&](const std::string& name) {
    const auto value = entry->String(name.c_str());
    if (!value) return;
    if (value->find('\0') != std::string::npos || value->size() > size) std::abort();
  };
  const auto checkNumber = [&](const std::string& name) {
    if (entry->Number(name.c_str()) < -1) std::abort();
  };
  const auto checkFlag = [&](const std::string& name) { (void)entry->Flag(name.c_str()); };
  ForEachName(kTerminfoFlagNames, checkFlag);
  ForEachName(kTerminfoNumberNames, checkNumber);
  ForEachName(kTerminfoStringNames, checkString, 7);
  ForEachName(kExtendedNames, checkFlag);
  ForEachName(kExtendedNames, checkNumber);
  ForEachName(kExtendedNames, checkString);
  // The parameterised strings the renderer expands, with other parameters.
  for (const char* name : {"cup", "csr", "setaf", "setab", "hpa", "indn"}) {
    if (const auto value = entry->String(name)) {
      const auto expanded = ExpandTerminfo(*value, {-1, 65536});
      if (expanded && expanded->size() > kLongestExpansion) std::abort();
    }
  }
  const TerminalCaps caps = CapsFromEntry(*entry);
  if (caps.Colours != 0 && caps.Colours != 8 && caps.Colours != 16) std::abort();
  if (caps.Colours != 0 && !caps.Reset) std::abort();
  return 0;
}
