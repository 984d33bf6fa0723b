/*
 * Recognises and reads a self-displaying page: a viewer part, then a document kept as base64 up to
 * the page's fixed ending, all read through the caller's read-at-offset callback so no more than
 * one piece is held at a time. ReadPageLayout checks the start, finds the document opening within
 * the search limit and checks the ending. It then derives the encoded and decoded lengths and
 * decodes the whole document once through ForEachDocumentPiece, which rejects anything that is not
 * base64. Later reads of byte ranges go through ForEachDocumentPiece as well, while Base64Writer
 * encodes a document for writing: Piece as bytes arrive, then Finish once at the end.
 */
#include "format/page.h"

#include <algorithm>
#include <array>
#include <vector>

namespace vellorin {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Read in pieces of whole groups, so a piece decodes by itself.
constexpr std::size_t kPiece = 64 * 1024;
// A piece of whole four-character groups decodes by itself, and kPiece / 4 in ForEachDocumentPiece
// is then a whole number of groups.
static_assert(kPiece % 4 == 0);

// Each character's value, -1 for those outside the alphabet.
constexpr std::array<std::int8_t, 256> MakeValues() {
  std::array<std::int8_t, 256> values{};
  values.fill(-1);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) values[static_cast<std::uint8_t>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return values;
}
constexpr std::array<std::int8_t, 256> kValues = MakeValues();

// The string is sized to count first, so the callback fills exactly that many bytes.
bool ReadString(const PageReadAt& read, std::int64_t offset, std::size_t count, std::string& out) {
  out.assign(count, '\0');
  return read(static_cast<std::uint64_t>(offset),
              {reinterpret_cast<std::uint8_t*>(out.data()), out.size()});
}

// Packs up to three bytes, high byte first, into 24 bits and writes four six-bit characters; a
// missing byte becomes '='. For the single byte 0x4D the value is 0x4D0000, giving "TQ==".
void EncodeGroup(const std::uint8_t* bytes, std::size_t count, std::string& out) {
  const std::uint32_t value = static_cast<std::uint32_t>(bytes[0]) << 16 |
                              (count > 1 ? static_cast<std::uint32_t>(bytes[1]) << 8 : 0) |
                              (count > 2 ? bytes[2] : 0);
  out.push_back(kAlphabet[value >> 18 & 63]);
  out.push_back(kAlphabet[value >> 12 & 63]);
  out.push_back(count > 1 ? kAlphabet[value >> 6 & 63] : '=');
  out.push_back(count > 2 ? kAlphabet[value & 63] : '=');
}

// The padding of the last group, from its last two characters: 0, 1 or 2.
int Padding(std::string_view lastGroup) {
  // Only a full group ending in '=' is padded: "TQ==" gives 2, a group ending in one '=' gives 1.
  if (lastGroup.size() != 4 || lastGroup[3] != '=') return 0;
  return lastGroup[2] == '=' ? 2 : 1;
}

}  // namespace

bool StartsAsPage(std::string_view firstBytes) { return firstBytes.substr(0, PageStart.size()) == PageStart; }

std::optional<std::int64_t> PageViewerLength(std::int64_t fileSize, const PageReadAt& read,
                                             std::int64_t searchLimit) {
  // The opening is sought only within the first searchLimit bytes; a shorter file is searched
  // whole.
  const std::int64_t limit = std::min(fileSize, searchLimit);
  std::string window;
  // Pieces overlap by the opening's length less one, so it is found across
  // their edges.
  const auto overlap = static_cast<std::int64_t>(PageDocumentOpening.size() - 1);
  for (std::int64_t at = 0; at < limit; at += static_cast<std::int64_t>(kPiece) - overlap) {
    const auto count = static_cast<std::size_t>(std::min<std::int64_t>(kPiece, limit - at));
    if (!ReadString(read, at, count, window)) return std::nullopt;
    const std::size_t found = window.find(PageDocumentOpening);
    // The viewer length includes the opening itself, so the encoded document starts right after
    // it.
    if (found != std::string::npos) return at + static_cast<std::int64_t>(found + PageDocumentOpening.size());
    // Stops after the piece that reaches the limit; otherwise the overlap would have the loop read
    // that piece's tail again.
    if (at + static_cast<std::int64_t>(count) >= limit) break;
  }
  return std::nullopt;
}

