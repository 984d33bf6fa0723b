/*
 * Builds a 256-entry table of what the viewer does with each byte from the four code characters,
 * counts per colour how often packing meets them, and turns the counts into at most two warnings,
 * one for hidden bytes and one for unprinted ones. The tally is built from the codes, asked Effect
 * for each byte, given Note for each byte that is not Shown, and asked Warnings at the end. Bytes
 * are also named for messages here, and --codes is parsed.
 */
#include "pack/code_characters.h"

namespace vellorin::pack {
namespace {

constexpr std::uint8_t kFirstPrintable = 33;
constexpr std::uint8_t kLastPrintable = 126;

// "'~' 5 times (first at line 1, column 1)"
std::string Occurrences(std::uint8_t code, std::uint64_t count, const TextPosition& first) {
  std::string text = CodeCharacterName(code);
  if (count == 1) {
    text += " once";
  } else {
    text += ' ';
    text += std::to_string(count);
    text += " times";
  }
  text += " (first at ";
  text += Where(first);
  text += ')';
  return text;
}

constexpr const char* kHowToKeep =
    "; to show them, choose other code characters with --codes (or in kambrell), or --codes none";

}  // namespace

CodeCharacterTally::CodeCharacterTally(const CodeCharacters& codes) : codes_(codes) {
  effect_.fill(CodeEffect::Shown);
  // The viewer switches colours only while the first code character is
  // set; printing leaves out every byte equal to one of the four, a code of
  // 0 included, whether or not the screen uses them.
  const bool codesOn = codes[0] != 0;
  // With codes '~', '^', 0, 0, '~' and '^' become Hidden and byte 0 NotPrinted; with a first code
  // of 0, every code byte becomes NotPrinted.
  for (const std::uint8_t code : codes) {
    if (code != 0 && codesOn) {
      effect_[code] = CodeEffect::Hidden;
    } else if (effect_[code] == CodeEffect::Shown) {
      effect_[code] = CodeEffect::NotPrinted;
    }
  }
}

void CodeCharacterTally::Note(std::uint8_t byte, const TextPosition& at) {
  // The lowest colour with this code is the one the viewer switches to.
  for (std::size_t k = 0; k < codes_.size(); ++k) {
    // Only the first matching colour counts, so a byte named twice is tallied once; a byte that
    // matches no code is ignored.
    if (codes_[k] != byte) continue;
    if (seen_[k].Count++ == 0) seen_[k].First = at;
    return;
  }
}

std::vector<std::string> CodeCharacterTally::Warnings() const {
  std::string hidden;
  std::string notPrinted;
  std::uint64_t hiddenCount = 0;
  std::uint64_t notPrintedCount = 0;
  for (std::size_t k = 0; k < codes_.size(); ++k) {
    if (seen_[k].Count == 0) continue;
    const bool isHidden = effect_[codes_[k]] == CodeEffect::Hidden;
    std::string& list = isHidden ? hidden : notPrinted;
    (isHidden ? hiddenCount : notPrintedCount) += seen_[k].Count;
    // Hidden '~' 5 times and '^' once give one warning counting 6 characters, with the two entries
    // joined by a comma.
    list += (list.empty() ? "" : ", ") + Occurrences(codes_[k], seen_[k].Count, seen_[k].First);
  }
  std::vector<std::string> warnings;
  if (hiddenCount > 0) {
    warnings.push_back("the viewer takes " + std::to_string(hiddenCount) +
                       (hiddenCount == 1 ? " character" : " characters") +
                       " of the text as colour switches and does not show " +
                       (hiddenCount == 1 ? "it: " : "them: ") + hidden + kHowToKeep);
  }
  if (notPrintedCount > 0) {
    warnings.push_back("printouts leave out " + std::to_string(notPrintedCount) +
                       (notPrintedCount == 1 ? " character" : " characters") +
                       " of the text that the settings name as code characters, though the screen shows " +
                       (notPrintedCount == 1 ? "it: " : "them: ") + notPrinted + kHowToKeep);
  }
  return warnings;
}

// Bytes 33 to 126 appear in quotes, 32 as the space, and any other as its number, so 9 gives byte
// 9.
std::string CodeCharacterName(std::uint8_t code) {
  if (code >= kFirstPrintable && code <= kLastPrintable)
    return std::string("'") + static_cast<char>(code) + "'";
  if (code == ' ') return "the space";
  return "byte " + std::to_string(code);
}

std::optional<CodeCharacters> ParseCodesOption(std::string_view value, std::string& problem) {
  CodeCharacters codes{};
  // none returns all four codes as 0 and leaves problem untouched.
  if (value == "none") return codes;
  if (value.empty() || value.size() > codes.size()) {
    problem = "--codes takes one to four characters, the code characters of colours 1 to 4, or none";
    return std::nullopt;
  }
  for (std::size_t k = 0; k < value.size(); ++k) {
    const auto c = static_cast<std::uint8_t>(value[k]);
    if (c < kFirstPrintable || c > kLastPrintable) {
      problem = "--codes: " + CodeCharacterName(c) +
                " cannot be a code character; take printable characters other than the space";
      return std::nullopt;
    }
    // Each character is checked against those before it, so "~^~" fails at the third.
    for (std::size_t earlier = 0; earlier < k; ++earlier) {
      if (codes[earlier] == c) {
        problem = "--codes: " + CodeCharacterName(c) + " is given twice; each colour needs its own";
        return std::nullopt;
      }
    }
    // Codes past the last character given stay 0: "~^" gives '~', '^', 0, 0.
    codes[k] = c;
  }
  return codes;
}

}  // namespace vellorin::pack
