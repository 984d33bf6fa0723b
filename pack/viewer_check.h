// Judging the program part of a self-displaying file before anyone runs it:
// is it a viewer this tool knows to be genuine? The file is only read, never
// run or written; its settings and text are reported as data and trusted as
// nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pack/known_viewers.h"
#include "pack/packed_file.h"

namespace vellorin::pack {

// Every viewer is a few hundred kilobytes; a program part far larger than
// that is no viewer, and is not read through to say so.
inline constexpr std::int64_t MaxViewerLength = 16 * 1024 * 1024;

struct ViewerCheck {
  Sha256 Digest{};
  std::optional<KnownViewer> Known;  // nothing: not a viewer this tool knows
  bool TooLarge = false;             // longer than MaxViewerLength: no digest taken
};

// The digest of the viewer part of file, open on fd, and the known viewer it
// matches. Nothing, with errno set, when the viewer part cannot be read.
std::optional<ViewerCheck> CheckViewer(int fd, const PackedFile& file);

// What "genuine" vouches for, said on the same line wherever the word is
// used, so that nobody reads it as a seal on the content.
inline constexpr std::string_view GenuineMeans =
    "the program is a known build; the text and settings are not checked, and nothing vouches for the sender";

// A file's name as a verdict line shows it: control characters, bytes that
// are not UTF-8 and the backslash written as \xNN, so that no name can end
// its line early, move the cursor or garble the terminal and pass off a
// verdict of its own.
std::string PrintableName(const std::string& name);

// The one line --verify prints for a file that holds a viewer: "genuine
// viewer VERSION for ARCH", or the warning not to run it, with what the file
// carries besides.
std::string VerdictLine(const std::string& name, const PackedFile& file, const ViewerCheck& check);

// vellorin-pack --verify: one verdict line a file on standard output; 0 only
// when every file holds a genuine viewer.
int VerifyCommand(const std::vector<std::string>& files);

}  // namespace vellorin::pack
