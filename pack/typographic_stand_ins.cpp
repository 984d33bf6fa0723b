#include "pack/typographic_stand_ins.h"

#include <algorithm>
#include <array>
#include <string>

namespace vellorin::pack {
namespace {

struct StandIn {
  char32_t Character;
  std::u32string_view Text;
};

// Sorted by character. The bullet U+2022 stands for the other bullets, so
// that a character set with a bullet shows them as bullets.
constexpr std::array kStandIns = {
    StandIn{U'\u00A6', U"|"},       // broken bar
    StandIn{U'\u00A9', U"(C)"},     // copyright sign
    StandIn{U'\u00AD', U""},        // soft hyphen: a place to break, not a character
    StandIn{U'\u00AE', U"(R)"},     // registered sign
    StandIn{U'\u00B3', U"3"},       // superscript three
    StandIn{U'\u00B4', U"'"},       // acute accent
    StandIn{U'\u00B8', U","},       // cedilla
    StandIn{U'\u00B9', U"1"},       // superscript one
    StandIn{U'\u00BE', U"3/4"},     // vulgar fraction three quarters
    StandIn{U'\u00D7', U"x"},       // multiplication sign
    StandIn{U'\u02BC', U"'"},       // modifier letter apostrophe
    StandIn{U'\u02C6', U"^"},       // modifier letter circumflex
    StandIn{U'\u02DC', U"~"},       // small tilde
    StandIn{U'\u2000', U" "},       // en quad
    StandIn{U'\u2001', U" "},       // em quad
    StandIn{U'\u2002', U" "},       // en space
    StandIn{U'\u2003', U" "},       // em space
    StandIn{U'\u2004', U" "},       // three-per-em space
    StandIn{U'\u2005', U" "},       // four-per-em space
    StandIn{U'\u2006', U" "},       // six-per-em space
    StandIn{U'\u2007', U"\u00A0"},  // figure space: a space that does not break
    StandIn{U'\u2008', U" "},       // punctuation space
    StandIn{U'\u2009', U" "},       // thin space
    StandIn{U'\u200A', U" "},       // hair space
    StandIn{U'\u200B', U""},        // zero width space
    StandIn{U'\u200C', U""},        // zero width non-joiner
    StandIn{U'\u200D', U""},        // zero width joiner
    StandIn{U'\u2010', U"-"},       // hyphen
    StandIn{U'\u2011', U"-"},       // non-breaking hyphen
    StandIn{U'\u2012', U"-"},       // figure dash
    StandIn{U'\u2013', U"-"},       // en dash
    StandIn{U'\u2014', U"--"},      // em dash
    StandIn{U'\u2015', U"--"},      // horizontal bar
    StandIn{U'\u2018', U"'"},       // left single quotation mark
    StandIn{U'\u2019', U"'"},       // right single quotation mark
    StandIn{U'\u201A', U","},       // single low-9 quotation mark
    StandIn{U'\u201B', U"'"},       // single high-reversed-9 quotation mark
    StandIn{U'\u201C', U"\""},      // left double quotation mark
    StandIn{U'\u201D', U"\""},      // right double quotation mark
    StandIn{U'\u201E', U"\""},      // double low-9 quotation mark
    StandIn{U'\u201F', U"\""},      // double high-reversed-9 quotation mark
    StandIn{U'\u2023', U"\u2022"},  // triangular bullet
    StandIn{U'\u2024', U"."},       // one dot leader
    StandIn{U'\u2025', U".."},      // two dot leader
    StandIn{U'\u2026', U"..."},     // horizontal ellipsis
    StandIn{U'\u202F', U"\u00A0"},  // narrow no-break space
    StandIn{U'\u2032', U"'"},       // prime
    StandIn{U'\u2033', U"\""},      // double prime
    StandIn{U'\u2035', U"`"},       // reversed prime
    StandIn{U'\u2039', U"<"},       // single left-pointing angle quotation mark
    StandIn{U'\u203A', U">"},       // single right-pointing angle quotation mark
    StandIn{U'\u2043', U"-"},       // hyphen bullet
    StandIn{U'\u2044', U"/"},       // fraction slash
    StandIn{U'\u204C', U"\u2022"},  // black leftwards bullet
    StandIn{U'\u204D', U"\u2022"},  // black rightwards bullet
    StandIn{U'\u205F', U" "},       // medium mathematical space
    StandIn{U'\u2060', U""},        // word joiner
    StandIn{U'\u20AC', U"EUR"},     // euro sign
    StandIn{U'\u2116', U"No"},      // numero sign
    StandIn{U'\u2122', U"TM"},      // trade mark sign
    StandIn{U'\u21D2', U"=>"},      // rightwards double arrow
    StandIn{U'\u2212', U"-"},       // minus sign
    StandIn{U'\u2215', U"/"},       // division slash
    StandIn{U'\u2217', U"*"},       // asterisk operator
    StandIn{U'\u2223', U"|"},       // divides
    StandIn{U'\u2260', U"/="},      // not equal to
    StandIn{U'\u25AA', U"\u25A0"},  // black small square
    StandIn{U'\u25CB', U"o"},       // white circle
    StandIn{U'\u25CF', U"\u2022"},  // black circle
    StandIn{U'\u25E6', U"o"},       // white bullet
    StandIn{U'\u25FE', U"\u25A0"},  // black medium small square
    StandIn{U'\u2713', U"v"},       // check mark
    StandIn{U'\u2714', U"v"},       // heavy check mark
    StandIn{U'\u2717', U"x"},       // ballot x
    StandIn{U'\u2718', U"x"},       // heavy ballot x
    StandIn{U'\u29BF', U"\u2022"},  // circled bullet
    StandIn{U'\u3000', U" "},       // ideographic space
    StandIn{U'\uFB00', U"ff"},      // latin small ligature ff
    StandIn{U'\uFB01', U"fi"},      // latin small ligature fi
    StandIn{U'\uFB02', U"fl"},      // latin small ligature fl
    StandIn{U'\uFB03', U"ffi"},     // latin small ligature ffi
    StandIn{U'\uFB04', U"ffl"},     // latin small ligature ffl
    StandIn{U'\uFEFF', U""},        // zero width no-break space inside a text
};

constexpr bool Sorted() {
  for (std::size_t i = 1; i < kStandIns.size(); ++i) {
    if (kStandIns[i - 1].Character >= kStandIns[i].Character) return false;
  }
  return true;
}
static_assert(Sorted(), "the table is searched by halves");

// The fullwidth forms of ASCII, as East Asian texts write Latin letters.
constexpr char32_t kFirstFullwidth = U'\uFF01';
constexpr char32_t kLastFullwidth = U'\uFF5E';
constexpr char32_t kFullwidthOffset = 0xFEE0;

}  // namespace

std::optional<std::u32string_view> TypographicStandIn(char32_t c) {
  if (c >= kFirstFullwidth && c <= kLastFullwidth) {
    // One static character per fullwidth form: the ASCII one it widens.
    static const std::u32string ascii = [] {
      std::u32string all;
      for (char32_t a = kFirstFullwidth; a <= kLastFullwidth; ++a) all.push_back(a - kFullwidthOffset);
      return all;
    }();
    return std::u32string_view(ascii).substr(c - kFirstFullwidth, 1);
  }
  const auto found = std::lower_bound(kStandIns.begin(), kStandIns.end(), c,
                                      [](const StandIn& s, char32_t v) { return s.Character < v; });
  if (found == kStandIns.end() || found->Character != c) return std::nullopt;
  return found->Text;
}

}  // namespace vellorin::pack
