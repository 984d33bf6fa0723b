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

// One cell as the page's script takes it: what it shows in the low 21
// bits, the PC attribute in the top 8. What it shows is the Unicode code
// point of its glyph; PageCovered for the second cell of a wide character
// (the cell to its left shows it over both); or PageFirstCluster plus the
// number of a cluster of several code points, whose text the page was
// given before (vellorin_page_cluster).
using PageCell = std::uint32_t;
using PageScreen = std::array<PageCell, ScreenColumns * ScreenRows>;

inline constexpr PageCell PageCovered = UnicodeCells::Covered;
inline constexpr PageCell PageFirstCluster = UnicodeCells::FirstCluster;
// The highest cluster number a cell can carry in its 21 bits.
inline constexpr std::uint32_t PageLastCluster = 0x1FFFFF - PageFirstCluster;

PageCell MakePageCell(std::uint8_t character, std::uint8_t attribute);
// A cell of a screen with Unicode characters, as the page takes it.
PageCell MakeUnicodePageCell(const UnicodeCells& unicode, std::size_t cell, const VideoMemory& video);

class BrowserBackend final : public Backend {
 public:
  std::uint8_t VideoMode() const override { return 3; }
  // The page starts as a terminal does: light gray on black.
  std::uint8_t StartAttribute() const override { return 0x07; }
  void Present(const VideoMemory& video, CursorState cursor) override;
  void PresentUnicode(const VideoMemory& video, const UnicodeCells& unicode, CursorState cursor) override;
  void WriteShellText(std::string_view text) override;
  std::optional<std::uint16_t> ReadKey(bool wait) override;
  void ToneOn(unsigned hertz) override;
  void ToneOff() override;
  void Pause(unsigned milliseconds) override;
  [[noreturn]] void End(int exitCode, std::string_view shellText) override;

 private:
  // Gives the page the clusters it does not have yet.
  void SendClusters(const ClusterTable& clusters);

  PageScreen cells_{};
  // The clusters the page has: those numbered below clustersSent_ of the
  // table of this generation. A new generation numbers them afresh.
  std::uint32_t clustersGeneration_ = 0;
  std::uint32_t clustersSent_ = 0;
};

}  // namespace vellorin::kit
