#include "pack/text_conversion.h"

#include <algorithm>
#include <cstring>

#include "kit/text/cp437.h"
#include "kit/text/unicode_properties.h"

namespace vellorin::pack {
namespace {

constexpr char32_t kByteOrderMark = 0xFEFF;

// Printable ASCII: the same byte in every target, a boundary of composition,
// and no line end or TAB. Most texts are mostly made of it.
bool IsPlain(std::uint8_t byte) {
  return byte >= 0x20 && byte < 0x7F;
}

// Eight bytes at a time: every byte of a word the same value.
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
constexpr std::uint64_t Broadcast(std::uint8_t byte) {
  return kOnes * byte;
}

// Whether some byte of w is below n (n at most 128).
constexpr std::uint64_t HasLess(std::uint64_t w, std::uint8_t n) {
  return (w - Broadcast(n)) & ~w & kHighBits;
}
// Whether some byte of w is above n (n below 128).
constexpr std::uint64_t HasMore(std::uint64_t w, std::uint8_t n) {
  return ((w + Broadcast(static_cast<std::uint8_t>(127 - n))) | w) & kHighBits;
}
// Whether some byte of w is zero.
constexpr std::uint64_t HasZero(std::uint64_t w) {
  return (w - kOnes) & ~w & kHighBits;
}

// Whether the character that starts at bytes[at] is a boundary of
// composition, so that nothing before it can still change: ASCII, a
// character below the combining marks (led by C2 to CB), or one of three
// bytes that says so. False when it cannot be told from the piece.
bool NextIsBoundary(const std::uint8_t* bytes, std::size_t at, std::size_t size) {
  if (at >= size) return false;
  const std::uint8_t lead = bytes[at];
  if (lead < 0x80 || (lead >= 0xC2 && lead <= 0xCB)) return true;
  if (lead < 0xE0 || lead > 0xEF || size - at < 3) return false;
  const std::uint8_t second = bytes[at + 1];
  const std::uint8_t third = bytes[at + 2];
  if ((second & 0xC0) != 0x80 || (third & 0xC0) != 0x80) return false;
  const char32_t value = (lead & 0x0F) << 12 | (second & 0x3F) << 6 | (third & 0x3F);
  return value >= 0x800 && (value < 0xD800 || value > 0xDFFF) && IsCompositionBoundary(value);
}

// The length of the UTF-8 character a byte leads, 0 when it leads none.
std::size_t LeadLength(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Overlong forms, surrogates and values past Unicode are not characters.
bool IsCharacter(char32_t value, std::size_t length) {
  constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  return value >= smallest[length] && (value < 0xD800 || value > 0xDFFF) && value <= 0x10FFFF;
}

}  // namespace

void CharacterNotes::Note(char32_t c, const TextPosition& at) {
  if (Count++ == 0) First = at;
  if (Sample.size() < SampleSize && Sample.find(c) == std::u32string::npos) Sample.push_back(c);
}

TextConverter::TextConverter(const CodeCharacters& codes, TextCharset charset)
    : charset_(charset), markPending_(charset == TextCharset::Utf8), tally_(codes) {
  // Code characters leave the fast path, so that each is noted.
  for (int byte = 0; byte < 256; ++byte) {
    plain_[byte] = IsPlain(static_cast<std::uint8_t>(byte)) &&
                   tally_.Effect(static_cast<std::uint8_t>(byte)) == CodeEffect::Shown;
  }
  for (std::size_t k = 0; k < codes.size(); ++k) {
    if (IsPlain(codes[k])) codeWords_[k] = Broadcast(codes[k]);
  }
}

// The length of the run of plain bytes that are no code character at the
// start of bytes, looked at a word at a time where the text allows.
std::size_t TextConverter::PlainLength(const std::uint8_t* bytes, std::size_t size) const {
  std::size_t n = 0;
  while (size - n >= sizeof(std::uint64_t)) {
    std::uint64_t w;
    std::memcpy(&w, bytes + n, sizeof w);
    std::uint64_t special = HasLess(w, 0x20) | HasMore(w, 0x7E);
    for (const std::uint64_t code : codeWords_) special |= HasZero(w ^ code);
    if (special != 0) break;
    n += sizeof w;
  }
  while (n < size && plain_[bytes[n]]) ++n;
  return n;
}

bool TextConverter::Feed(std::string_view piece, std::string& out) {
  if (failed_) return false;
  if (markPending_) {
    out += Utf8TextMark;
    markPending_ = false;
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(piece.data());
  std::size_t i = 0;
  while (i < piece.size()) {
    if (need_ == 0 && plain_[bytes[i]] && composer_.HoldsOnlyPlain()) {
      const std::size_t end = i + PlainLength(bytes + i, piece.size() - i);
      // Followed by a boundary, the run's last character is settled too:
      // only a mark or the like could still join it.
      PlainRun(piece.substr(i, end - i), NextIsBoundary(bytes, end, piece.size()), out);
      i = end;
    } else if (const std::size_t length = need_ == 0 ? WholeCharacter(bytes + i, piece.size() - i, out) : 0) {
      i += length;
    } else {
      // Asked only of a byte that may end a character.
      const bool nextIsBoundary = need_ <= 1 && NextIsBoundary(bytes, i + 1, piece.size());
      if (!DecodeByte(bytes[i++], nextIsBoundary, out)) return false;
    }
    if (missed_) return false;
  }
  return true;
}

bool TextConverter::Finish(std::string& out) {
  if (failed_) return false;
  if (markPending_) {
    out += Utf8TextMark;
    markPending_ = false;
  }
  if (need_ > 0) return Refuse(lead_);  // the text ends inside a character
  composer_.Flush(settled_);
  LayOutSettled(out);
  if (missed_) return false;
  if (!endsWithLineEnd_) LineEnd(out);
  return true;
}

// Printable ASCII straight through all four steps: after what is held, every
// character is settled, but the last is held unless a boundary follows,
// since a combining mark may still join it.
void TextConverter::PlainRun(std::string_view run, bool settledToTheEnd, std::string& out) {
  composer_.Flush(settled_);
  LayOutSettled(out);
  atStart_ = false;
  lastDecodedCr_ = false;
  const std::string_view body = settledToTheEnd ? run : run.substr(0, run.size() - 1);
  if (!body.empty()) {
    afterCr_ = false;
    paragraphStart_ = false;
    endsWithLineEnd_ = false;
    out.append(body);
    column_ += body.size();
    position_.Column += body.size();
  }
  if (settledToTheEnd) return;
  composer_.Put(static_cast<unsigned char>(run.back()), position_, settled_);
  ++position_.Column;
}

// Step 1 for a character of two or three bytes that the piece holds whole,
// at once; its length, or 0 to leave anything else to DecodeByte.
std::size_t TextConverter::WholeCharacter(const std::uint8_t* bytes, std::size_t size, std::string& out) {
  const std::uint8_t lead = bytes[0];
  char32_t value;
  std::size_t length;
  if (lead >= 0xC2 && lead <= 0xDF && size >= 2 && (bytes[1] & 0xC0) == 0x80) {
    value = (lead & 0x1F) << 6 | (bytes[1] & 0x3F);
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF && size >= 3 && (bytes[1] & 0xC0) == 0x80 &&
             (bytes[2] & 0xC0) == 0x80) {
    value = (lead & 0x0F) << 12 | (bytes[1] & 0x3F) << 6 | (bytes[2] & 0x3F);
    length = 3;
    if (!IsCharacter(value, length)) return 0;  // refused, where it stands, byte by byte
  } else {
    return 0;
  }
  Decoded(value, NextIsBoundary(bytes, length, size), out);
  return length;
}

// Step 1 for one byte outside a plain run.
bool TextConverter::DecodeByte(std::uint8_t byte, bool nextIsBoundary, std::string& out) {
  if (need_ == 0) {
    if (byte < 0x80) {
      Decoded(byte, nextIsBoundary, out);
      return true;
    }
    length_ = LeadLength(byte);
    if (length_ == 0) {
      leadAt_ = position_;
      return Refuse(byte);
    }
    lead_ = byte;
    leadAt_ = position_;
    need_ = length_ - 1;
    value_ = byte & (0x7F >> length_);
    return true;
  }
  if ((byte & 0xC0) != 0x80) return Refuse(lead_);
  value_ = value_ << 6 | (byte & 0x3F);
  if (--need_ > 0) return true;
  if (!IsCharacter(value_, length_)) return Refuse(lead_);
  Decoded(value_, nextIsBoundary, out);
  return true;
}

// A byte that is no UTF-8 is reported as the first byte of the character it
// spoils, where that character began.
bool TextConverter::Refuse(std::uint8_t byte) {
  failed_ = true;
  need_ = 0;
  report_.Invalid = leadAt_;
  report_.InvalidByte = byte;
  return false;
}

// One decoded character: its place noted, then on to composition, which a
// character already composed skips when a boundary follows it: nothing can
// join it then.
void TextConverter::Decoded(char32_t c, bool nextIsBoundary, std::string& out) {
  const TextPosition at = position_;
  const bool first = atStart_;
  atStart_ = false;
  if (c == '\r' || (c == '\n' && !lastDecodedCr_)) {
    ++position_.Line;
    position_.Column = 1;
  } else if (c != '\n') {
    ++position_.Column;
  }
  lastDecodedCr_ = c == '\r';
  if (first && c == kByteOrderMark) {
    position_ = at;
    return;
  }
  if (nextIsBoundary && composer_.Empty() && ComposedForm::SettledAlone(c)) {
    LayOut({c, at}, out);
    return;
  }
  composer_.Put(c, at, settled_);
  LayOutSettled(out);
}

void TextConverter::LayOutSettled(std::string& out) {
  for (const TextChar& t : settled_) LayOut(t, out);
  settled_.clear();
}

// Step 3: line ends and TABs; every other character goes on to the target.
void TextConverter::LayOut(const TextChar& t, std::string& out) {
  const bool lineFeedOfCrLf = t.Char == '\n' && afterCr_;
  afterCr_ = t.Char == '\r';
  if (lineFeedOfCrLf) return;
  if (t.Char == '\r' || t.Char == '\n') {
    LineEnd(out);
  } else if (t.Char == '\t') {
    Tab(t.At, out);
  } else {
    Encode(t, out);
  }
}

void TextConverter::LineEnd(std::string& out) {
  out += "\r\n";
  column_ = 0;
  paragraphStart_ = true;
  endsWithLineEnd_ = true;
}

void TextConverter::Tab(const TextPosition& at, std::string& out) {
  const std::size_t next = (column_ / TabStop + 1) * TabStop;
  if (paragraphStart_) {
    out.push_back('\t');
    Account('\t', at);
  } else {
    for (std::size_t k = column_; k < next; ++k) {
      out.push_back(' ');
      Account(' ', at);
    }
  }
  column_ = next;
  paragraphStart_ = false;
  endsWithLineEnd_ = false;
}

// Step 4: the character in the target set.
void TextConverter::Encode(const TextChar& t, std::string& out) {
  if (charset_ == TextCharset::Utf8 && t.Char >= 0x80) {
    // Code characters are single bytes: no character of more can be one.
    cp437::AppendCodePoint(out, t.Char);
    column_ += static_cast<std::size_t>(std::max(unicode::DisplayWidth(t.Char), 0));
    paragraphStart_ = false;
    endsWithLineEnd_ = false;
    return;
  }
  const std::size_t before = out.size();
  const Rendering rendering = target_.Put(t.Char, out);
  if (rendering != Rendering::Exact && stopAtMiss_) {
    missed_ = true;
    failed_ = true;
  }
  if (rendering == Rendering::Replaced) report_.Replaced.Note(t.Char, t.At);
  if (rendering == Rendering::StandIn) report_.StoodIn.Note(t.Char, t.At);
  if (out.size() == before) return;  // a stand-in of nothing, such as a zero-width space
  for (std::size_t k = before; k < out.size(); ++k) Account(static_cast<std::uint8_t>(out[k]), t.At);
  paragraphStart_ = false;
  endsWithLineEnd_ = false;
}

// A byte written: a code character is noted, and takes no column on the
// screen when it switches colours there.
void TextConverter::Account(std::uint8_t byte, const TextPosition& at) {
  const CodeEffect effect = tally_.Effect(byte);
  if (effect != CodeEffect::Shown) tally_.Note(byte, at);
  if (effect != CodeEffect::Hidden) ++column_;
}

ConvertedText ConvertText(std::string_view text, const CodeCharacters& codes, TextCharset charset) {
  TextConverter converter(codes, charset);
  ConvertedText converted;
  if (!converter.Feed(text, converted.bytes) || !converter.Finish(converted.bytes)) converted.bytes.clear();
  converted.report = converter.Report();
  return converted;
}

}  // namespace vellorin::pack

namespace vellorin::pack {

void TextRestorer::Put(std::string& out, std::uint8_t c) {
  if (c == 0 || c == '\t' || c == '\f' || c == '\n' || (c >= 32 && c < 127)) {
    out.push_back(static_cast<char>(c));
  } else {
    cp437::AppendUtf8(out, c);
  }
}

std::string TextRestorer::Piece(std::string_view stored) {
  std::string out;
  out.reserve(stored.size() + stored.size() / 2);
  for (char ch : stored) {
    const auto c = static_cast<std::uint8_t>(ch);
    if (heldCr_) {
      heldCr_ = false;
      if (c == '\n') {
        out.push_back('\n');
        continue;
      }
      out.push_back('\r');  // a CR on its own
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
  return "\r";
}

}  // namespace vellorin::pack
