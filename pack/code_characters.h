// The colour code characters as an author meets them: the four bytes of the
// settings that the viewer takes as colour switches instead of showing them,
// how often a text holds each, and the --codes option that chooses them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pack/text_position.h"

namespace vellorin::pack {

// The code characters of colours 1 to 4, as the settings record holds them;
// 0 is no code character.
using CodeCharacters = std::array<std::uint8_t, 4>;

// How the viewer treats a byte of the text.
enum class CodeEffect : std::uint8_t {
  Shown,       // an ordinary character
  Hidden,      // switches colours on the screen and is left out of printouts
  NotPrinted,  // shown on the screen (codes are off), but left out of printouts
};

// Counts, for each code character, how often the packed text holds it and
// where it first stood in the author's text.
class CodeCharacterTally {
 public:
  explicit CodeCharacterTally(const CodeCharacters& codes);

  // What the viewer does with the byte: cheap, asked of every byte packed.
  CodeEffect Effect(std::uint8_t byte) const { return effect_[byte]; }
  // A byte whose effect is not Shown was packed at the given place.
  void Note(std::uint8_t byte, const TextPosition& at);

  // One line for each code character the text holds: which, how many
  // times, the place of the first, and what the reader sees of it; and a
  // last line on how to keep them. Empty when the text holds none.
  std::vector<std::string> Warnings() const;

 private:
  struct Seen {
    std::uint64_t Count = 0;
    TextPosition First;
  };
  CodeCharacters codes_;
  std::array<CodeEffect, 256> effect_{};
  std::array<Seen, 4> seen_{};
};

// The value of --codes: "none" (no code character at all, so the text shows
// every character), or one to four characters for colours 1 onwards, each
// printable (33 to 126) and none twice, as the defaults editor takes them;
// colours after the last one given get none. A problem is said in words.
std::optional<CodeCharacters> ParseCodesOption(std::string_view value, std::string& problem);

// How a code character is named in messages: '+', or its number when it is
// no printable character.
std::string CodeCharacterName(std::uint8_t code);

}  // namespace vellorin::pack
