// The text conversion of vellorin-pack over any bytes: input that is not
// UTF-8 is refused with nothing converted; otherwise every line feed comes
// out as part of a CR LF pair, the text ends with one, and nothing grows
// beyond what a TAB's spaces and the final line end allow.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "pack/text_conversion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const auto converted = vellorin::pack::ConvertText(in);
  const std::string& out = converted.bytes;
  if (converted.invalid) {
    if (!out.empty() || converted.invalid->Line == 0 || converted.invalid->Column == 0) std::abort();
    return 0;
  }
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\n' && (i == 0 || out[i - 1] != '\r')) std::abort();
  }
  if (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0) std::abort();
  std::size_t lineFeeds = 0;
  for (char c : in) lineFeeds += c == '\n';
  if (out.size() > size * vellorin::pack::TabStop + lineFeeds + 2) std::abort();
  if (converted.replaced > size) std::abort();
  return 0;
}
