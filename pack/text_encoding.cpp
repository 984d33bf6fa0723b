#include "pack/text_encoding.h"

#include <iconv.h>

#include <cerrno>

#include "pack/failure.h"

namespace vellorin::pack {
namespace {

// An iconv descriptor, closed when it goes out of scope.
class Conversion {
 public:
  explicit Conversion(const std::string& from) : cd_(iconv_open("UTF-8", from.c_str())) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw Failure{"--encoding " + from + ": not an encoding this system knows (see iconv --list)", 2};
    }
  }
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;
  ~Conversion() { iconv_close(cd_); }
  iconv_t Get() const { return cd_; }

 private:
  iconv_t cd_;
};

}  // namespace

DecodedText DecodeToUtf8(std::string_view bytes, const std::string& encoding) {
  const Conversion conversion(encoding);
  DecodedText decoded;
  // iconv's interface takes non-const input; it only reads it.
  std::string input(bytes);
  char* in = input.data();
  std::size_t inLeft = input.size();
  std::string& out = decoded.Utf8;
  out.resize(input.size() * 2 + 16);
  std::size_t used = 0;
  // The last round has no input: it flushes what a stateful encoding holds.
  bool flushed = false;
  while (!flushed) {
    char* at = out.data() + used;
    std::size_t outLeft = out.size() - used;
    const bool flushing = inLeft == 0;
    const std::size_t result = flushing ? iconv(conversion.Get(), nullptr, nullptr, &at, &outLeft)
                                        : iconv(conversion.Get(), &in, &inLeft, &at, &outLeft);
    used = static_cast<std::size_t>(at - out.data());
    if (result != static_cast<std::size_t>(-1)) {
      flushed = flushing;
    } else if (errno == E2BIG) {
      out.resize(out.size() * 2);
    } else {
      // EILSEQ: bytes that are no character; EINVAL: a character cut off by
      // the end of the text.
      out.resize(used);
      decoded.Invalid = PositionOf(out, out.size());
      return decoded;
    }
  }
  out.resize(used);
  return decoded;
}

}  // namespace vellorin::pack
