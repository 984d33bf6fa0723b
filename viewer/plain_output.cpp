#include "viewer/plain_output.h"

#include <vector>

#include "format/block_file.h"
#include "kit/screen.h"
#include "kit/text/cp437.h"
#include "viewer/standard_output.h"

namespace vellorin::stub {
namespace {

constexpr ErrorSite kSiteOpen{0x0008, 0x0010};
constexpr ErrorSite kSiteSeek{0x0008, 0x0020};
constexpr ErrorSite kSiteRead{0x0008, 0x0030};
constexpr ErrorSite kSiteWrite{0x0008, 0x0040};

bool IsCode(std::uint8_t c, const std::array<std::uint8_t, 4>& codes) {
  // Codes take effect only when the first one is set, as on the screen.
  if (codes[0] == 0) return false;
  for (std::uint8_t code : codes) {
    if (c == code) return true;
  }
  return false;
}

}  // namespace

std::string PlainTextPiece(std::string_view piece, const std::array<std::uint8_t, 4>& codes,
                           bool& pendingCr, TextCharset charset) {
  const bool utf8 = charset == TextCharset::Utf8;
  std::string out;
  out.reserve(piece.size() + piece.size() / 2);
  for (char ch : piece) {
    const auto c = static_cast<std::uint8_t>(ch);
    if (pendingCr) {
      pendingCr = false;
      if (c == '\n') {
        out.push_back('\n');
        continue;
      }
    }
    if (c == '\r') {
      pendingCr = true;  // a CR LF pair is one line end; a lone CR is dropped
    } else if (IsCode(c, codes) && (!utf8 || c < 0x80)) {
      continue;  // in UTF-8 only an ASCII byte can be one: others are parts of characters
    } else if (c == '\t' || c == '\n' || c == '\f') {
      out.push_back(static_cast<char>(c));
    } else if (c == 0) {
      out.push_back(' ');
    } else if (utf8) {
      out.push_back(ch);
    } else {
      cp437::AppendUtf8(out, c);
    }
  }
  return out;
}

void WritePlainText(const StubImage& image, const std::array<std::uint8_t, 4>& codes) {
  BlockFile file;
  if (const int err = file.Open(image.ExePath); err != 0) kit::RuntimeErrorFromErrno(err, kSiteOpen);
  file.Seek(image.ShownTextStart(), kSiteSeek);
  std::vector<char> block(65536);
  bool pendingCr = false;
  while (const std::size_t got = file.Read(block.data(), block.size(), kSiteRead)) {
    WriteStandardOutput(PlainTextPiece({block.data(), got}, codes, pendingCr, image.Charset), kSiteWrite);
  }
}

}  // namespace vellorin::stub
