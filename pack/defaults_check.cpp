#include "pack/defaults_check.h"

namespace vellorin::pack {
namespace {

void Range(std::vector<std::string>& warnings, const char* name, int value, int low, int high) {
  if (value < low || value > high) {
    warnings.push_back(std::string(name) + " is " + std::to_string(value) + ", outside " +
                       std::to_string(low) + ".." + std::to_string(high));
  }
}

}  // namespace

std::vector<std::string> CheckDefaults(const DefaultsRecord& d) {
  std::vector<std::string> w;
  Range(w, "BorderStyle", d.BorderStyle, 0, 2);
  if (d.BorderStyle == BorderNone) {
    Range(w, "TextLeft", d.TextLeft, 1, 6);
    Range(w, "TextRight", d.TextRight, 75, 80);
    Range(w, "TextTop", d.TextTop, 1, 4);
    Range(w, "TextBottom", d.TextBottom, 22, 25);
  } else {
    Range(w, "BorderLeft", d.BorderLeft, 1, 18);
    Range(w, "BorderRight", d.BorderRight, 63, 80);
    Range(w, "BorderTop", d.BorderTop, 1, 5);
    Range(w, "BorderBottom", d.BorderBottom, 21, 25);
    Range(w, "TextLeft", d.TextLeft, 2, 24);
    Range(w, "TextRight", d.TextRight, 57, 79);
    Range(w, "TextTop", d.TextTop, 2, 8);
    Range(w, "TextBottom", d.TextBottom, 18, 24);
  }
  Range(w, "KeyLinePos", d.KeyLinePos, 1, 2);
  Range(w, "KeyLineStyle", d.KeyLineStyle, 1, 2);
  const std::uint8_t codes[] = {d.Color1Code, d.Color2Code, d.Color3Code, d.Color4Code};
  for (int i = 0; i < 4; ++i) {
    if (codes[i] != 0 && (codes[i] < 33 || codes[i] > 126)) {
      w.push_back("colour code character " + std::to_string(i + 1) + " is " + std::to_string(codes[i]) +
                  ", not a printable character");
    }
  }
  return w;
}

}  // namespace vellorin::pack
