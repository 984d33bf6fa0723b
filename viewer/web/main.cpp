// The viewer of a page: the same stub as on a terminal, started by the
// page's script, finding its settings, password and text in the page and
// showing them through the browser back end.
//
// The page runs the module once per showing, a fresh instance each time, as
// a shell runs a program: its run ends through the kit and never returns.
#include <array>
#include <cstring>

#include "format/block_file.h"
#include "format/defaults_record.h"
#include "kit/browser/backend.h"
#include "kit/screen.h"
#include "viewer/stub.h"
#include "viewer/web/page_texts.h"

#define VELLORIN_EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace {

using namespace vellorin;

constexpr ErrorSite kSiteProtection{0x0001, 0x0006};

// The document's name and the password the reader typed, each ended by a
// zero byte, written here by the page before a run.
std::array<char, 512> gArguments{};

kit::BrowserBackend& Page() {
  static kit::BrowserBackend page;
  return page;
}

// The name and the password the page wrote, bounded by the buffer whatever
// it wrote.
struct Arguments {
  const char* Name;
  const char* Password;
};

Arguments ReadArguments() {
  gArguments.back() = '\0';
  const char* name = gArguments.data();
  const std::size_t nameLength = std::strlen(name);
  const char* password = nameLength + 1 < gArguments.size() ? name + nameLength + 1 : name + nameLength;
  return {name, password};
}

}  // namespace

VELLORIN_EXPORT(arguments) char* vellorin_arguments() { return gArguments.data(); }

VELLORIN_EXPORT(arguments_size) int vellorin_arguments_size() { return static_cast<int>(gArguments.size()); }

// Whether the document needs a password before it is shown: the page asks
// for one first instead of letting the run refuse.
VELLORIN_EXPORT(protected) int vellorin_protected() {
  kit::Start(Page());
  BlockFile document;
  if (const int err = document.Open("document"); err != 0) kit::RuntimeErrorFromErrno(err, kSiteProtection);
  document.Seek(DefaultsRecordSize, kSiteProtection);
  std::uint8_t length = 0;
  document.ReadExactly(&length, 1, kSiteProtection);
  document.Close(kSiteProtection);
  return length != 0 ? 1 : 0;
}

// One showing, from the start-up to the end. withPassword tells whether the
// reader gave one, as a password on a command line would be given.
VELLORIN_EXPORT(run) void vellorin_run(int withPassword) {
  kit::Start(Page());
  const Arguments arguments = ReadArguments();
  const char* argv[] = {arguments.Name, arguments.Password, nullptr};
  // The page's document is the whole file: no program in front of it.
  stub::RunStub({"document", 0, false}, withPassword != 0 ? 2 : 1, argv);
}

// The screen row of the key line, 0 without one: the page lets the reader
// click its words.
VELLORIN_EXPORT(key_line_row) int vellorin_key_line_row() {
  const DefaultsRecord& d = stub::Stub().Defaults;
  if (d.KeyLinePos == KeyLineBottom) return d.BorderBottom;
  if (d.KeyLinePos == KeyLineTop) return d.BorderTop;
  return 0;
}

// The sentences the page shows around the screen, UTF-8 ended by a zero.
VELLORIN_EXPORT(text) const char* vellorin_text(int which) { return web::PageText(which); }

// Where the page keeps the module's stack while a wait has suspended it: a
// header of two words (the free space's start and end) and the space.
namespace {
alignas(8) std::array<std::uint8_t, 16384> gSuspension{};
}  // namespace

VELLORIN_EXPORT(suspension) std::uint8_t* vellorin_suspension() { return gSuspension.data(); }

VELLORIN_EXPORT(suspension_size) int vellorin_suspension_size() { return static_cast<int>(gSuspension.size()); }
