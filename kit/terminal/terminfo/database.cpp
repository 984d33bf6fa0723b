#include "kit/terminal/terminfo/database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <utility>

namespace vellorin {
namespace {

// The system's folder, which an empty entry of TERMINFO_DIRS stands for.
constexpr std::string_view kSystemFolder = "/usr/share/terminfo";
constexpr std::array<std::string_view, 4> kSystemFolders = {
    "/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/usr/lib/terminfo"};

bool IsSet(const char* value) { return value != nullptr && *value != '\0'; }

// The whole of a regular file, refused where it is longer than limit. The
// file is opened without waiting, so that a FIFO put where an entry belongs
// cannot stop the program, and is then refused as not a regular file.
std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t limit) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> contents;
  struct stat status {};
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && static_cast<std::size_t>(status.st_size) <= limit) {
    std::string data;
    std::array<char, 4096> buffer;
    for (;;) {
      const ssize_t count = read(fd, buffer.data(), buffer.size());
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) break;
      if (count == 0) {
        contents = std::move(data);
        break;
      }
      data.append(buffer.data(), static_cast<std::size_t>(count));
      if (data.size() > limit) break;  // the file grew while being read
    }
  }
  close(fd);
  return contents;
}

// A folder named twice is searched where it comes first, as the library does.
void AddFolder(std::vector<std::string>& folders, std::string folder) {
  for (const std::string& known : folders) {
    if (known == folder) return;
  }
  folders.push_back(std::move(folder));
}

}  // namespace

TerminfoEnvironment TerminfoEnvironment::OfProcess() {
  return {std::getenv("TERMINFO"), std::getenv("HOME"), std::getenv("TERMINFO_DIRS")};
}

std::vector<std::string> TerminfoFolders(const TerminfoEnvironment& environment) {
  std::vector<std::string> folders;
  if (IsSet(environment.terminfo)) AddFolder(folders, environment.terminfo);
  if (IsSet(environment.home)) AddFolder(folders, std::string(environment.home) + "/.terminfo");
  if (environment.terminfoDirs != nullptr) {
    std::string_view list = environment.terminfoDirs;
    for (;;) {
      const std::size_t colon = list.find(':');
      const std::string_view folder = list.substr(0, colon);
      AddFolder(folders, std::string(folder.empty() ? kSystemFolder : folder));
      if (colon == std::string_view::npos) break;
      list.remove_prefix(colon + 1);
    }
  }
  for (const std::string_view folder : kSystemFolders) AddFolder(folders, std::string(folder));
  return folders;
}

std::optional<std::string> ReadTerminfoFile(const std::string& folder, std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
  constexpr char kHex[] = "0123456789abcdef";
  const auto first = static_cast<unsigned char>(name[0]);
  const std::string leaves[] = {std::string(1, name[0]), {kHex[first >> 4], kHex[first & 0xf]}};
  for (const std::string& leaf : leaves) {
    auto bytes = ReadRegularFile(folder + "/" + leaf + "/" + std::string(name), CompiledTerminfo::kLongest);
    if (bytes) return bytes;
  }
  return std::nullopt;
}

std::optional<CompiledTerminfo> FindTerminfo(std::string_view name, const TerminfoEnvironment& environment) {
  for (const std::string& folder : TerminfoFolders(environment)) {
    const auto bytes = ReadTerminfoFile(folder, name);
    if (!bytes) continue;
    if (auto entry = CompiledTerminfo::Read(*bytes)) return entry;
  }
  return std::nullopt;
}

}  // namespace vellorin
