/*
 * Tests the live preview drawn from a DefaultsRecord: the border box, the dotted rows that mark
 * the text window, the key line's place and centring, the colour labels and the colour menus. Each
 * test starts the kit on a test backend and sets attribute 0x3A beforehand, so cells the function
 * under test recolours can be told from untouched ones. Framed builds a record with a border, a
 * border attribute and a key line in attributes unlike anything else on screen; Unframed derives a
 * borderless whole-screen record from it. Parameterised suites feed these records to DrawBorder,
 * DrawKeyLine and ShowColourLabels, and the checks read cells back through kit::ScreenChar,
 * ScreenAttr and ScreenRowText.
 */
#include "defaults/live_preview.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/screen.h"
#include "kit/test/backend.h"
#include "viewer/screen_texts.h"

namespace vellorin::defaults {
namespace {

constexpr std::uint8_t kBorderAttr = 0x1E;   // yellow on blue
constexpr std::uint8_t kKeyLineAttr = 0x4F;  // white on red, unlike anything else drawn

DefaultsRecord Framed(std::uint8_t style, std::uint8_t left, std::uint8_t right, std::uint8_t top,
                      std::uint8_t bottom) {
  DefaultsRecord record{};
  record.BorderAttr = kBorderAttr;
  record.BorderStyle = style;
  record.BorderLeft = left;
  record.BorderRight = right;
  record.BorderTop = top;
  record.BorderBottom = bottom;
  // The key line style follows the box width: 63 - 18 = 45 gives narrow, while 80 - 1 = 79 and 63
  // - 3 = 60 give wide, since 60 is not below 60.
  record.KeyLineStyle = right - left < 60 ? KeyLineNarrow : KeyLineWide;
  record.KeyLineAttr = kKeyLineAttr;
  return record;
}

DefaultsRecord Unframed() {
  // BorderAttr is zeroed and the style forced to wide, because a borderless screen is not judged
  // by width.
  DefaultsRecord record = Framed(BorderNone, 1, 80, 1, 25);
  record.BorderAttr = 0;
  record.KeyLineStyle = KeyLineWide;
  return record;
}

class LivePreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::Start(backend);
    // DrawBorder must turn this 0x3A into 0x0A off the border lines: the background nibble becomes
    // black while the ink A is kept.
    kit::SetTextAttribute(0x3A);
  }

  kit::TestBackend backend;
};

struct BorderCase {
  const char* name;
  DefaultsRecord record;
  BorderChars box;
};

class DrawBorderTest : public LivePreviewTest, public ::testing::WithParamInterface<BorderCase> {};

TEST_P(DrawBorderTest, BoxOnBlack) {
  const DefaultsRecord& r = GetParam().record;
  const BorderChars& box = GetParam().box;
  DrawBorder(r);
  // The four corners plus one horizontal cell beside a corner on the top and bottom lines and one
  // vertical cell on each side.
  const struct {
    int row, column;
    std::uint8_t character;
  } cells[] = {
      {r.BorderTop, r.BorderLeft, box.TopLeft},        {r.BorderTop, r.BorderRight, box.TopRight},
      {r.BorderBottom, r.BorderLeft, box.BottomLeft},  {r.BorderBottom, r.BorderRight, box.BottomRight},
      {r.BorderTop, r.BorderLeft + 1, box.Horizontal}, {r.BorderBottom, r.BorderRight - 1, box.Horizontal},
      {r.BorderTop + 1, r.BorderLeft, box.Vertical},   {r.BorderBottom - 1, r.BorderRight, box.Vertical},
  };
  for (const auto& cell : cells) {
    EXPECT_EQ(kit::ScreenChar(cell.row, cell.column), cell.character) << cell.row << "," << cell.column;
    EXPECT_EQ(kit::ScreenAttr(cell.row, cell.column), kBorderAttr) << cell.row << "," << cell.column;
  }
  // Outside and inside the box: black, the ink kept.
  EXPECT_EQ(kit::ScreenAttr(r.BorderTop + 1, r.BorderLeft + 1), 0x0A);
  // A whole-screen box has no cell to its left or below it, so these outside checks run only where
  // the box leaves room.
  if (r.BorderLeft > 1) {
    EXPECT_EQ(kit::ScreenAttr(r.BorderTop, r.BorderLeft - 1), 0x0A);
  }
  if (r.BorderBottom < 25) {
    EXPECT_EQ(kit::ScreenAttr(r.BorderBottom + 1, r.BorderRight), 0x0A);
  }
}

