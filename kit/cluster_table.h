// The grapheme clusters of more than one code point that the screen shows
// (a letter with its marks, an emoji sequence, a flag), each kept once, in
// UTF-8, and named by a number. A cell holds the number, so two cells show
// the same cluster exactly when they hold the same number, and comparing
// screens stays comparing numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellorin::kit {

class ClusterTable {
 public:
  // Code points kept of one cluster; terminals keep no more marks on a cell
  // than this either, and it bounds what one cell can cost.
  static constexpr std::size_t kLongest = 32;

  // An empty table that follows an earlier one: the numbers it gives may
  // name other clusters than that one's, which the generation tells.
  static ClusterTable After(const ClusterTable& earlier) {
    ClusterTable next;
    next.generation_ = earlier.generation_ + 1;
    return next;
  }

  // The number of a cluster (its UTF-8), added when new.
  std::uint32_t Number(std::string_view cluster);
  std::string_view Text(std::uint32_t number) const;
  // How many clusters it holds: their numbers are 0 up to this.
  std::uint32_t Count() const { return static_cast<std::uint32_t>(ends_.size()); }
  std::size_t Bytes() const { return text_.size(); }
  std::uint32_t Generation() const { return generation_; }

 private:
  std::string text_;                  // every cluster, one after the other
  std::vector<std::uint32_t> ends_;   // where each ends in text_
  std::uint32_t generation_ = 0;
};

}  // namespace vellorin::kit
