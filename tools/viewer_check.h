// Judging the program part of a self-displaying file before anyone runs it:
// is it a viewer this tool knows to be genuine? The file is only read, never
// run or written; its settings and text are reported as data and trusted as
// nothing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/known_viewers.h"
#include "tools/packed_file.h"

namespace vellorin::pack {

struct ViewerCheck {
  Sha256 Digest{};
  std::optional<KnownViewer> Known;  // nothing: not a viewer this tool knows
};

// The digest of the viewer part of file, open on fd, and the known viewer it
// matches. Nothing, with errno set, when the viewer part cannot be read.
std::optional<ViewerCheck> CheckViewer(int fd, const PackedFile& file);

// The one line --verify prints for a file that holds a viewer: "genuine
// viewer VERSION for ARCH", or the warning not to run it, with what the file
// carries besides.
std::string VerdictLine(const std::string& name, const PackedFile& file, const ViewerCheck& check);

// vellorin-pack --verify: one verdict line a file on standard output; 0 only
// when every file holds a genuine viewer.
int VerifyCommand(const std::vector<std::string>& files);

}  // namespace vellorin::pack
