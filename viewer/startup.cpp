// Start-up of a self-displaying file: read the record and the password
// behind the program, check the password, paint the screen and the frame,
// run the showing cycle, and give the screen back.
#include <algorithm>
#include <string_view>

#include "format/block_file.h"
#include "kit/screen.h"
#include "viewer/plain_output.h"
#include "viewer/screen_texts.h"
#include "viewer/standard_output.h"
#include "viewer/stub.h"

namespace vellorin::stub {
namespace {

constexpr ErrorSite kSiteOpen{0x0001, 0x0012};
constexpr ErrorSite kSiteSeek{0x0001, 0x0025};
constexpr ErrorSite kSiteReadRecord{0x0001, 0x0038};
constexpr ErrorSite kSiteReadPassword{0x0001, 0x004B};
constexpr ErrorSite kSiteClose{0x0001, 0x005E};
constexpr ErrorSite kSiteReadMark{0x0001, 0x0071};

// The record and the password block, read from behind the stub.
void ReadAppendedBlocks(StubState& stub) {
  BlockFile file;
  if (const int err = file.Open(stub.Image.ExePath); err != 0) kit::RuntimeErrorFromErrno(err, kSiteOpen);
  file.Seek(stub.Image.StubSize, kSiteSeek);
  file.ReadExactly(&stub.Defaults, DefaultsRecordSize, kSiteReadRecord);
  std::array<char, PasswordBlockSize> block{};
  file.ReadExactly(block.data(), block.size(), kSiteReadPassword);
  // The text's first bytes say its character set; a shorter text has none
  // but code page 437.
  std::array<char, Utf8TextMark.size()> first{};
  const std::size_t got = file.Read(first.data(), first.size(), kSiteReadMark);
  stub.Image.Charset = CharsetOfText({first.data(), got});
  file.Close(kSiteClose);
  // A length byte beyond 20 cannot come from a packing tool; reading past the
  // block for it would take bytes of the text as the password.
  const std::size_t length = std::min<std::size_t>(static_cast<std::uint8_t>(block[0]), MaxPasswordLength);
  stub.StoredPassword.assign(block.data() + 1, length);
}

// The password must be the one and only argument. Returns why it is
// refused, or nothing when it opens the file.
std::string_view PasswordRefusal(StubState& stub, int argc, const char* const* argv) {
  if (stub.StoredPassword.empty()) return {};
  if (argc < 2) return PasswordRefusalText;
  stub.GivenPassword = std::string(argv[1]).substr(0, MaxPasswordLength);
  if (stub.GivenPassword != stub.StoredPassword) return WrongPasswordText;
  if (argc > 2) return PasswordNotAloneText;
  return {};
}

// Colours, fixed ones on a monochrome display.
void ChooseColours(StubState& stub) {
  const DefaultsRecord& d = stub.Defaults;
  if (kit::VideoMode() == 7) {
    stub.TextColours = {0x0F, 0x07, 0x70, 0x01};
    stub.KeyAttr = 0x70;
  } else {
    stub.TextColours = {d.Color1Attr, d.Color2Attr, d.Color3Attr, d.Color4Attr};
    stub.KeyAttr = d.KeyLineAttr;
  }
  stub.CodeChars = {d.Color1Code, d.Color2Code, d.Color3Code, d.Color4Code};
}

std::string_view ChooseKeyLineText(const DefaultsRecord& d) {
  if (d.BorderStyle == BorderNone) return KeyLineFullText;
  return d.KeyLineStyle == KeyLineWide ? KeyLineWideText : KeyLineNarrowText;
}

std::string Char(std::uint8_t c) { return std::string(1, static_cast<char>(c)); }

// The frame, which also makes the key-line window.
void DrawFrame(const DefaultsRecord& d) {
  if (d.BorderStyle == BorderNone) {
    kit::SetWindow(1, d.BorderTop, d.BorderRight, d.BorderBottom);
    return;
  }
  kit::SetWindow(d.BorderLeft, d.BorderTop, d.BorderRight, d.BorderBottom);
  const BorderChars& box = d.BorderStyle == BorderSingle ? SingleLineBorder : DoubleLineBorder;
  const int runLength = std::clamp(d.BorderRight - d.BorderLeft - 1, 0, 78);
  const std::string run(static_cast<std::size_t>(runLength), static_cast<char>(box.Horizontal));
  const std::uint8_t attr = d.BorderAttr;
  kit::WriteAt(run, d.BorderTop, d.BorderLeft + 1, attr);
  kit::WriteAt(run, d.BorderBottom, d.BorderLeft + 1, attr);
  kit::WriteAt(Char(box.TopLeft), d.BorderTop, d.BorderLeft, attr);
  kit::WriteAt(Char(box.TopRight), d.BorderTop, d.BorderRight, attr);
  kit::WriteAt(Char(box.BottomLeft), d.BorderBottom, d.BorderLeft, attr);
  kit::WriteAt(Char(box.BottomRight), d.BorderBottom, d.BorderRight, attr);
  for (int row = d.BorderTop + 1; row <= d.BorderBottom - 1; ++row) {
    kit::WriteAt(Char(box.Vertical), row, d.BorderLeft, attr);
    kit::WriteAt(Char(box.Vertical), row, d.BorderRight, attr);
  }
}

// The key line on the first or last row of the key-line window.
void DrawKeyLine(const StubState& stub, std::string_view text) {
  const DefaultsRecord& d = stub.Defaults;
  int row;
  if (d.KeyLinePos == KeyLineBottom) {
    row = d.BorderBottom - d.BorderTop + 1;
  } else if (d.KeyLinePos == KeyLineTop) {
    row = 1;
  } else {
    return;
  }
  if (d.BorderStyle == BorderNone) kit::WriteCentred(std::string(80, ' '), row, stub.KeyAttr);
  kit::WriteCentred(text, row, stub.KeyAttr);
}

}  // namespace

StubState& Stub() {
  static StubState state;
  return state;
}

void RunStub(const StubImage& image, int argc, const char* const* argv) {
  StubState& stub = Stub();
  stub = StubState{};
  stub.Image = image;
  if (argc > 0 && argv[0] != nullptr) stub.StartedAs = argv[0];
  ReadAppendedBlocks(stub);
  // A refusal is a failure: said on standard error, so a file made of the
  // plain text never holds it, with status 1; the screen is not touched.
  if (const std::string_view refusal = PasswordRefusal(stub, argc, argv); !refusal.empty()) {
    WriteStandardError(refusal);
    WriteStandardError("\n");
    kit::Halt(1);
  }
  if (image.PlainOutput) {
    if (!image.PlainNote.empty()) WriteStandardError(image.PlainNote);
    const DefaultsRecord& d = stub.Defaults;
    WritePlainText(stub.Image, {d.Color1Code, d.Color2Code, d.Color3Code, d.Color4Code});
    kit::Halt(0);
  }
  stub.SavedAttr = kit::TextAttribute();
  ChooseColours(stub);
  kit::SetTextAttribute(stub.TextColours[0]);
  kit::ClearWindow();
  const DefaultsRecord& d = stub.Defaults;
  stub.TextRect = {d.TextLeft, d.TextTop, d.TextRight, d.TextBottom};
  const std::string_view keyLine = ChooseKeyLineText(d);
  kit::HideCursor();
  DrawFrame(d);
  DrawKeyLine(stub, keyLine);
  ShowingCycle();
  kit::ShowCursor();
  kit::SetWindow(1, 1, 80, 25);
  kit::SetTextAttribute(stub.SavedAttr);
  kit::ClearWindow();
  kit::Halt(0);
}

}  // namespace vellorin::stub
