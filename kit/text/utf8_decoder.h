// Reading UTF-8 that may be cut anywhere and may not be UTF-8 at all.
//
// Every byte belongs to exactly one character: a well-formed sequence (the
// shortest form, no surrogate, nothing beyond U+10FFFF), or, when a byte
// begins none, that byte alone, read as U+FFFD. So a character boundary can
// be told from the three bytes before it, a text cut at any byte still reads
// the same from its next boundary on, and one bad byte costs one column.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vellorin::utf8 {

inline constexpr char32_t kReplacement = U'\uFFFD';

struct Character {
  char32_t code_point;  // U+FFFD for a byte that begins no well-formed sequence
  std::uint8_t length;  // bytes taken, 1 to 4
  // The bytes ended inside a sequence that more bytes could complete; the
  // character is then read as U+FFFD of one byte, which is right only when
  // no more bytes follow (the end of the text).
  bool cut;
};

// The character that begins at `begin`, reading no byte at or after `end`.
// begin < end.
Character Decode(const std::uint8_t* begin, const std::uint8_t* end);

// The start of the character that ends just before `at`, reading no byte
// before `first` or at or after `at`. first < at; `at` must be a boundary.
const std::uint8_t* PreviousStart(const std::uint8_t* first, const std::uint8_t* at);

// The first character boundary at or after `at`: `at` itself unless it is
// inside a sequence that begins in the up to three bytes before it (none
// before `first` is read). first <= at < end.
const std::uint8_t* BoundaryAtOrAfter(const std::uint8_t* first, const std::uint8_t* at,
                                      const std::uint8_t* end);

// A decoder fed one byte at a time, for text that arrives in pieces: the
// bytes of a sequence not yet complete wait in it, so a piece may end
// anywhere.
class StreamDecoder {
 public:
  // Takes the next byte; calls emit(char32_t) for each character it
  // completes (up to four, when a byte proves the waiting ones bad).
  template <typename Emit>
  void Feed(std::uint8_t byte, Emit&& emit) {
    waiting_[count_++] = byte;
    Drain(emit, false);
  }
  // The text has ended: what still waits is bad bytes, U+FFFD each.
  template <typename Emit>
  void Finish(Emit&& emit) {
    Drain(emit, true);
  }

 private:
  template <typename Emit>
  void Drain(Emit& emit, bool ended) {
    while (count_ > 0) {
      const Character c = Decode(waiting_.data(), waiting_.data() + count_);
      if (c.cut && !ended) return;
      emit(c.code_point);
      for (std::size_t i = c.length; i < count_; ++i) waiting_[i - c.length] = waiting_[i];
      count_ = static_cast<std::uint8_t>(count_ - c.length);
    }
  }

  std::array<std::uint8_t, 4> waiting_{};
  std::uint8_t count_ = 0;
};

}  // namespace vellorin::utf8
