// Turns the bytes a terminal sends for key presses into PC key words.
//
// A state machine fed one byte at a time, and told when the input has been
// quiet for a while (a lone Esc is only known as such by the silence after
// it). It never reads anything itself. It knows the common xterm forms, and
// the sequences a terminal's own description declares come first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vellorin {

class KeyDecoder {
 public:
  // A sequence beginning with Esc that the terminal sends for a key.
  void DeclareKey(std::string sequence, std::uint16_t key);

  // Feeds one byte; returns a key word once a key is complete.
  std::optional<std::uint16_t> Feed(std::uint8_t byte);

  // The input has been quiet: a pending lone Esc becomes the Esc key, and an
  // unfinished sequence is dropped. Returns the Esc key when there was one.
  std::optional<std::uint16_t> Timeout();

  // Further keys that the last Feed or Timeout completed at once (bytes held
  // back for a declared sequence that turned out to be something else).
  std::optional<std::uint16_t> Next();

  // True while a sequence has begun and is not complete.
  bool Pending() const { return state_ != State::Ground || !held_.empty(); }

 private:
  enum class State { Ground, Escape, Csi, CsiDiscard, Ss3, MouseX10, Utf8 };
  enum class Match { None, Prefix, Whole };

  Match MatchDeclared(std::uint16_t& key) const;
  void ReadHeldTheCommonWay();
  std::optional<std::uint16_t> FeedCommon(std::uint8_t byte);
  std::optional<std::uint16_t> TimeoutCommon();
  std::optional<std::uint16_t> FeedGround(std::uint8_t byte);
  std::optional<std::uint16_t> FinishCsi(std::uint8_t final);
  std::optional<std::uint16_t> FinishUtf8();

  State state_ = State::Ground;
  std::string params_;        // parameter bytes of a CSI sequence
  int mouseBytes_ = 0;        // bytes still to skip of an X10 mouse report
  char32_t codePoint_ = 0;    // UTF-8 character being assembled
  int utf8Remaining_ = 0;
  std::vector<std::pair<std::string, std::uint16_t>> declared_;
  std::string held_;                // bytes that may still become a declared key
  std::vector<std::uint16_t> ready_;  // keys completed and not yet taken
};

}  // namespace vellorin
