// The whole stub over any self-displaying file: a random record and password
// block, a random text and a random key sequence. At every key read it checks
//   - no read left the block buffer (and AddressSanitizer watches the rest);
//   - the top row's file position is the buffer's start plus its index, and
//     lies inside the text;
//   - every character in the text window comes from the text at or after
//     the top row, in order, so nothing beyond the end of the text is shown;
//   - no cell outside the text window changed since the previous key of the
//     same showing: the layout writes only inside its window;
//   - in a UTF-8 document (a text that begins with the byte-order mark), the
//     window's characters come from the text in the same way, and no cell
//     holds half of a wide character.
//
// Input: bytes 0 to 41 are the record and the password block, byte 42 is the
// number n of key bytes that follow, then the n key bytes; the rest is the
// text. The seeds hold UTF-8 documents too: valid, not valid, and with
// characters cut by the edges of blocks.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "kit/pc_keys.h"
#include "kit/screen.h"
#include "kit/test/backend.h"
#include "kit/text/cp437.h"
#include "kit/text/utf8_decoder.h"
#include "viewer/block_buffer.h"
#include "viewer/printing/built_in_destination.h"
#include "viewer/stub.h"

namespace vellorin::stub {

// Printing goes nowhere: the fuzzer looks at the viewer, not at the device.
const char* PrinterDevicePath() { return "/dev/null"; }

}  // namespace vellorin::stub

namespace {

using namespace vellorin;

// A program part in front of the blocks, so the stub must seek to find them.
constexpr std::int64_t kStubSize = 37;

// The keys a key byte stands for: every command key, and a few that do nothing.
constexpr std::uint16_t kKeys[16] = {
    keys::Up,       keys::Down,     keys::PgUp,   keys::PgDn, keys::Home, keys::End,
    keys::CtrlPgUp, keys::CtrlPgDn, keys::Up,     keys::Down, keys::PgDn, keys::PgUp,
    keys::AltP,     keys::Esc,      keys::Word(0x1E, 'a'), keys::F1};

// The test back end, with a look at the program each time it waits for a key.
class CheckingBackend final : public kit::Backend {
 public:
  explicit CheckingBackend(void (*check)(std::uint16_t nextKey)) : check_(check) {}
  kit::TestBackend inner;

  std::uint8_t VideoMode() const override { return inner.VideoMode(); }
  std::uint8_t StartAttribute() const override { return inner.StartAttribute(); }
  void Present(const kit::VideoMemory& video, kit::CursorState cursor) override {
    inner.Present(video, cursor);
  }
  void PresentUnicode(const kit::VideoMemory& video, const kit::UnicodeCells& unicode,
                      kit::CursorState cursor) override {
    inner.PresentUnicode(video, unicode, cursor);
  }
  void WriteShellText(std::string_view text) override { inner.WriteShellText(text); }
  std::optional<std::uint16_t> ReadKey(bool wait) override {
    if (wait && inner.KeysLeft() > 0) check_(keys_.front());
    auto key = inner.ReadKey(wait);
    if (key) keys_.pop_front();
    return key;
  }
  void ToneOn(unsigned hertz) override { inner.ToneOn(hertz); }
  void ToneOff() override { inner.ToneOff(); }
  void Pause(unsigned milliseconds) override { inner.Pause(milliseconds); }
  [[noreturn]] void End(int exitCode, std::string_view text) override { inner.End(exitCode, text); }

  void AddKey(std::uint16_t key) {
    inner.AddKey(key);
    keys_.push_back(key);
  }

 private:
  void (*check_)(std::uint16_t);
  std::deque<std::uint16_t> keys_;  // the script's copy, to know the next key
};

// What the checks compare against, for the run in progress.
struct Run {
  std::string text;
  std::int64_t textStart = 0;
  bool utf8 = false;  // the text begins with the mark; textStart is after it
  std::optional<kit::VideoMemory> outside;  // the screen at the previous key
};
Run run;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "viewer invariant broken: %s\n", what);
  std::abort();
}

bool InWindow(const stub::TextScroller& s, int row, int column) {
  return row >= s.WinY1 && row <= s.WinY2 && column >= s.WinX1 && column <= s.WinX2;
}

// The window's characters, row by row, must be found in the text from the top
// row's position onward, in the same order. Blank cells, and the blanks a TAB
// indents by, are not characters of the text and are passed over.
void CheckWindowComesFromText(const stub::TextScroller& s) {
  std::size_t next = static_cast<std::size_t>(s.TopPos - run.textStart);
  for (int row = s.WinY1; row <= s.WinY2; ++row) {
    for (int column = s.WinX1; column <= s.WinX2; ++column) {
      const char c = static_cast<char>(kit::ScreenChar(row, column));
      if (c == 0 || c == ' ') continue;
      const std::size_t at = run.text.find(c, next);
      if (at == std::string::npos) Fail("a character on the screen is not in the text there");
      next = at + 1;
    }
  }
}

// What the screen shows for something else: U+FFFD for a bad byte or a C1
// control, and the pictures of the control characters.
bool IsStandIn(char32_t c) {
  if (c == utf8::kReplacement) return true;
  for (int byte = 0; byte < 32; ++byte) {
    if (cp437::ToUnicode(static_cast<std::uint8_t>(byte)) == c) return true;
  }
  return cp437::ToUnicode(127) == c;
}

