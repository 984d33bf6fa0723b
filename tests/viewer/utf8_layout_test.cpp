// The layout of UTF-8 documents: rows of display columns, case by case, and
// seeded random documents in many scripts (wide characters, marks, emoji
// sequences, flags, bad bytes, code characters, TABs) shown in random
// windows and driven by random keys, checked at every key against a model
// of the layout written again over the whole text.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>

#include "kit/text/cp437.h"
#include "kit/text/grapheme_clusters.h"
#include "kit/text/unicode_properties.h"
#include "kit/text/utf8_decoder.h"
#include "tests/viewer/test_support.h"

namespace vellorin::stub {
namespace {

using testing::DocumentFile;
using testing::HookBackend;
using testing::kCodes;
using testing::kColours;

// The window's rows as the reader sees them, trailing blanks removed.
std::vector<std::string> GlyphLines(const CursorWindow& w) {
  // The rows are read with ScreenRowGlyphs rather than the byte-level ScreenText, so they compare
  // directly with UTF-8 strings.
  std::vector<std::string> lines;
  for (int row = w.WinY1; row <= w.WinY2; ++row) {
    std::string line = kit::ScreenRowGlyphs(row, w.WinX1, w.WinX2);
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  return lines;
}

// No cell holds half a character: every covered cell has the character
// that covers it on its left, and nothing else is covered.
void ExpectNoHalfCharacters() {
  // The check covers the whole 80 by 25 screen, not just the window. Cells are stored row by row,
  // at index row * ScreenColumns + column.
  const kit::UnicodeCells& unicode = kit::PeekUnicode();
  for (int row = 0; row < kit::ScreenRows; ++row) {
    for (int column = 0; column < kit::ScreenColumns; ++column) {
      const char32_t value = unicode.cells[row * kit::ScreenColumns + column];
      if (value != kit::UnicodeCells::Covered) continue;
      // A covered cell in the first column has nothing on its left to cover it. Further on, only a
      // plain byte cell to its left fails the check.
      ASSERT_GT(column, 0) << "row " << row + 1;
      const char32_t left = unicode.cells[row * kit::ScreenColumns + column - 1];
      ASSERT_NE(left, kit::UnicodeCells::Byte) << "row " << row + 1 << " column " << column + 1;
    }
  }
}

// A scroller over a UTF-8 text, its page drawn from a buffer index as the
// page loop draws it.
class Utf8Layout {
 public:
  // The text goes both into the file and into TextBuffer from index 0. The scroller's text start
  // and last block start are both the document's text start, so buffer index i holds text byte i.
  Utf8Layout(std::string_view text, WindowBytes window) : doc_(text) {
    kit::Start(backend_);
    TextBuffer.assign(20001, 0);
    std::copy(text.begin(), text.end(), TextBuffer.begin());
    const std::int64_t start = doc_.TextStart();
    const std::int64_t end = start + static_cast<std::int64_t>(text.size()) - 1;
    s = TextScroller::New(window, kColours, kCodes, 4500, 15500, start, start, end, doc_.Path(),
                          TextCharset::Utf8);
  }
  TextScroller& DrawPage(std::int32_t topOffset = 0) {
    s->TopOffset = topOffset;
    s->TopPos = doc_.TextStart() + topOffset;
    // ScanPos is set one before topOffset, so the first DrawRow reads the byte at topOffset. With
    // 0, the value wraps to 65535 in the uint16.
    ScanPos = static_cast<std::uint16_t>(topOffset - 1);
    s->PageCount = 0;
    // The rows are drawn in order because each row continues at the byte where the previous one
    // stopped.
    for (std::uint8_t row = 1; row <= s->Height; ++row) s->DrawRow(row);
    return *s;
  }

  Owned<TextScroller> s;

 private:
  kit::TestBackend backend_;
  DocumentFile doc_;
};

struct RowsCase {
  const char* name;
  std::string text;
  std::uint8_t width;
  std::vector<std::string> rows;          // as the reader sees them, trailing blanks removed
  std::vector<std::uint16_t> rowLengths;  // bytes consumed per row
};

class Utf8Rows : public ::testing::TestWithParam<RowsCase> {};

TEST_P(Utf8Rows, RowsAsTheLayoutBreaksThem) {
  const RowsCase& c = GetParam();
  // The window starts at the top-left corner, c.width columns wide and one row per expected row.
  Utf8Layout layout(c.text, {1, 1, c.width, static_cast<std::uint8_t>(c.rows.size())});
  TextScroller& s = layout.DrawPage();
  EXPECT_EQ(GlyphLines(s), c.rows);
  for (std::size_t r = 0; r < c.rowLengths.size(); ++r) EXPECT_EQ(s.RowLength[r], c.rowLengths[r]) << "row " << r + 1;
  ExpectNoHalfCharacters();
}

// Worked numbers: in the word-wrap case, the first row takes two 3-byte characters and a space, 7
// bytes in 4 columns. The emoji row takes three 4-byte people and two 3-byte joiners, 18 bytes.
// The flag takes 8 bytes plus CR LF, 10 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Rows,
    ::testing::Values(
        RowsCase{"letters of two bytes take a column each", "n\u00E3o cora\u00E7\u00E3o\r\n", 9,
                 {"n\u00E3o", "cora\u00E7\u00E3o"}, {5, 11}},
        RowsCase{"a wide character never straddles the last column", "ab\u6771\u4EAC\r\n", 5,
                 {"ab\u6771", "\u4EAC"}, {5, 5}},
        RowsCase{"text without spaces is cut hard between characters", "\u6771\u4EAC\u5927\u962A\u6771\r\n", 4,
                 {"\u6771\u4EAC", "\u5927\u962A", "\u6771"}, {6, 6, 5}},
        RowsCase{"word wrap at spaces, by columns", "\u6771\u4EAC \u5927\u962A\r\n", 6,
                 {"\u6771\u4EAC", "\u5927\u962A"}, {7, 8}},
        RowsCase{"a letter and its marks stay together", "xyq\u0323\u0302z\r\n", 3, {"xyq\u0323\u0302", "z"},
                 {7, 3}},
        RowsCase{"an emoji sequence and a flag are never split",
                 "ab\U0001F468\u200D\U0001F469\u200D\U0001F467\U0001F1F5\U0001F1F9\r\n", 7,
                 {"ab", "\U0001F468\u200D\U0001F469\u200D\U0001F467", "\U0001F1F5\U0001F1F9"}, {2, 18, 10}},
        RowsCase{"bytes that are not UTF-8 are U+FFFD, a column each", "a\xE6\x9D" "b\xFF\r\n", 8,
                 {"a\uFFFD\uFFFDb\uFFFD"}, {7}},
        RowsCase{"colour codes between wide characters take no column", "\u6771~\u4EAC+\u5927\r\n", 6,
                 {"\u6771\u4EAC\u5927"}, {11}},
        RowsCase{"a mark at a paragraph's start shows on a space", "\u0301x\r\n", 4, {" \u0301x"}, {5}},
        RowsCase{"format characters alone show nothing", "a\u200Bb\u200Ec\r\n", 4, {"abc"}, {11}},
        RowsCase{"control characters as the code page's pictures", "\x01\x7F\xC2\x85\r\n", 4,
                 {"\u263A\u2302\uFFFD"}, {6}},
        RowsCase{"a paragraph TAB before wide text", "\t\u6771\u4EAC\r\n", 8, {"   \u25CB\u6771\u4EAC"}, {7}},
        RowsCase{"Hangul jamo make one wide syllable", "\u1100\u1161\u11A8\u1100\u1161\r\n", 3,
                 {"\u1100\u1161\u11A8", "\u1100\u1161"}, {9, 8}}),
    [](const ::testing::TestParamInfo<RowsCase>& info) {
      std::string name;
      // Characters that are not letters or digits become '_' so that gtest accepts the case's
      // name.
      for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

// Colour codes keep their meaning between wide characters.
TEST(Utf8Layout, ColourCodesSwitchTheColourOfTheNextCharacter) {
  // The first wide character fills columns 1 and 2 in colour 0. The '+' takes no column and
  // switches to colour 1, which the next character shows in columns 3 and 4.
  Utf8Layout layout("\u6771+\u4EAC\r\n", {1, 1, 10, 1});
  layout.DrawPage();
  EXPECT_EQ(kit::ScreenAttr(1, 1), kColours[0]);
  EXPECT_EQ(kit::ScreenAttr(1, 2), kColours[0]);
  EXPECT_EQ(kit::ScreenAttr(1, 3), kColours[1]);
  EXPECT_EQ(kit::ScreenAttr(1, 4), kColours[1]);
}

// ---- Random documents in many scripts ---------------------------------------

const char* const kPieces[] = {
    "word",          "caf\u00E9",      "n\u00E3o",       "\u0141\u00F3d\u017A",    "\u041C\u043E\u0441\u043A\u0432\u0430",
    "\u0395\u03BB\u03BB\u03AC\u03B4\u03B1", "Vi\u1EC7t",   "q\u0323\u0302",  "e\u0301",
    "\u6771\u4EAC\u5927\u962A\u3068\u4EAC\u90FD\u306E\u6771\u4EAC\u3067\u3059", "\uD55C\uAD6D\uC5B4",
    "\U0001F600",    "\U0001F468\u200D\U0001F469\u200D\U0001F467", "\U0001F1F5\U0001F1F9", "\U0001F44D\U0001F3FD",
    "\u2764\uFE0F",  "\u200B",         "\u0915\u093F",   "\xFF",                    "\xE6\x9D",
    "\x01",          "\t",             "\f",             "\r",                      "\n",
    "~",             "+",              "\u05E9\u05DC\u05D5\u05DD", "\u0645\u0631\u062D\u0628\u0627",
};

// Unless the document is prose only, each pick has an 80 percent chance to add one or two pieces
// followed by CR LF (one time in nine) or else a space. A 5 percent chance adds 80 wide
// characters, and the rest adds an empty paragraph. Prose only uses just the first 19 pieces,
// which leaves out the truncated sequence, control bytes, TAB, FF, lone CR and LF, the code
// characters and the right-to-left words.
std::string RandomUtf8Document(std::mt19937& rng, std::size_t size, bool proseOnly) {
  std::string text;
  while (text.size() < size) {
    const unsigned pick = rng() % 100;
    if (proseOnly || pick < 80) {
      const std::size_t words = proseOnly ? 19 : std::size(kPieces);
      text += kPieces[rng() % words];
      if (rng() % 3 == 0) text += kPieces[rng() % words];
      text += rng() % 9 == 0 ? "\r\n" : " ";
    } else if (pick < 85) {
      for (int n = 0; n < 40; ++n) text += "\u6771\u4EAC";  // longer than any row
    } else {
      text += "\r\n";
    }
  }
  // The text ends its last paragraph, as packing makes every text.
  text += "\r\n";
  return text;
}

// The layout written again over the whole text: the text cut into units
// once from its start, then rows filled with them.
class Utf8Model {
 public:
  Utf8Model(const std::string& text, int width, int height, bool codes)
      : text_(text), width_(width), height_(height), codes_(codes) {
    // The whole text is cut into units once, from index 0, and starts_ maps each unit's first byte
    // to its number.
    for (std::size_t at = 0; at < text.size();) {
      Unit unit = UnitAt(at);
      starts_[at] = units_.size();
      at += unit.bytes;
      units_.push_back(std::move(unit));
    }
  }

  // Whether a unit (a cluster, or a byte of meaning) begins at this index.
  bool Boundary(std::int64_t at) const { return starts_.count(static_cast<std::size_t>(at)) != 0; }

  // top must be a unit start, or starts_.at throws. Rows after the one that reaches the text's end
  // are empty strings.
  std::vector<std::string> Page(std::int64_t top) const {
    std::vector<std::string> rows;
    const std::int64_t end = static_cast<std::int64_t>(text_.size()) - 1;
    std::size_t next = starts_.at(static_cast<std::size_t>(top));
    bool endReached = false;
    for (int r = 0; r < height_; ++r) {
      if (endReached) {
        rows.emplace_back();
        continue;
      }
      const std::size_t first = next;
      int columns = 0;
      bool indent = false;
      std::size_t lastSpace = SIZE_MAX;
      std::size_t i = first;
      while (i < units_.size()) {
        const Unit& u = units_[i];
        // A cluster that would pass the right edge moves to the next row, unless the row is still
        // empty. So a cluster wider than the window gets a row to itself.
        if (u.cluster && columns > 0 && columns + u.width > width_) break;
        // Units that are not clusters count one column here. The branches below take it back for
        // CR, LF and codes, or add 3 for an indenting TAB.
        columns += u.cluster ? u.width : 1;
        // The text ends in CR LF, so reaching index end - 1 means the closing CR: this row is the
        // last. Its space break is dropped so the row is not cut short.
        if (static_cast<std::int64_t>(u.start + u.bytes) - 1 >= end - 1) {
          endReached = true;
          lastSpace = SIZE_MAX;
        }
        if (u.byte == '\r') {
          if (i + 1 < units_.size() && units_[i + 1].byte == '\n') {
            ++i;
            // A CR followed by an LF takes the LF too and fills the row, which ends the paragraph
            // without a space break.
            columns = width_;
            lastSpace = SIZE_MAX;
          } else {
            --columns;
          }
        } else if (u.byte == '\t') {
          // A TAB that is the first or second unit of a row indents it: 3 blank columns plus 1 for
          // its marker. Any other TAB takes 1 column.
          if (i - first < 2) {
            indent = true;
            columns += 3;
          }
        } else if (u.byte == '\n' || IsCode(u.byte)) {
          --columns;
        } else if (u.cluster && u.first == ' ' && !endReached) {
          lastSpace = i;
        }
        ++i;
        if (endReached || columns >= width_) break;
      }
      // When units follow the last space, the row is cut back to just after that space and they
      // start the next row. A row with no space is cut hard.
      if (lastSpace != SIZE_MAX && lastSpace + 1 < i) i = lastSpace + 1;
      rows.push_back(Paint(first, i, indent));
      next = i;
    }
    return rows;
  }

 private:
  // A unit is either one byte with a meaning (byte set, cluster false) or a grapheme cluster. A
  // cluster carries its first code point, its total width and the glyphs the screen shows for it.
  struct Unit {
    std::size_t start = 0, bytes = 0;
    bool cluster = false;
    int byte = -1;  // the byte of a unit that is not a cluster
    char32_t first = 0;
    int width = 0;
    std::string glyphs;
  };

  bool IsCode(int byte) const { return codes_ && (byte == '~' || byte == '+' || byte == '{' || byte == '}'); }
  // A byte with a meaning is a unit on its own and also ends any cluster that reaches it.
  bool Meaningful(unsigned char b) const { return b == '\r' || b == '\n' || b == '\t' || b == '\f' || IsCode(b); }

  Unit UnitAt(std::size_t at) const {
    Unit unit;
    unit.start = at;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text_.data());
    if (Meaningful(bytes[at])) {
      unit.bytes = 1;
      unit.byte = bytes[at];
      return unit;
    }
    unit.cluster = true;
    unicode::ClusterState state;
    bool shows = false;
    std::string glyphs;
    for (std::size_t i = at; i < text_.size(); ) {
      // A cluster ends at a byte with a meaning or at a grapheme boundary. Neither can end it
      // before its first character.
      if (i > at && Meaningful(bytes[i])) break;
      const utf8::Character c = utf8::Decode(bytes + i, bytes + text_.size());
      if (unicode::BoundaryBefore(state, c.code_point) && i > at) break;
      if (i == at) unit.first = c.code_point;
      char32_t shown = c.code_point;
      // C0 controls and DEL are shown as code page 437 pictures. C1 controls and the line and
      // paragraph separators are shown as U+FFFD.
      if (shown < 0x20 || shown == 0x7F) shown = cp437::ToUnicode(static_cast<std::uint8_t>(shown));
      if ((shown >= 0x80 && shown < 0xA0) || shown == 0x2028 || shown == 0x2029) shown = U'\uFFFD';
      cp437::AppendCodePoint(glyphs, shown);
      // The width is the sum of DisplayWidth over every code point in the cluster, not just the
      // first one.
      unit.width += unicode::DisplayWidth(c.code_point);
      const unicode::GraphemeBreak p = unicode::GraphemeBreakOf(c.code_point);
      shows = shows || (p != unicode::GraphemeBreak::kControl && p != unicode::GraphemeBreak::kZWJ);
      i += c.length;
      unit.bytes = i - at;
    }
    // A zero-width cluster that shows something, such as a mark at a paragraph's start, is set on
    // a space and takes one column. A cluster made only of Control and ZWJ code points stays at
    // width 0 and is never painted.
    if (unit.width == 0 && shows) {
      glyphs = " " + glyphs;
      unit.width = 1;
    }
    unit.glyphs = glyphs;
    return unit;
  }

  std::string Paint(std::size_t first, std::size_t last, bool indent) const {
    // Each cell holds a string, so a wide glyph sits in its first cell and the cells it covers are
    // emptied.
    std::vector<std::string> cells(static_cast<std::size_t>(width_), " ");
    int cell = indent ? 3 : 0;
    for (std::size_t i = first; i < last; ++i) {
      const Unit& u = units_[i];
      if (u.byte == '\t') {
        // A TAB shows its marker in the next cell, and is dropped if that cell is past the edge.
        if (++cell <= width_) cells[cell - 1] = "\u25CB";
      } else if (u.cluster && u.width > 0) {
        // A cluster wider than the window is not painted, but it still advances the cell.
        if (cell + u.width <= width_) {
          cells[static_cast<std::size_t>(cell)] = u.glyphs;
          for (int k = 1; k < u.width; ++k) cells[static_cast<std::size_t>(cell + k)].clear();
        }
        cell += u.width;
      }
    }
    std::string row;
    for (const std::string& c : cells) row += c;
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
  }

  const std::string& text_;
  int width_, height_;
  bool codes_;
  std::vector<Unit> units_;
  std::map<std::size_t, std::size_t> starts_;  // byte index of a unit, its number
};

// Down and PgDn each appear twice, so on average 6 picks in 10 move downward.
const std::uint16_t kKeys[] = {keys::Up,   keys::Down, keys::PgUp,     keys::PgDn,    keys::PgDn,
                               keys::Down, keys::Home, keys::End,      keys::CtrlPgUp, keys::CtrlPgDn};

// Each of the three kinds is equally likely. The first is the 78 by 24 window. The second is a
// large window with its left edge in 1 to 24, right in 57 to 80, top in 1 to 8 and bottom in 18 to
// 25. The third is a small one from 1 to 10 columns wide and 1 to 5 rows high.
WindowBytes Utf8Window(std::mt19937& rng) {
  switch (rng() % 3) {
    case 0: return {2, 1, 79, 24};
    case 1: {
      const auto left = static_cast<std::uint8_t>(1 + rng() % 24);
      const auto top = static_cast<std::uint8_t>(1 + rng() % 8);
      return {left, top, static_cast<std::uint8_t>(57 + rng() % 24), static_cast<std::uint8_t>(18 + rng() % 8)};
    }
    default: {  // narrow ones too
      const auto left = static_cast<std::uint8_t>(1 + rng() % 70);
      const auto top = static_cast<std::uint8_t>(1 + rng() % 20);
      return {left, top, static_cast<std::uint8_t>(left + rng() % 10), static_cast<std::uint8_t>(top + rng() % 5)};
    }
  }
}

// The hook throws this to leave ShowFrom at the first fatal failure, because an ASSERT there only
// returns from the lambda.
struct StopShowing {};

class Utf8ViewerProperty : public ::testing::TestWithParam<unsigned> {};

TEST_P(Utf8ViewerProperty, EveryPageShowsWholeCharactersFromAClusterStart) {
  std::mt19937 rng(GetParam());
  const std::size_t sizes[] = {3, 60, 500, 3000, 13332 + 300, 30000, 70000};
  // Sizes run from a few bytes to about 70000, well past the 20000 given to Open.
  const std::string text = RandomUtf8Document(rng, sizes[rng() % std::size(sizes)] + rng() % 50, false);
  const WindowBytes window = Utf8Window(rng);
  DocumentFile doc(text);
  HookBackend backend;
  kit::Start(backend);
  std::vector<std::uint16_t> script;
  // The script has 20 to 169 random keys, then Esc to leave.
  for (std::size_t i = 0, n = 20 + rng() % 150; i < n; ++i) script.push_back(kKeys[rng() % std::size(kKeys)]);
  script.push_back(keys::Esc);
  backend.keys.assign(script.begin(), script.end());
  // The counter must still be 0 at every key.
  OutOfBufferReads = 0;
  ASSERT_TRUE(Viewer.Open(20000, 4000, doc.TextStart(), window, kColours, kCodes, doc.Path(), TextCharset::Utf8));
  // The model takes the size of the window as clipped by Open, not the size that was asked for.
  const Utf8Model model(text, Scroller->Width, Scroller->Height, true);
  std::size_t keyIndex = 0;
  // The hook runs each time the viewer waits for a key, so every page shown, from the first one
  // on, is checked against the model.
  backend.beforeKey = [&] {
    SCOPED_TRACE("seed " + std::to_string(GetParam()) + ", key " + std::to_string(keyIndex++));
    const TextScroller& s = *Scroller;
    const std::int64_t top = s.TopPos - doc.TextStart();
    ASSERT_EQ(OutOfBufferReads, 0u);
    ASSERT_EQ(s.TopPos, Viewer.BlockStart + s.TopOffset);
    ASSERT_TRUE(model.Boundary(top)) << "the top row begins inside a character, at " << top;
    ASSERT_EQ(GlyphLines(s), model.Page(top)) << "top " << top << ", width " << int(s.Width) << ": "
                                               << text.substr(static_cast<std::size_t>(top), 40);
    ExpectNoHalfCharacters();
    if (HasFatalFailure()) throw StopShowing{};
  };
  try {
    Viewer.ShowFrom(0);
  } catch (const StopShowing&) {
  }
  // Close runs whether the run ended at Esc or at StopShowing.
  Viewer.Close();
  if (HasFatalFailure()) return;
  // The hook runs once per key, Esc included. So a matching count means no key was left over and
  // every page was checked.
  EXPECT_EQ(keyIndex, script.size());
}

INSTANTIATE_TEST_SUITE_P(Seeds, Utf8ViewerProperty, ::testing::Range(1u, 201u));

// On prose, going down page by page and back up again visits the same pages.
class Utf8PagingProperty : public ::testing::TestWithParam<unsigned> {};

TEST_P(Utf8PagingProperty, PgDnThenPgUpComeBack) {
  std::mt19937 rng(GetParam());
  const std::string text = RandomUtf8Document(rng, 5000 + rng() % 60000, true);
  DocumentFile doc(text);
  HookBackend backend;
  kit::Start(backend);
  const int downs = 1 + static_cast<int>(rng() % 60);
  for (int i = 0; i < downs; ++i) backend.keys.push_back(keys::PgDn);
  for (int i = 0; i < downs; ++i) backend.keys.push_back(keys::PgUp);
  backend.keys.push_back(keys::Esc);
  ASSERT_TRUE(Viewer.Open(20000, 4000, doc.TextStart(), {2, 1, 79, 24}, kColours, testing::kNoCodes, doc.Path(),
                          TextCharset::Utf8));
  std::vector<std::vector<std::string>> pages;
  std::vector<std::int64_t> tops;
  backend.beforeKey = [&] {
    pages.push_back(GlyphLines(*Scroller));
    tops.push_back(Scroller->TopPos - doc.TextStart());
  };
  Viewer.ShowFrom(0);
  Viewer.Close();
  // One page is captured per key: downs pages after PgDn, downs after PgUp, and one before Esc.
  ASSERT_EQ(pages.size(), static_cast<std::size_t>(2 * downs + 1));
  // m becomes the first page after which PgDn stopped moving, or downs if it never stopped.
  int m = 0;
  while (m < downs && pages[static_cast<std::size_t>(m) + 1] != pages[static_cast<std::size_t>(m)]) ++m;
  for (int j = 1; j <= downs; ++j) {
    // The j-th PgUp should show page m - j, or page 0 once it passes the top. For example, with
    // downs 5 and m 3, the five PgUps should show pages 2, 1, 0, 0 and 0.
    EXPECT_EQ(pages[static_cast<std::size_t>(downs + j)], pages[static_cast<std::size_t>(std::max(m - j, 0))])
        << "seed " << GetParam() << ", PgUp " << j << ": top " << tops[static_cast<std::size_t>(downs + j)]
        << " against " << tops[static_cast<std::size_t>(std::max(m - j, 0))];
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, Utf8PagingProperty, ::testing::Range(1u, 51u));

}  // namespace
}  // namespace vellorin::stub
