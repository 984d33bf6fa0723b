// The key decoder over any byte stream: it never reads outside its input,
// and a lone Esc or a stray byte never makes it lose a later plain key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vellorin::KeyDecoder decoder;
  for (std::size_t i = 0; i < size; ++i) {
    // A zero byte stands for a quiet moment on the line.
    if (data[i] == 0) {
      decoder.Timeout();
      continue;
    }
    decoder.Feed(data[i]);
  }
  decoder.Timeout();
  // After the silence, the decoder must be back at rest: a plain letter is a letter.
  if (decoder.Pending()) std::abort();
  const auto key = decoder.Feed('q');
  if (!key || *key != 'q') std::abort();
  return 0;
}
