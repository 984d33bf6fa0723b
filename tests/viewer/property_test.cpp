// Property test of the viewer: seeded random documents (prose, long words,
// TABs, form feeds, lone CR and LF, code characters) shown in random windows
// and driven by random keys. At every key read it checks that
//   - no read left the block buffer;
//   - the top row's file position is the buffer's start plus its index;
//   - the window shows exactly what the line layout puts there from
//     that file position, so no byte beyond the end of the text is shown;
//   - the last key beeped exactly when the decision table says;
//   - Home lands at the text start and End where Down from the top comes
//     to rest.
// A second property: on prose, PgDn then PgUp retrace the same pages.
#include <gtest/gtest.h>

#include <random>

#include "tests/viewer/test_support.h"

namespace vellorin::stub {
namespace {

using testing::DocumentFile;
using testing::HookBackend;

// ---- Random documents -------------------------------------------------------

std::string RandomWord(std::mt19937& rng, std::size_t maxLength) {
  std::uniform_int_distribution<std::size_t> len(1, maxLength);
  std::string w;
  const std::size_t n = len(rng);
  for (std::size_t i = 0; i < n; ++i) w += static_cast<char>('a' + rng() % 26);
  return w;
}

std::string RandomDocument(std::mt19937& rng, std::size_t size, bool proseOnly) {
  std::string text;
  while (text.size() < size) {
    const unsigned pick = rng() % 100;
    if (proseOnly || pick < 70) {
      text += RandomWord(rng, 10);
      text += rng() % 9 == 0 ? "\r\n" : " ";
    } else if (pick < 75) {
      text += RandomWord(rng, 200);  // longer than any row
    } else if (pick < 80) {
      text += '\t';
    } else if (pick < 83) {
      text += '\f';
    } else if (pick < 86) {
      text += '\r';
    } else if (pick < 89) {
      text += '\n';
    } else if (pick < 95) {
      text += "~+{}"[rng() % 4];
    } else {
      text += "\r\n";
    }
  }
  text.resize(size);
  // Prose ends its last paragraph. (A text that does not shows its last
  // byte alone on a page after one with blank rows, and PgUp from there goes
  // back a whole window of rows, as the page loop does, not to the page before.)
  if (proseOnly && size >= 2) text.replace(size - 2, 2, "\r\n");
  return text;
}

// ---- The layout, written again over the whole text --------------------------
// An independent model of the forward layout (characters only), on
// text indexes instead of buffer indexes: what a page from top must show.

struct Model {
  const std::string& text;
  int width, height;
  bool codes;

  bool IsCode(unsigned char c) const {
    return codes && (c == '~' || c == '+' || c == '{' || c == '}');
  }
  unsigned char At(std::int64_t i) const {
    return i < static_cast<std::int64_t>(text.size()) ? static_cast<unsigned char>(text[i]) : 0;
  }

  // Measures the row that starts at pos: the index after it, whether it
  // starts with a paragraph tab, and whether it reached the end.
  std::int64_t MeasureRow(std::int64_t pos, bool& indent, bool& endReached) const {
    const std::int64_t end = static_cast<std::int64_t>(text.size()) - 1;
    int columns = 0;
    indent = false;
    std::int64_t lastSpace = -1;
    std::int64_t i = pos;  // consumed up to i - 1
    for (;;) {
      const std::int64_t count = i - pos + 1;  // RowCount after consuming text[i]
      ++columns;
      if (i >= end - 1) {
        endReached = true;
        lastSpace = -1;
      }
      const unsigned char x = At(i);
      if (x == 13) {
        if (At(i + 1) == 10) {
          ++i;
          columns = width;
          lastSpace = -1;
        } else {
          --columns;
        }
      } else if (x == 9) {
        if (count <= 2) {
          indent = true;
          columns += 3;
        }
      } else if (x == 10) {
        --columns;
      } else if (x == 32) {
        lastSpace = i;
      } else if (IsCode(x)) {
        --columns;
      }
      ++i;
      if (endReached || columns >= width) break;
    }
    if (lastSpace >= 0 && lastSpace < i - 1) i = lastSpace + 1;
    return i;
  }

