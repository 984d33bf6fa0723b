#include "kit/cluster_table.h"

namespace vellorin::kit {

std::uint32_t ClusterTable::Number(std::u32string_view cluster) {
  cluster = cluster.substr(0, kLongest);
  // A page holds few distinct clusters; a search costs less than a hash
  // table would in code.
  std::uint32_t begin = 0;
  for (std::uint32_t n = 0; n < ends_.size(); ++n) {
    if (std::u32string_view(text_).substr(begin, ends_[n] - begin) == cluster) return n;
    begin = ends_[n];
  }
  text_ += cluster;
  ends_.push_back(static_cast<std::uint32_t>(text_.size()));
  return static_cast<std::uint32_t>(ends_.size() - 1);
}

std::u32string_view ClusterTable::Text(std::uint32_t number) const {
  if (number >= ends_.size()) return {};
  const std::uint32_t begin = number == 0 ? 0 : ends_[number - 1];
  return std::u32string_view(text_).substr(begin, ends_[number] - begin);
}

void ClusterTable::Clear() {
  text_.clear();
  ends_.clear();
  ++generation_;
}

}  // namespace vellorin::kit
