#include "pack/text.h"

#include <utf8proc.h>

#include <cstdio>
#include <memory>

#include "kit/text/cp437.h"
#include "pack/code_page_fit.h"
#include "pack/failure.h"
#include "pack/inputs.h"
#include "pack/reread_input.h"
#include "pack/text_encoding.h"
#include "pack/typographic_stand_ins.h"

namespace vellorin::pack {
namespace {

// Large enough that a system call costs nothing beside the conversion,
// small enough that the memory stays bounded whatever the text's length.
constexpr std::size_t kPieceSize = 256 * 1024;

std::string Hex(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

// A character that shows nothing by itself: a space, a mark, a control.
bool Invisible(char32_t c) {
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_CN:
      return true;
    default:
      return false;
  }
}

// "中 (U+4E2D)", or only "U+200B" for what would show nothing.
std::string Named(char32_t c) {
  if (Invisible(c)) return Hex(c);
  std::string text;
  cp437::AppendCodePoint(text, c);
  return text + " (" + Hex(c) + ")";
}

// "“ as \"", "U+2009 as a space", "U+200B as nothing".
std::string NamedStandIn(char32_t c) {
  std::string shown;
  if (Invisible(c)) {
    shown = Hex(c);
  } else {
    cp437::AppendCodePoint(shown, c);
  }
  const std::u32string_view standIn = TypographicStandIn(c).value_or(U"?");
  if (standIn.empty()) return shown + " as nothing";
  if (standIn == U" ") return shown + " as a space";
  if (standIn == U"\u00A0") return shown + " as a no-break space";
  std::string text;
  for (const char32_t s : standIn) cp437::AppendCodePoint(text, s);
  return shown + " as " + text;
}

std::string Sample(const CharacterNotes& notes, std::string (*name)(char32_t)) {
  std::string list;
  for (const char32_t c : notes.Sample) list += (list.empty() ? "" : ", ") + name(c);
  if (notes.Count > notes.Sample.size()) list += ", ...";
  return list;
}

// "1 character of the text has", "3 characters of the text have".
std::string CharactersHave(std::uint64_t count) {
  return std::to_string(count) + (count == 1 ? " character of the text has" : " characters of the text have");
}

// The label of the input in messages.
std::string Label(const std::string& input) {
  return input == "-" ? "standard input" : input;
}

// The first bytes of the text, as many as the guess at its encoding looks at.
template <typename Input>
std::string ReadStart(Input& file) {
  std::string start(GuessSampleSize, '\0');
  std::size_t used = 0;
  while (used < start.size()) {
    const std::size_t n = file.Read(start.data() + used, start.size() - used);
    if (n == 0) break;
    used += n;
  }
  start.resize(used);
  return start;
}

// The text byte for byte, with what the viewer will make of it.
std::vector<std::string> PackRaw(InputFile& file, const TextOptions& options, const TextSink& sink) {
  RawTextCheck check(options.Codes);
  std::string piece(kPieceSize, '\0');
  while (const std::size_t n = file.Read(piece.data(), piece.size())) {
    const std::string_view bytes(piece.data(), n);
    check.Piece(bytes);
    sink.Write(bytes);
  }
  return check.Warnings();
}

// A code page conversion met a character the set lacks: the text is a
// UTF-8 document.
struct NotCodePage {};

// The text through its decoder, when it is not UTF-8, and the conversion.
class ConvertingReader {
 public:
  ConvertingReader(const std::string& input, const TextOptions& options, Utf16Shape shape,
                   TextCharset charset, bool stopAtMiss)
      : label_(Label(input)), options_(options), shape_(shape), converter_(options.Codes, charset) {
    if (!options.Encoding.empty()) decoder_ = std::make_unique<EncodingDecoder>(options.Encoding);
    if (stopAtMiss) converter_.StopAtFirstMiss();
  }

  void Feed(std::string_view bytes, const TextSink& sink) {
    if (decoder_) {
      utf8_.clear();
      const bool decoded = decoder_->Feed(bytes, utf8_);
      Convert(utf8_, sink);
      if (!decoded) RefuseEncoding();
    } else {
      Convert(bytes, sink);
    }
  }

  void Finish(const TextSink& sink) {
    if (decoder_) {
      utf8_.clear();
      const bool decoded = decoder_->Finish(utf8_);
      Convert(utf8_, sink);
      if (!decoded) RefuseEncoding();
    }
    out_.clear();
    if (!converter_.Finish(out_)) Refuse();
    sink.Write(out_);
  }

