#include "pack/utf8_document.h"

#include "format/text_charset.h"
#include "pack/code_page_fit.h"

namespace vellorin::pack {

bool FitsCodePage437(std::string_view utf8) {
  CodePageFit fit;
  fit.Piece(utf8);
  return fit.Finish() == CodePageFit::Verdict::Fits;
}

ConvertedText ConvertToUtf8Document(std::string_view utf8) { return ConvertText(utf8, {}, TextCharset::Utf8); }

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
        out.push_back('\n');
        continue;
      }
      out.push_back('\r');  // a CR on its own, which only an unconverted text holds
    }
    if (ch == '\r') {
      heldCr_ = true;
    } else {
      out.push_back(ch);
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
