#include "format/page.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace vellorin {
namespace {

const std::string kViewer = std::string(PageStart) + "\n<head>" + std::string(PageVersionOpening) +
                            "1.2.3\"></head><body>" + std::string(PageDocumentOpening);

std::string Encoded(std::string_view bytes) {
  Base64Writer writer;
  std::string encoded = writer.Piece(bytes);
  return encoded + writer.Finish();
}

std::string Page(std::string_view document) { return kViewer + Encoded(document) + std::string(PageEnd); }

PageReadAt Reader(const std::string& file) {
  return [&file](std::uint64_t offset, std::span<std::uint8_t> buffer) {
    if (offset > file.size() || file.size() - offset < buffer.size()) return false;
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(offset), buffer.size(), buffer.begin());
    return true;
  };
}

std::optional<PageLayout> Layout(const std::string& file, std::string* problem = nullptr) {
  std::string said;
  auto layout = ReadPageLayout(static_cast<std::int64_t>(file.size()), Reader(file), 1 << 20, said);
  if (problem != nullptr) *problem = said;
  return layout;
}

// Base64 as the packing tool writes it: whole groups, padded, however the
// bytes arrive.
TEST(PageBase64, EncodesInPiecesAsInOneAndDecodesBack) {
  const std::string bytes("\x00\xff\r\n any bytes at all \x80\x81", 24);
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    Base64Writer writer;
    std::string encoded = writer.Piece(bytes.substr(0, cut));
    encoded += writer.Piece(bytes.substr(cut));
    encoded += writer.Finish();
    EXPECT_EQ(encoded, Encoded(bytes));
    std::string decoded;
    ASSERT_TRUE(DecodeBase64(encoded, decoded));
    EXPECT_EQ(decoded, bytes);
  }
  EXPECT_EQ(Encoded("M"), "TQ==");
  EXPECT_EQ(Encoded("Ma"), "TWE=");
  EXPECT_EQ(Encoded("Man"), "TWFu");
}

TEST(PageBase64, RefusesWhatIsNotBase64) {
  for (const char* bad : {"TQ=", "T===", "TQ=A", "TW<u", "TW u", "TQ==TWFu", "TWF\n"}) {
    std::string out;
    EXPECT_FALSE(DecodeBase64(bad, out)) << bad;
  }
}

TEST(PageLayoutTest, FindsTheViewerTheDocumentAndItsLength) {
  for (const std::string& document : {std::string(42, 'x'), std::string(43, 'y'), std::string(44, 'z')}) {
    const std::string file = Page(document);
    const auto layout = Layout(file);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->ViewerLength, static_cast<std::int64_t>(kViewer.size()));
    EXPECT_EQ(layout->DocumentLength, static_cast<std::int64_t>(document.size()));
    EXPECT_EQ(PageVersion(file.substr(0, kViewer.size())), "1.2.3");
  }
}

// Every way a page can differ from one the packing tool wrote is refused
// with one line: what a browser would make of it is not this viewer's.
TEST(PageLayoutTest, RefusesWhatTheToolNeverWrites) {
  const std::string good = Page(std::string(60, 'a'));
  const std::size_t data = kViewer.size();
  const std::string cases[] = {
      good.substr(1),                                                    // no doctype first
      std::string(PageStart) + "<body>" + Encoded("abc") + std::string(PageEnd),  // no document element
      good.substr(0, good.size() - 1),                                   // cut in the end
      good + "<script>alert(1)</script>",                                // something after the end
      good.substr(0, data) + "<" + good.substr(data + 1),                // markup in the document
      good.substr(0, data) + "\n" + good.substr(data),                   // a line end in it
      good.substr(0, data) + good.substr(data + 1),                      // not whole groups
      good.substr(0, data + 4) + "=" + good.substr(data + 5),            // padding in the middle
  };
  for (const std::string& file : cases) {
    std::string problem;
    EXPECT_FALSE(Layout(file, &problem));
    EXPECT_NE(problem.find("not a self-displaying page"), std::string::npos);
    EXPECT_EQ(problem.find('\n'), std::string::npos);
  }
}

// The opening is found wherever it stands among the pieces of the search.
TEST(PageLayoutTest, FindsTheOpeningAcrossTheSearchsPieces) {
  for (const std::size_t filler : {0, 65536 - 70, 65536 - 30, 65536, 200000}) {
    const std::string viewer = std::string(PageStart) + std::string(filler, ' ') + std::string(PageDocumentOpening);
    const std::string file = viewer + Encoded(std::string(42, '\0')) + std::string(PageEnd);
    const auto length = PageViewerLength(static_cast<std::int64_t>(file.size()), Reader(file), 1 << 20);
    ASSERT_TRUE(length) << filler;
    EXPECT_EQ(*length, static_cast<std::int64_t>(viewer.size()));
    // Not beyond the limit of the search.
    EXPECT_FALSE(PageViewerLength(static_cast<std::int64_t>(file.size()), Reader(file),
                                  static_cast<std::int64_t>(viewer.size()) - 1));
  }
}

TEST(PageDocument, ReadsAnyRangeDecodingOnlyItsGroups) {
  std::string document;
  for (int i = 0; i < 300000; ++i) document.push_back(static_cast<char>(i * 7 + i / 251));
  const std::string file = Page(document);
  const auto layout = Layout(file);
  ASSERT_TRUE(layout);
  const std::int64_t size = layout->DocumentLength;
  for (const auto& [begin, end] : {std::pair<std::int64_t, std::int64_t>{0, size}, {1, 2}, {2, 7}, {65535, 65537},
                                   {size - 1, size}, {size - 5, size + 10}, {100, 100}}) {
    std::string got;
    ASSERT_TRUE(ForEachDocumentPiece(*layout, Reader(file), begin, end, [&](std::string_view piece) { got += piece; }));
    const auto from = static_cast<std::size_t>(begin);
    EXPECT_EQ(got, document.substr(from, static_cast<std::size_t>(std::min(end, size) - begin))) << begin;
  }
}

TEST(PageVersionTest, OnlyAPrintableVersion) {
  EXPECT_EQ(PageVersion(std::string(PageVersionOpening) + "1.1.0\">"), "1.1.0");
  EXPECT_FALSE(PageVersion(std::string(PageVersionOpening) + "\">"));
  EXPECT_FALSE(PageVersion(std::string(PageVersionOpening) + "1 1\">"));
  EXPECT_FALSE(PageVersion(std::string(PageVersionOpening) + "1.1.0"));
  EXPECT_FALSE(PageVersion("<meta name=\"generator\" content=\"other 1.0\">"));
}

// The character sets stand in a tag of their own; a viewer part without it
// (as every one before UTF-8 documents) names none.
TEST(PageCharsetsTest, ReadFromTheirOwnTagOnly) {
  const std::string both = std::string(PageVersionOpening) + "1.2.0\">\n" + std::string(PageCharsetsOpening) + "utf-8\">";
  EXPECT_EQ(PageCharsets(both), "utf-8");
  EXPECT_EQ(PageVersion(both), "1.2.0");
  EXPECT_FALSE(PageCharsets(std::string(PageVersionOpening) + "1.2.0\">"));
  EXPECT_FALSE(PageCharsets(std::string(PageCharsetsOpening) + "\">"));
}

}  // namespace
}  // namespace vellorin
