#include "kit/browser/backend.h"

#include <algorithm>
#include <string>

#include "kit/browser/page.h"
#include "kit/text/cp437.h"

namespace vellorin::kit {
namespace {

std::string Utf8(std::string_view codePage) {
  std::string text;
  for (const char c : codePage) {
    const auto byte = static_cast<std::uint8_t>(c);
    // Line ends keep their meaning outside the screen, as in a shell.
    if (byte == '\r' || byte == '\n') {
      text.push_back(c);
    } else {
      cp437::AppendUtf8(text, byte);
    }
  }
  return text;
}

}  // namespace

PageCell MakePageCell(std::uint8_t character, std::uint8_t attribute) {
  return static_cast<PageCell>(cp437::ToUnicode(character)) | static_cast<PageCell>(attribute) << 24;
}

PageCell MakeUnicodePageCell(const UnicodeCells& unicode, std::size_t cell, const VideoMemory& video) {
  char32_t value = unicode.cells[cell];
  if (value == UnicodeCells::Byte) return MakePageCell(video[cell * 2], video[cell * 2 + 1]);
  // The kit's table is emptied long before it numbers this many clusters;
  // were it not, such a cell would still show its first letter.
  if (UnicodeCells::IsCluster(value) && value - PageFirstCluster > PageLastCluster) {
    value = unicode.FirstCodePoint(value);
  }
  return static_cast<PageCell>(value) | static_cast<PageCell>(video[cell * 2 + 1]) << 24;
}

void BrowserBackend::Present(const VideoMemory& video, CursorState cursor) {
  for (std::size_t cell = 0; cell < cells_.size(); ++cell) {
    cells_[cell] = MakePageCell(video[cell * 2], video[cell * 2 + 1]);
  }
  vellorin_page_present(cells_.data(), cursor.Column, cursor.Row, cursor.Visible ? 1 : 0);
}

void BrowserBackend::PresentUnicode(const VideoMemory& video, const UnicodeCells& unicode, CursorState cursor) {
  SendClusters(unicode.clusters);
  for (std::size_t cell = 0; cell < cells_.size(); ++cell) {
    cells_[cell] = MakeUnicodePageCell(unicode, cell, video);
  }
  vellorin_page_present(cells_.data(), cursor.Column, cursor.Row, cursor.Visible ? 1 : 0);
}

// The kit's table only grows until it starts a new generation, so the
// clusters not yet sent are those past the last one sent.
void BrowserBackend::SendClusters(const ClusterTable& clusters) {
  if (clusters.Generation() != clustersGeneration_) {
    clustersGeneration_ = clusters.Generation();
    clustersSent_ = 0;
  }
  const std::uint32_t count = std::min(clusters.Count(), PageLastCluster + 1);
  for (; clustersSent_ < count; ++clustersSent_) {
    const std::string_view text = clusters.Text(clustersSent_);
    vellorin_page_cluster(static_cast<int>(clustersSent_), text.data(), static_cast<int>(text.size()));
  }
}

void BrowserBackend::WriteShellText(std::string_view text) {
  const std::string utf8 = Utf8(text);
  vellorin_page_shell_text(utf8.data(), static_cast<int>(utf8.size()));
}

std::optional<std::uint16_t> BrowserBackend::ReadKey(bool wait) {
  const int key = wait ? vellorin_page_wait_key() : vellorin_page_poll_key();
  if (key < 0 || key > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(key);
}

void BrowserBackend::ToneOn(unsigned hertz) { vellorin_page_tone(static_cast<int>(hertz)); }

void BrowserBackend::ToneOff() { vellorin_page_tone(0); }

void BrowserBackend::Pause(unsigned milliseconds) { vellorin_page_pause(static_cast<int>(milliseconds)); }

// The page decides what follows an end; the module's run is over and it is
// never entered again.
void BrowserBackend::End(int exitCode, std::string_view shellText) {
  const std::string utf8 = Utf8(shellText);
  vellorin_page_end(exitCode, utf8.data(), static_cast<int>(utf8.size()));
  __builtin_trap();
}

}  // namespace vellorin::kit
