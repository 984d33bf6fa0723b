#include "pack/text_encoding.h"

#include <cerrno>

#include "pack/failure.h"

namespace vellorin::pack {

EncodingDecoder::EncodingDecoder(const std::string& encoding) : cd_(iconv_open("UTF-8", encoding.c_str())) {
  if (cd_ == reinterpret_cast<iconv_t>(-1)) {
    throw Failure{"--encoding " + encoding + ": not an encoding this system knows (see iconv --list)", 2};
  }
}

EncodingDecoder::~EncodingDecoder() { iconv_close(cd_); }

// Runs iconv over the input until it is used up or stops at a bad or cut
// character; in and inLeft say what is left. A null in flushes the state.
bool EncodingDecoder::Convert(char** in, std::size_t* inLeft, std::string& utf8) {
  for (;;) {
    const std::size_t used = utf8.size();
    const std::size_t room = (inLeft != nullptr ? *inLeft : 0) * 4 + 64;
    utf8.resize(used + room);
    char* at = utf8.data() + used;
    std::size_t outLeft = room;
    const std::size_t result = iconv(cd_, in, inLeft, &at, &outLeft);
    utf8.resize(static_cast<std::size_t>(at - utf8.data()));
    if (result != static_cast<std::size_t>(-1)) return true;
    if (errno == E2BIG) continue;
    // EINVAL: a character cut off by the input's end; EILSEQ: no character.
    return errno == EINVAL;
  }
}

bool EncodingDecoder::Feed(std::string_view piece, std::string& utf8) {
  // iconv's interface takes non-const input; it only reads it.
  pending_.append(piece);
  char* in = pending_.data();
  std::size_t inLeft = pending_.size();
  if (!Convert(&in, &inLeft, utf8)) return false;
  pending_.erase(0, pending_.size() - inLeft);
  return true;
}

bool EncodingDecoder::Finish(std::string& utf8) {
  if (!pending_.empty()) return false;
  return Convert(nullptr, nullptr, utf8);
}

}  // namespace vellorin::pack
