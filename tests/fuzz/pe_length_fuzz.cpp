// The PE length reader on any bytes, as vellorin-pack meets a received file
// and the Windows viewer its own. It checks
//   - no read outside the input (AddressSanitizer watches the copy, and the
//     reader is asked only for bytes inside the file);
//   - a length accepted lies inside the file and covers at least the DOS
//     header;
//   - bytes appended to an accepted file never change its length;
//   - a section is found only in an accepted file, and its data lies
//     inside the program's length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "format/pe_length.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellorin;
  const std::span<const std::uint8_t> file(data, size);
  const auto readAt = [file](std::uint64_t offset, std::span<std::uint8_t> buffer) {
    if (offset > file.size() || buffer.size() > file.size() - offset) std::abort();
    for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = file[offset + i];
    return true;
  };
  const auto length = PeFileLength(static_cast<std::int64_t>(size), readAt);
  if (length != PeFileLength(file)) std::abort();
  for (const char* name : {".version", ".text"}) {
    const auto section = FindPeSection(static_cast<std::int64_t>(size), readAt, name);
    if (section && !length) std::abort();
    if (section && section->Size != 0 &&
        static_cast<std::int64_t>(section->Offset) + section->Size > *length) {
      std::abort();
    }
  }
  if (!length) return 0;
  if (*length < 64 || *length > static_cast<std::int64_t>(size)) std::abort();
  std::vector<std::uint8_t> appended(file.begin(), file.end());
  appended.resize(size + 42, 0xA5);
  if (PeFileLength(appended) != length) std::abort();
  return 0;
}
