#include "kit/text/grapheme_clusters.h"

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
  state.pictographic_zwj = state.pictographic && next == kZWJ;
  state.pictographic = next == kExtendedPictographic || (state.pictographic && next == kExtend);
  state.odd_regional = next == kRegionalIndicator && !state.odd_regional;
  state.previous = next;
  state.started = true;
  return boundary;
}

}  // namespace vellorin::unicode
