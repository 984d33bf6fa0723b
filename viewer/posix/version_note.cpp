// The stub's version, kept as an ELF note so that the packing tool can name
// the viewer inside a self-displaying file without running it ("readelf -n"
// shows it too). Nothing in the stub reads it: "used" keeps the compiler from
// dropping it, "retain" keeps the linker's section garbage collection away,
// and the linker puts it in a note segment that lies inside the program's
// own length, so the appended blocks stay where the headers say.
#include "format/version_note.h"

#include <cstdint>

namespace {

struct VersionNote {
  std::uint32_t NameSize;
  std::uint32_t DescSize;
  std::uint32_t Type;
  char Name[sizeof vellorin::VersionNoteName];
  char Desc[vellorin::VersionNoteDescSize];
};
static_assert(sizeof vellorin::VersionNoteName % 4 == 0, "note fields are padded to four bytes");
static_assert(sizeof VELLORIN_VERSION <= vellorin::VersionNoteDescSize, "the version must fit the note");

// The version, then the character sets the viewer reads.
struct Notes {
  VersionNote Version;
  VersionNote Charsets;
};

[[gnu::used, gnu::retain, gnu::section(".note.vellorin.version"), gnu::aligned(4)]] const Notes kNotes = {
    {vellorin::VersionNoteNameSize, vellorin::VersionNoteDescSize, vellorin::VersionNoteType, "vellorin",
     VELLORIN_VERSION},
    {vellorin::VersionNoteNameSize, vellorin::VersionNoteDescSize, vellorin::CharsetNoteType, "vellorin",
     "utf-8"}};

}  // namespace