  const TextConverter& Converter() const { return converter_; }

 private:
  void Convert(std::string_view utf8, const TextSink& sink) {
    out_.clear();
    if (!converter_.Feed(utf8, out_)) Refuse();
    sink.Write(out_);
  }

  [[noreturn]] void Refuse() const {
    if (converter_.Missed()) throw NotCodePage{};
    throw Failure{NotUtf8Message(label_, shape_, converter_.Report())};
  }

  // Counted in the characters decoded before the bad bytes, the only
  // measure the encoding and the converted text share.
  [[noreturn]] void RefuseEncoding() const {
    throw Failure{label_ + ": not " + options_.Encoding + " text at " + Where(converter_.Position()) +
                  " (counted in the characters before it)"};
  }

  std::string label_;
  const TextOptions& options_;
  Utf16Shape shape_;
  TextConverter converter_;
  std::unique_ptr<EncodingDecoder> decoder_;
  std::string utf8_;
  std::string out_;
};

// Whether a text packed without --charset fits code page 437: looked at as
// far as it takes to tell, through its decoder when it is not UTF-8.
bool FitsCodePage(RereadInput& source, std::string_view start, const TextOptions& options) {
  CodePageFit fit;
  std::unique_ptr<EncodingDecoder> decoder;
  if (!options.Encoding.empty()) decoder = std::make_unique<EncodingDecoder>(options.Encoding);
  std::string utf8;
  const auto look = [&](std::string_view bytes) {
    if (!decoder) return fit.Piece(bytes);
    utf8.clear();
    const bool decoded = decoder->Feed(bytes, utf8);
    const CodePageFit::Verdict verdict = fit.Piece(utf8);
    return decoded ? verdict : CodePageFit::Verdict::NotUtf8;
  };
  CodePageFit::Verdict verdict = look(start);
  std::string piece(kPieceSize, '\0');
  while (verdict == CodePageFit::Verdict::Open) {
    const std::size_t n = source.Read(piece.data(), piece.size());
    verdict = n == 0 ? fit.Finish() : look({piece.data(), n});
  }
  // A text that is not what it claims to be goes to the conversion, which
  // refuses it where it goes wrong.
  return verdict != CodePageFit::Verdict::DoesNot;
}

// The character set of the document: the one asked for; code page 437 for
// a viewer that shows nothing else; else the one the text needs, which may
// take reading it all (a text in another script shows itself at its first
// such character) and then reading it again.
TextCharset ChooseCharset(RereadInput& source, std::string_view start, const TextOptions& options,
                          const std::string& input) {
  TextCharset charset = TextCharset::CodePage437;
  if (options.Charset == PackCharset::Utf8) {
    charset = TextCharset::Utf8;
  } else if (options.Charset == PackCharset::Auto && options.ViewerReadsUtf8) {
    charset = FitsCodePage(source, start, options) ? TextCharset::CodePage437 : TextCharset::Utf8;
    source.Rewind();
  }
  if (charset == TextCharset::Utf8 && !options.ViewerReadsUtf8) {
    throw Failure{Label(input) +
                  ": the text is UTF-8, which this viewer cannot show (it shows code page 437 "
                  "only); pack it with a viewer of this vellorin-pack, or with --charset cp437"};
  }
  return charset;
}

// The whole text through one conversion, from the start already read.
std::vector<std::string> Convert(RereadInput& source, std::string_view start, const std::string& input,
                                 const TextOptions& options, Utf16Shape shape, TextCharset charset,
                                 bool stopAtMiss, const TextSink& sink) {
  ConvertingReader reader(input, options, shape, charset, stopAtMiss);
  reader.Feed(start, sink);
  std::string piece(kPieceSize, '\0');
  while (const std::size_t n = source.Read(piece.data(), piece.size())) reader.Feed({piece.data(), n}, sink);
  reader.Finish(sink);
  std::vector<std::string> warnings = ConversionWarnings(reader.Converter().Report());
  for (std::string& warning : reader.Converter().CodeTally().Warnings())
    warnings.push_back(std::move(warning));
  return warnings;
}

std::vector<std::string> PackConverted(InputFile& file, const std::string& input, const TextOptions& options,
                                       const TextSink& sink) {
  const bool choose = options.Charset == PackCharset::Auto && options.ViewerReadsUtf8;
  // A file whose output can be taken back is converted straight away, as
  // code page 437 until it shows itself a UTF-8 document; anything else is
  // looked at first.
  const bool tryCodePage = choose && file.CanRewind() && sink.Restart;
  RereadInput source(file, choose && !tryCodePage);
  std::string start = ReadStart(source);
  const Utf16Shape shape = options.Encoding.empty() ? GuessUtf16(start) : Utf16Shape::None;
  // NULs between Latin letters are valid UTF-8, and would show as blanks
  // between the letters: refused before anything is converted.
  if (shape == Utf16Shape::LittleEndian || shape == Utf16Shape::BigEndian) {
    throw Failure{Label(input) + ": " + Utf16Advice(shape)};
  }
  if (tryCodePage) {
    try {
      return Convert(source, start, input, options, shape, TextCharset::CodePage437, true, sink);
    } catch (const NotCodePage&) {
      sink.Restart();
      file.Rewind();
      start = ReadStart(source);
      return Convert(source, start, input, options, shape, TextCharset::Utf8, false, sink);
    }
  }
  const TextCharset charset = ChooseCharset(source, start, options, input);
  if (choose) start = ReadStart(source);  // the text from its first byte again
  return Convert(source, start, input, options, shape, charset, false, sink);
}

}  // namespace

std::vector<std::string> PackText(const std::string& input, const TextOptions& options,
                                  const TextSink& sink) {
  InputFile file(input);
  return options.Raw ? PackRaw(file, options, sink) : PackConverted(file, input, options, sink);
}

RawTextCheck::RawTextCheck(const CodeCharacters& codes) : tally_(codes) {}

void RawTextCheck::Piece(std::string_view bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (tally_.Effect(byte) != CodeEffect::Shown) tally_.Note(byte, position_);
    if (c == '\n' && last_ != '\r' && loneLineFeeds_++ == 0) firstLoneLineFeed_ = position_;
    if (c == '\r' || (c == '\n' && last_ != '\r')) {
      ++position_.Line;
      position_.Column = 1;
    } else if (c != '\n') {
      ++position_.Column;
    }
    beforeLast_ = last_;
    last_ = c;
  }
  size_ += bytes.size();
}

