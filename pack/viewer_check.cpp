/*
 * Decides whether the viewer part of a packed file is a build this tool knows, and prints one
 * verdict line per file for the verify command. VerifyCommand runs Verify on each path; Verify
 * opens the file, reads its layout with ReadPackedFile, digests the viewer prefix through
 * CheckViewer and closes the descriptor before printing. Every file name first passes through
 * PrintableName, so that bytes in a name cannot act on the terminal. VerdictLine writes either the
 * genuine line with the known version and architecture or the warning with the viewer's size and
 * digest.
 */
#include "pack/viewer_check.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string_view>

namespace vellorin::pack {

std::optional<ViewerCheck> CheckViewer(int fd, const PackedFile& file) {
  // Answered without reading: TooLarge, with an empty digest and no match, so an oversized file is
  // never hashed.
  if (file.ViewerLength > MaxViewerLength) return ViewerCheck{{}, std::nullopt, true};
  const std::optional<Sha256> digest = DigestOfPrefix(fd, file.ViewerLength);
  if (!digest) return std::nullopt;
  return ViewerCheck{*digest, FindKnownViewer(*digest)};
}

namespace {

// The length of the valid UTF-8 character at name[i] that is not a control
// character of its own (C1 controls move cursors too); 0 when there is none.
std::size_t PrintableCharacterAt(std::string_view name, std::size_t i) {
  const auto lead = static_cast<unsigned char>(name[i]);
  std::size_t length = 0;
  char32_t value = 0;
  // C0 and C1 would only begin overlong two-byte forms and F5 or above would lead past U+10FFFF,
  // so none of them is a lead; a lone continuation byte also gives 0.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the name counts as no character.
  if (name.size() - i < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto byte = static_cast<unsigned char>(name[i + k]);
    if ((byte & 0xC0) != 0x80) return 0;
    value = value << 6 | (byte & 0x3F);
  }
  // The lowest value each length may encode; E0 80 80 decodes to 0, below 0x800, and is refused as
  // overlong.
  const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  const bool character = value >= smallest[length] && (value < 0xD800 || value > 0xDFFF) && value <= 0x10FFFF;
  // Surrogates and values past U+10FFFF are refused, and so are the C1 controls below 0xA0 even
  // when well formed: C2 85 is shown as \xc2\x85.
  return character && value >= 0xA0 ? length : 0;
}

}  // namespace

std::string PrintableName(const std::string& name) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string shown;
  for (std::size_t i = 0; i < name.size();) {
    const auto byte = static_cast<unsigned char>(name[i]);
    // The backslash is escaped as well, so a literal "\x41" in a name cannot pass for an escape.
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      shown += name[i++];
    } else if (const std::size_t length = byte >= 0x80 ? PrintableCharacterAt(name, i) : 0) {
      shown.append(name, i, length);
      i += length;
    } else {
      // Only the first byte of a refused sequence is escaped and the scan moves on by one, so FF
      // 41 is shown as \xff followed by A.
      shown += "\\x";
      shown += kDigits[byte >> 4];
      shown += kDigits[byte & 0x0F];
      ++i;
    }
  }
  return shown;
}

std::string VerdictLine(const std::string& name, const PackedFile& file, const ViewerCheck& check) {
  // What the file carries besides its viewer is data, named only by size.
  const std::string carries = "text of " + std::to_string(file.TextLength()) + " bytes, " +
                              (file.Password().empty() ? "no password" : "password protected");
  if (check.Known) {
    return name + ": genuine viewer " + check.Known->Version + " for " + check.Known->Arch + " (" + carries + "): " +
           std::string(GenuineMeans);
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
  // Saved before close, which may change errno, because CheckViewer reports a read failure only
  // through errno.
  const int readError = errno;
  close(fd);
  // When ReadPackedFile finds no packed file, check was never taken, so the branch below is
  // reached only when CheckViewer itself failed.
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
  // Verify comes first in the && so that every file is checked and reported after a failure too;
  // an empty list of files gives 0.
  for (const std::string& file : files) allGenuine = Verify(file) && allGenuine;
  return allGenuine ? 0 : 1;
}

}  // namespace vellorin::pack
