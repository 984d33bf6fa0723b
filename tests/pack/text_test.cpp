/*
 * Checks the text side of packing. RawTextCheck warns about line ends, code characters and a
 * missing final line end. NotUtf8Message and ConversionWarnings turn ConvertText's report into
 * messages. PackText reads a file, converts it and hands the bytes to a TextSink callback. The
 * tests expect PackText to throw a Failure before it passes on much past a bad byte. When a
 * character does not fit code page 437, it must call the sink's Restart if one is given and send
 * the text again as a UTF-8 document. TextFile gives each text a temporary file.
 */
#include "pack/text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "pack/failure.h"

namespace vellorin::pack {
namespace {

// codes defaults to empty, so only the line-end and empty-text warnings can appear. Warnings is
// read once, after the last piece.
std::vector<std::string> RawWarnings(std::string_view text, const CodeCharacters& codes = {}) {
  RawTextCheck check(codes);
  // In pieces of three bytes: a CR LF cut between two pieces counts as one.
  for (std::size_t at = 0; at < text.size(); at += 3) check.Piece(text.substr(at, 3));
  return check.Warnings();
}

TEST(PackText, RawTextsTheViewerCannotShowWholeAreWarnedAbout) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> warnings;  // a part of each warning, in order
  };
  const Case cases[] = {
      {"empty", "", {"empty"}},
      {"no final line end", "hello world", {"last character"}},
      {"a Unix line end",
       "hello\n",
       {"1 line feed without a CR before it (first at line 1)", "last character"}},
      {"Unix line ends inside",
       "a\nb\r\nc\nd\r\n",
       {"2 line feeds without a CR before them (first at line 1)"}},
      {"a lone CR", "hello\r", {"last character"}},
      {"one byte", "x", {"last character"}},
      {"CR LF at the end", "hello\r\n", {}},
      {"CR LF cut by a piece", "ab\r\n", {}},
      {"only CR LF", "\r\n", {}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> warnings = RawWarnings(c.text);
    // ASSERT ends the test at a wrong count, because the loop below indexes both lists by the same
    // k.
    ASSERT_EQ(warnings.size(), c.warnings.size()) << c.name;
    for (std::size_t k = 0; k < warnings.size(); ++k) {
      EXPECT_NE(warnings[k].find(c.warnings[k]), std::string::npos) << c.name << ": " << warnings[k];
    }
  }
  const std::vector<std::string> codes = RawWarnings("ab\r\ncd+e\r\n", {'~', '+', 0, 0});
  ASSERT_EQ(codes.size(), 1u);
  EXPECT_NE(codes[0].find("'+' once (first at line 2, column 3)"), std::string::npos) << codes[0];
}

TEST(PackText, NotUtf8SaysWhereAndWhatToDo) {
  const std::string latin1 =
      "caf\xE9\nGr\xF6\xDF"
      "e";
  EXPECT_EQ(NotUtf8Message("in.txt", Utf16Shape::None, ConvertText(latin1).report),
            "in.txt: not UTF-8 at line 1, column 4 (byte 0xE9); name its encoding with --encoding "
            "(LATIN1 or WINDOWS-1252, say)");
  // FF FE is the UTF-16 little-endian mark. Its first byte is already not UTF-8, so the error is
  // at column 1. Because GuessUtf16 finds the mark, the advice names plain UTF-16.
  const std::string utf16("\xFF\xFEh\0", 4);
  EXPECT_EQ(
      NotUtf8Message("in.txt", GuessUtf16(utf16), ConvertText(utf16).report),
      "in.txt: not UTF-8 at line 1, column 1 (byte 0xFF); it looks like UTF-16 (it starts with a byte-order "
      "mark): give --encoding UTF-16");
  // With no mark, a zero byte after each letter gives the UTF-16LE shape. Each NUL is valid UTF-8
  // and counts as a column, so 0xE9 stands at column 7: c, NUL, a, NUL, f, NUL, then 0xE9.
  const std::string utf16le("c\0a\0f\0\xE9\0", 8);
  EXPECT_EQ(
      NotUtf8Message("in.txt", GuessUtf16(utf16le), ConvertText(utf16le).report),
      "in.txt: not UTF-8 at line 1, column 7 (byte 0xE9); it looks like UTF-16LE: give --encoding UTF-16LE");
}

TEST(PackText, ConversionWarningsNameTheFirstFewCharactersAndWhere) {
  const ConvertedText converted =
      ConvertText("ok\n\u4E2D \u6587\u200B \u4E2D \u0E01 \u0E02 \u0E03 \u0E04\n\u201Cq\u201D");
  const std::vector<std::string> warnings = ConversionWarnings(converted.report);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0],
            "7 characters of the text have no place in the viewer's character set (code page 437) and became "
            "'?': \u4E2D (U+4E2D), \u6587 (U+6587), \u0E01 (U+0E01), \u0E02 (U+0E02), \u0E03 (U+0E03), ... "
            "(the first at line 2, column 1)");
  EXPECT_EQ(warnings[1],
            "3 characters of the text have no place in the viewer's character set and became their usual "
            "stand-ins: U+200B as nothing, \u201C as \", \u201D as \" (the first at line 2, column 4)");
}

