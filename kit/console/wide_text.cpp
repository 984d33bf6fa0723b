/*
 * Converts text to and from the UTF-16 the Windows interface takes; each UTF-8 conversion asks the
 * system twice, first for the length with no buffer, then to fill a string of exactly that length.
 */
#include "kit/console/wide_text.h"

#include <windows.h>

#include "kit/text/cp437.h"

namespace vellorin::wide {

std::wstring FromUtf8(std::string_view text) {
  // Empty input returns at once, never asking the system to convert zero bytes.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int count = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(count), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), count);
  return out;
}

std::string ToUtf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int count = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(count), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), count, nullptr, nullptr);
  return out;
}

std::wstring FromCp437(std::string_view text) {
  std::wstring out;
  // Each byte becomes exactly one UTF-16 unit, so the size is known ahead.
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    // Every glyph of the code page lies in the Basic Multilingual Plane, so
    // one UTF-16 unit holds it.
    out.push_back(byte < 0x80 ? static_cast<wchar_t>(byte) : static_cast<wchar_t>(cp437::ToUnicode(byte)));
  }
  return out;
}

}  // namespace vellorin::wide
