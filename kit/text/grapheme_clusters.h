// Where one grapheme cluster (what a reader takes for one character: a
// letter with its marks, a Hangul syllable, an emoji sequence, a flag) ends
// and the next begins, by the rules of Unicode's text segmentation (UAX #29
// GB3 to GB13). Fed one code point at a time, so text can be walked in
// pieces and resumed from a saved state. The rule for Indic conjuncts
// (GB9c) needs the Indic_Conjunct_Break property, which the Unicode data
// the tables are made from (15.0) does not have yet.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "kit/text/unicode_properties.h"

namespace vellorin::unicode {

// What the rules need to know of the text before the next code point.
struct ClusterState {
  bool started = false;  // a code point has been seen; the first always begins a cluster
  GraphemeBreak previous = GraphemeBreak::kOther;
  bool pictographic = false;       // the text ends in an emoji and its extenders
  bool pictographic_zwj = false;   // ... followed by a zero-width joiner
  bool odd_regional = false;       // the text ends in an odd run of regional indicators
};

// Whether a cluster boundary lies before a code point of property `next`,
// and the state moved past it.
bool BoundaryBefore(ClusterState& state, GraphemeBreak next);

inline bool BoundaryBefore(ClusterState& state, char32_t next) {
  return BoundaryBefore(state, GraphemeBreakOf(next));
}

// A grapheme cluster read from UTF-8 text.
struct ClusterRead {
  std::size_t bytes = 0;   // 0: the text's bytes end inside its first character, and more follow
  std::size_t length = 0;  // its code points
  int width = 0;           // the display columns of its characters together
  bool shows = false;      // a character of it shows though it takes no column (a mark)
};

// The cluster that begins at `begin`, reading no byte at or after `end`
// (where the text ends, when textEnds, else where the bytes at hand do). A
// control byte or one of the ASCII bytes in `stops` ends it before itself,
// as the layout gives those bytes meanings of their own; so does reaching
// `room` code points, which go to `codePoints` (bad bytes as U+FFFD).
ClusterRead ReadCluster(const std::uint8_t* begin, const std::uint8_t* end, bool textEnds,
                        const std::array<std::uint8_t, 4>& stops, char32_t* codePoints, std::size_t room);

}  // namespace vellorin::unicode
