// A self-displaying web page: one HTML file whose first part, up to and
// with the opening tag of the document's element, is the viewer (markup,
// style, script and the WebAssembly module, the same bytes in every page
// of a release); then the settings record, the password block and the text
// as one run of base64; then a fixed end. The document's element can hold
// nothing but base64 characters and the end is fixed, so a page whose
// viewer part is genuine runs nothing but that viewer.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vellorin {

// How every page starts.
inline constexpr std::string_view PageStart = "<!DOCTYPE html>";
// The last bytes of the viewer part: the document follows them directly.
inline constexpr std::string_view PageDocumentOpening =
    "<script type=\"application/octet-stream\" id=\"vellorin-document\">";
// Everything after the document.
inline constexpr std::string_view PageEnd = "</script>\n</body>\n</html>\n";
// The viewer's version stands in its generator tag, up to the next quote.
inline constexpr std::string_view PageVersionOpening = "<meta name=\"generator\" content=\"vellorin ";
// The character sets it shows besides code page 437 stand in a tag of their
// own, as a program's stand in its note: a page's viewer without it shows
// code page 437 only.
inline constexpr std::string_view PageCharsetsOpening = "<meta name=\"vellorin-charsets\" content=\"";

// Reads buffer.size() bytes at offset; false when they are not all there.
using PageReadAt = std::function<bool(std::uint64_t offset, std::span<std::uint8_t> buffer)>;

struct PageLayout {
  std::int64_t ViewerLength = 0;    // through PageDocumentOpening
  std::int64_t EncodedLength = 0;   // base64 characters of the document
  std::int64_t DocumentLength = 0;  // the bytes they stand for
};

// Whether the bytes a file starts with are those of a page.
bool StartsAsPage(std::string_view firstBytes);

// The length of the viewer part of a page of fileSize bytes: the place just
// after the first PageDocumentOpening, looked for in the first
// searchLimit bytes only. Nothing when it is not there.
std::optional<std::int64_t> PageViewerLength(std::int64_t fileSize, const PageReadAt& read,
                                             std::int64_t searchLimit);

// The whole page checked: the viewer part, a document of base64 characters
// only (padded as base64 is, nothing else, not even a line end) and the
// fixed end. Nothing, with one line in problem, for anything else.
std::optional<PageLayout> ReadPageLayout(std::int64_t fileSize, const PageReadAt& read,
                                         std::int64_t searchLimit, std::string& problem);

// The version named in a viewer part, when it names a printable one.
std::optional<std::string> PageVersion(std::string_view viewerPart);
// The character sets named in a viewer part ("utf-8"), when it names any.
std::optional<std::string> PageCharsets(std::string_view viewerPart);

// Base64 written in pieces: each call returns what is complete so far.
class Base64Writer {
 public:
  std::string Piece(std::string_view bytes);
  std::string Finish();

 private:
  std::string pending_;  // up to two bytes waiting for a third
};

// Decodes whole groups of four base64 characters; false at anything else.
bool DecodeBase64(std::string_view groups, std::string& out);

// Hands the document's bytes from begin to end (offsets in the document) to
// take, piece by piece, decoding only the groups that hold them. False when
// a read fails or the characters are not base64.
bool ForEachDocumentPiece(const PageLayout& layout, const PageReadAt& read, std::int64_t begin,
                          std::int64_t end, const std::function<void(std::string_view)>& take);

}  // namespace vellorin
