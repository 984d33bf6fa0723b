// The streaming text conversion of vellorin-pack over any bytes, to code
// page 437 or to a UTF-8 document, fed in pieces of random sizes: the
// output, the refusal and every note for the warnings are the same wherever
// the pieces break. A refused text converts
// to nothing; otherwise every line end of any convention (LF, CR, CR LF)
// comes out as exactly one CR LF, no CR or LF stands alone, the text ends
// with one, and nothing grows beyond what a TAB's spaces allow. The quick
// look that chooses the character set agrees with the conversion: a text
// fits code page 437 exactly when converting it meets no character the set
// lacks. The guess at UTF-16 recognises any Latin text written in it.
//
// Input: two bytes seed the piece sizes, one byte chooses the code
// characters (its two low bits) and the target (the next), the rest is the
// text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

#include "pack/code_page_fit.h"
#include "pack/encoding_guess.h"
#include "pack/text_conversion.h"

namespace {

using namespace vellorin::pack;

void Check(bool condition) {
  if (!condition) std::abort();
}

CodeCharacters Codes(std::uint8_t choice) {
  switch (choice % 4) {
    case 0:
      return {};
    case 1:
      return {'~', '+', '{', '}'};
    case 2:
      return {0, '+', ' ', 0};  // codes off: the others only leave printouts
    default:
      return {static_cast<std::uint8_t>(choice), '\t', '\r', 'a'};
  }
}

bool SameNotes(const CharacterNotes& a, const CharacterNotes& b) {
  return a.Count == b.Count && a.Sample == b.Sample && (a.Count == 0 || a.First == b.First);
}

// Line ends as the author's text has them: CR, LF, or the two together.
std::size_t LineEndsIn(std::string_view text) {
  std::size_t ends = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))) ++ends;
  }
  return ends;
}

void CheckConverted(std::string_view in, std::string_view out, vellorin::TextCharset charset) {
  if (charset == vellorin::TextCharset::Utf8) {
    Check(out.substr(0, 3) == "\xEF\xBB\xBF");
    out.remove_prefix(3);
  }
  std::size_t pairs = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\r') Check(i + 1 < out.size() && out[i + 1] == '\n');
    if (out[i] == '\n') Check(i > 0 && out[i - 1] == '\r');
    pairs += out[i] == '\n';
  }
  Check(out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0);
  const std::size_t ends = LineEndsIn(in);
  Check(pairs == ends || pairs == ends + 1);
  Check(out.size() <= in.size() * TabStop + 2);
}

// The quick look and the conversion agree on whether a valid text fits.
void CheckCodePageFit(std::string_view in, std::mt19937& random) {
  TextConverter converter;
  converter.StopAtFirstMiss();
  std::string ignored;
  const bool converted = converter.Feed(in, ignored) && converter.Finish(ignored);
  if (!converted && !converter.Missed()) return;  // no UTF-8: the look need not agree
  CodePageFit fit;
  CodePageFit::Verdict verdict = CodePageFit::Verdict::Open;
  for (std::size_t at = 0; verdict == CodePageFit::Verdict::Open && at < in.size();) {
    const std::size_t piece = std::uniform_int_distribution<std::size_t>(1, 16)(random);
    verdict = fit.Piece(in.substr(at, piece));
    at += piece;
  }
  if (verdict == CodePageFit::Verdict::Open) verdict = fit.Finish();
  // A run of marks longer than the look-ahead is composed in parts.
  if (in.size() >= ComposedForm::MaxHeld * 2) return;
  if (verdict == CodePageFit::Verdict::NotUtf8) return;
  Check((verdict == CodePageFit::Verdict::DoesNot) == converter.Missed());
}

// Any printable ASCII written as UTF-16 has the shape of it.
void CheckUtf16Guess(std::string_view text) {
  GuessUtf16(text);
  std::string ascii;
  for (const char c : text) {
    if (c >= 0x21 && c < 0x7F && ascii.size() < 200) ascii.push_back(c);
  }
  if (ascii.empty()) return;
  std::string little;
  std::string big;
  for (const char c : ascii) {
    little += c;
    little += '\0';
    big += '\0';
    big += c;
  }
  Check(GuessUtf16(little) == Utf16Shape::LittleEndian);
  Check(GuessUtf16(big) == Utf16Shape::BigEndian);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  std::mt19937 random(static_cast<unsigned>(data[0] | data[1] << 8));
  const CodeCharacters codes = Codes(data[2]);
  const vellorin::TextCharset charset =
      (data[2] & 4) != 0 ? vellorin::TextCharset::Utf8 : vellorin::TextCharset::CodePage437;
  const std::string_view in(reinterpret_cast<const char*>(data + 3), size - 3);

  const ConvertedText whole = ConvertText(in, codes, charset);
  TextConverter converter(codes, charset);
  std::string out;
  bool fed = true;
  for (std::size_t at = 0; fed && at < in.size();) {
    const std::size_t piece = std::uniform_int_distribution<std::size_t>(0, 64)(random);
    fed = converter.Feed(in.substr(at, piece), out);
    at += piece;
  }
  fed = fed && converter.Finish(out);

  const ConversionReport& report = converter.Report();
  Check(fed == !whole.report.Invalid.has_value());
  if (!fed) {
    Check(report.Invalid && *report.Invalid == *whole.report.Invalid);
    Check(report.InvalidByte == whole.report.InvalidByte);
    Check(whole.bytes.empty() && whole.report.Invalid->Line >= 1 && whole.report.Invalid->Column >= 1);
  } else {
    Check(out == whole.bytes);
    CheckConverted(in, out, charset);
  }
  Check(report.Replaced.Count + report.StoodIn.Count <= in.size());
  // What was noted before a refusal depends on how far the look-ahead got;
  // a refused text is thrown away with its notes.
  if (fed) {
    Check(SameNotes(report.Replaced, whole.report.Replaced));
    Check(SameNotes(report.StoodIn, whole.report.StoodIn));
    TextConverter once(codes, charset);
    std::string ignored;
    Check(once.Feed(in, ignored) && once.Finish(ignored));
    Check(once.CodeTally().Warnings() == converter.CodeTally().Warnings());
  }
  CheckUtf16Guess(in);
  CheckCodePageFit(in, random);
  return 0;
}
