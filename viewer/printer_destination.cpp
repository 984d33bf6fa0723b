#include "viewer/printer_destination.h"

namespace vellorin::stub {

std::string_view PrinterSetting(const char* environmentValue, std::string_view buildTimeSetting) {
  if (environmentValue != nullptr && environmentValue[0] != '\0') return environmentValue;
  return buildTimeSetting;
}

std::string FindProgram(std::string_view name, std::string_view searchPath,
                        const ProgramTest& isProgram) {
  while (true) {
    const std::size_t colon = searchPath.find(':');
    std::string folder(searchPath.substr(0, colon));
    if (folder.empty()) folder = ".";
    std::string candidate = folder + (folder.ends_with('/') ? "" : "/") + std::string(name);
    if (isProgram(candidate)) return candidate;
    if (colon == std::string_view::npos) return {};
    searchPath.remove_prefix(colon + 1);
  }
}

PrinterDestination ChoosePrinterDestination(std::string_view setting, std::string_view searchPath,
                                            const ProgramTest& isProgram) {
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
