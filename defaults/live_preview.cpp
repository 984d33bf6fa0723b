#include "defaults/live_preview.h"

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "defaults/text_colours.h"
#include "kit/screen.h"
#include "viewer/screen_texts.h"

namespace vellorin::defaults {
namespace {

// The dot that marks the text window's first and last rows.
constexpr std::string_view kDot = "\xF9";

struct Label {
  int Colour;     // 1 to 4
  bool WithCode;  // preceded by the colour's code character
  std::string_view Text;
};

// Label lines, in the order of LabelLine. The colour whose code is being
// asked is shown without one; the odd trailing spaces are as the lines were
// always written.
constexpr std::array<Label, 1> kSecondColour = {{{1, true, "Color1"}}};
constexpr std::array<Label, 2> kSecondCode = {{{1, true, "Color1 "}, {2, false, "Color2 "}}};
constexpr std::array<Label, 2> kThirdColour = {{{1, true, "Color1 "}, {2, true, "Color2"}}};
constexpr std::array<Label, 3> kThirdCode = {
    {{1, true, "Color1 "}, {2, true, "Color2 "}, {3, false, "Color3 "}}};
constexpr std::array<Label, 3> kFourthColour = {
    {{1, true, "Color1 "}, {2, true, "Color2 "}, {3, true, "Color3 "}}};
constexpr std::array<Label, 4> kFourthCode = {
    {{1, true, "Color1 "}, {2, true, "Color2 "}, {3, true, "Color3 "}, {4, false, "Color4"}}};
constexpr std::array<Label, 4> kAllColours = {
    {{1, true, "Color1 "}, {2, true, "Color2 "}, {3, true, "Color3 "}, {4, true, "Color4"}}};

// The labels of one line, in the order they are written.
std::span<const Label> LabelsOf(LabelLine line) {
  switch (line) {
    case LabelLine::SecondColour: return kSecondColour;
    case LabelLine::SecondCode: return kSecondCode;
    case LabelLine::ThirdColour: return kThirdColour;
    case LabelLine::ThirdCode: return kThirdCode;
    case LabelLine::FourthColour: return kFourthColour;
    case LabelLine::FourthCode: return kFourthCode;
    case LabelLine::AllColours: return kAllColours;
  }
  return {};
}

// One character as a string, for the kit's string writers.
std::string OneChar(std::uint8_t c) { return std::string(1, static_cast<char>(c)); }

// Single-line pieces for BorderSingle, double-line ones for any other style.
const BorderChars& BoxOf(const DefaultsRecord& record) {
  return record.BorderStyle == BorderSingle ? SingleLineBorder : DoubleLineBorder;
}

// The four corners, in BorderAttr.
void DrawCorners(const DefaultsRecord& r, const BorderChars& box) {
  kit::WriteAt(OneChar(box.TopLeft), r.BorderTop, r.BorderLeft, r.BorderAttr);
  kit::WriteAt(OneChar(box.TopRight), r.BorderTop, r.BorderRight, r.BorderAttr);
  kit::WriteAt(OneChar(box.BottomLeft), r.BorderBottom, r.BorderLeft, r.BorderAttr);
  kit::WriteAt(OneChar(box.BottomRight), r.BorderBottom, r.BorderRight, r.BorderAttr);
}

// The top and bottom lines left to right, then the sides top to bottom.
void DrawSides(const DefaultsRecord& r, const BorderChars& box) {
  for (int column = r.BorderLeft + 1; column <= r.BorderRight - 1; ++column) {
    kit::WriteAt(OneChar(box.Horizontal), r.BorderTop, column, r.BorderAttr);
    kit::WriteAt(OneChar(box.Horizontal), r.BorderBottom, column, r.BorderAttr);
  }
  for (int row = r.BorderTop + 1; row <= r.BorderBottom - 1; ++row) {
    kit::WriteAt(OneChar(box.Vertical), row, r.BorderLeft, r.BorderAttr);
    kit::WriteAt(OneChar(box.Vertical), row, r.BorderRight, r.BorderAttr);
  }
}

}  // namespace

void ShowColourMenu(const Palette& palette, MenuWording wording, MenuInk ink) {
  for (const ColourChoice& choice : palette) {
    if (ink == MenuInk::OwnColours) kit::SetForeground(choice.Colour);
    kit::WriteLine(wording == MenuWording::KeyLineForeground ? choice.KeyLineMenuLine : choice.MenuLine);
  }
}

void DrawBorder(const DefaultsRecord& record) {
  kit::SetBackground(0);
  kit::ClearWindow();
  DrawCorners(record, BoxOf(record));
  DrawSides(record, BoxOf(record));
}

void MarkTextArea(const DefaultsRecord& r) {
  kit::SetWindow(r.TextLeft, r.TextTop, r.TextRight, r.TextBottom);
  kit::ClearWindow();
  for (int column = r.TextLeft; column <= r.TextRight; ++column) {
    kit::WriteCharsAt(kDot, r.TextTop, column);
    kit::WriteCharsAt(kDot, r.TextBottom, column);
  }
}

void DrawKeyLine(const DefaultsRecord& r) {
  if (r.BorderStyle == BorderNone) {
    kit::SetWindow(1, 1, kit::ScreenColumns, kit::ScreenRows);
    kit::WriteCentred(KeyLineFullText, r.KeyLinePos == KeyLineBottom ? kit::ScreenRows : 1, r.KeyLineAttr);
    return;
  }
  const std::string_view text = r.KeyLineStyle == KeyLineWide ? KeyLineWideText : KeyLineNarrowText;
  kit::SetWindow(r.BorderLeft, r.BorderTop, r.BorderRight, r.BorderBottom);
  if (r.KeyLinePos == KeyLineBottom) kit::WriteCentred(text, r.BorderBottom - r.BorderTop + 1, r.KeyLineAttr);
  if (r.KeyLinePos == KeyLineTop) kit::WriteCentred(text, 1, r.KeyLineAttr);
}

void ShowColourLabels(const DefaultsRecord& record, LabelLine line) {
  for (const Label& label : LabelsOf(line)) {
    kit::SetForeground(ColourInk(record, label.Colour));
    // A code of 0 is written as it is and shows as a blank cell.
    if (label.WithCode) kit::Write(OneChar(ColourCode(record, label.Colour)));
    kit::Write(label.Text);
  }
  kit::WriteLine();
}

}  // namespace vellorin::defaults
