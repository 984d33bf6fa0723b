// UTF-8 reading: well-formed sequences against utf8proc over every short
// byte string, bad bytes one U+FFFD each, and the same characters whichever
// way and from wherever a text is walked.
#include "kit/text/utf8_decoder.h"

#include <gtest/gtest.h>
#include <utf8proc.h>

#include <string>
#include <vector>

namespace vellorin::utf8 {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The characters of a whole text read front to back, with where each begins.
struct Walk {
  std::u32string code_points;
  std::vector<std::size_t> starts;
};

Walk Forward(const Bytes& bytes) {
  Walk walk;
  const std::uint8_t* p = bytes.data();
  const std::uint8_t* end = p + bytes.size();
  while (p < end) {
    const Character c = Decode(p, end);
    walk.code_points += c.code_point;
    walk.starts.push_back(static_cast<std::size_t>(p - bytes.data()));
    p += c.length;
  }
  return walk;
}

struct Case {
  const char* what;
  Bytes bytes;
  std::u32string code_points;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"ASCII", Of("Ab 1"), U"Ab 1"},
      {"two, three and four bytes", Of("\xC3\xA3\xE6\x9D\xB1\xF0\x9F\x98\x80"), U"\u00E3\u6771\U0001F600"},
      {"the ends of each length", Of("\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"),
       U"\u007F\u0080\u07FF\u0800\uFFFF\U00010000\U0010FFFF"},
      {"overlong forms", Of("\xC0\x80\xC1\xBF\xE0\x9F\xBF\xF0\x8F\xBF\xBF"),
       U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"a surrogate", Of("\xED\xA0\x80"), U"\uFFFD\uFFFD\uFFFD"},
      {"beyond U+10FFFF", Of("\xF4\x90\x80\x80\xF5\xFF"), U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"a lone continuation byte", Of("a\x80z"), U"a\uFFFDz"},
      {"a sequence broken off", Of("\xE6\x9D" "a\xF0\x9F\x98 "), U"\uFFFD\uFFFDa\uFFFD\uFFFD\uFFFD "},
      {"a lead byte before a lead byte", Of("\xC3\xC3\xA3"), U"\uFFFD\u00E3"},
      {"Latin-1 taken for UTF-8", Of("n\xE3o, cora\xE7\xE3o"), U"n\uFFFDo, cora\uFFFD\uFFFDo"},
  };
  return cases;
}

TEST(Utf8Decode, ReadsWellFormedSequencesAndEachBadByteAsOneReplacement) {
  for (const Case& test : Cases()) EXPECT_EQ(Forward(test.bytes).code_points, test.code_points) << test.what;
}

// Every string of one to three bytes, and of four beginning with a lead byte
// of four: a sequence is read whole exactly when utf8proc takes it as one
// character of that length, and otherwise its first byte is U+FFFD alone.
TEST(Utf8Decode, AgreesWithUtf8procOnEveryShortByteString) {
  int disagreements = 0;
  auto check = [&](const std::uint8_t* bytes, std::size_t length) {
    utf8proc_int32_t theirs = -1;
    const utf8proc_ssize_t taken =
        utf8proc_iterate(bytes, static_cast<utf8proc_ssize_t>(length), &theirs);
    const Character ours = Decode(bytes, bytes + length);
    const bool same = taken > 0 ? ours.length == taken && ours.code_point == char32_t(theirs)
                                : ours.length == 1 && ours.code_point == kReplacement;
    if (!same && ++disagreements <= 10) {
      ADD_FAILURE() << "bytes " << std::hex << int(bytes[0]) << " " << int(bytes[1]) << " "
                    << int(bytes[2]) << " " << int(bytes[3]) << " (" << length << ")";
    }
  };
  std::uint8_t bytes[4] = {};
  for (std::uint32_t n = 0; n < 0x1000000; ++n) {
    bytes[0] = std::uint8_t(n >> 16), bytes[1] = std::uint8_t(n >> 8), bytes[2] = std::uint8_t(n);
    check(bytes, 3);
    if ((n & 0xFFFF) == 0) check(bytes, 1);
    if ((n & 0xFF) == 0) check(bytes, 2);
  }
  for (std::uint32_t n = 0xF0000000; n < 0xF5000000; ++n) {
    for (int i = 0; i < 4; ++i) bytes[i] = std::uint8_t(n >> (24 - 8 * i));
    check(bytes, 4);
  }
  EXPECT_EQ(disagreements, 0);
}

TEST(Utf8Decode, SaysWhenTheBytesEndInsideASequenceAndReadsNoFurther) {
  const Bytes text = Of("\xF0\x9F\x98\x80");
  for (std::size_t end = 1; end < text.size(); ++end) {
    // A copy of exactly `end` bytes, so the sanitizer sees any read past it.
    const Bytes cut(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end));
    const Character c = Decode(cut.data(), cut.data() + cut.size());
    EXPECT_TRUE(c.cut) << end;
    EXPECT_EQ(c.code_point, kReplacement);
    EXPECT_EQ(c.length, 1);
  }
  const Bytes bad = Of("\xF0\x41");
  EXPECT_FALSE(Decode(bad.data(), bad.data() + 1 + 1).cut) << "a byte that breaks the sequence";
}

// Walking back from the end, one character at a time, meets the same
// boundaries as reading forward.
TEST(Utf8PreviousStart, StepsBackOverTheCharactersReadForward) {
  for (const Case& test : Cases()) {
    const Walk walk = Forward(test.bytes);
    const std::uint8_t* first = test.bytes.data();
    const std::uint8_t* at = first + test.bytes.size();
    for (std::size_t i = walk.starts.size(); i-- > 0;) {
      at = PreviousStart(first, at);
      EXPECT_EQ(static_cast<std::size_t>(at - first), walk.starts[i]) << test.what;
    }
  }
}

// A piece of text that begins anywhere (a block cut out of a document)
// finds the boundary at or after its first byte from the bytes before it,
// and reads the same characters from there on.
TEST(Utf8BoundaryAtOrAfter, FindsTheNextBoundaryFromAnyByte) {
  for (const Case& test : Cases()) {
    const Walk walk = Forward(test.bytes);
    const std::uint8_t* first = test.bytes.data();
    const std::uint8_t* end = first + test.bytes.size();
    for (std::size_t at = 0; at < test.bytes.size(); ++at) {
      std::vector<std::size_t> boundaries = walk.starts;
      boundaries.push_back(test.bytes.size());
      std::size_t expected = 0;
      while (boundaries[expected] < at) ++expected;
      const std::uint8_t* found = BoundaryAtOrAfter(first, first + at, end);
      EXPECT_EQ(static_cast<std::size_t>(found - first), boundaries[expected]) << test.what << " " << at;
    }
  }
}

TEST(Utf8StreamDecoder, ReadsTextCutIntoPiecesAnywhereAsAWhole) {
  for (const Case& test : Cases()) {
    for (std::size_t cut = 0; cut <= test.bytes.size(); ++cut) {
      // Two decoders: the first takes the bytes before the cut, the second
      // is a copy of its state that takes the rest.
      StreamDecoder before;
      std::u32string read;
      auto emit = [&](char32_t c) { read += c; };
      for (std::size_t i = 0; i < cut; ++i) before.Feed(test.bytes[i], emit);
      StreamDecoder after = before;
      for (std::size_t i = cut; i < test.bytes.size(); ++i) after.Feed(test.bytes[i], emit);
      after.Finish(emit);
      EXPECT_EQ(read, test.code_points) << test.what << " cut at " << cut;
    }
  }
}

}  // namespace
}  // namespace vellorin::utf8