// A UTF-8 window: each character a cell shows must be found in the text
// from the top row on, in order; what stands for something else (U+FFFD for
// a bad byte, the picture of a control character, the space a lone mark sits
// on) is passed over. A covered cell always has its wide character on its
// left.
void CheckUtf8Window(const stub::TextScroller& s) {
  const kit::UnicodeCells& unicode = kit::PeekUnicode();
  std::size_t next = static_cast<std::size_t>(s.TopPos - run.textStart);
  for (int row = s.WinY1; row <= s.WinY2; ++row) {
    for (int column = s.WinX1; column <= s.WinX2; ++column) {
      const char32_t value = unicode.cells[(row - 1) * kit::ScreenColumns + column - 1];
      if (value == kit::UnicodeCells::Covered) {
        const char32_t left = unicode.cells[(row - 1) * kit::ScreenColumns + column - 2];
        if (column == 1 || left == kit::UnicodeCells::Byte) Fail("half of a wide character on the screen");
        continue;
      }
      std::string shown;
      unicode.AppendUtf8(value, shown);
      if (shown.empty() || shown[0] == ' ') continue;
      if (IsStandIn(unicode.FirstCodePoint(value))) continue;
      const std::size_t at = run.text.find(shown, next);
      if (at == std::string::npos) Fail("a character on the screen is not in the text there");
      next = at + shown.size();
    }
  }
}

void CheckOutsideUnchanged(const stub::TextScroller& s) {
  const kit::VideoMemory& now = kit::PeekVideo();
  if (run.outside) {
    for (int row = 1; row <= kit::ScreenRows; ++row) {
      for (int column = 1; column <= kit::ScreenColumns; ++column) {
        if (InWindow(s, row, column)) continue;
        const std::size_t i = static_cast<std::size_t>((row - 1) * kit::RowBytes + (column - 1) * 2);
        if (now[i] != (*run.outside)[i] || now[i + 1] != (*run.outside)[i + 1]) {
          Fail("a cell outside the text window changed");
        }
      }
    }
  }
  run.outside = now;
}

void CheckBeforeKey(std::uint16_t nextKey) {
  if (!stub::Scroller) return;  // not viewing: the printing's key read
  const stub::TextScroller& s = *stub::Scroller;
  if (stub::OutOfBufferReads != 0) Fail("a read outside the block buffer");
  if (s.TopPos != stub::Viewer.BlockStart + s.TopOffset) Fail("top row not at block start + index");
  if (s.TopPos < run.textStart || s.TopPos > stub::Viewer.TextEnd) Fail("top row outside the text");
  if (run.utf8) {
    CheckUtf8Window(s);
  } else {
    CheckWindowComesFromText(s);
  }
  CheckOutsideUnchanged(s);
  // Alt-P ends this showing; the printing draws its box and the next showing
  // starts over it.
  if (nextKey == keys::AltP) run.outside.reset();
}

std::string TempPath() {
  return "/tmp/vellorin-viewer-fuzz-" + std::to_string(getpid());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < AppendedBlocksSize + 1) return 0;
  const std::size_t keyCount = std::min<std::size_t>(data[AppendedBlocksSize], size - AppendedBlocksSize - 1);
  const std::uint8_t* keyBytes = data + AppendedBlocksSize + 1;
  const std::uint8_t* textBytes = keyBytes + keyCount;
  run = Run{};
  run.text.assign(reinterpret_cast<const char*>(textBytes), data + size - textBytes);
  run.textStart = kStubSize + static_cast<std::int64_t>(AppendedBlocksSize);
  run.utf8 = CharsetOfText(run.text) == TextCharset::Utf8;
  if (run.utf8) {
    // The text shown starts after the mark, and so do the checks' indexes.
    run.text.erase(0, Utf8TextMark.size());
    run.textStart += static_cast<std::int64_t>(Utf8TextMark.size());
  }

  const std::string path = TempPath();
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    const std::string stubPart(static_cast<std::size_t>(kStubSize), '\x7f');
    std::fwrite(stubPart.data(), 1, stubPart.size(), f);
    std::fwrite(data, 1, AppendedBlocksSize, f);
    std::fwrite(textBytes, 1, static_cast<std::size_t>(data + size - textBytes), f);
    std::fclose(f);
  }

  CheckingBackend backend(CheckBeforeKey);
  for (std::size_t i = 0; i < keyCount; ++i) backend.AddKey(kKeys[keyBytes[i] & 15]);
  kit::Start(backend);
  stub::OutOfBufferReads = 0;

  // The password the file asks for, so that most runs get past the check.
  const std::size_t length = std::min<std::size_t>(data[DefaultsRecordSize], MaxPasswordLength);
  const std::string password(reinterpret_cast<const char*>(data + DefaultsRecordSize + 1), length);
  const char* argv[] = {"stub", password.c_str(), nullptr};
  try {
    stub::RunStub({path, kStubSize, false}, 2, argv);
  } catch (const kit::ProgramEnded&) {
  } catch (const kit::KeysExhausted&) {
    // The run stops wherever the script ran out; check the last page too.
    CheckBeforeKey(0);
  }
  stub::Viewer.Close();
  std::remove(path.c_str());
  return 0;
}
