/*
 * Computes the SHA-256 of a file's first bytes through OpenSSL's EVP interface, and writes digests
 * as hexadecimal text or reads them back. DigestOfPrefix feeds each piece that ForEachPiece reads
 * into one context, which DigestContext frees on every return.
 */
#include "pack/viewer_digest.h"

#include <openssl/evp.h>

#include <cerrno>
#include <string_view>

#include "pack/packed_file.h"

namespace vellorin::pack {
namespace {

// The library's digest context, freed on every way out.
class DigestContext {
 public:
  // EVP_MD_CTX_new may give null, which DigestOfPrefix checks through get(); copying is deleted so
  // that the context is freed once.
  DigestContext() : context_(EVP_MD_CTX_new()) {}
  DigestContext(const DigestContext&) = delete;
  DigestContext& operator=(const DigestContext&) = delete;
  ~DigestContext() { EVP_MD_CTX_free(context_); }
  EVP_MD_CTX* get() const { return context_; }

 private:
  EVP_MD_CTX* context_;
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<Sha256> DigestOfPrefix(int fd, std::int64_t length) {
  DigestContext context;
  if (context.get() == nullptr || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
    // A context that cannot be created or initialised is reported as ENOMEM.
    errno = ENOMEM;
    return std::nullopt;
  }
  bool digested = true;
  const bool read = ForEachPiece(fd, 0, length, [&](std::string_view piece) {
    // Once an update fails, the && skips later updates while the reading goes on; the failure is
    // reported after it.
    digested = digested && EVP_DigestUpdate(context.get(), piece.data(), piece.size()) == 1;
  });
  // A failed read returns with errno as the reader left it.
  if (!read) return std::nullopt;
  Sha256 digest{};
  unsigned int size = 0;
  // The finished digest must fill exactly the 32 bytes of Sha256; anything else is reported as
  // EIO.
  if (!digested || EVP_DigestFinal_ex(context.get(), digest.data(), &size) != 1 || size != digest.size()) {
    errno = EIO;
    return std::nullopt;
  }
  return digest;
}

std::string HexDigest(const Sha256& digest) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string hex;
  hex.reserve(digest.size() * 2);
  for (const std::uint8_t byte : digest) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0F];
  }
  return hex;
}

std::optional<Sha256> ParseHexDigest(const std::string& hex) {
  Sha256 digest{};
  if (hex.size() != digest.size() * 2) return std::nullopt;
  for (std::size_t i = 0; i < digest.size(); ++i) {
    // Two digits make one byte, high digit first: "a0" gives 10*16+0 = 160. Any non-hex digit, or
    // a length other than 64, gives nothing.
    const int high = HexValue(hex[2 * i]);
    const int low = HexValue(hex[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    digest[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return digest;
}

}  // namespace vellorin::pack
