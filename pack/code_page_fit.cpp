#include "pack/code_page_fit.h"

#include <utf8proc.h>

#include <cstring>
#include <string>

#include "kit/text/cp437.h"
#include "pack/composed_form.h"
#include "pack/cp437_target.h"

namespace vellorin::pack {
namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
constexpr char32_t kByteOrderMark = 0xFEFF;
constexpr char32_t kFirstMark = 0x300;

// The composed form of a character, alone or after the starter before it,
// when it is one character; 0 otherwise. The library decomposes and orders
// the marks first, as composition needs.
char32_t ComposedCharacter(char32_t starter, char32_t c) {
  std::string utf8;
  if (starter != 0) cp437::AppendCodePoint(utf8, starter);
  cp437::AppendCodePoint(utf8, c);
  constexpr utf8proc_option_t kNfc = static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE);
  utf8proc_int32_t buffer[32];
  utf8proc_ssize_t n = utf8proc_decompose(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()),
                                          static_cast<utf8proc_ssize_t>(utf8.size()), buffer, 32, kNfc);
  if (n < 1 || n > 32) return 0;
  n = utf8proc_normalize_utf32(buffer, n, kNfc);
  return n == 1 ? static_cast<char32_t>(buffer[0]) : 0;
}

}  // namespace

// One character: it fits as it stands, or once composed with the starter
// before it (a letter and its mark) or on its own (a sign with a composed
// equal, such as the Angstrom sign).
CodePageFit::Verdict CodePageFit::Character(char32_t c) {
  if (atStart_) {
    atStart_ = false;
    if (c == kByteOrderMark) return verdict_;
  }
  if (InCodePage437(c)) {
    lastStarter_ = c;
    return verdict_;
  }
  const bool mark = !IsCompositionBoundary(c);
  if (mark && lastStarter_ == 0) return verdict_ = Verdict::DoesNot;
  const char32_t composed = ComposedCharacter(mark ? lastStarter_ : 0, c);
  if (composed == 0 || !InCodePage437(composed)) return verdict_ = Verdict::DoesNot;
  lastStarter_ = composed;
  return verdict_;
}

CodePageFit::Verdict CodePageFit::Piece(std::string_view piece) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(piece.data());
  std::size_t i = 0;
  while (verdict_ == Verdict::Open && i < piece.size()) {
    if (need_ == 0 && bytes[i] < 0x80) {
      // ASCII fits; eight bytes at a time where the text allows.
      while (piece.size() - i >= 8) {
        std::uint64_t w;
        std::memcpy(&w, bytes + i, sizeof w);
        if ((w & kHighBits) != 0) break;
        i += 8;
      }
      while (i < piece.size() && bytes[i] < 0x80) ++i;
      lastStarter_ = bytes[i - 1];
      atStart_ = false;
      continue;
    }
    // A character of two bytes whole in the piece, the most common kind,
    // at once: Latin letters with their accents.
    if (need_ == 0 && bytes[i] >= 0xC2 && bytes[i] <= 0xDF && i + 1 < piece.size() &&
        (bytes[i + 1] & 0xC0) == 0x80) {
      const char32_t c = (bytes[i] & 0x1F) << 6 | (bytes[i + 1] & 0x3F);
      i += 2;
      if (c < kFirstMark && InCodePage437(c)) {
        lastStarter_ = c;
        atStart_ = false;
      } else {
        Character(c);
      }
      continue;
    }
    const std::uint8_t byte = bytes[i++];
    if (need_ == 0) {
      length_ = byte >= 0xC2 && byte <= 0xDF   ? 2
                : byte >= 0xE0 && byte <= 0xEF ? 3
                : byte >= 0xF0 && byte <= 0xF4 ? 4
                                               : 0;
      // A text that is no UTF-8 is refused by the conversion, whatever its set.
      if (length_ == 0) return verdict_ = Verdict::NotUtf8;
      need_ = length_ - 1;
      value_ = byte & (0x7F >> length_);
      continue;
    }
    if ((byte & 0xC0) != 0x80) return verdict_ = Verdict::NotUtf8;
    value_ = value_ << 6 | (byte & 0x3F);
    if (--need_ == 0) Character(value_);
  }
  return verdict_;
}

CodePageFit::Verdict CodePageFit::Finish() {
  if (verdict_ == Verdict::Open) verdict_ = need_ > 0 ? Verdict::NotUtf8 : Verdict::Fits;
  return verdict_;
}

}  // namespace vellorin::pack