std::optional<PageLayout> ReadPageLayout(std::int64_t fileSize, const PageReadAt& read,
                                         std::int64_t searchLimit, std::string& problem) {
  std::string bytes;
  // At most PageStart's length is read; a shorter file gives a shorter string, which StartsAsPage
  // refuses.
  if (!ReadString(read, 0, static_cast<std::size_t>(std::min<std::int64_t>(fileSize, PageStart.size())), bytes) ||
      !StartsAsPage(bytes)) {
    problem = "not a self-displaying page: it does not start as one";
    return std::nullopt;
  }
  const auto viewer = PageViewerLength(fileSize, read, searchLimit);
  if (!viewer) {
    problem = "not a self-displaying page: no document element in its first part";
    return std::nullopt;
  }
  const auto endLength = static_cast<std::int64_t>(PageEnd.size());
  // The ending must lie after the viewer part, so the gap between them has to hold at least
  // PageEnd.
  if (fileSize - *viewer < endLength || !ReadString(read, fileSize - endLength, PageEnd.size(), bytes) ||
      bytes != PageEnd) {
    problem = "not a self-displaying page: it does not end as one (cut short, or changed after the document)";
    return std::nullopt;
  }
  PageLayout layout;
  layout.ViewerLength = *viewer;
  // Everything between the opening and the ending is the encoded document.
  layout.EncodedLength = fileSize - *viewer - endLength;
  if (layout.EncodedLength % 4 != 0) {
    problem = "not a self-displaying page: its document is not whole base64";
    return std::nullopt;
  }
  std::string lastGroup;
  // An empty document has no last group; Padding then sees an empty string and gives 0.
  if (layout.EncodedLength > 0 && !ReadString(read, *viewer + layout.EncodedLength - 4, 4, lastGroup)) {
    problem = "not a self-displaying page: it cannot be read";
    return std::nullopt;
  }
  // For example, 8 encoded characters ending in one '=' give 8 / 4 * 3 - 1 = 5 bytes.
  layout.DocumentLength = layout.EncodedLength / 4 * 3 - Padding(lastGroup);
  // Every character is looked at: anything but base64 in the document's
  // element would be markup a browser might act on.
  if (!ForEachDocumentPiece(layout, read, 0, layout.DocumentLength, [](std::string_view) {})) {
    problem = "not a self-displaying page: its document holds other characters than base64";
    return std::nullopt;
  }
  return layout;
}

namespace {

// What a tag of the viewer part says after its opening, up to the next
// quote, when that is a short printable word.
std::optional<std::string> TagContent(std::string_view viewerPart, std::string_view opening) {
  const std::size_t at = viewerPart.find(opening);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view rest = viewerPart.substr(at + opening.size());
  const std::size_t quote = rest.find('"');
  if (quote == std::string_view::npos || quote == 0 || quote > 64) return std::nullopt;
  const std::string content(rest.substr(0, quote));
  const bool printable = std::all_of(content.begin(), content.end(), [](char c) { return c > ' ' && c < 127; });
  return printable ? std::optional(content) : std::nullopt;
}

}  // namespace

std::optional<std::string> PageVersion(std::string_view viewerPart) {
  return TagContent(viewerPart, PageVersionOpening);
}

std::optional<std::string> PageCharsets(std::string_view viewerPart) {
  return TagContent(viewerPart, PageCharsetsOpening);
}

