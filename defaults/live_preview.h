// The live preview: the defaults editor draws on its own screen, answer by
// answer, what the stub will show: the background, the border, the text
// window with its first and last rows dotted, the key line and the text
// colours as coloured labels.
#pragma once

#include "defaults/colour_palette.h"
#include "format/defaults_record.h"

namespace vellorin::defaults {

// Which of its two names a menu line takes; only the key line foreground
// menu differs.
enum class MenuWording { Plain, KeyLineForeground };

// Whether each menu line is written in its own colour as ink.
enum class MenuInk { Current, OwnColours };

// The label lines, named after the question they stand over.
enum class LabelLine {
  SecondColour,
  SecondCode,
  ThirdColour,
  ThirdCode,
  FourthColour,
  FourthCode,
  AllColours,
};

// Writes the eight numbered lines of a palette at the cursor. With own
// colours the ink stays at the last line's colour.
void ShowColourMenu(const Palette& palette, MenuWording wording, MenuInk ink);

// Blackens the whole screen and draws the border box in BorderAttr; the
// interior is left for the dialogue to paint.
void DrawBorder(const DefaultsRecord& record);

// Makes the text window current, clears it and dots its first and last rows.
void MarkTextArea(const DefaultsRecord& record);

// Draws the key line on the screen's or the border's top or bottom row; the
// window it sets stays current.
void DrawKeyLine(const DefaultsRecord& record);

// Writes one line of colour labels, each in its colour's ink, and ends it.
void ShowColourLabels(const DefaultsRecord& record, LabelLine line);

}  // namespace vellorin::defaults
