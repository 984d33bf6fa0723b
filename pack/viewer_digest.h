// The SHA-256 digest of a self-displaying file's viewer part: every byte in
// front of the display settings. A reader compares it with the published
// digests of genuine viewers before running a file received from someone.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace vellorin::pack {

using Sha256 = std::array<std::uint8_t, 32>;

// The digest of the first length bytes of fd; nothing, with errno set, when
// they cannot all be read.
std::optional<Sha256> DigestOfPrefix(int fd, std::int64_t length);

// 64 lower-case hexadecimal digits, as sha256sum prints them.
std::string HexDigest(const Sha256& digest);

// The digest written as 64 hexadecimal digits (either case); nothing for
// anything else.
std::optional<Sha256> ParseHexDigest(const std::string& hex);

}  // namespace vellorin::pack
