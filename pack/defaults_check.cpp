/*
 * Checks a DefaultsRecord against the values the defaults editor would write, and returns one
 * warning sentence for each field found outside them; the record itself is never changed.
 * CheckDefaults runs the checks in a fixed order: border style, screen places, key line, then the
 * four colour code characters. The warnings come out in that same order. Each helper only appends
 * to the shared vector, so an empty result means nothing was found.
 */
#include "pack/defaults_check.h"

#include "pack/code_characters.h"

namespace vellorin::pack {
namespace {

// A place on the screen outside what the defaults editor offers, named as
// the manual pages name it.
void Range(std::vector<std::string>& warnings, const char* name, int value, int low, int high) {
  // Both bounds are inclusive: with low 1, a value of 0 warns and a value of 1 does not.
  if (value < low || value > high) {
    warnings.push_back(std::string(name) + " is " + std::to_string(value) + ", where the defaults editor gives " +
                       std::to_string(low) + " to " + std::to_string(high));
  }
}

void BorderStyle(std::vector<std::string>& w, const DefaultsRecord& d) {
  // Styles up to BorderDouble pass; any larger value, such as 5, gives one warning quoting it.
  if (d.BorderStyle <= BorderDouble) return;
  w.push_back("the border style is " + std::to_string(d.BorderStyle) +
              ", not 0 (none), 1 (single) or 2 (double); the viewer draws a double border");
}

void KeyLine(std::vector<std::string>& w, const DefaultsRecord& d) {
  if (d.KeyLinePos != KeyLineBottom && d.KeyLinePos != KeyLineTop) {
    w.push_back("the key line's place is " + std::to_string(d.KeyLinePos) +
                ", not 1 (bottom) or 2 (top); the viewer shows no key line");
  }
  if (d.KeyLineStyle != KeyLineWide && d.KeyLineStyle != KeyLineNarrow) {
    w.push_back("the key line's width is " + std::to_string(d.KeyLineStyle) +
                ", not 1 (wide) or 2 (narrow); with a border the viewer shows the narrow one");
  }
}

void Places(std::vector<std::string>& w, const DefaultsRecord& d) {
  // Without a border, only the text window is checked, against wider ranges (left column 1 to 6).
  // The early return leaves the border fields unchecked in that case.
  if (d.BorderStyle == BorderNone) {
    Range(w, "the text window's left column", d.TextLeft, 1, 6);
    Range(w, "the text window's right column", d.TextRight, 75, 80);
    Range(w, "the text window's top row", d.TextTop, 1, 4);
    Range(w, "the text window's bottom row", d.TextBottom, 22, 25);
    return;
  }
  Range(w, "the border's left column", d.BorderLeft, 1, 18);
  Range(w, "the border's right column", d.BorderRight, 63, 80);
  Range(w, "the border's top row", d.BorderTop, 1, 5);
  Range(w, "the border's bottom row", d.BorderBottom, 21, 25);
  Range(w, "the text window's left column", d.TextLeft, 2, 24);
  Range(w, "the text window's right column", d.TextRight, 57, 79);
  Range(w, "the text window's top row", d.TextTop, 2, 8);
  Range(w, "the text window's bottom row", d.TextBottom, 18, 24);
}

// A code character the editor would never take: what it does to the text.
void CodeCharacter(std::vector<std::string>& w, int colour, std::uint8_t code) {
  const std::string name = "the code character of colour " + std::to_string(colour);
  // A space is tested first, since it falls just below the printable range and gets its own
  // message; a code of 0 never warns.
  if (code == ' ') {
    w.push_back(name + " is a space: every space of the text would vanish, and its words run together");
  } else if (code != 0 && (code < 33 || code > 126)) {
    w.push_back(name + " is " + CodeCharacterName(code) +
                ", not a printable character: every such byte of the text would vanish");
  }
}

}  // namespace

std::vector<std::string> CheckDefaults(const DefaultsRecord& d) {
  std::vector<std::string> w;
  BorderStyle(w, d);
  Places(w, d);
  KeyLine(w, d);
  const std::uint8_t codes[] = {d.Color1Code, d.Color2Code, d.Color3Code, d.Color4Code};
  // Colours are numbered from 1 in the messages, so codes[0] is reported as colour 1.
  for (int i = 0; i < 4; ++i) CodeCharacter(w, i + 1, codes[i]);
  return w;
}

}  // namespace vellorin::pack
