#include "pack/viewer_check.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string_view>

namespace vellorin::pack {

std::optional<ViewerCheck> CheckViewer(int fd, const PackedFile& file) {
  if (file.ViewerLength > MaxViewerLength) return ViewerCheck{{}, std::nullopt, true};
  const std::optional<Sha256> digest = DigestOfPrefix(fd, file.ViewerLength);
  if (!digest) return std::nullopt;
  return ViewerCheck{*digest, FindKnownViewer(*digest)};
}

std::string PrintableName(const std::string& name) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string shown;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '\\') {
      shown += "\\x";
      shown += kDigits[byte >> 4];
      shown += kDigits[byte & 0x0F];
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string VerdictLine(const std::string& name, const PackedFile& file, const ViewerCheck& check) {
  // What the file carries besides its viewer is data, named only by size.
  const std::string carries = "text of " + std::to_string(file.TextLength()) + " bytes, " +
                              (file.Password().empty() ? "no password" : "password protected");
  if (check.Known) {
    return name + ": genuine viewer " + check.Known->Version + " for " + check.Known->Arch + " (" + carries + ")";
  }
  const std::string digest = check.TooLarge ? "far larger than any viewer" : "SHA-256 " + HexDigest(check.Digest);
  return name + ": the viewer (" + std::to_string(file.ViewerLength) + " bytes, " + digest +
         ") is not one vellorin-pack knows: do not run this file";
}

namespace {

// The verdict on one file, and whether its viewer is genuine.
bool Verify(const std::string& path) {
  const std::string name = PrintableName(path);
  std::string problem;
  const int fd = OpenRegularFile(path, problem);
  if (fd < 0) {
    std::cout << name << ": cannot be checked: " << problem << "\n";
    return false;
  }
  const PackedFileReading reading = ReadPackedFile(fd);
  std::optional<ViewerCheck> check;
  if (reading.File) check = CheckViewer(fd, *reading.File);
  const int readError = errno;
  close(fd);
  if (!reading.File) {
    std::cout << name << ": " << reading.Problem << "\n";
    return false;
  }
  if (!check) {
    std::cout << name << ": cannot be checked: " << std::strerror(readError) << "\n";
    return false;
  }
  std::cout << VerdictLine(name, *reading.File, *check) << "\n";
  return check->Known.has_value();
}

}  // namespace

int VerifyCommand(const std::vector<std::string>& files) {
  bool allGenuine = true;
  for (const std::string& file : files) allGenuine = Verify(file) && allGenuine;
  return allGenuine ? 0 : 1;
}

}  // namespace vellorin::pack