  std::vector<std::string> Page(std::int64_t top) const {
    std::vector<std::string> rows;
    std::int64_t pos = top;  // next index to consume
    bool endReached = false;
    for (int r = 0; r < height; ++r) {
      if (endReached) {
        rows.emplace_back();
        continue;
      }
      const std::int64_t start = pos;
      bool indent = false;
      const std::int64_t i = MeasureRow(pos, indent, endReached);
      // Paint.
      std::string row = indent ? std::string(3, ' ') : std::string();
      for (std::int64_t k = start; k < i; ++k) {
        const unsigned char x = At(k);
        if (IsCode(x) || x == 10 || x == 12 || x == 13) continue;
        row += static_cast<char>(x);
      }
      if (static_cast<int>(row.size()) > width) row.resize(static_cast<std::size_t>(width));
      row.erase(row.find_last_not_of(' ') + 1);
      rows.push_back(row);
      pos = i;
    }
    return rows;
  }

  // Where Down from the top comes to rest, rows laid out from `from`: the
  // top that puts the row consuming the last byte on the window's last row,
  // or the last byte alone when no row reaching the end consumes it.
  std::int64_t EndTop(std::int64_t from) const {
    const std::int64_t end = static_cast<std::int64_t>(text.size()) - 1;
    std::vector<std::int64_t> starts;
    std::int64_t pos = from;
    bool endReached = false;
    bool indent = false;
    while (!endReached) {
      starts.push_back(pos);
      pos = MeasureRow(pos, indent, endReached);
    }
    if (pos - 1 < end) return end;
    return starts[starts.size() > static_cast<std::size_t>(height) ? starts.size() - static_cast<std::size_t>(height) : 0];
  }
};

// ---- The decision table, written again ---------------------------------------

KeyAction ActionOf(std::uint16_t key) {
  switch (key) {
    case keys::Up: return KeyUp;
    case keys::Down: return KeyDown;
    case keys::PgUp: return KeyPgUp;
    case keys::PgDn: return KeyPgDn;
    case keys::Home: return KeyHome;
    case keys::CtrlPgUp: return KeyCtrlPgUp;
    case keys::End: return KeyEnd;
    case keys::CtrlPgDn: return KeyCtrlPgDn;
    case keys::Esc: return KeyEsc;
    default: return KeyNone;
  }
}

struct KeyState {
  std::uint8_t curX, curY, endX, endY;
  bool atTop, atBottom;
};

// Whether the table asks for a beep, and whether the key yields a command.
struct Outcome {
  bool beep;
  ScrollCommand command;
};

Outcome Expected(KeyAction a, KeyState s) {
  const bool upward = a == KeyUp || a == KeyPgUp || a == KeyHome || a == KeyCtrlPgUp;
  const bool bottom = a == KeyEnd || a == KeyCtrlPgDn;
  const bool atTop = s.atTop && upward;
  const bool atBottom = s.atBottom && bottom;
  const bool out = s.endX >= 100;
  const bool atEnd = !out && s.curX == s.endX && s.curY == s.endY;
  switch (a) {
    case KeyUp: return (out && atTop) ? Outcome{true, 0} : Outcome{false, ScrollLineUp};
    case KeyDown: return out ? Outcome{false, ScrollLineDown} : Outcome{true, 0};
    case KeyPgUp: return (!atEnd && atTop) ? Outcome{true, 0} : Outcome{false, ScrollPageUp};
    case KeyPgDn: return out ? Outcome{false, ScrollPageDown} : Outcome{atEnd, 0};
    case KeyHome:
    case KeyCtrlPgUp: return atTop ? Outcome{true, 0} : Outcome{false, ScrollTop};
    case KeyEnd:
    case KeyCtrlPgDn:
      if (atEnd || atBottom) return {true, 0};
      return out ? Outcome{false, ScrollBottom} : Outcome{false, 0};
    case KeyEsc: return {false, ScrollQuit};
    default: return {false, 0};
  }
}

// ---- The harness ----------------------------------------------------------------

const std::uint16_t kKeyChoice[] = {keys::Up,  keys::Down,     keys::PgUp,     keys::PgDn,
                                    keys::PgDn, keys::Down,    keys::Home,     keys::End,
                                    keys::CtrlPgUp, keys::CtrlPgDn, keys::Word(0x2D, 'x')};

WindowBytes RandomWindow(std::mt19937& rng) {
  switch (rng() % 4) {
    case 0: return {2, 1, 79, 24};  // the example record's
    case 1: {                         // anything the defaults editor writes
      const auto left = static_cast<std::uint8_t>(1 + rng() % 24);
      const auto right = static_cast<std::uint8_t>(57 + rng() % 24);
      const auto top = static_cast<std::uint8_t>(1 + rng() % 8);
      const auto bottom = static_cast<std::uint8_t>(18 + rng() % 8);
      return {left, top, right, bottom};
    }
    case 2: {  // small windows, narrow ones included
      const auto left = static_cast<std::uint8_t>(1 + rng() % 70);
      const auto top = static_cast<std::uint8_t>(1 + rng() % 20);
      return {left, top, static_cast<std::uint8_t>(left + rng() % 10),
              static_cast<std::uint8_t>(top + rng() % 5)};
    }
    default: {  // records the editor would never write
      return {static_cast<std::uint8_t>(rng() % 256), static_cast<std::uint8_t>(rng() % 256),
              static_cast<std::uint8_t>(rng() % 256), static_cast<std::uint8_t>(rng() % 256)};
    }
  }
}

struct StopShowing {};

class ViewerProperty : public ::testing::TestWithParam<unsigned> {
 protected:
  void CheckPage();

