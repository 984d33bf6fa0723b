#include "pack/text_conversion.h"

#include <cstdint>
#include <utility>

#include "kit/text/cp437.h"

namespace vellorin::pack {
namespace {

// Decodes one UTF-8 character at text[i]; returns its length, 0 when the
// bytes there are not UTF-8.
std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t& out) {
  const auto lead = static_cast<std::uint8_t>(text[i]);
  std::size_t length;
  char32_t value;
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
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto byte = static_cast<std::uint8_t>(text[i + k]);
    if ((byte & 0xC0) != 0x80) return 0;
    value = value << 6 | (byte & 0x3F);
  }
  // Overlong forms, surrogates and values past Unicode are not characters.
  const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < smallest[length] || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return 0;
  out = value;
  return length;
}

}  // namespace

TextPosition PositionOf(std::string_view text, std::size_t at) {
  TextPosition position;
  for (std::size_t i = 0; i < at; ++i) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (byte == '\n') {
      ++position.Line;
      position.Column = 1;
    } else if ((byte & 0xC0) != 0x80) {  // continuation bytes add no column
      ++position.Column;
    }
  }
  return position;
}

namespace {

// Builds the converted text one character at a time, knowing the column.
class Converter {
 public:
  explicit Converter(std::size_t size) { result_.bytes.reserve(size + size / 32 + 2); }

  void LineFeed() {
    if (result_.bytes.empty() || result_.bytes.back() != '\r') result_.bytes.push_back('\r');
    result_.bytes.push_back('\n');
    column_ = 0;
  }

  void Tab() {
    const std::size_t next = (column_ / TabStop + 1) * TabStop;
    if (column_ == 0 && AtParagraphStart()) {
      result_.bytes.push_back('\t');
    } else {
      result_.bytes.append(next - column_, ' ');
    }
    column_ = next;
  }

  void Char(char c) {
    result_.bytes.push_back(c);
    ++column_;
  }

  void Unmappable() {
    Char(ReplacementChar);
    ++result_.replaced;
  }

  ConvertedText Finish() {
    std::string& bytes = result_.bytes;
    if (bytes.size() < 2 || bytes.compare(bytes.size() - 2, 2, "\r\n") != 0) {
      bytes += "\r\n";
    }
    return std::move(result_);
  }

 private:
  bool AtParagraphStart() const { return result_.bytes.empty() || result_.bytes.back() == '\n'; }

  ConvertedText result_;
  std::size_t column_ = 0;  // characters since the paragraph began, TABs expanded
};

}  // namespace

ConvertedText ConvertText(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  Converter out(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (byte == '\n') {
      out.LineFeed();
      ++i;
    } else if (byte == '\t') {
      out.Tab();
      ++i;
    } else if (byte < 0x80) {
      out.Char(static_cast<char>(byte));
      ++i;
    } else {
      char32_t u = 0;
      const std::size_t length = DecodeUtf8(text, i, u);
      if (length == 0) {
        ConvertedText refused;
        refused.invalid = PositionOf(text, i);
        refused.invalidByte = byte;
        return refused;
      }
      if (const auto c = cp437::FromUnicode(u)) {
        out.Char(static_cast<char>(*c));
      } else {
        out.Unmappable();
      }
      i += length;
    }
  }
  return out.Finish();
}

}  // namespace vellorin::pack

namespace vellorin::pack {

void TextRestorer::Put(std::string& out, std::uint8_t c) {
  if (c == 0 || c == '\t' || c == '\f' || c == '\n' || (c >= 32 && c < 127)) {
    out.push_back(static_cast<char>(c));
  } else {
    cp437::AppendUtf8(out, c);
  }
  lastWasCr_ = false;
}

std::string TextRestorer::Piece(std::string_view stored) {
  std::string out;
  out.reserve(stored.size() + stored.size() / 2);
  for (char ch : stored) {
    const auto c = static_cast<std::uint8_t>(ch);
    if (heldCr_) {
      heldCr_ = false;
      if (c == '\n') {
        if (lastWasCr_) out.push_back('\r');
        out.push_back('\n');
        lastWasCr_ = false;
        continue;
      }
      out.push_back('\r');  // a CR on its own, which packing keeps too
      lastWasCr_ = true;
    }
    if (c == '\r') {
      heldCr_ = true;
    } else {
      Put(out, c);
    }
  }
  return out;
}

std::string TextRestorer::Finish() {
  if (!heldCr_) return {};
  heldCr_ = false;
  lastWasCr_ = true;
  return "\r";
}

}  // namespace vellorin::pack
