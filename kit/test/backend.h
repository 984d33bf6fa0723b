// A back end without a terminal: keys come from a script, tones and pauses
// are recorded, and the end of the run is thrown as an exception so a test
// can look at the screen the program left.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/backend.h"

namespace vellorin::kit {

// Thrown by End: the run is over.
struct ProgramEnded {
  int exitCode;
  std::string shellText;
};

// Thrown when the program waits for a key the script does not have.
struct KeysExhausted : std::runtime_error {
  KeysExhausted() : std::runtime_error("the key script ran out") {}
};

class TestBackend final : public Backend {
 public:
  struct Tone {
    unsigned hertz;
    unsigned milliseconds;  // pause made while it sounded
  };

  explicit TestBackend(std::uint8_t videoMode = 3, std::uint8_t startAttribute = 0x07)
      : videoMode_(videoMode), startAttribute_(startAttribute) {}

  void AddKeys(std::initializer_list<std::uint16_t> keys) { keys_.insert(keys_.end(), keys); }
  void AddKey(std::uint16_t key) { keys_.push_back(key); }
  // A key pressed already: a look at the keyboard sees it, before any key
  // of the script.
  void TypeAhead(std::uint16_t key) { typedAhead_.push_back(key); }
  // Each character becomes a plain key press; '\r' is Enter.
  void Type(std::string_view text);
  std::size_t KeysLeft() const { return keys_.size(); }

  std::uint8_t VideoMode() const override { return videoMode_; }
  std::uint8_t StartAttribute() const override { return startAttribute_; }
  void Present(const VideoMemory& video, CursorState cursor) override;
  void WriteShellText(std::string_view text) override { shellText += text; }
  std::optional<std::uint16_t> ReadKey(bool wait) override;
  void ToneOn(unsigned hertz) override;
  void ToneOff() override;
  void Pause(unsigned milliseconds) override;
  [[noreturn]] void End(int exitCode, std::string_view shellText) override;

  // What the program did, for the test to check.
  std::vector<Tone> tones;
  std::vector<unsigned> pauses;  // pauses made with no tone sounding
  std::string shellText;
  int presents = 0;
  CursorState lastCursor;
  VideoMemory lastVideo{};  // the screen as last presented

 private:
  std::uint8_t videoMode_;
  std::uint8_t startAttribute_;
  std::deque<std::uint16_t> keys_;
  std::deque<std::uint16_t> typedAhead_;
  bool toneOn_ = false;
};

// Reading the kit's video memory back, for assertions.
std::string ScreenRowText(int row, int firstColumn = 1, int lastColumn = ScreenColumns);
// A row as the reader sees it, in UTF-8: code page bytes as their glyphs (0
// as a space), Unicode characters as they are, a wide one once.
std::string ScreenRowGlyphs(int row, int firstColumn = 1, int lastColumn = ScreenColumns);
std::uint8_t ScreenChar(int row, int column);
std::uint8_t ScreenAttr(int row, int column);

}  // namespace vellorin::kit
