// The print lines of a UTF-8 document: the rules of the code page printout
// (a line ends at a carriage return, whose next byte is skipped, else after
// the last space within 70 columns, else hard after 70 columns), counted in
// display columns: a wide character takes two, a mark none, and no grapheme
// cluster is split. What is printed is UTF-8 whatever the destination, with
// the colour code characters taken out, control characters as the pictures
// the screen shows, and bytes that are not UTF-8 as U+FFFD.
#include <array>

#include "kit/screen.h"
#include "kit/text/cp437.h"
#include "kit/text/grapheme_clusters.h"
#include "kit/text/unicode_properties.h"
#include "kit/text/utf8_decoder.h"
#include "viewer/printing/printout.h"

namespace vellorin::stub {
namespace {

constexpr ErrorSite kSiteUtf8Seek{0x0007, 0x00A2};
constexpr ErrorSite kSiteUtf8Read{0x0007, 0x00B6};

constexpr int kColumns = 70;
// Bytes read for one line: 70 columns of the longest common characters, and
// then some; a line whose clusters need more is cut at the last whole one.
constexpr std::size_t kReadSize = 512;

bool IsCode(std::uint8_t byte, const CodeCharSet& codes) {
  return byte != 0 && byte < 0x80 && (byte == codes[0] || byte == codes[1] || byte == codes[2] || byte == codes[3]);
}

// A code point as the printout writes it.
void AppendPrinted(std::string& line, char32_t c) {
  if (c == '\t' || c == '\f') {
    line.push_back(static_cast<char>(c));
  } else if (c < 0x20 || c == 0x7F) {
    cp437::AppendUtf8(line, static_cast<std::uint8_t>(c));
  } else if ((c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029) {
    cp437::AppendCodePoint(line, utf8::kReplacement);
  } else {
    cp437::AppendCodePoint(line, c);
  }
}

std::string Printed(const std::uint8_t* bytes, std::size_t length, const CodeCharSet& codes) {
  std::string line;
  for (std::size_t i = 0; i < length;) {
    if (IsCode(bytes[i], codes)) {
      ++i;
      continue;
    }
    const utf8::Character c = utf8::Decode(bytes + i, bytes + length);
    AppendPrinted(line, c.code_point);
    i += c.length;
  }
  return line;
}

}  // namespace

bool NextUtf8PrintLine(PrintReader& reader, std::string& line) {
  reader.Document.Seek(reader.ReadPos + 1, kSiteUtf8Seek);
  std::array<std::uint8_t, kReadSize> bytes{};
  const std::size_t n = reader.Document.Read(bytes.data(), bytes.size(), kSiteUtf8Read);
  if (n == 0) {
    line.clear();
    reader.ReadPos += 1;
    return false;
  }
  const bool textEnds = n < kReadSize;
  std::size_t at = 0;
  std::size_t afterSpace = 0;  // where a break at the last space would cut
  int columns = 0;
  std::size_t length = 0;
  std::int64_t advance = 0;
  bool more = true;
  for (;;) {
    if (at == n) {
      // The end of the text, or of the bytes read: the line ends there.
      length = at;
      advance = static_cast<std::int64_t>(at);
      more = !textEnds;
      break;
    }
    if (bytes[at] == '\r') {
      length = at;
      advance = static_cast<std::int64_t>(at) + 2;  // the byte after it is skipped, whatever it is
      break;
    }
    std::array<char32_t, 32> codePoints;
    unicode::ClusterRead cluster;
    if (IsCode(bytes[at], reader.CodeChars)) {
      cluster.bytes = 1;  // taken out: no column
    } else {
      cluster = unicode::ReadCluster(bytes.data() + at, bytes.data() + n, textEnds, reader.CodeChars,
                                     codePoints.data(), codePoints.size());
    }
    if (cluster.bytes == 0 || columns + cluster.width > kColumns) {
      // Full: after the last space, else hard before the cluster that does
      // not fit; a cluster wider than a line goes on one of its own.
      length = afterSpace > 0 ? afterSpace : at > 0 ? at : cluster.bytes;
      advance = static_cast<std::int64_t>(length);
      break;
    }
    columns += cluster.width;
    at += cluster.bytes;
    if (bytes[at - cluster.bytes] == ' ' && at - cluster.bytes > 0) afterSpace = at;
  }
  line = Printed(bytes.data(), length, reader.CodeChars);
  reader.ReadPos += advance;
  return more;
}

}  // namespace vellorin::stub
