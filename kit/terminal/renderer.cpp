#include "kit/terminal/renderer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kit/text/cp437.h"

namespace vellorin {
namespace {

// PC colour order (blue first) against ANSI order (red first).
constexpr std::array<int, 8> kAnsiIndex = {0, 4, 2, 6, 1, 5, 3, 7};

// Moving fewer rows than this costs more in sequences than it saves.
constexpr int kMinimumShiftedRows = 3;

// Erasing a run of blanks costs about as much as writing this many.
constexpr int kShortestErasedRun = 6;

// A cursor move costs at least four bytes: gaps longer than this never pay.
constexpr int kLongestRewrittenGap = 4;

// The attribute byte of a cell the terminal blanked in its own colours. No
// cell of the screen has it once blink is taken off, so such a cell is
// always written again.
constexpr std::uint8_t kTerminalColoursCell = 0x80;

// What the renderer knows of the terminal's colours after SGR 0.
constexpr int kTerminalColours = 0x100;

// How a monochrome display shows an attribute: black ink on light grey paper
// is reverse video, blue ink on black is underlined, a bright ink is bold.
struct MonoStyle {
  bool bold, underline, reverse;
};

MonoStyle MonoStyleOf(std::uint8_t attribute) {
  const int ink = attribute & 0x07;
  const int paper = (attribute >> 4) & 0x07;
  const bool reverse = paper == 7 && ink == 0;
  return {(attribute & 0x08) != 0, !reverse && ink == 1 && paper == 0, reverse};
}

// One attribute for each look a monochrome display can give.
std::uint8_t MonoAttribute(MonoStyle style) {
  const std::uint8_t base = style.reverse ? 0x70 : style.underline ? 0x01 : 0x07;
  return static_cast<std::uint8_t>(base | (style.bold ? 0x08 : 0));
}

// Sequences are built by appending: kept out of line, so that the code that
// runs for every key stays small.
[[gnu::noinline]] void AppendNumber(std::string& out, int n) {
  char digits[12];
  int length = 0;
  unsigned value = n < 0 ? 0u : static_cast<unsigned>(n);
  do {
    digits[length++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (length > 0) out.push_back(digits[--length]);
}

// CSI with one or two numbers and the final byte.
[[gnu::noinline]] std::string Csi(int n, char final) {
  std::string out = "\x1b[";
  AppendNumber(out, n);
  out.push_back(final);
  return out;
}

[[gnu::noinline]] std::string Csi(int a, int b, char final) {
  std::string out = "\x1b[";
  AppendNumber(out, a);
  out.push_back(';');
  AppendNumber(out, b);
  out.push_back(final);
  return out;
}

}  // namespace

std::string SgrForAttribute(std::uint8_t attribute) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  const int fg = kAnsiIndex[foreground & 7] + ((foreground & 8) ? 90 : 30);
  const int bg = kAnsiIndex[background] + 40;
  return Csi(fg, bg, 'm');
}

TerminalRenderer::TerminalRenderer(TerminalCaps caps) : caps_(std::move(caps)) {
  for (int attribute = 0; attribute < 256; ++attribute) {
    const auto shown = static_cast<std::uint8_t>(attribute & 0x7F);
    shownAs_[attribute] = caps_.Colours == 0 ? MonoAttribute(MonoStyleOf(shown)) : shown;
  }
}

void TerminalRenderer::Invalidate() {
  valid_ = false;
  regionKnown_ = false;  // set afresh by the next update
  row_ = column_ = -1;
  attribute_ = -1;
  cursorVisible_ = true;
}

void TerminalRenderer::Place(int terminalRows, int terminalColumns) {
  terminalRows_ = std::max(terminalRows, kit::ScreenRows);
  terminalColumns_ = std::max(terminalColumns, kit::ScreenColumns);
  rowOffset_ = (terminalRows_ - kit::ScreenRows) / 2;
  columnOffset_ = (terminalColumns_ - kit::ScreenColumns) / 2;
  Invalidate();
}

std::string TerminalRenderer::Release() const {
  std::string out;
  if (caps_.ScrollRegion) out += Csi(1, terminalRows_, 'r');
  if (caps_.Reset) out += "\x1b[0m";
  out += caps_.ShowCursor;
  return out;
}

// Columns of the terminal beside the screen, left or right, which keep the
// terminal's own colours.
bool TerminalRenderer::HasSurroundBeside() const {
  return terminalColumns_ > kit::ScreenColumns;
}

// The cheapest way from where the cursor is to a cell of the screen.
std::string TerminalRenderer::MoveSequence(int row, int column) const {
  if (row == row_ && column == column_) return {};
  const int terminalRow = row + rowOffset_;
  const int terminalColumn = column + columnOffset_;
  std::string best = Csi(terminalRow + 1, terminalColumn + 1, 'H');
  auto consider = [&best](std::string candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
  };
  if (row == row_ && row_ >= 0) {
    if (terminalColumn == 0) consider("\r");
    if (caps_.ColumnAddress) consider(Csi(terminalColumn + 1, 'G'));
    if (caps_.CursorForward && column_ >= 0 && column > column_) consider(Csi(column - column_, 'C'));
  }
  // A line feed on the scroll region's last row would scroll it.
  if (terminalColumn == 0 && row == row_ + 1 && row_ >= 0 && regionKnown_ && row_ != regionBottom_) {
    consider("\r\n");
  }
  return best;
}

void TerminalRenderer::MoveTo(std::string& out, int row, int column) {
  out += MoveSequence(row, column);
  row_ = row;
  column_ = column;
}

// The SGR that turns the terminal's current colours into those of attribute.
std::string TerminalRenderer::SgrFor(std::uint8_t attribute) const {
  if (caps_.Colours >= 16) return SgrForAttribute(attribute);
  if (caps_.Colours == 0) {
    if (!caps_.Reset) return {};
    const MonoStyle style = MonoStyleOf(attribute);
    std::string sgr = "\x1b[0";
    if (style.bold && caps_.Bold) sgr += ";1";
    if (style.underline && caps_.Underline) sgr += ";4";
    if (style.reverse && caps_.Reverse) sgr += ";7";
    return sgr + "m";
  }
  // Eight colours: a bright ink is its base colour in bold, so bold goes off
  // (by a reset) when the ink becomes dark again.
  const bool bright = (attribute & 0x08) != 0 && caps_.Bold;
  const bool boldUnknown = attribute_ < 0;
  const bool boldShown =
      attribute_ >= 0 && attribute_ < kTerminalColours && (attribute_ & 0x08) != 0 && caps_.Bold;
  std::string sgr = Csi(30 + kAnsiIndex[attribute & 7], 40 + kAnsiIndex[(attribute >> 4) & 7], 'm');
  if (!bright && (boldUnknown || boldShown)) sgr.insert(2, "0;");
  if (bright && (boldUnknown || !boldShown)) sgr.insert(2, "1;");
  return sgr;
}

void TerminalRenderer::SetAttribute(std::string& out, std::uint8_t attribute) {
  const std::uint8_t shown = shownAs_[attribute];
  if (shown == attribute_) return;
  out += SgrFor(shown);
  attribute_ = shown;
}

void TerminalRenderer::SetTerminalColours(std::string& out) {
  if (attribute_ == kTerminalColours || !caps_.Reset) return;
  out += "\x1b[0m";
  attribute_ = kTerminalColours;
}

void TerminalRenderer::HideCursor(std::string& out) {
  if (!cursorVisible_ || caps_.HideCursor.empty()) return;
  out += caps_.HideCursor;
  cursorVisible_ = false;
}

bool TerminalRenderer::CellNeedsWriting(const kit::VideoMemory& next, int row, int column) const {
  const int offset = row * kit::RowBytes + column * 2;
  return !valid_ || shown_[offset] != next[offset] || shown_[offset + 1] != next[offset + 1] ||
         shownText_[offset / 2] != unicode_->cells[offset / 2];
}

// A terminal that wraps as soon as its last column is written, with no way
// to stop it (am without xenl, and no rmam).
bool TerminalRenderer::WrapsAtOnce() const {
  return !caps_.AutowrapSwitch && caps_.AutoMargins && !caps_.DeferredWrap;
}

// Such a terminal would scroll the whole screen when its bottom right cell
// is written.
bool TerminalRenderer::Writable(int row, int column) const {
  return !(WrapsAtOnce() && row + rowOffset_ == terminalRows_ - 1 &&
           column + columnOffset_ == terminalColumns_ - 1);
}

// An erase shows blanks in the attribute's colours only where the terminal
// fills erased cells with the current background; without colours, blanks
// that are neither underlined nor reversed are the terminal's own paper.
bool TerminalRenderer::CanErase(std::uint8_t attribute) const {
  if (caps_.Colours == 0) return (attribute & 0x77) == 0x07;
  return caps_.BackColourErase;
}

// How many cells from this one on show a blank in the same colour. Erasing
// them all costs the same as erasing a few, whether or not they changed.
int TerminalRenderer::BlankRun(const kit::VideoMemory& next, int row, int column) const {
  const int first = row * kit::RowBytes + column * 2;
  int length = 0;
  while (column + length < kit::ScreenColumns) {
    const int offset = first + length * 2;
    if (next[offset] != ' ' || next[offset + 1] != next[first + 1] ||
        unicode_->cells[offset / 2] != kit::UnicodeCells::Byte) {
      break;
    }
    ++length;
  }
  return length;
}

// Over a short gap of unchanged cells in the colour already set, writing
// them again is cheaper than a cursor move.
void TerminalRenderer::RewriteGap(std::string& out, const kit::VideoMemory& next, int row, int column) {
  if (row != row_ || column_ < 0 || column <= column_ || column - column_ > kLongestRewrittenGap) return;
  std::string glyphs;
  for (int c = column_; c < column; ++c) {
    const int offset = row * kit::RowBytes + c * 2;
    if (next[offset + 1] != attribute_ || unicode_->cells[offset / 2] != kit::UnicodeCells::Byte) return;
    cp437::AppendUtf8(glyphs, next[offset]);
  }
  const std::size_t moveCost = Csi(column - column_, 'C').size();
  if (glyphs.size() > moveCost) return;
  out += glyphs;
  column_ = column;
}

bool TerminalRenderer::RowEquals(const kit::VideoMemory& next, int nextRow, int shownRow) const {
  const auto& text = unicode_->cells;
  return std::equal(next.begin() + nextRow * kit::RowBytes, next.begin() + (nextRow + 1) * kit::RowBytes,
                    shown_.begin() + shownRow * kit::RowBytes) &&
         std::equal(text.begin() + nextRow * kit::ScreenColumns, text.begin() + (nextRow + 1) * kit::ScreenColumns,
                    shownText_.begin() + shownRow * kit::ScreenColumns);
}

// Whether the terminal can move the rows of a region by this many, up
// (positive) or down.
bool TerminalRenderer::CanShift(int by) const {
  if (!caps_.ScrollRegion || by == 0) return false;
  if (caps_.ScrollRows || caps_.DeleteInsertRows) return true;
  return by > 0 ? caps_.LineFeedScroll : caps_.ReverseIndex;
}

// The longest run of rows that the new screen takes, shifted, from the old one.
TerminalRenderer::Shift TerminalRenderer::FindShift(const kit::VideoMemory& next,
                                                    const RowHashes& nextHash) const {
  // Rows are compared by their hashes first; every shift is tried, so this
  // keeps the search to a few thousand integer comparisons.
  std::array<bool, kit::ScreenRows> changed{};
  int changedRows = 0;
  for (int row = 0; row < kit::ScreenRows; ++row) {
    changed[row] = nextHash[row] != shownHash_[row] || !RowEquals(next, row, row);
    changedRows += changed[row];
  }
  if (changedRows < kMinimumShiftedRows) return {};
  // Only shifts that carry some changed row onto an old row are worth a look.
  std::array<bool, 2 * kit::ScreenRows> candidate{};
  for (int row = 0; row < kit::ScreenRows; ++row) {
    if (!changed[row]) continue;
    for (int from = 0; from < kit::ScreenRows; ++from) {
      if (from != row && nextHash[row] == shownHash_[from]) candidate[from - row + kit::ScreenRows] = true;
    }
  }
  Shift best;
  for (int by = -(kit::ScreenRows - 1); by < kit::ScreenRows; ++by) {
    if (!candidate[by + kit::ScreenRows] || !CanShift(by)) continue;
    int runStart = -1;
    for (int row = 0; row <= kit::ScreenRows; ++row) {
      const int from = row + by;
      // A row that also equals the one it had before (text that repeats
      // itself) goes with the shift as well as any other.
      const bool match = row < kit::ScreenRows && from >= 0 && from < kit::ScreenRows &&
                         nextHash[row] == shownHash_[from] && RowEquals(next, row, from);
      if (match && runStart < 0) runStart = row;
      if (!match && runStart >= 0) {
        if (row - runStart > best.last - best.first + 1) best = {runStart, row - 1, by};
        runStart = -1;
      }
    }
  }
  if (best.last - best.first + 1 < kMinimumShiftedRows) return {};
  return best;
}

// A hash of each row, eight bytes at a time, Unicode characters included.
TerminalRenderer::RowHashes TerminalRenderer::HashRows(const kit::VideoMemory& video, const UnicodeRow& text) {
  RowHashes hashes{};
  for (int row = 0; row < kit::ScreenRows; ++row) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    auto mix = [&hash](const void* bytes) {
      std::uint64_t word;
      std::memcpy(&word, bytes, sizeof word);
      hash = (hash ^ word) * 0x100000001b3ull;
      hash ^= hash >> 29;
    };
    for (int i = row * kit::RowBytes; i < (row + 1) * kit::RowBytes; i += 8) mix(video.data() + i);
    for (int i = row * kit::ScreenColumns; i < (row + 1) * kit::ScreenColumns; i += 2) mix(text.data() + i);
    hashes[row] = hash;
  }
  return hashes;
}

// Sets the colours the rows a scroll brings in will take, and returns the
// attribute those blank rows then show.
int TerminalRenderer::FillForScroll(std::string& out, const kit::VideoMemory& next, int exposed) {
  if (caps_.Colours == 0) {
    SetAttribute(out, 0x07);
    return shownAs_[0x07];
  }
  if (caps_.BackColourErase && !HasSurroundBeside()) {
    // The colours most of the new row has, most likely its background.
    std::array<int, 128> uses{};
    std::uint8_t common = next[exposed * kit::RowBytes + 1];
    for (int column = 0; column < kit::ScreenColumns; ++column) {
      const std::uint8_t attribute = next[exposed * kit::RowBytes + column * 2 + 1];
      if (++uses[attribute] > uses[common]) common = attribute;
    }
    SetAttribute(out, common);
    return shownAs_[common];
  }
  // The columns beside the screen scroll too, and must keep the terminal's
  // colours; without background colour erase the new rows take them anyway.
  if (caps_.BackColourErase) SetTerminalColours(out);
  return kTerminalColoursCell;
}

// The cheapest way the terminal has to scroll the region from top to bottom
// by `by` rows, and where it leaves the cursor.
TerminalRenderer::Motion TerminalRenderer::ScrollSequence(int top, int bottom, int by) const {
  const int count = std::abs(by);
  enum class Way { None, Index, ScrollRows, DeleteInsert } way = Way::None;
  std::size_t cost = SIZE_MAX;
  auto consider = [&way, &cost](Way candidate, std::size_t candidateCost) {
    if (candidateCost < cost) way = candidate, cost = candidateCost;
  };
  // A line feed at the region's foot or a reverse index at its head moves it
  // by one row; a carriage return first leaves the cursor at the start of
  // the row that comes in, where its writing begins.
  const int edge = by > 0 ? bottom : top;
  const bool atEdge = row_ == edge && column_ >= 0;
  const std::string toEdge = !atEdge ? MoveSequence(edge, 0) : column_ != 0 ? "\r" : "";
  if (by > 0 ? caps_.LineFeedScroll : caps_.ReverseIndex) {
    consider(Way::Index, toEdge.size() + static_cast<std::size_t>(count) * (by > 0 ? 1 : 2));
  }
  const std::string scrollRows = Csi(count, by > 0 ? 'S' : 'T');
  if (caps_.ScrollRows) consider(Way::ScrollRows, scrollRows.size());
  // Rows deleted or inserted at the region's head; not every terminal keeps
  // the cursor's column then.
  const std::string toTop = MoveSequence(top, 0);
  if (caps_.DeleteInsertRows) consider(Way::DeleteInsert, toTop.size() + scrollRows.size());
  switch (way) {
    case Way::Index: {
      std::string bytes = toEdge;
      for (int n = 0; n < count; ++n) bytes += by > 0 ? "\n" : "\x1bM";
      return {bytes, edge, 0};
    }
    case Way::ScrollRows:
      return {scrollRows, row_, column_};
    case Way::DeleteInsert:
      return {toTop + Csi(count, by > 0 ? 'M' : 'L'), top, -1};
    case Way::None:
      break;
  }
  return {{}, row_, column_};
}

// Moves rows on the terminal with a scroll region, and notes what the rows
// the scroll has blanked now show.
void TerminalRenderer::ApplyShift(std::string& out, const kit::VideoMemory& next, const Shift& shift) {
  const int top = shift.by > 0 ? shift.first : shift.first + shift.by;
  const int bottom = shift.by > 0 ? shift.last + shift.by : shift.last;
  const int fill = FillForScroll(out, next, shift.by > 0 ? bottom : top);
  // The region stays set for the next scroll, which usually wants the same.
  if (!regionKnown_ || top != regionTop_ || bottom != regionBottom_) {
    out += Csi(top + rowOffset_ + 1, bottom + rowOffset_ + 1, 'r');
    regionKnown_ = true;
    regionTop_ = top;
    regionBottom_ = bottom;
    row_ = column_ = -1;  // setting a region homes the cursor
  }
  const Motion scroll = ScrollSequence(top, bottom, shift.by);
  out += scroll.bytes;
  row_ = scroll.row;
  column_ = scroll.column;
  kit::VideoMemory moved = shown_;
  UnicodeRow movedText = shownText_;
  RowHashes movedHash = shownHash_;
  for (int row = top; row <= bottom; ++row) {
    const int from = row + shift.by;
    if (from >= top && from <= bottom) {
      std::copy_n(shown_.begin() + from * kit::RowBytes, kit::RowBytes, moved.begin() + row * kit::RowBytes);
      std::copy_n(shownText_.begin() + from * kit::ScreenColumns, kit::ScreenColumns,
                  movedText.begin() + row * kit::ScreenColumns);
      movedHash[row] = shownHash_[from];
    } else {
      for (int column = 0; column < kit::ScreenColumns; ++column) {
        moved[row * kit::RowBytes + column * 2] = ' ';
        moved[row * kit::RowBytes + column * 2 + 1] = static_cast<std::uint8_t>(fill);
        movedText[row * kit::ScreenColumns + column] = kit::UnicodeCells::Byte;
      }
    }
  }
  shown_ = moved;
  shownText_ = movedText;
  shownHash_ = movedHash;
  // The blank rows' hashes: blank rows are few, and hashed once.
  const RowHashes fresh = HashRows(shown_, shownText_);
  for (int row = top; row <= bottom; ++row) {
    if (row + shift.by < top || row + shift.by > bottom) shownHash_[row] = fresh[row];
  }
}

// The screen as this terminal shows it: character 0 is a blank like the
// space, blink is not shown, and attributes that look the same here (all of
// them alike without colours) are the same; cells that look the same are.
kit::VideoMemory TerminalRenderer::AsShown(const kit::VideoMemory& video) const {
  kit::VideoMemory shown = video;
  for (std::size_t i = 0; i < shown.size(); i += 2) {
    if (shown[i] == 0) shown[i] = ' ';
    shown[i + 1] = shownAs_[shown[i + 1]];
  }
  return shown;
}

std::string TerminalRenderer::Update(const kit::VideoMemory& video, kit::CursorState cursor) {
  static const kit::UnicodeCells kNoUnicode;
  return Update(video, kNoUnicode, cursor);
}

// Which cells of a row to write: those that changed, and with each the
// other cells of a wide character that covers it on either screen, since a
// terminal clears a wide character whole when any part of it is written.
TerminalRenderer::RowCells TerminalRenderer::CellsToWrite(const kit::VideoMemory& next, int row) const {
  RowCells write{};
  bool wide = false;
  for (int column = 0; column < kit::ScreenColumns; ++column) {
    write[column] = CellNeedsWriting(next, row, column);
    const int cell = row * kit::ScreenColumns + column;
    wide = wide || unicode_->cells[cell] == kit::UnicodeCells::Covered ||
           shownText_[cell] == kit::UnicodeCells::Covered;
  }
  for (bool spread = wide; spread;) {
    spread = false;
    for (int column = 1; column < kit::ScreenColumns; ++column) {
      const int cell = row * kit::ScreenColumns + column;
      const bool joined = unicode_->cells[cell] == kit::UnicodeCells::Covered ||
                          shownText_[cell] == kit::UnicodeCells::Covered;
      if (joined && write[column] != write[column - 1]) {
        write[column] = write[column - 1] = true;
        spread = true;
      }
    }
  }
  return write;
}

// The cells a Unicode character at this cell covers, itself included.
int TerminalRenderer::CharacterWidth(int row, int column) const {
  int width = 1;
  const int cell = row * kit::ScreenColumns + column;
  while (column + width < kit::ScreenColumns && unicode_->cells[cell + width] == kit::UnicodeCells::Covered) ++width;
  return width;
}

// Writes the character of one cell and follows the cursor. A grapheme
// cluster of several code points is where terminals disagree on widths (an
// emoji sequence is one wide picture on some, several on others): its cells
// are blanked first, and the cursor is placed afresh after it.
void TerminalRenderer::WriteCharacter(std::string& out, const kit::VideoMemory& next, int row, int column,
                                      int width) {
  const int cell = row * kit::ScreenColumns + column;
  const char32_t value = unicode_->cells[cell];
  const bool cluster = kit::UnicodeCells::IsCluster(value);
  if (value == kit::UnicodeCells::Byte) {
    cp437::AppendUtf8(out, next[cell * 2]);
  } else {
    if (cluster && width > 2) {
      out.append(static_cast<std::size_t>(width), ' ');
      row_ = column_ = -1;
      MoveTo(out, row, column);
    }
    unicode_->AppendUtf8(value, out);
  }
  if (cluster) {
    column_ = -1;
  } else if (column + columnOffset_ + width < terminalColumns_) {
    column_ += width;
  } else if (WrapsAtOnce()) {
    row_ = column_ = -1;  // the terminal went on to the next row
  } else {
    column_ = column + width - 1;  // with autowrap off or deferred, it stays on the last column
  }
}

std::string TerminalRenderer::Update(const kit::VideoMemory& video, const kit::UnicodeCells& unicode,
                                     kit::CursorState cursor) {
  unicode_ = &unicode;
  // Cluster numbers of another generation may name other clusters now.
  if (valid_ && unicode.clusters.Generation() != shownGeneration_) Invalidate();
  const kit::VideoMemory next = AsShown(video);
  const RowHashes nextHash = HashRows(next, unicode.cells);
  std::string out;
  if (valid_) {
    const Shift shift = FindShift(next, nextHash);
    if (shift.by != 0) {
      HideCursor(out);
      ApplyShift(out, next, shift);
    }
  } else {
    // Whatever region the terminal had, none now.
    if (caps_.ScrollRegion) out += Csi(1, terminalRows_, 'r');
    regionKnown_ = true;
    regionTop_ = -rowOffset_;
    regionBottom_ = terminalRows_ - 1 - rowOffset_;
    row_ = column_ = -1;
  }
  const bool eraseToRowEnd = caps_.EraseLine && columnOffset_ + kit::ScreenColumns == terminalColumns_;
  for (int row = 0; row < kit::ScreenRows; ++row) {
    if (valid_ && RowEquals(next, row, row)) continue;
    RowCells write = CellsToWrite(next, row);
    for (int column = 0; column < kit::ScreenColumns; ++column) {
      if (!write[column] || unicode.cells[row * kit::ScreenColumns + column] == kit::UnicodeCells::Covered) continue;
      const int width = CharacterWidth(row, column);
      if (!Writable(row, column + width - 1)) continue;
      HideCursor(out);
      const int offset = row * kit::RowBytes + column * 2;
      const std::uint8_t attribute = next[offset + 1];
      const int blanks = BlankRun(next, row, column);
      RewriteGap(out, next, row, column);
      MoveTo(out, row, column);
      SetAttribute(out, attribute);
      if (blanks >= kShortestErasedRun && CanErase(attribute)) {
        // Erasing fills with the current background, and leaves the cursor.
        const bool toRowEnd = column + blanks == kit::ScreenColumns;
        if (toRowEnd && eraseToRowEnd) {
          out += "\x1b[K";
          column += blanks - 1;
          continue;
        }
        if (caps_.EraseChars) {
          out += Csi(blanks, 'X');
          column += blanks - 1;
          continue;
        }
      }
      WriteCharacter(out, next, row, column, width);
      // A terminal that takes a cluster for wider than it is has drawn over
      // the next cell: that one is written again.
      if (column_ < 0 && column + width < kit::ScreenColumns) write[column + width] = true;
    }
  }
  shown_ = next;
  shownText_ = unicode.cells;
  shownGeneration_ = unicode.clusters.Generation();
  shownHash_ = nextHash;
  valid_ = true;
  if (cursor.Visible) {
    MoveTo(out, cursor.Row - 1, cursor.Column - 1);
    if (!cursorVisible_) {
      out += caps_.ShowCursor;
      cursorVisible_ = true;
    }
  } else {
    HideCursor(out);
  }
  unicode_ = nullptr;
  return out;
}

}  // namespace vellorin