std::vector<std::string> RawTextCheck::Warnings() const {
  if (size_ == 0) {
    return {
        "the text is empty, and the viewer cannot open a file without text (runtime error 100); "
        "without --raw it becomes one empty paragraph"};
  }
  std::vector<std::string> warnings;
  if (loneLineFeeds_ > 0) {
    warnings.push_back("the text has " + std::to_string(loneLineFeeds_) +
                       (loneLineFeeds_ == 1 ? " line feed" : " line feeds") +
                       (loneLineFeeds_ == 1 ? " without a CR before it" : " without a CR before them") +
                       " (first at line " + std::to_string(firstLoneLineFeed_.Line) +
                       "); the viewer ends a paragraph only at CR LF, so those lines run together "
                       "(without --raw line ends are converted)");
  }
  if (size_ < 2 || beforeLast_ != '\r' || last_ != '\n') {
    warnings.push_back("the text does not end with CR LF, so the viewer will not show its last character");
  }
  for (std::string& warning : tally_.Warnings()) warnings.push_back(std::move(warning));
  return warnings;
}

std::vector<std::string> ConversionWarnings(const ConversionReport& report) {
  std::vector<std::string> warnings;
  if (report.Replaced.Count > 0) {
    warnings.push_back(CharactersHave(report.Replaced.Count) +
                       " no place in the viewer's character set (code page 437) and became '?': " +
                       Sample(report.Replaced, Named) + " (the first at " + Where(report.Replaced.First) +
                       ")");
  }
  if (report.StoodIn.Count > 0) {
    warnings.push_back(CharactersHave(report.StoodIn.Count) +
                       " no place in the viewer's character set and became their usual stand-ins: " +
                       Sample(report.StoodIn, NamedStandIn) + " (the first at " +
                       Where(report.StoodIn.First) + ")");
  }
  return warnings;
}

std::string NotUtf8Message(const std::string& label, Utf16Shape shape, const ConversionReport& refused) {
  char byte[8];
  std::snprintf(byte, sizeof byte, "0x%02X", refused.InvalidByte);
  const TextPosition where = refused.Invalid.value_or(TextPosition{});
  const std::string message = label + ": not UTF-8 at " + Where(where) + " (byte " + byte + "); ";
  if (shape != Utf16Shape::None) return message + Utf16Advice(shape);
  return message + "name its encoding with --encoding (LATIN1 or WINDOWS-1252, say)";
}

}  // namespace vellorin::pack
