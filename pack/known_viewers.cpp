/*
 * Parses the two compiled-in digest lists, one viewer a line, and looks a digest up in them.
 * KnownViewers parses both once, on its first call, into one static vector with this build's
 * viewers ahead of the released ones; FindKnownViewer scans it in that order, so the first entry
 * with a matching digest wins.
 */
#include "pack/known_viewers.h"

#include <algorithm>

namespace vellorin::pack {

// Generated when building: the digests of the viewers just built, and the
// released list copied from packaging/known-viewers.txt.
extern const char kBuildViewerDigests[];
extern const char kReleasedViewerDigests[];

namespace {

// The line split at runs of spaces and tabs.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    at = line.find_first_not_of(" \t", at);
    if (at == std::string_view::npos) break;
    const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
    words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

// A version or architecture name: letters, digits, '.', '-', '_' and '+'.
bool PlainWord(std::string_view word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_' || c == '+';
  });
}

}  // namespace

KnownViewerList ParseKnownViewers(std::string_view text) {
  KnownViewerList list;
  std::size_t number = 0;
  while (!text.empty()) {
    // Every line is counted, blank and comment ones too, so a problem names the line as it stands
    // in the text.
    ++number;
    // A last line without '\n' gets npos from find, which min turns into the text's end;
    // remove_prefix then empties the text and the loop stops.
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::vector<std::string_view> words = Words(line);
    // Only a first word starting with '#' marks a comment; a '#' later in the line is part of a
    // word.
    if (words.empty() || words[0].front() == '#') continue;
    const std::optional<Sha256> digest =
        words.size() == 3 ? ParseHexDigest(std::string(words[2])) : std::nullopt;
    if (!digest || !PlainWord(words[0]) || !PlainWord(words[1])) {
      list.Problem = "line " + std::to_string(number) + " is not \"VERSION ARCH SHA256\": " + std::string(line);
      return list;
    }
    list.Viewers.push_back({std::string(words[0]), std::string(words[1]), *digest});
  }
  return list;
}

std::string_view BuildViewerList() { return kBuildViewerDigests; }
std::string_view ReleasedViewerList() { return kReleasedViewerDigests; }

const std::vector<KnownViewer>& KnownViewers() {
  static const std::vector<KnownViewer> viewers = [] {
    // Problem is not looked at here: a list that stops at a malformed line adds only the viewers
    // on the lines before it.
    std::vector<KnownViewer> all = ParseKnownViewers(BuildViewerList()).Viewers;
    const std::vector<KnownViewer> released = ParseKnownViewers(ReleasedViewerList()).Viewers;
    all.insert(all.end(), released.begin(), released.end());
    return all;
  }();
  return viewers;
}

std::optional<KnownViewer> FindKnownViewer(const Sha256& digest) {
  for (const KnownViewer& viewer : KnownViewers()) {
    if (viewer.Digest == digest) return viewer;
  }
  return std::nullopt;
}

}  // namespace vellorin::pack
