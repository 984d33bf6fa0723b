// A text read twice: once to look at it (to choose the character set it is
// packed in), then from its start again to convert it. A file is simply
// read again; what standard input or a pipe gave while it was looked at is
// kept in an unnamed temporary file, so that memory stays bounded and
// nothing is left on disk whatever ends the program.
#pragma once

#include <sys/types.h>

#include <cstddef>

#include "pack/inputs.h"

namespace vellorin::pack {

class RereadInput {
 public:
  // Without look, nothing is kept and the input is read once, straight on.
  RereadInput(InputFile& file, bool look);
  RereadInput(const RereadInput&) = delete;
  RereadInput& operator=(const RereadInput&) = delete;
  ~RereadInput();

  // The next bytes: while looking, from the input; after Rewind, what was
  // looked at first, then the rest of the input. 0 at the end. Throws Failure.
  std::size_t Read(char* buffer, std::size_t size);
  // From now on Read starts again at the text's first byte.
  void Rewind();

 private:
  InputFile& file_;
  int kept_ = -1;  // the temporary file of what was looked at, when the input cannot rewind
  bool rewound_ = false;
  off_t keptRead_ = 0;  // how much of it was given again
  bool keptDone_ = false;
};

}  // namespace vellorin::pack
