// The Windows viewer's version, kept as the same note the Linux viewer
// carries (owner "vellorin", type 1, the version NUL-padded to 16 bytes, then
// type 2, the character sets it reads besides code page 437), in
// a PE section of its own named ".version", so that the packing tool can
// name the viewer inside a self-displaying file without running it: the
// section table gives the note's place in the file. Nothing in the viewer
// reads it; main() refers to it so the linker's section garbage collection
// keeps it.
#include "format/version_note.h"

#include <cstdint>

namespace vellorin {

struct WindowsNote {
  std::uint32_t NameSize;
  std::uint32_t DescSize;
  std::uint32_t Type;
  char Name[sizeof VersionNoteName];
  char Desc[VersionNoteDescSize];
};
struct WindowsVersionNote {
  WindowsNote Version;
  WindowsNote Charsets;
};
static_assert(sizeof VELLORIN_VERSION <= VersionNoteDescSize, "the version must fit the note");

[[gnu::used, gnu::section(".version")]] extern const WindowsVersionNote kWindowsVersionNote = {
    {VersionNoteNameSize, VersionNoteDescSize, VersionNoteType, "vellorin", VELLORIN_VERSION},
    {VersionNoteNameSize, VersionNoteDescSize, CharsetNoteType, "vellorin", "utf-8"}};

}  // namespace vellorin
