#include "defaults/dialogue.h"

#include <array>
#include <string_view>

#include "defaults/answer_set.h"
#include "defaults/colour_palette.h"
#include "defaults/file.h"
#include "defaults/live_preview.h"
#include "defaults/prompted_input.h"
#include "defaults/text_colours.h"
#include "kit/screen.h"

namespace vellorin::defaults {
namespace {

using kit::ClearWindow;
using kit::Write;
using kit::WriteLine;

// What one pass knows besides the record it fills.
struct Pass {
  DefaultsRecord& Record;
  std::uint8_t ScreenBackground = 0;  // 0 to 7
  bool LightBackground = false;       // cyan or light gray: prompts are then black
};

// The digit keys of the eight-line colour menus.
const AnswerSet& Digits() {
  static const AnswerSet set = AnswerRange('1', '8');
  return set;
}

// Answers to a yes-or-no question.
const AnswerSet& YesNo() {
  static const AnswerSet set = AnswerChars("YN");
  return set;
}

// Answers to a choice between two numbered lines.
const AnswerSet& OneOrTwo() {
  static const AnswerSet set = AnswerChars("12");
  return set;
}

// Character 0 (an extended key: no code at all) and the printable characters.
const AnswerSet& CodeCharacters() {
  static const AnswerSet set = AnswerRange(33, 126) | AnswerRange(0, 0);
  return set;
}

// What tells the questions for colours 2, 3 and 4 apart.
struct LaterColour {
  std::string_view ColourPrompt;
  std::string_view CodePrompt;
  LabelLine ColourLabels;  // the labels over the colour question
  LabelLine CodeLabels;    // the labels over the code character question
};

constexpr std::array<LaterColour, 3> kLaterColours = {{
    {"Choose second text color: ", "use to set the second color: ", LabelLine::SecondColour,
     LabelLine::SecondCode},
    {"Choose third text color: ", "use to set the third color: ", LabelLine::ThirdColour,
     LabelLine::ThirdCode},
    {"Choose fourth text color: ", "use to set the fourth color: ", LabelLine::FourthColour,
     LabelLine::FourthCode},
}};

// Whether this pass has drawn a border.
bool HasBorder(const Pass& pass) { return pass.Record.BorderStyle != BorderNone; }

// Keeps the prompts readable on cyan and light gray.
void InkBlackOnLightBackground(const Pass& pass) {
  if (pass.LightBackground) kit::SetForeground(0);
}

// The attribute of a colour on this pass's screen background.
std::uint8_t WithScreenBackground(const Pass& pass, std::uint8_t colour) {
  return static_cast<std::uint8_t>(pass.ScreenBackground * 16 + colour);
}

// A refusal that sends the user back to the question: beep, say why, wait.
void RefuseSelection(std::string_view why) {
  ShortBeep();
  ClearWindow();
  WriteLine();
  WriteLine(why);
  Write("Hit ENTER to change selection. ");
  WaitForEnter();
}

// Asks whether a choice that hides part of the text is meant, in an ink
// readable on the screen background; true for yes. The lines fit the
// narrowest text window.
bool ConfirmHiding(const Pass& pass, std::string_view first, std::string_view second) {
  const std::uint8_t ink = kit::TextAttribute();
  kit::SetForeground(pass.LightBackground ? 0 : 15);
  WriteLine(first);
  WriteLine(second);
  const bool yes = AskKey("Take it all the same? Y/N ", YesNo()) == 'Y';
  kit::SetTextAttribute(ink);
  return yes;
}

// A text colour equal to the screen background shows nothing written in it.
bool ConfirmColour(const Pass& pass, std::uint8_t attribute) {
  if ((attribute & 0x0F) != pass.ScreenBackground) return true;
  return ConfirmHiding(pass, "This color is the background:", "text in it cannot be seen.");
}

// A letter or digit as a code character takes every one of them out of
// the text: the viewer switches colours there instead.
bool ConfirmCode(const Pass& pass, std::uint8_t code) {
  const bool letter = code >= 'A' && code <= 'Z';
  const bool digit = code >= '0' && code <= '9';
  if (!letter && !digit) return true;
  const std::string first = std::string("Every ") + static_cast<char>(code) + " in the text will";
  return ConfirmHiding(pass, first, "vanish: it switches colors.");
}

// A pass starts on the whole screen, cleared in whatever attribute is current.
void StartPass(Pass& pass) {
  kit::SetWindow(1, 1, kit::ScreenColumns, kit::ScreenRows);
  pass.LightBackground = false;
  pass.Record.BorderAttr = 0;
  pass.Record.BorderStyle = BorderNone;
  pass.Record.KeyLineStyle = KeyLineWide;
  ClearWindow();
}

// The title over the first question.
void WriteBanner() {
  WriteLine(" ************************* VELLORIN DEFAULT SETTINGS ************************** ");
  WriteLine();
}

// The screen background, from the background menu in the current attribute.
void AskScreenBackground(Pass& pass) {
  ShowColourMenu(BackgroundPalette, MenuWording::Plain, MenuInk::Current);
  WriteLine();
  const std::uint8_t digit = AskKey("Choose a screen background color by typing a number: ", Digits());
  pass.ScreenBackground = PaletteColour(BackgroundPalette, digit);
  pass.LightBackground = digit == '4' || digit == '8';
}

// The whole screen takes the chosen background at once.
void PaintScreenBackground(const Pass& pass) {
  InkBlackOnLightBackground(pass);
  kit::SetBackground(pass.ScreenBackground);
  ClearWindow();
}

// The border colour, on the screen background.
void AskBorderColour(Pass& pass) {
  ClearWindow();
  ShowColourMenu(ForegroundPalette, MenuWording::Plain, MenuInk::OwnColours);
  WriteLine();
  kit::SetForeground(pass.LightBackground ? 0 : 7);
  const std::uint8_t digit = AskKey("Please choose a border color: ", Digits());
  pass.Record.BorderAttr = WithScreenBackground(pass, PaletteColour(ForegroundPalette, digit));
}

// Single or double line, each shown with a sample of its box.
void AskBorderType(Pass& pass) {
  ClearWindow();
  WriteLine("       1. Single line border\xDA\xC4\xC4\xC4\xBF");
  WriteLine("       2. Double line border\xC9\xCD\xCD\xCD\xBB");
  WriteLine();
  const std::uint8_t digit = AskKey("     Now select a border type: ", OneOrTwo());
  pass.Record.BorderStyle = digit == '1' ? BorderSingle : BorderDouble;
}

// A screen column or row within the given range.
std::uint8_t AskPlace(std::string_view prompt, std::uint8_t first, std::uint8_t last) {
  return static_cast<std::uint8_t>(AskNumber(prompt, AnswerRange(first, last)));
}

// The four border lines' columns and rows.
void AskBorderPlace(Pass& pass) {
  DefaultsRecord& r = pass.Record;
  ClearWindow();
  WriteLine("Columns run across the screen from left to right, numbered 1-80.");
  WriteLine("Rows run down the screen from top to bottom, numbered 1-25.");
  WriteLine("Please type a number in the range indicated for each border part: ");
  r.BorderLeft = AskPlace("     Column for left border (1-18): ", 1, 18);
  r.BorderRight = AskPlace("     Column for right border (63-80): ", 63, 80);
  r.BorderTop = AskPlace("     Row for top border (1-5): ", 1, 5);
  r.BorderBottom = AskPlace("     Row for bottom border (21-25): ", 21, 25);
}

// Too narrow a frame takes the short key line, which fits between its corners.
void ChooseKeyLineStyle(Pass& pass) {
  if (pass.Record.BorderRight - pass.Record.BorderLeft < 60) pass.Record.KeyLineStyle = KeyLineNarrow;
}

// Everything about the border, ending with its preview.
void AskBorder(Pass& pass) {
  AskBorderColour(pass);
  AskBorderType(pass);
  AskBorderPlace(pass);
  ChooseKeyLineStyle(pass);
  DrawBorder(pass.Record);
}

// Without a border the frame is the whole screen.
void TakeWholeScreen(Pass& pass) {
  ClearWindow();
  pass.Record.BorderLeft = 1;
  pass.Record.BorderRight = kit::ScreenColumns;
  pass.Record.BorderTop = 1;
  pass.Record.BorderBottom = kit::ScreenRows;
}

// Whether there is a border, and then the border or the whole screen.
void AskForBorder(Pass& pass) {
  const std::uint8_t answer = AskKey("Do you wish to have a border around the text window? (Y/N) ", YesNo());
  if (answer == 'Y') {
    AskBorder(pass);
  } else {
    TakeWholeScreen(pass);
  }
}

// The border's interior, or the whole screen, cleared in the screen background.
void OpenFrameInterior(const Pass& pass) {
  const DefaultsRecord& r = pass.Record;
  if (HasBorder(pass)) {
    kit::SetWindow(r.BorderLeft + 1, r.BorderTop + 1, r.BorderRight - 1, r.BorderBottom - 1);
  } else {
    kit::SetWindow(1, 1, kit::ScreenColumns, kit::ScreenRows);
  }
  kit::SetBackground(pass.ScreenBackground);
  ClearWindow();
}

// What the margin questions mean.
void ExplainMargins() {
  WriteLine("You may have margins between the border");
  WriteLine("(or edge of screen) and the text display");
  WriteLine("area, on the left, right, top and bottom.");
  WriteLine("Enter values within the stated ranges.");
  WriteLine();
}

// A margin of 0 up to the largest allowed.
std::uint8_t AskMargin(std::string_view prompt, std::uint8_t largest) {
  return static_cast<std::uint8_t>(AskNumber(prompt, AnswerRange(0, largest)));
}

// Margins count from inside the border line; without a border, from the
// screen's edge, one cell further out.
void AskMargins(Pass& pass) {
  DefaultsRecord& r = pass.Record;
  const std::uint8_t left = AskMargin("Number of spaces for left margin (0-5): ", 5);
  r.TextLeft = static_cast<std::uint8_t>(r.BorderLeft + left + 1);
  const std::uint8_t right = AskMargin("Number of spaces for right margin (0-5): ", 5);
  r.TextRight = static_cast<std::uint8_t>(r.BorderRight - right - 1);
  const std::uint8_t top = AskMargin("Number of lines for top margin (0-2): ", 2);
  r.TextTop = static_cast<std::uint8_t>(r.BorderTop + top + 1);
  const std::uint8_t bottom = AskMargin("Number of lines for bottom margin (0-2): ", 2);
  r.TextBottom = static_cast<std::uint8_t>(r.BorderBottom - bottom - 1);
  if (HasBorder(pass)) return;
  --r.TextLeft;
  --r.TextTop;
  ++r.TextRight;
  ++r.TextBottom;
}

// Without a border the key line takes a row of the screen from the text.
void AskKeyLinePlace(Pass& pass) {
  DefaultsRecord& r = pass.Record;
  WriteLine();
  WriteLine();
  WriteLine("User keys such as PgUp, Ctl-PgUp,");
  WriteLine("etc. will be displayed either on");
  WriteLine("the top or bottom borders or (if");
  WriteLine("no border) at the top or bottom");
  WriteLine("of the screen.");
  WriteLine();
  WriteLine("Do you wish to have user keys");
  const std::uint8_t answer = AskKey("listed at the top or bottom? T/B ", AnswerChars("TB"));
  r.KeyLinePos = answer == 'T' ? KeyLineTop : KeyLineBottom;
  if (HasBorder(pass)) return;
  if (answer == 'T') ++r.TextTop;
  if (answer == 'B') --r.TextBottom;
}

// The border's colours swapped: its colour, brought into the background
// range, behind the screen background as ink. Refused when the two coincide.
void ReverseBorderColours(Pass& pass) {
  DefaultsRecord& r = pass.Record;
  std::uint8_t colour = r.BorderAttr % 16;
  const std::uint8_t background = r.BorderAttr / 16;
  if (colour == 8) colour = 0;
  if (colour == 14 || colour == 15) colour = 7;
  if (colour != background) {
    r.KeyLineAttr = static_cast<std::uint8_t>(colour * 16 + background);
    return;
  }
  ShortBeep();
  ClearWindow();
  WriteLine();
  WriteLine("Unable to reverse these colors");
  WriteLine("without rendering Key line");
  WriteLine("unreadable.");
  WriteLine();
  WriteLine("Using unreversed colors.");
  WriteLine();
  Write("Hit ENTER to continue. ");
  WaitForEnter();
  r.KeyLineAttr = r.BorderAttr;
}

// With a border the key line takes its colours, as they are or reversed.
void AskBorderKeyLineColours(Pass& pass) {
  WriteLine("       1. Use border colors.");
  WriteLine("       2. Reverse border colors.");
  WriteLine();
  WriteLine("Please select one of the");
  const std::uint8_t method = AskKey("two user key display methods: ", OneOrTwo());
  if (method == '1') pass.Record.KeyLineAttr = pass.Record.BorderAttr;
  if (method == '2') ReverseBorderColours(pass);
}

// The foreground, asked until it differs from the key line background.
std::uint8_t AskKeyLineForeground(const Pass& pass, std::uint8_t background) {
  while (true) {
    ClearWindow();
    kit::SetForeground(background);
    WriteLine("This is the background color.");
    ShowColourMenu(ForegroundPalette, MenuWording::KeyLineForeground, MenuInk::OwnColours);
    WriteLine();
    InkBlackOnLightBackground(pass);
    const std::uint8_t digit = AskKey("Choose keyline foreground color: ", Digits());
    const std::uint8_t foreground = PaletteColour(ForegroundPalette, digit);
    if (foreground != background) return foreground;
    RefuseSelection("Foreground can't equal background!");
  }
}

// Without a border the key line has colours of its own.
void AskPlainKeyLineColours(Pass& pass) {
  ShowColourMenu(BackgroundPalette, MenuWording::Plain, MenuInk::OwnColours);
  WriteLine();
  InkBlackOnLightBackground(pass);
  const std::uint8_t digit = AskKey("Choose keyline background color: ", Digits());
  const std::uint8_t background = PaletteColour(BackgroundPalette, digit);
  const std::uint8_t foreground = AskKeyLineForeground(pass, background);
  pass.Record.KeyLineAttr = static_cast<std::uint8_t>(background * 16 + foreground);
}

// The key line attribute, the border's way or its own.
void AskKeyLineColours(Pass& pass) {
  if (HasBorder(pass)) {
    AskBorderKeyLineColours(pass);
  } else {
    AskPlainKeyLineColours(pass);
  }
}

// From here on every question is asked inside the future text window.
void OpenTextWindow(const DefaultsRecord& r) {
  kit::SetWindow(r.TextLeft, r.TextTop, r.TextRight, r.TextBottom);
  ClearWindow();
}

// The main colour and its code; nothing earlier can clash with them, but
// the background and letters hide the text, so they are confirmed first.
void AskMainColour(Pass& pass) {
  DefaultsRecord& r = pass.Record;
  do {
    ClearWindow();
    ShowColourMenu(ForegroundPalette, MenuWording::Plain, MenuInk::OwnColours);
    WriteLine();
    InkBlackOnLightBackground(pass);
    const std::uint8_t digit = AskKey("Choose main (first) text color: ", Digits());
    r.Color1Attr = WithScreenBackground(pass, PaletteColour(ForegroundPalette, digit));
  } while (!ConfirmColour(pass, r.Color1Attr));
  kit::SetForeground(ColourInk(r, 1));
  do {
    ClearWindow();
    WriteLine("Color1");
    WriteLine();
    WriteLine("Enter the keyboard character to");
    r.Color1Code = AskKey("use to set the main color: ", CodeCharacters());
  } while (!ConfirmCode(pass, r.Color1Code));
}

// Whether colour n's attribute repeats one of the colours before it.
bool ColourUsed(const DefaultsRecord& r, int n) {
  for (int earlier = 1; earlier < n; ++earlier) {
    if (ColourAttr(r, earlier) == ColourAttr(r, n)) return true;
  }
  return false;
}

// Whether colour n's code repeats an earlier one; no code never does.
bool CodeUsed(const DefaultsRecord& r, int n) {
  if (ColourCode(r, n) == 0) return false;
  for (int earlier = 1; earlier < n; ++earlier) {
    if (ColourCode(r, earlier) == ColourCode(r, n)) return true;
  }
  return false;
}

// Text colour n (2 to 4), asked until it differs from the earlier ones.
void AskTextColour(Pass& pass, int n) {
  DefaultsRecord& r = pass.Record;
  const LaterColour& texts = kLaterColours[static_cast<std::size_t>(n - 2)];
  while (true) {
    ClearWindow();
    ShowColourLabels(r, texts.ColourLabels);
    ShowColourMenu(ForegroundPalette, MenuWording::Plain, MenuInk::OwnColours);
    WriteLine();
    kit::SetForeground(ColourInk(r, n - 1));
    const std::uint8_t digit = AskKey(texts.ColourPrompt, Digits());
    ColourAttr(r, n) = WithScreenBackground(pass, PaletteColour(ForegroundPalette, digit));
    if (ColourUsed(r, n)) {
      kit::SetForeground(ColourInk(r, n));
      RefuseSelection("Color already used!");
    } else if (ConfirmColour(pass, ColourAttr(r, n))) {
      kit::SetForeground(ColourInk(r, n));
      return;
    }
  }
}

// Code character of colour n (2 to 4), asked until it differs from the earlier ones.
void AskCodeCharacter(Pass& pass, int n) {
  DefaultsRecord& r = pass.Record;
  const LaterColour& texts = kLaterColours[static_cast<std::size_t>(n - 2)];
  while (true) {
    ClearWindow();
    ShowColourLabels(r, texts.CodeLabels);
    WriteLine();
    WriteLine("Enter the keyboard character to");
    ColourCode(r, n) = AskKey(texts.CodePrompt, CodeCharacters());
    if (CodeUsed(r, n)) {
      RefuseSelection("Character already used!");
    } else if (ConfirmCode(pass, ColourCode(r, n))) {
      return;
    }
  }
}

// All four colours shown; Y ends the dialogue, N starts it again.
bool AskConfirmation(const Pass& pass) {
  ClearWindow();
  ShowColourLabels(pass.Record, LabelLine::AllColours);
  WriteLine();
  return AskKey("Are your choices all OK? Y/N ", YesNo()) == 'Y';
}

}  // namespace

bool DialoguePass(DefaultsRecord& record) {
  Pass pass{record};
  StartPass(pass);
  WriteBanner();
  AskScreenBackground(pass);
  PaintScreenBackground(pass);
  AskForBorder(pass);
  OpenFrameInterior(pass);
  ExplainMargins();
  AskMargins(pass);
  ClearWindow();
  MarkTextArea(record);
  AskKeyLinePlace(pass);
  ClearWindow();
  AskKeyLineColours(pass);
  DrawKeyLine(record);
  OpenTextWindow(record);
  AskMainColour(pass);
  for (int n = 2; n <= 4; ++n) {
    AskTextColour(pass, n);
    AskCodeCharacter(pass, n);
  }
  return AskConfirmation(pass);
}

DefaultsRecord RunDialogue() {
  DefaultsRecord record{};
  while (!DialoguePass(record)) {
  }
  return record;
}

void RunDefaultsEditor() {
  const std::uint8_t startAttribute = kit::TextAttribute();
  const DefaultsRecord record = RunDialogue();
  WriteDefaultsFileAndEnd(record, startAttribute);
}

}  // namespace vellorin::defaults
