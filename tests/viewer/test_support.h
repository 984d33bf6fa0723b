// Fixtures shared by the viewer's tests: documents in temporary files, a
// back end that lets a test look at every page at the moment the viewer
// waits for a key, and readers of the text window.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/backend.h"
#include "kit/pc_keys.h"
#include "kit/screen.h"
#include "kit/test/backend.h"
#include "viewer/block_buffer.h"
#include "viewer/text_scroller.h"

namespace vellorin::testing {

// A self-displaying file stand-in: textStart bytes of 'x', then the text.
// The viewer only needs the text to start at a known position.
class DocumentFile {
 public:
  explicit DocumentFile(std::string_view text, std::int64_t textStart = 64) : textStart_(textStart) {
    char name[] = "/tmp/vellorin-viewer-test-XXXXXX";
    const int fd = mkstemp(name);
    close(fd);
    path_ = name;
    std::ofstream out(path_, std::ios::binary);
    out << std::string(static_cast<std::size_t>(textStart), 'x') << text;
  }
  ~DocumentFile() { std::remove(path_.c_str()); }
  DocumentFile(const DocumentFile&) = delete;
  DocumentFile& operator=(const DocumentFile&) = delete;

  const std::string& Path() const { return path_; }
  std::int64_t TextStart() const { return textStart_; }

 private:
  std::string path_;
  std::int64_t textStart_;
};

// Keys from a script; before each key is handed over, a hook sees the
// program in the state in which it waits for that key.
class HookBackend final : public kit::Backend {
 public:
  std::deque<std::uint16_t> keys;
  std::function<void()> beforeKey;
  int tones = 0;
  std::vector<unsigned> toneHertz;

  std::uint8_t VideoMode() const override { return 3; }
  std::uint8_t StartAttribute() const override { return 0x07; }
  void Present(const kit::VideoMemory&, kit::CursorState) override {}
  void WriteShellText(std::string_view) override {}
  std::optional<std::uint16_t> ReadKey(bool wait) override {
    if (!wait) return std::nullopt;  // nothing is typed ahead
    if (keys.empty()) throw kit::KeysExhausted();
    if (beforeKey) beforeKey();
    const std::uint16_t key = keys.front();
    keys.pop_front();
    return key;
  }
  void ToneOn(unsigned hertz) override {
    ++tones;
    toneHertz.push_back(hertz);
  }
  void ToneOff() override {}
  void Pause(unsigned) override {}
  [[noreturn]] void End(int exitCode, std::string_view shellText) override {
    throw kit::ProgramEnded{exitCode, std::string(shellText)};
  }
};

// The characters of screen row `row` from column x1 to x2, with the blank
// cell (character 0) shown as a space.
inline std::string ScreenText(int row, int x1, int x2) {
  std::string text = kit::ScreenRowText(row, x1, x2);
  for (char& c : text) {
    if (c == 0) c = ' ';
  }
  return text;
}

// The text window's rows, each with trailing blanks removed.
inline std::vector<std::string> WindowLines(const stub::CursorWindow& w) {
  std::vector<std::string> lines;
  for (int row = w.WinY1; row <= w.WinY2; ++row) {
    std::string line = ScreenText(row, w.WinX1, w.WinX2);
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  return lines;
}

inline const std::array<std::uint8_t, 4> kColours = {0x71, 0x74, 0x70, 0x7E};
inline const std::array<std::uint8_t, 4> kCodes = {'~', '+', '{', '}'};
inline const std::array<std::uint8_t, 4> kNoCodes = {0, '+', '{', '}'};

}  // namespace vellorin::testing

namespace vellorin::testing {

// What a test sees each time the page loop asks for a command.
struct PageSnapshot {
  std::int64_t topPos;
  std::int32_t topOffset;
  std::int64_t blockStart;
  std::int64_t blockNumber;
  std::uint8_t endX, endY;
  bool atTop;
  std::vector<std::string> lines;
};

// A TextScroller whose commands come from a script instead of the keyboard;
// the script sees a snapshot of every page and returns the next command.
class ScriptedScroller final : public stub::TextScroller {
 public:
  using Script = std::function<stub::ScrollCommand(const PageSnapshot&, std::size_t call)>;
  using TextScroller::TextScroller;

  stub::ScrollCommand GetCommand(std::uint8_t endX, std::uint8_t endY) override {
    PageSnapshot snap{TopPos,     TopOffset, stub::Viewer.BlockStart, stub::Viewer.BlockNumber,
                      endX,       endY,      AtTop,                   WindowLines(*this)};
    pages.push_back(snap);
    if (!script || pages.size() > 100000) return stub::ScrollQuit;
    const stub::ScrollCommand command = script(pages.back(), pages.size() - 1);
    // As the keys behind the commands would: a key that is not an
    // upward one clears AtTop, and Home sets it.
    if (command == stub::ScrollTop) AtTop = true;
    if (command != stub::ScrollTop && command != stub::ScrollLineUp &&
        command != stub::ScrollPageUp) {
      AtTop = false;
    }
    return command;
  }

  Script script;
  std::vector<PageSnapshot> pages;
};

// Opens the global viewer over a document and puts a scripted scroller in
// place of the one Open built, with the same arguments.
inline ScriptedScroller& OpenScripted(const DocumentFile& doc, stub::WindowBytes window,
                                      std::array<std::uint8_t, 4> codes = kCodes,
                                      TextCharset charset = TextCharset::CodePage437) {
  stub::Viewer.Open(20000, 4000, doc.TextStart(), window, kColours, codes, doc.Path(), charset);
  auto scripted = stub::MakeOwned<ScriptedScroller>(
      window, kColours, codes, static_cast<std::uint16_t>(stub::Viewer.Reserve + 500),
      stub::Viewer.HighWater, stub::Viewer.TextStart, stub::Viewer.LastBlockStart,
      stub::Viewer.TextEnd, doc.Path(), charset);
  ScriptedScroller& ref = *scripted;
  stub::Scroller = std::move(scripted);
  return ref;
}

// Paragraphs of `length` bytes each (letters, then CR LF), after a first
// paragraph of `firstLength` bytes, up to about `total` bytes.
inline std::string UniformParagraphs(std::size_t firstLength, std::size_t length, std::size_t total) {
  std::string text(firstLength - 2, 'f');
  text += "\r\n";
  std::size_t n = 0;
  while (text.size() < total) {
    std::string p(length - 2, static_cast<char>('a' + n % 26));
    text += p + "\r\n";
    ++n;
  }
  return text;
}

}  // namespace vellorin::testing