// A file of the test's own, removed at the end.
class TextFile {
 public:
  // The path is the temporary folder plus a name carrying the process id. The file is written in
  // binary mode, so CR and zero bytes go in unchanged, and the destructor removes it.
  explicit TextFile(const std::string& bytes)
      : path_(std::filesystem::temp_directory_path() / ("vellorin-text-" + std::to_string(getpid()))) {
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  ~TextFile() { std::filesystem::remove(path_); }
  std::string Path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// A bad byte far into a long text is refused before the rest is read, and
// a text in the shape of UTF-16 before anything is converted.
TEST(PackText, RefusalsComeAsSoonAsTheBadBytesAreRead) {
  std::string text(3 * 1024 * 1024, 'x');
  text[1024 * 1024] = '\xFF';
  const TextFile file(text);
  std::size_t passed = 0;
  try {
    // {} leaves every option at its default, and the sink only counts bytes.
    PackText(file.Path(), {}, {[&](std::string_view piece) { passed += piece.size(); }, nullptr});
    ADD_FAILURE() << "accepted";
  } catch (const Failure& failure) {
    EXPECT_NE(failure.message.find("not UTF-8 at line 1, column 1048577 (byte 0xFF)"), std::string::npos)
        << failure.message;
  }
  EXPECT_LE(passed, 1024u * 1024u);

  // Each letter is followed by a zero byte. That is valid UTF-8, yet shaped like UTF-16LE, and the
  // refusal must come with no byte passed to the sink.
  const TextFile utf16(std::string("H\0e\0l\0l\0o\0\n\0", 12));
  passed = 0;
  try {
    PackText(utf16.Path(), {}, {[&](std::string_view piece) { passed += piece.size(); }, nullptr});
    ADD_FAILURE() << "accepted";
  } catch (const Failure& failure) {
    EXPECT_NE(failure.message.find("give --encoding UTF-16LE"), std::string::npos) << failure.message;
  }
  EXPECT_EQ(passed, 0u);
}

// Without --charset a text is packed in code page 437 while it fits, and as
// a UTF-8 document from its start again once a character shows it does
// not; the output then holds only the second: same bytes whether the output
// can be taken back or the text is looked at first.
TEST(PackText, TheCharacterSetIsTheOneTheWholeTextNeeds) {
  struct Case {
    const char* name;
    std::string text;
    TextCharset charset;
  };
  // 300000 'x' put the deciding character far in, after code page output has begun. In the first
  // case "cafe" plus a combining acute composes into a letter of the set, and ┌ is one too. The
  // Polish letters and the uncomposable mark need UTF-8.
  const Case cases[] = {
      {"code page text", std::string(300000, 'x') + "\ncafe\u0301 \u250C\n", TextCharset::CodePage437},
      {"a character of another script far in", std::string(300000, 'x') + "\n\u0141\u00F3d\u017A\n",
       TextCharset::Utf8},
      {"a mark that composes with nothing", "x\u0302\n", TextCharset::Utf8},
  };
  for (const Case& c : cases) {
    const TextFile file(c.text);
    const std::string expected = ConvertText(c.text, {}, c.charset).bytes;
    // With takeBack the sink gets a Restart that clears what came before. Without it Restart stays
    // null, and the output must still be the same bytes.
    for (const bool takeBack : {true, false}) {
      std::string out;
      int restarts = 0;
      TextSink sink{[&](std::string_view piece) { out += piece; }, nullptr};
      if (takeBack) {
        sink.Restart = [&] {
          out.clear();
          ++restarts;
        };
      }
      PackText(file.Path(), {}, sink);
      EXPECT_EQ(out, expected) << c.name << (takeBack ? ", taken back" : ", looked at first");
      // One restart exactly, and only when Restart exists and the text needs UTF-8.
      EXPECT_EQ(restarts, takeBack && c.charset == TextCharset::Utf8 ? 1 : 0) << c.name;
    }
    // Asked for code page 437, or for a viewer that shows nothing else, it is one.
    std::string out;
    PackText(file.Path(), {false, "", {}, PackCharset::Auto, false},
             {[&](std::string_view p) { out += p; }, nullptr});
    // Expected is ConvertText with no charset, the code page form, for all three cases, including
    // those that would otherwise need UTF-8.
    EXPECT_EQ(out, ConvertText(c.text).bytes) << c.name;
  }
}

TEST(PackText, AnotherEncodingIsRefusedWhereItsBadBytesStand) {
  const TextFile file(std::string("a\0\n\0b\0\x00\xDC", 8));
  try {
    PackText(file.Path(), {false, "UTF-16LE", {}}, {[](std::string_view) {}, nullptr});
    ADD_FAILURE() << "accepted";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.message, file.Path() +
                                   ": not UTF-16LE text at line 2, column 2 (counted in the characters "
                                   "before it)");
  }
}

}  // namespace
}  // namespace vellorin::pack