std::string Base64Writer::Piece(std::string_view bytes) {
  std::string out;
  pending_.append(bytes);
  // Only whole three-byte groups are encoded; the one or two bytes left over wait for the next
  // piece or for Finish, so pieces may be cut anywhere.
  const std::size_t whole = pending_.size() / 3 * 3;
  out.reserve(whole / 3 * 4);
  const auto* data = reinterpret_cast<const std::uint8_t*>(pending_.data());
  for (std::size_t i = 0; i < whole; i += 3) EncodeGroup(data + i, 3, out);
  pending_.erase(0, whole);
  return out;
}

std::string Base64Writer::Finish() {
  std::string out;
  if (!pending_.empty()) {
    // The last one or two bytes get their padding here; clearing afterwards lets the writer start
    // another document.
    EncodeGroup(reinterpret_cast<const std::uint8_t*>(pending_.data()), pending_.size(), out);
  }
  pending_.clear();
  return out;
}

bool DecodeBase64(std::string_view groups, std::string& out) {
  // An '=' outside the last group maps to -1 in kValues and fails the decode.
  if (groups.size() % 4 != 0) return false;
  for (std::size_t at = 0; at < groups.size(); at += 4) {
    const std::string_view group = groups.substr(at, 4);
    const bool last = at + 4 == groups.size();
    const int padding = last ? Padding(group) : 0;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      // Padded positions count as zero bits instead of being looked up.
      const std::int8_t v = i >= 4 - padding ? 0 : kValues[static_cast<std::uint8_t>(group[static_cast<std::size_t>(i)])];
      if (v < 0) return false;
      value = value << 6 | static_cast<std::uint32_t>(v);
    }
    // Each group gives three bytes less its padding: one for "==", two for a single '='.
    out.push_back(static_cast<char>(value >> 16));
    if (padding < 2) out.push_back(static_cast<char>(value >> 8 & 0xFF));
    if (padding < 1) out.push_back(static_cast<char>(value & 0xFF));
  }
  return true;
}

bool ForEachDocumentPiece(const PageLayout& layout, const PageReadAt& read, std::int64_t begin,
                          std::int64_t end, const std::function<void(std::string_view)>& take) {
  // The range is clamped to the document; an empty or reversed range takes nothing and succeeds.
  begin = std::max<std::int64_t>(begin, 0);
  end = std::min(end, layout.DocumentLength);
  std::string encoded;
  std::string decoded;
  // From the group that holds begin to the one that holds end - 1.
  std::int64_t group = begin / 3;
  while (begin < end) {
    // (end + 2) / 3 is the number of groups covering end bytes, so for end 5 it is 2; each round
    // reads at most kPiece / 4 groups.
    const std::int64_t lastGroup = std::min<std::int64_t>((end + 2) / 3, group + kPiece / 4);
    const std::int64_t count = (lastGroup - group) * 4;
    if (!ReadString(read, layout.ViewerLength + group * 4, static_cast<std::size_t>(count), encoded)) return false;
    // Padding counts only in the document's last group.
    const bool final = layout.ViewerLength + group * 4 + count == layout.ViewerLength + layout.EncodedLength;
    decoded.clear();
    // A piece that does not end the document may hold no '=', since DecodeBase64 would treat that
    // piece's last group as padded.
    if (!final && encoded.find('=') != std::string::npos) return false;
    if (!DecodeBase64(encoded, decoded)) return false;
    // Begin may fall inside the first group: with begin 4, group is 1 and skip is 1, so that
    // group's first byte is dropped.
    const std::int64_t skip = begin - group * 3;
    // Usable stops at end; from the second round on skip is 0, because begin has then reached the
    // new group's first byte.
    const std::int64_t usable = std::min<std::int64_t>(static_cast<std::int64_t>(decoded.size()) - skip, end - begin);
    take(std::string_view(decoded).substr(static_cast<std::size_t>(skip), static_cast<std::size_t>(usable)));
    begin += usable;
    group = lastGroup;
  }
  return true;
}

}  // namespace vellorin
