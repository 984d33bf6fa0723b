// What a self-displaying file holds, in words, one item a line, for
// "vellorin-pack --info".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pack/packed_file.h"
#include "pack/viewer_check.h"

namespace vellorin::pack {

// Counts the paragraphs of a text fed piece by piece: each CR LF ends one,
// and bytes after the last CR LF make one more.
class ParagraphCounter {
 public:
  void Piece(std::string_view text);
  std::int64_t Count() const { return ended_ + (openParagraph_ ? 1 : 0); }

 private:
  std::int64_t ended_ = 0;
  bool openParagraph_ = false;  // bytes seen since the last CR LF
  bool lastWasCr_ = false;
};

// The name of a PC attribute: "yellow on blue", "blinking white on red".
std::string AttributeName(std::uint8_t attribute);

// The lines --info prints; never the password itself.
// The architecture, when given, is named right after the viewer, and then
// the check of the viewer, when given: its digest and whether it is genuine.
std::vector<std::string> DescribePackedFile(const PackedFile& file, std::int64_t paragraphs,
                                            std::string_view architecture = {},
                                            const ViewerCheck* check = nullptr);

}  // namespace vellorin::pack
