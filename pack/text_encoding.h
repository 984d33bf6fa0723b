// Texts written in another encoding than UTF-8 (Latin-1, Windows-1252,
// UTF-16...), read through the C library's iconv piece by piece before
// they are converted for the viewer.
#pragma once

#include <iconv.h>

#include <string>
#include <string_view>

namespace vellorin::pack {

class EncodingDecoder {
 public:
  // An encoding that iconv does not know is a usage error: throws Failure
  // with code 2.
  explicit EncodingDecoder(const std::string& encoding);
  EncodingDecoder(const EncodingDecoder&) = delete;
  EncodingDecoder& operator=(const EncodingDecoder&) = delete;
  ~EncodingDecoder();

  // Appends the UTF-8 of the characters the piece completes; a character
  // cut by the piece's end waits for the next. False at bytes that are no
  // text in the encoding: utf8 then holds what came before them.
  bool Feed(std::string_view piece, std::string& utf8);
  // The end of the text: false when it ends inside a character.
  bool Finish(std::string& utf8);

 private:
  bool Convert(char** in, std::size_t* inLeft, std::string& utf8);

  iconv_t cd_;
  std::string pending_;  // the start of a character cut by the last piece's end
};

}  // namespace vellorin::pack
