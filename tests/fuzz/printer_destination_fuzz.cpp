// Choosing where a printout goes from any VELLORIN_PRINTER value, any
// build-time setting, any PATH and any set of programs on the disk. It checks
//   - the environment's value wins when it is set and not empty;
//   - "|" and what follows, however odd, is a command, taken as it stands;
//   - "spooler" finds lp before lpr, each the first of its name along the
//     search path, and falls back to the device when neither is there;
//   - anything else is a path, taken as it stands;
//   - no candidate path is built past the buffer (AddressSanitizer), and a
//     program found is one the test said may be run, called lp or lpr.
//
// Input: fields separated by NUL bytes: a flag byte ('u' leaves the
// environment unset) and the environment's value, the build-time setting,
// the search path, then the paths of the programs that exist.
#include <limits.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/printing/destination.h"

namespace {

using namespace vellorin::stub;

// The programs of the current input: a plain function cannot hold state.
std::set<std::string>& Programs() {
  static std::set<std::string> programs;
  return programs;
}

bool IsProgram(const char* path) {
  return Programs().count(path) > 0;
}

std::vector<std::string> Fields(std::string_view input) {
  std::vector<std::string> fields;
  while (true) {
    const std::size_t end = std::min(input.find('\0'), input.size());
    fields.emplace_back(input.substr(0, end));
    if (end == input.size()) return fields;
    input.remove_prefix(end + 1);
  }
}

// The first program of that name along the path, found the slow, plain way.
std::string Expected(std::string_view name, std::string_view searchPath) {
  std::size_t start = 0;
  while (true) {
    const std::size_t end = std::min(searchPath.find(':', start), searchPath.size());
    std::string folder(searchPath.substr(start, end - start));
    if (folder.empty()) folder = ".";
    // A path that would not fit the system's limit with a slash added is
    // never tried: it could not be run.
    const std::string candidate = folder + (folder.back() == '/' ? "" : "/") + std::string(name);
    if (folder.size() + 1 + name.size() < PATH_MAX && IsProgram(candidate.c_str())) return candidate;
    if (end == searchPath.size()) return {};
    start = end + 1;
  }
}

void CheckSpooler(const PrinterDestination& chosen, std::string_view searchPath) {
  const std::string lp = Expected("lp", searchPath);
  const std::string lpr = Expected("lpr", searchPath);
  if (!lp.empty()) {
    if (chosen != PrinterDestination{PrinterKind::Program, lp}) std::abort();
  } else if (!lpr.empty()) {
    if (chosen != PrinterDestination{PrinterKind::Program, lpr}) std::abort();
  } else if (chosen != PrinterDestination{PrinterKind::Device, std::string(kFallbackDevice)}) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> fields = Fields(std::string_view(reinterpret_cast<const char*>(data), size));
  fields.resize(std::max<std::size_t>(fields.size(), 3));
  const bool unset = !fields[0].empty() && fields[0][0] == 'u';
  const std::string environment = fields[0].empty() ? std::string() : fields[0].substr(1);
  const std::string& buildTime = fields[1];
  const std::string& searchPath = fields[2];
  Programs() = std::set<std::string>(fields.begin() + 3, fields.end());

  const std::string_view setting = PrinterSetting(unset ? nullptr : environment.c_str(), buildTime);
  if (setting !=
      (!unset && !environment.empty() ? std::string_view(environment) : std::string_view(buildTime))) {
    std::abort();
  }
  const PrinterDestination chosen = ChoosePrinterDestination(setting, searchPath, IsProgram);
  if (setting.starts_with('|')) {
    if (chosen != PrinterDestination{PrinterKind::Command, std::string(setting.substr(1))}) std::abort();
  } else if (setting == kSpoolerSetting) {
    CheckSpooler(chosen, searchPath);
  } else if (chosen != PrinterDestination{PrinterKind::Device, std::string(setting)}) {
    std::abort();
  }
  return 0;
}
