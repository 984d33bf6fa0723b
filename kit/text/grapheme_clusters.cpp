/*
 * Decides cluster boundaries in two steps: Boundary checks the rules against the saved state
 * without changing it, and BoundaryBefore then moves the state past the code point. ReadCluster
 * decodes UTF-8 and feeds each code point through BoundaryBefore. It stops at the first boundary
 * after the start, at a stop byte, at a sequence cut by the end of the bytes at hand, or when the
 * buffer is full.
 */
#include "kit/text/grapheme_clusters.h"

#include "kit/text/utf8_decoder.h"

namespace vellorin::unicode {
namespace {

using enum GraphemeBreak;

bool IsControlLike(GraphemeBreak p) { return p == kControl || p == kCR || p == kLF; }

// The rules in their order; the first that speaks decides.
bool Boundary(const ClusterState& state, GraphemeBreak next) {
  const GraphemeBreak previous = state.previous;
  if (!state.started) return true;                          // GB1
  if (previous == kCR && next == kLF) return false;         // GB3
  if (IsControlLike(previous) || IsControlLike(next)) return true;  // GB4, GB5
  if (previous == kL && (next == kL || next == kV || next == kLV || next == kLVT)) return false;  // GB6
  if ((previous == kLV || previous == kV) && (next == kV || next == kT)) return false;  // GB7
  if ((previous == kLVT || previous == kT) && next == kT) return false;  // GB8
  if (next == kExtend || next == kZWJ || next == kSpacingMark) return false;  // GB9, GB9a
  if (previous == kPrepend) return false;                   // GB9b
  if (state.pictographic_zwj && next == kExtendedPictographic) return false;  // GB11
  if (state.odd_regional && next == kRegionalIndicator) return false;  // GB12, GB13
  return true;                                              // GB999
}

}  // namespace

bool BoundaryBefore(ClusterState& state, GraphemeBreak next) {
  const bool boundary = Boundary(state, next);
  // pictographic_zwj is taken from the old pictographic before that is updated: for emoji, ZWJ,
  // emoji, the ZWJ sets it, so GB11 joins the second emoji.
  state.pictographic_zwj = state.pictographic && next == kZWJ;
  state.pictographic = next == kExtendedPictographic || (state.pictographic && next == kExtend);
  // The parity of the regional indicator run: three in a row set it true, false, true, so the
  // third starts a new flag.
  state.odd_regional = next == kRegionalIndicator && !state.odd_regional;
  state.previous = next;
  state.started = true;
  return boundary;
}

ClusterRead ReadCluster(const std::uint8_t* begin, const std::uint8_t* end, bool textEnds,
                        const std::array<std::uint8_t, 4>& stops, char32_t* codePoints, std::size_t room) {
  ClusterRead cluster;
  ClusterState state;
  for (const std::uint8_t* p = begin; p < end && cluster.length < room;) {
    const bool stop = *p < 0x20 || (*p < 0x80 && (*p == stops[0] || *p == stops[1] || *p == stops[2] || *p == stops[3]));
    // A stop byte at begin is taken as the cluster's only character, so a call with room above 0
    // reads at least one byte.
    if (p > begin && stop) break;
    const utf8::Character c = utf8::Decode(p, end);
    // At begin this leaves bytes at 0, telling the caller to wait for more bytes.
    if (c.cut && !textEnds) break;
    const GraphemeBreak property = GraphemeBreakOf(c.code_point);
    if (BoundaryBefore(state, property) && p > begin) break;
    codePoints[cluster.length++] = c.code_point;
    cluster.width += DisplayWidth(c.code_point);
    cluster.shows = cluster.shows || (property != kControl && property != kZWJ);
    p += c.length;
    cluster.bytes = static_cast<std::size_t>(p - begin);
  }
  return cluster;
}

}  // namespace vellorin::unicode
