// The viewers this tool knows to be genuine: those of this build, for every
// architecture it packs for, and those of earlier releases, published in
// the source as packaging/known-viewers.txt. Both lists are compiled in, so
// a file's viewer is judged by digests that nothing on the reader's machine
// can change.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pack/viewer_digest.h"

namespace vellorin::pack {

struct KnownViewer {
  std::string Version;
  std::string Arch;
  Sha256 Digest{};
};

// A list in its text form: one viewer a line, "VERSION ARCH SHA256", blank
// lines and lines starting with '#' ignored.
struct KnownViewerList {
  std::vector<KnownViewer> Viewers;
  std::string Problem;  // the first malformed line, with its number; empty when none
};
KnownViewerList ParseKnownViewers(std::string_view text);

// Every viewer this build knows: its own first, then the released ones.
const std::vector<KnownViewer>& KnownViewers();

// The known viewer with this digest, if there is one.
std::optional<KnownViewer> FindKnownViewer(const Sha256& digest);

// The two lists as compiled in, for their tests.
std::string_view BuildViewerList();
std::string_view ReleasedViewerList();

}  // namespace vellorin::pack
