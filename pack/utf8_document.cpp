#include "pack/utf8_document.h"

#include <utf8proc.h>

#include <cstdlib>
#include <memory>

#include "format/text_charset.h"
#include "kit/text/cp437.h"
#include "kit/text/unicode_properties.h"
#include "kit/text/utf8_decoder.h"

namespace vellorin::pack {
namespace {

const std::uint8_t* Bytes(std::string_view text) { return reinterpret_cast<const std::uint8_t*>(text.data()); }

// Calls take(code point, bytes) for each character; false at the first byte
// that is not UTF-8, with its index in at.
template <typename Take>
bool ForEachCharacter(std::string_view text, std::size_t& at, Take take) {
  const std::uint8_t* begin = Bytes(text);
  const std::uint8_t* end = begin + text.size();
  for (const std::uint8_t* p = begin; p < end;) {
    const utf8::Character c = utf8::Decode(p, end);
    if (c.code_point == utf8::kReplacement && c.length == 1 && *p >= 0x80) {
      at = static_cast<std::size_t>(p - begin);
      return false;
    }
    take(c.code_point, std::string_view(reinterpret_cast<const char*>(p), c.length));
    p += c.length;
  }
  return true;
}

// The text in composed form. utf8proc only fails on text that is not UTF-8,
// which is refused before, or when memory runs out.
std::string Composed(std::string_view utf8) {
  utf8proc_uint8_t* composed = nullptr;
  const utf8proc_ssize_t length =
      utf8proc_map(Bytes(utf8), static_cast<utf8proc_ssize_t>(utf8.size()), &composed,
                   static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  if (length < 0) throw std::bad_alloc();
  const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owner(composed, &std::free);
  return std::string(reinterpret_cast<const char*>(composed), static_cast<std::size_t>(length));
}

ConvertedText Refusal(std::string_view text, std::size_t at) {
  ConvertedText refused;
  refused.invalid = PositionOf(text, at);
  refused.invalidByte = static_cast<std::uint8_t>(text[at]);
  return refused;
}

}  // namespace

bool FitsCodePage437(std::string_view utf8) {
  // A byte-order mark is the input's signature, not a character of it.
  if (utf8.substr(0, Utf8TextMark.size()) == Utf8TextMark) utf8.remove_prefix(Utf8TextMark.size());
  bool fits = true;
  std::size_t bad = 0;
  const bool valid = ForEachCharacter(utf8, bad, [&fits](char32_t c, std::string_view) {
    if (c >= 0x80 && !cp437::FromUnicode(c)) fits = false;
  });
  return valid && fits;
}

ConvertedText ConvertToUtf8Document(std::string_view utf8) {
  if (utf8.substr(0, Utf8TextMark.size()) == Utf8TextMark) utf8.remove_prefix(Utf8TextMark.size());
  std::size_t bad = 0;
  if (!ForEachCharacter(utf8, bad, [](char32_t, std::string_view) {})) return Refusal(utf8, bad);
  const std::string text = Composed(utf8);
  ConvertedText result;
  std::string& out = result.bytes;
  out.reserve(text.size() + text.size() / 32 + 8);
  out += Utf8TextMark;
  std::size_t column = 0;  // display columns since the paragraph began, TABs expanded
  ForEachCharacter(text, bad, [&](char32_t c, std::string_view bytes) {
    if (c == '\n') {
      if (out.back() != '\r') out.push_back('\r');
      out.push_back('\n');
      column = 0;
    } else if (c == '\t') {
      const std::size_t next = (column / TabStop + 1) * TabStop;
      const bool paragraphStart = column == 0 && (out.size() == Utf8TextMark.size() || out.back() == '\n');
      if (paragraphStart) {
        out.push_back('\t');
      } else {
        out.append(next - column, ' ');
      }
      column = next;
    } else {
      out += bytes;
      column += static_cast<std::size_t>(unicode::DisplayWidth(c));
    }
  });
  if (out.size() < Utf8TextMark.size() + 2 || out.compare(out.size() - 2, 2, "\r\n") != 0) out += "\r\n";
  return result;
}

std::string Utf8TextRestorer::Piece(std::string_view stored) {
  std::string out;
  out.reserve(stored.size());
  for (const char ch : stored) {
    if (!markDone_) {
      // The mark is taken off only where it is whole; a text without it
      // (which no UTF-8 document is) passes as it is.
      if (markSeen_ < Utf8TextMark.size() && ch == Utf8TextMark[markSeen_]) {
        if (++markSeen_ == Utf8TextMark.size()) markDone_ = true;
        continue;
      }
      out.append(Utf8TextMark.substr(0, markSeen_));
      markDone_ = true;
    }
    if (heldCr_) {
      heldCr_ = false;
      if (ch == '\n') {
        if (lastWasCr_) out.push_back('\r');
        out.push_back('\n');
        lastWasCr_ = false;
        continue;
      }
      out.push_back('\r');  // a CR on its own, which packing keeps too
      lastWasCr_ = true;
    }
    if (ch == '\r') {
      heldCr_ = true;
    } else {
      out.push_back(ch);
      lastWasCr_ = false;
    }
  }
  return out;
}

std::string Utf8TextRestorer::Finish() {
  std::string out;
  if (!markDone_) out.append(Utf8TextMark.substr(0, markSeen_));
  markDone_ = true;
  if (heldCr_) out.push_back('\r');
  heldCr_ = false;
  return out;
}

}  // namespace vellorin::pack
