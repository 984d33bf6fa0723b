#include "viewer/printer_destination.h"

#include <limits.h>

#include <algorithm>

namespace vellorin::stub {

std::string_view PrinterSetting(const char* environmentValue, std::string_view buildTimeSetting) {
  if (environmentValue != nullptr && environmentValue[0] != '\0') return environmentValue;
  return buildTimeSetting;
}

// The candidates are put together in a buffer of the largest path Linux
// takes: a longer one could not be run anyway.
std::string FindProgram(std::string_view name, std::string_view searchPath, ProgramTest isProgram) {
  for (std::size_t start = 0;;) {
    const std::size_t end = std::min(searchPath.find(':', start), searchPath.size());
    std::string_view folder = searchPath.substr(start, end - start);
    if (folder.empty()) folder = ".";
    char candidate[PATH_MAX];
    if (folder.size() + 1 + name.size() < sizeof candidate) {
      char* tail = std::copy(folder.begin(), folder.end(), candidate);
      if (folder.back() != '/') *tail++ = '/';
      *std::copy(name.begin(), name.end(), tail) = '\0';
      if (isProgram(candidate)) return candidate;
    }
    if (end == searchPath.size()) return {};
    start = end + 1;
  }
}

PrinterDestination ChoosePrinterDestination(std::string_view setting, std::string_view searchPath,
                                            ProgramTest isProgram) {
  if (setting.starts_with('|')) return {PrinterKind::Command, std::string(setting.substr(1))};
  if (setting != kSpoolerSetting) return {PrinterKind::Device, std::string(setting)};
  // lp first: where both are installed, lpr is usually the compatibility
  // front end of the same spooler.
  for (const std::string_view program : {"lp", "lpr"}) {
    std::string path = FindProgram(program, searchPath, isProgram);
    if (!path.empty()) return {PrinterKind::Program, std::move(path)};
  }
  return {PrinterKind::Device, std::string(kFallbackDevice)};
}

}  // namespace vellorin::stub
