#include "viewer/printing/destination.h"

#include <limits.h>

#include <algorithm>
#include <cstdint>

namespace vellorin::stub {
namespace {

// The length of the well-formed UTF-8 character that text starts with, or 0
// when it does not start with one: overlong forms, surrogates and code
// points beyond U+10FFFF are not UTF-8, and a spooler refuses a title that
// holds them.
std::size_t Utf8CharLength(std::string_view text) {
  const auto lead = static_cast<std::uint8_t>(text[0]);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  char32_t u = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<std::uint8_t>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    u = (u << 6) | (next & 0x3F);
  }
  if (length == 3 && (u < 0x800 || (u >= 0xD800 && u <= 0xDFFF))) return 0;
  if (length == 4 && (u < 0x10000 || u > 0x10FFFF)) return 0;
  return length;
}

// C0, DEL and C1: in a job list or a PDF's title they would be taken as
// commands by whatever shows the title.
bool IsControl(std::string_view character) {
  const auto lead = static_cast<std::uint8_t>(character[0]);
  if (character.size() == 1) return lead < 0x20 || lead == 0x7F;
  return lead == 0xC2 && static_cast<std::uint8_t>(character[1]) < 0xA0;
}

std::string_view LastPart(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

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

std::string JobTitle(std::string_view startedAs) {
  std::string title;
  for (std::string_view name = LastPart(startedAs); !name.empty();) {
    const std::size_t length = Utf8CharLength(name);
    const std::string_view character = name.substr(0, std::max<std::size_t>(length, 1));
    const bool replaced = length == 0 || IsControl(character);
    if (title.size() + (replaced ? 1 : length) > kJobTitleLimit) break;
    if (replaced) {
      title.push_back('?');
    } else {
      title.append(character);
    }
    name.remove_prefix(character.size());
  }
  return title;
}

std::vector<std::string> SpoolerArguments(std::string_view program, std::string_view title) {
  const std::string_view name = LastPart(program);
  std::vector<std::string> arguments{std::string(name)};
  // Any other program's options are unknown: it is given no title.
  const std::string_view option = name == "lp" ? "-t" : name == "lpr" ? "-T" : "";
  if (!option.empty() && !title.empty()) {
    arguments.emplace_back(option);
    arguments.emplace_back(title);
  }
  return arguments;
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
