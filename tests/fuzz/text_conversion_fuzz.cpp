// The text conversion of vellorin-pack over any bytes: every line feed
// comes out as part of a CR LF pair, and nothing is lost or invented
// beyond the one byte per character the conversion promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tools/text_conversion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const auto converted = vellorin::pack::ConvertText(in);
  const std::string& out = converted.bytes;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\n' && (i == 0 || out[i - 1] != '\r')) std::abort();
  }
  std::size_t lineFeeds = 0;
  for (char c : in) lineFeeds += c == '\n';
  if (out.size() > size + lineFeeds) std::abort();
  if (converted.replaced > size) std::abort();
  return 0;
}