// The largest and the smallest boxes, so both the screen edges and a box fully inside the screen
// are covered.
INSTANTIATE_TEST_SUITE_P(
    Boxes, DrawBorderTest,
    ::testing::Values(BorderCase{"SingleWholeScreen", Framed(BorderSingle, 1, 80, 1, 25), SingleLineBorder},
                      BorderCase{"DoubleSmallest", Framed(BorderDouble, 18, 63, 5, 21), DoubleLineBorder}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LivePreviewTest, DottedRowsSpanTheTextWindowBetweenTheBorderLines) {
  DefaultsRecord r = Framed(BorderSingle, 1, 80, 1, 25);
  r.TextLeft = 2;
  r.TextRight = 79;
  r.TextTop = 2;
  r.TextBottom = 24;
  DrawBorder(r);
  // The text window is cleared on background 1, as the preview fills it before marking.
  kit::SetWindow(2, 2, 79, 24);
  kit::SetBackground(1);
  kit::ClearWindow();
  MarkTextArea(r);
  for (int row : {2, 24}) {
    EXPECT_EQ(kit::ScreenChar(row, 1), SingleLineBorder.Vertical);
    EXPECT_EQ(kit::ScreenChar(row, 80), SingleLineBorder.Vertical);
    // Dots cover only columns 2 to 79; the border's verticals at columns 1 and 80 survive. The
    // attribute 0x1A is the cleared blue background with ink A kept from 0x3A.
    EXPECT_EQ(kit::ScreenRowText(row, 2, 79), std::string(78, '\xF9'));
    EXPECT_EQ(kit::ScreenAttr(row, 2), 0x1A);
  }
  // Rows between the top and bottom rows of the text window stay blank.
  EXPECT_EQ(kit::ScreenRowText(3, 2, 79), std::string(78, ' '));
  // MarkTextArea leaves the text window as it found it and the cursor on its first row.
  const kit::WindowRect window = kit::SaveWindowBounds();
  EXPECT_EQ(window.Left, 2);
  EXPECT_EQ(window.Bottom, 24);
  EXPECT_EQ(kit::CursorRow(), 1);
}

struct KeyLineCase {
  const char* name;
  DefaultsRecord record;
  int row;
  int firstColumn;
  std::string_view text;
};

DefaultsRecord WithKeyLine(DefaultsRecord record, std::uint8_t position) {
  record.KeyLinePos = position;
  return record;
}

class DrawKeyLineTest : public LivePreviewTest, public ::testing::WithParamInterface<KeyLineCase> {};

TEST_P(DrawKeyLineTest, CentredOnItsRow) {
  const KeyLineCase& c = GetParam();
  // A borderless record gets no box first, so the key line is checked on an otherwise untouched
  // row.
  if (c.record.BorderStyle != BorderNone) DrawBorder(c.record);
  DrawKeyLine(c.record);
  // The text's last column; for example text starting at column 20 that is 42 long ends at column
  // 61.
  const int lastColumn = c.firstColumn + static_cast<int>(c.text.size()) - 1;
  EXPECT_EQ(kit::ScreenRowText(c.row, c.firstColumn, lastColumn), c.text);
  EXPECT_EQ(kit::ScreenAttr(c.row, c.firstColumn), kKeyLineAttr);
  EXPECT_EQ(kit::ScreenAttr(c.row, lastColumn), kKeyLineAttr);
  // The neighbouring cells must not carry the key-line attribute, which shows the line is not
  // padded past its text.
  if (c.firstColumn > 1) {
    EXPECT_NE(kit::ScreenAttr(c.row, c.firstColumn - 1), kKeyLineAttr);
  }
  if (lastColumn < 80) {
    EXPECT_NE(kit::ScreenAttr(c.row, lastColumn + 1), kKeyLineAttr);
  }
}

// Without a border the full text starts at column 1; on a whole-screen border the wide text starts
// at 11; narrow text in the 18-63 box starts at 20, inside the corners; and wide text in the 3-63
// box starts at column 3, on the corner itself.
INSTANTIATE_TEST_SUITE_P(
    Places, DrawKeyLineTest,
    ::testing::Values(
        KeyLineCase{"NoBorderBottom", WithKeyLine(Unframed(), KeyLineBottom), 25, 1, KeyLineFullText},
        KeyLineCase{"NoBorderTop", WithKeyLine(Unframed(), KeyLineTop), 1, 1, KeyLineFullText},
        KeyLineCase{"WholeScreenBorderBottom", WithKeyLine(Framed(BorderSingle, 1, 80, 1, 25), KeyLineBottom),
                    25, 11, KeyLineWideText},
        KeyLineCase{"WholeScreenBorderTop", WithKeyLine(Framed(BorderDouble, 1, 80, 1, 25), KeyLineTop), 1,
                    11, KeyLineWideText},
        KeyLineCase{"NarrowBetweenCorners", WithKeyLine(Framed(BorderSingle, 18, 63, 5, 21), KeyLineBottom),
                    21, 20, KeyLineNarrowText},
        KeyLineCase{"WideOverTheCorner", WithKeyLine(Framed(BorderSingle, 3, 63, 2, 22), KeyLineTop), 2, 3,
                    KeyLineWideText}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LivePreviewTest, TopKeyLineKeepsTheCornersItDoesNotReach) {
  const DefaultsRecord r = WithKeyLine(Framed(BorderDouble, 1, 80, 1, 25), KeyLineTop);
  DrawBorder(r);
  DrawKeyLine(r);
  EXPECT_EQ(kit::ScreenChar(1, 1), DoubleLineBorder.TopLeft);
  // A key line starting at column 11 leaves column 10 and both corners as border, and the bottom
  // line is not touched.
  EXPECT_EQ(kit::ScreenChar(1, 10), DoubleLineBorder.Horizontal);
  EXPECT_EQ(kit::ScreenChar(1, 80), DoubleLineBorder.TopRight);
  EXPECT_EQ(kit::ScreenChar(25, 40), DoubleLineBorder.Horizontal);
}

DefaultsRecord FourColours() {
  DefaultsRecord r{};
  r.Color1Attr = 0x71;
  r.Color1Code = '~';
  r.Color2Attr = 0x74;
  r.Color2Code = '+';
  r.Color3Attr = 0x70;
  // A code of 0 puts a NUL character on screen, which is why the expected lines below that include
  // it are std::string literals.
  r.Color3Code = 0;
  r.Color4Attr = 0x7E;
  r.Color4Code = '}';
  return r;
}

struct LabelCase {
  LabelLine line;
  std::string text;
};

class ShowColourLabelsTest : public LivePreviewTest, public ::testing::WithParamInterface<LabelCase> {};

// Each line's expected text is a prefix of row 1, and the call must end the line, leaving the
// cursor at the start of row 2.
TEST_P(ShowColourLabelsTest, WritesTheLineAndEndsIt) {
  ShowColourLabels(FourColours(), GetParam().line);
  EXPECT_EQ(kit::ScreenRowText(1, 1, static_cast<int>(GetParam().text.size())), GetParam().text);
  EXPECT_EQ(kit::CursorRow(), 2);
  EXPECT_EQ(kit::CursorColumn(), 1);
}

using namespace std::string_literals;
// Each step adds one piece to the previous line; the "s" literals keep the embedded NUL, which a
// plain C string would end at.
INSTANTIATE_TEST_SUITE_P(
    Lines, ShowColourLabelsTest,
    ::testing::Values(LabelCase{LabelLine::SecondColour, "~Color1"},
                      LabelCase{LabelLine::SecondCode, "~Color1 Color2 "},
                      LabelCase{LabelLine::ThirdColour, "~Color1 +Color2"},
                      LabelCase{LabelLine::ThirdCode, "~Color1 +Color2 Color3 "},
                      LabelCase{LabelLine::FourthColour, "~Color1 +Color2 \0Color3 "s},
                      LabelCase{LabelLine::FourthCode, "~Color1 +Color2 \0Color3 Color4"s},
                      LabelCase{LabelLine::AllColours, "~Color1 +Color2 \0Color3 }Color4"s}));

TEST_F(LivePreviewTest, EachLabelInItsOwnInkOnTheCurrentBackground) {
  kit::SetBackground(7);
  ShowColourLabels(FourColours(), LabelLine::AllColours);
  const std::uint8_t inks[] = {0x71, 0x74, 0x70, 0x7E};
  // Labels sit 8 columns apart and take 7 columns each: the second label covers columns 9 to 15 in
  // 0x74.
  for (int label = 0; label < 4; ++label) {
    for (int column = 1 + label * 8; column <= 7 + label * 8; ++column) {
      EXPECT_EQ(kit::ScreenAttr(1, column), inks[label]) << "column " << column;
    }
  }
  // The fourth label's ink is left as the current attribute afterwards.
  EXPECT_EQ(kit::TextAttribute(), 0x7E);
}

TEST_F(LivePreviewTest, MenuInOwnColoursLeavesTheLastInk) {
  kit::SetBackground(1);
  ShowColourMenu(ForegroundPalette, MenuWording::KeyLineForeground, MenuInk::OwnColours);
  const std::uint8_t colours[] = {0, 1, 2, 4, 8, 14, 7, 15};
  for (int line = 0; line < 8; ++line) EXPECT_EQ(kit::ScreenAttr(line + 1, 8), 0x10 | colours[line]);
  EXPECT_EQ(kit::ScreenRowText(5, 1, 19), "       5. Dark Gray");
  EXPECT_EQ(kit::ScreenRowText(7, 1, 20), "       7. Light Gray");
  // The last line's colour 15 on background 1 stays as the attribute, and the cursor ends below
  // the eight lines.
  EXPECT_EQ(kit::TextAttribute(), 0x1F);
  EXPECT_EQ(kit::CursorRow(), 9);
}

TEST_F(LivePreviewTest, MenuInTheCurrentAttribute) {
  ShowColourMenu(BackgroundPalette, MenuWording::Plain, MenuInk::Current);
  // In MenuInk::Current every line keeps the 0x3A set in SetUp.
  for (int line = 1; line <= 8; ++line) EXPECT_EQ(kit::ScreenAttr(line, 8), 0x3A);
  EXPECT_EQ(kit::ScreenRowText(8, 1, 20), "       8. Light Gray");
}

}  // namespace
}  // namespace vellorin::defaults
