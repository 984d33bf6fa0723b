/*
 * Keeps every cluster back to back in one string, with ends_ marking where each one stops; Number
 * finds a cluster or appends it, Text reads one back, and the UnicodeCells helpers turn a cell
 * value into UTF-8 or into its first code point.
 */
#include "kit/cluster_table.h"

#include "kit/backend.h"
#include "kit/text/cp437.h"
#include "kit/text/utf8_decoder.h"

namespace vellorin::kit {

std::uint32_t ClusterTable::Number(std::string_view cluster) {
  // A page holds few distinct clusters; a search costs less than a hash
  // table would in code.
  std::uint32_t begin = 0;
  for (std::uint32_t n = 0; n < ends_.size(); ++n) {
    if (std::string_view(text_).substr(begin, ends_[n] - begin) == cluster) return n;
    begin = ends_[n];
  }
  // A cluster not found is appended: with "ab" and "cde" held (ends 2 and 5), "x" makes ends 6 and
  // gets number 2, while asking for "cde" again returns 1.
  text_ += cluster;
  ends_.push_back(static_cast<std::uint32_t>(text_.size()));
  return static_cast<std::uint32_t>(ends_.size() - 1);
}

std::string_view ClusterTable::Text(std::uint32_t number) const {
  if (number >= ends_.size()) return {};
  const std::uint32_t begin = number == 0 ? 0 : ends_[number - 1];
  return std::string_view(text_).substr(begin, ends_[number] - begin);
}

void UnicodeCells::AppendUtf8(char32_t value, std::string& out) const {
  if (IsCluster(value)) {
    out += clusters.Text(value - FirstCluster);
  } else if (value != Byte && value != Covered) {
    cp437::AppendCodePoint(out, value);
  }
}

char32_t UnicodeCells::FirstCodePoint(char32_t value) const {
  if (value == Byte || value == Covered) return 0;
  if (!IsCluster(value)) return value;
  const std::string_view text = clusters.Text(value - FirstCluster);
  // A number beyond the table gives empty text, so the answer is 0, as for Byte and Covered.
  if (text.empty()) return 0;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  return utf8::Decode(bytes, bytes + text.size()).code_point;
}

}  // namespace vellorin::kit
