// The page's screen: the module hands its 80x25 cells to the page's script,
// which draws them, passes the reader's keys in and sounds the tones. The
// page never blocks: a wait for a key or a pause suspends the whole module
// until the page's event loop resumes it (see viewer/web/CMakeLists.txt).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "kit/backend.h"

namespace vellorin::kit {

// One cell as the page's script takes it: the Unicode code point of its
// glyph in the low 21 bits, the PC attribute in the top 8.
using PageCell = std::uint32_t;
using PageScreen = std::array<PageCell, ScreenColumns * ScreenRows>;

PageCell MakePageCell(std::uint8_t character, std::uint8_t attribute);

class BrowserBackend final : public Backend {
 public:
  std::uint8_t VideoMode() const override { return 3; }
  // The page starts as a terminal does: light gray on black.
  std::uint8_t StartAttribute() const override { return 0x07; }
  void Present(const VideoMemory& video, CursorState cursor) override;
  void WriteShellText(std::string_view text) override;
  std::optional<std::uint16_t> ReadKey(bool wait) override;
  void ToneOn(unsigned hertz) override;
  void ToneOff() override;
  void Pause(unsigned milliseconds) override;
  [[noreturn]] void End(int exitCode, std::string_view shellText) override;

 private:
  PageScreen cells_{};
};

}  // namespace vellorin::kit
