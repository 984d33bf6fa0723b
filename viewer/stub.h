// The stub's state for the whole run, and its start-up.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "format/defaults_record.h"
#include "format/text_charset.h"

namespace vellorin::stub {

// Where the stub finds itself: its executable, and the length of the
// program part, after which the record, the password and the text follow.
struct StubImage {
  std::string ExePath;
  std::int64_t StubSize;
  // Standard output is a file or a pipe: write the text plainly instead of
  // showing it, as a pager would.
  bool PlainOutput = false;
  // Said on standard error before the plain text, when the text is written
  // plainly on a terminal for a reason the reader can mend.
  std::string PlainNote = {};
  // As the text's first bytes say; the start-up reads them.
  TextCharset Charset = TextCharset::CodePage437;
  std::int64_t TextStart() const { return StubSize + static_cast<std::int64_t>(AppendedBlocksSize); }
  // Where the text that is shown and printed begins: after the mark of a
  // UTF-8 text.
  std::int64_t ShownTextStart() const {
    return TextStart() + (Charset == TextCharset::Utf8 ? static_cast<std::int64_t>(Utf8TextMark.size()) : 0);
  }
};

struct StubState {
  StubImage Image;
  std::string StartedAs;  // argv[0], which names the file's print jobs
  DefaultsRecord Defaults{};
  std::string StoredPassword;
  std::string GivenPassword;
  std::uint8_t SavedAttr = 0;
  std::array<std::uint8_t, 4> TextColours{};
  std::uint8_t KeyAttr = 0;
  std::array<std::uint8_t, 4> CodeChars{};
  std::array<std::uint8_t, 4> TextRect{};  // left, top, right, bottom
  bool PrintRequested = false;
};

// The one instance, alive for the whole run.
StubState& Stub();

// The whole run of a self-displaying file, from reading its blocks to the
// restored screen. Never returns: it ends through the kit.
[[noreturn]] void RunStub(const StubImage& image, int argc, const char* const* argv);

// What the stub shows between drawing its frame and ending; the start-up
// calls it once.
void ShowingCycle();

}  // namespace vellorin::stub
