// The print lines of a UTF-8 document: the rules of the code page printout
// (a line ends at a carriage return, whose next byte is skipped, else after
// the last space within 70 columns, else hard after 70 columns), counted in
// display columns: a wide character takes two, a mark none, and no grapheme
// cluster is split. What is printed is UTF-8 whatever the destination, with
// the colour code characters taken out, control characters as the pictures
// the screen shows, and bytes that are not UTF-8 as U+FFFD.
#include <algorithm>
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
  return byte < 0x80 && byte != 0 && std::find(codes.begin(), codes.end(), byte) != codes.end();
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

// One grapheme cluster from `at`: its bytes and columns; no bytes when the
// bytes read end inside its first character while the text goes on.
struct Cluster {
  std::size_t bytes = 0;
  int columns = 0;
};

Cluster ClusterAt(const std::uint8_t* bytes, std::size_t at, std::size_t n, bool textEnds,
                  const CodeCharSet& codes) {
  Cluster cluster;
  unicode::ClusterState state;
  for (std::size_t i = at; i < n;) {
    if (i > at && (bytes[i] < 0x20 || IsCode(bytes[i], codes))) break;
    const utf8::Character c = utf8::Decode(bytes + i, bytes + n);
    if (c.cut && !textEnds) break;
    if (unicode::BoundaryBefore(state, c.code_point) && i > at) break;
    cluster.columns += unicode::DisplayWidth(c.code_point);
    i += c.length;
    cluster.bytes = i - at;
  }
  return cluster;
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
    const bool single = bytes[at] < 0x20 || IsCode(bytes[at], reader.CodeChars);
    const Cluster cluster = single ? Cluster{1, IsCode(bytes[at], reader.CodeChars) ? 0 : 1}
                                   : ClusterAt(bytes.data(), at, n, textEnds, reader.CodeChars);
    if (cluster.bytes == 0 || columns + cluster.columns > kColumns) {
      // Full: after the last space, else hard before the cluster that does
      // not fit; a cluster wider than a line goes on one of its own.
      length = afterSpace > 0 ? afterSpace : at > 0 ? at : cluster.bytes;
      advance = static_cast<std::int64_t>(length);
      break;
    }
    columns += cluster.columns;
    at += cluster.bytes;
    if (bytes[at - cluster.bytes] == ' ' && at - cluster.bytes > 0) afterSpace = at;
  }
  line = Printed(bytes.data(), length, reader.CodeChars);
  reader.ReadPos += advance;
  return more;
}

}  // namespace vellorin::stub
