// The key decoder over any byte stream, with sequences declared by a
// terminal's entry: it never reads outside its input, and a lone Esc or a
// stray byte never makes it lose a later plain key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "kit/terminal/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vellorin::KeyDecoder decoder;
  // Sequences a terminal's entry declares, some of them prefixes of the
  // common forms and of each other.
  decoder.DeclareKey("\x1b[[A", 0x3B00);
  decoder.DeclareKey("\x1b[[", 0x3C00);
  decoder.DeclareKey("\x1b[1~", 0x4700);
  decoder.DeclareKey("\x1bOA", 0x4800);
  for (std::size_t i = 0; i < size; ++i) {
    // A zero byte stands for a quiet moment on the line.
    if (data[i] == 0) {
      decoder.Timeout();
    } else {
      decoder.Feed(data[i]);
    }
    while (decoder.Next()) {
    }
  }
  decoder.Timeout();
  while (decoder.Next()) {
  }
  // After the silence, the decoder must be back at rest: a plain letter is a letter.
  if (decoder.Pending()) std::abort();
  const auto key = decoder.Feed('q');
  if (!key || *key != 'q') std::abort();
  return 0;
}