  std::string text;
  std::unique_ptr<DocumentFile> doc;
  std::unique_ptr<Model> model;
  HookBackend backend;
  std::vector<std::uint16_t> script;
  std::size_t keyIndex = 0;
  int tonesBefore = 0;
  Outcome expected{false, 0};
};

TEST_P(ViewerProperty, EveryPageShowsTheTextFromItsTopAndNothingBeyond) {
  std::mt19937 rng(GetParam());
  const std::size_t sizes[] = {1, 2, 7, 60, 500, 3000, 13332 + 300, 30000, 70000};
  const std::size_t size = sizes[rng() % std::size(sizes)] + rng() % 50;
  text = RandomDocument(rng, size, false);
  const bool codesOn = rng() % 4 != 0;
  const std::array<std::uint8_t, 4> codes = codesOn ? testing::kCodes : testing::kNoCodes;
  const WindowBytes window = RandomWindow(rng);
  doc = std::make_unique<DocumentFile>(text);

  kit::Start(backend);
  const std::size_t keyCount = 20 + rng() % 200;
  for (std::size_t i = 0; i < keyCount; ++i) script.push_back(kKeyChoice[rng() % std::size(kKeyChoice)]);
  script.push_back(keys::Esc);
  backend.keys.assign(script.begin(), script.end());

  OutOfBufferReads = 0;
  ASSERT_TRUE(Viewer.Open(20000, 4000, doc->TextStart(), window, testing::kColours, codes, doc->Path()));
  model = std::make_unique<Model>(Model{text, Scroller->Width, Scroller->Height, codesOn});
  backend.beforeKey = [this] {
    CheckPage();
    // A failed check ends the showing: the rest would only repeat it.
    if (HasFatalFailure()) throw StopShowing{};
  };
  try {
    Viewer.ShowFrom(0);
  } catch (const StopShowing&) {
  }
  Viewer.Close();
  if (HasFatalFailure()) return;
  EXPECT_EQ(keyIndex, script.size());
  EXPECT_EQ(OutOfBufferReads, 0u);
}

void ViewerProperty::CheckPage() {
  SCOPED_TRACE("seed " + std::to_string(GetParam()) + ", key " + std::to_string(keyIndex));
  const TextScroller& s = *Scroller;
  // The last key beeped exactly when the table says.
  if (keyIndex > 0) {
    ASSERT_EQ(backend.tones - tonesBefore, expected.beep ? 1 : 0);
    if (expected.command == ScrollTop) {
      ASSERT_EQ(s.TopPos, doc->TextStart());
      ASSERT_TRUE(s.AtTop);
    }
    if (expected.command == ScrollBottom) {
      // Down's resting place, from rows laid out from the top; or, when the
      // block End reads holds too few paragraph ends, from its first byte.
      const std::int64_t block = Viewer.BlockStart - doc->TextStart();
      int pairs = 0;
      for (std::size_t i = static_cast<std::size_t>(block) + 1; i < text.size(); ++i) {
        if (text[i] == '\n' && text[i - 1] == '\r') ++pairs, ++i;
      }
      const std::int64_t from = block > 0 && pairs <= model->height ? block : 0;
      ASSERT_EQ(s.TopPos - doc->TextStart(), model->EndTop(from));
    }
  }
  ASSERT_EQ(OutOfBufferReads, 0u);
  ASSERT_EQ(s.TopPos, Viewer.BlockStart + s.TopOffset);
  ASSERT_GE(s.TopPos, doc->TextStart());
  ASSERT_LE(s.TopPos, Viewer.TextEnd);
  if (s.AtTop) {
    ASSERT_EQ(s.TopPos, doc->TextStart()) << "AtTop away from the start";
  }
  ASSERT_EQ(testing::WindowLines(s), model->Page(s.TopPos - doc->TextStart()))
      << "top " << s.TopPos - doc->TextStart();
  // What the next key should do.
  const bool inView = s.TopPos + s.PageCount - 1 >= s.TextEnd;
  KeyState state{s.CurX, s.CurY, 100, 100, s.AtTop, s.AtBottom};
  if (inView) {
    state.endX = static_cast<std::uint8_t>(s.WinX1 + s.EndCol - 1);
    state.endY = static_cast<std::uint8_t>(s.WinY1 + s.EndRow - 1);
  }
  expected = Expected(ActionOf(script[keyIndex]), state);
  tonesBefore = backend.tones;
  ++keyIndex;
}

INSTANTIATE_TEST_SUITE_P(Seeds, ViewerProperty, ::testing::Range(1u, 401u));

// On prose (paragraphs of words ended by CR LF, no TABs or codes), going
// down page by page and back up again visits the same tops in reverse.
class PagingProperty : public ::testing::TestWithParam<unsigned> {};

TEST_P(PagingProperty, PgDnThenPgUpComeBack) {
  std::mt19937 rng(GetParam());
  const std::string text = RandomDocument(rng, 5000 + rng() % 60000, true);
  const WindowBytes window = rng() % 2 ? WindowBytes{2, 1, 79, 24} : RandomWindow(rng);
  DocumentFile doc(text);
  HookBackend backend;
  kit::Start(backend);
  const int downs = 1 + static_cast<int>(rng() % 60);
  for (int i = 0; i < downs; ++i) backend.keys.push_back(keys::PgDn);
  for (int i = 0; i < downs; ++i) backend.keys.push_back(keys::PgUp);
  backend.keys.push_back(keys::End);
  backend.keys.push_back(keys::Home);
  backend.keys.push_back(keys::Esc);
  ASSERT_TRUE(Viewer.Open(20000, 4000, doc.TextStart(), window, testing::kColours,
                          testing::kNoCodes, doc.Path()));
  const TextScroller& s = *Scroller;
  std::vector<std::int64_t> tops;
  std::vector<std::vector<std::string>> pages;
  backend.beforeKey = [&] {
      tops.push_back(s.TopPos);
    pages.push_back(testing::WindowLines(s));
  };
  Viewer.ShowFrom(0);
  Viewer.Close();
  ASSERT_EQ(tops.size(), static_cast<std::size_t>(2 * downs + 3));
  // PgDn moved the page m times, until the end came into view.
  int m = 0;
  while (m < downs && tops[static_cast<std::size_t>(m) + 1] != tops[static_cast<std::size_t>(m)]) ++m;
  for (int j = 1; j <= downs; ++j) {
    SCOPED_TRACE("seed " + std::to_string(GetParam()) + ", PgUp " + std::to_string(j));
    const auto up = static_cast<std::size_t>(downs + j);
    const auto down = static_cast<std::size_t>(std::max(m - j, 0));
    // The same top, or, when the page up lands on the first line of the
    // paragraph its search found, the line feed just before it.
    const std::size_t at = static_cast<std::size_t>(tops[down] - doc.TextStart());
    EXPECT_TRUE(tops[up] == tops[down] || (tops[up] == tops[down] - 1 && text[at - 1] == '\n'))
        << tops[up] << " " << tops[down];
    EXPECT_EQ(pages[up], pages[down]);
  }
  // End then Home: back at the first page.
  EXPECT_EQ(tops.back(), doc.TextStart());
  EXPECT_EQ(pages.back(), pages.front());
}

INSTANTIATE_TEST_SUITE_P(Seeds, PagingProperty, ::testing::Range(1u, 101u));

}  // namespace
}  // namespace vellorin::stub
