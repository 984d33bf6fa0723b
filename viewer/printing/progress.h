// How far a printout has come, as the reader sees it: "Printing line 119
// of about 2480". The number of print lines is known only when the end of
// the text is reached; until then it is estimated from the part of the text
// printed so far, so the document is read once, however long it is.
#pragma once

#include <cstdint>
#include <string>

namespace vellorin::stub {

class PrintProgress {
 public:
  // For a text of textLength bytes.
  explicit PrintProgress(std::int64_t textLength) : textLength_(textLength) {}

  // One more line, whose end lies `consumed` bytes into the text; last when
  // the end of the text has been reached with it.
  void Line(std::int64_t consumed, bool last);

  std::uint64_t Lines() const { return lines_; }
  bool Known() const { return known_; }
  // The number of lines of the whole printout: exact once known, else the
  // lines so far and the rest of the text at the same bytes a line.
  std::uint64_t Total() const;
  // "Printing line N of M", with "about" while M is an estimate.
  std::string Text() const;

 private:
  std::int64_t textLength_;
  std::int64_t consumed_ = 0;
  std::uint64_t lines_ = 0;
  bool known_ = false;
};

}  // namespace vellorin::stub
