/*
 * Turns a packed file's settings, viewer facts and optional viewer check into labelled lines for
 * --info, and counts the paragraphs of a text fed to it in pieces. DescribePackedFile reads the
 * defaults record once and hands it to small helpers, each returning only the value part of its
 * line, while Line pads the label so all values start in one column. AttributeName decodes a PC
 * attribute byte through the sixteen-name table, and the border, key line and colour lines all use
 * it.
 */
#include "pack/file_info.h"

#include <array>

namespace vellorin::pack {
namespace {

// The PC's sixteen colours, named as the defaults editor's menus name them.
constexpr std::array<const char*, 16> kColourNames = {
    "black",     "blue",          "green",     "cyan",       "red",         "magenta",
    "brown",     "light gray",    "dark gray", "light blue", "light green", "light cyan",
    "light red", "light magenta", "yellow",    "white"};

std::string Line(const char* label, const std::string& value) {
  std::string line = std::string(label) + ":";
  // Pads label and colon to 14 characters so the values line up; resize also cuts anything longer,
  // so each label here stays at 13 characters or fewer with its colon, as "architecture:" does.
  line.resize(14, ' ');
  return line + value;
}

std::string Number(int value) {
  return std::to_string(value);
}

std::string Span(const char* what, int first, int last) {
  return std::string(what) + " " + Number(first) + " to " + Number(last);
}

std::string BorderLine(const DefaultsRecord& d) {
  if (d.BorderStyle == BorderNone) return "none";
  const char* style = d.BorderStyle == BorderSingle ? "single" : "double";
  return std::string(style) + ", " + Span("columns", d.BorderLeft, d.BorderRight) + ", " +
         Span("rows", d.BorderTop, d.BorderBottom) + ", " + AttributeName(d.BorderAttr);
}

std::string TextWindowLine(const DefaultsRecord& d) {
  // Both ends count as inside the window, so each size adds one: columns 3 to 78 and rows 2 to 24
  // read as 76 columns and 23 rows.
  return Span("columns", d.TextLeft, d.TextRight) + ", " + Span("rows", d.TextTop, d.TextBottom) + " (" +
         Number(d.TextRight - d.TextLeft + 1) + " columns, " + Number(d.TextBottom - d.TextTop + 1) +
         " rows)";
}

// The margins as the defaults editor asked for them: inside the frame, or
// from the screen's edges and the key line's row when there is no frame.
std::string MarginsLine(const DefaultsRecord& d) {
  int left, right, top, bottom;
  // Without a frame the margins run from the screen's edges, less the key line's row on its side:
  // TextLeft 2 and TextTop 3 with the key line on top give left 1 and top 1.
  if (d.BorderStyle == BorderNone) {
    left = d.TextLeft - 1;
    right = 80 - d.TextRight;
    top = d.TextTop - 1 - (d.KeyLinePos == KeyLineTop ? 1 : 0);
    bottom = 25 - d.TextBottom - (d.KeyLinePos == KeyLineBottom ? 1 : 0);
  } else {
    // With a frame, the frame's own column and row are not margin: BorderLeft 1 and TextLeft 3
    // give a left margin of 1.
    left = d.TextLeft - d.BorderLeft - 1;
    right = d.BorderRight - 1 - d.TextRight;
    top = d.TextTop - d.BorderTop - 1;
    bottom = d.BorderBottom - 1 - d.TextBottom;
  }
  return "left " + Number(left) + ", right " + Number(right) + ", top " + Number(top) + ", bottom " +
         Number(bottom);
}

std::string KeyLineLine(const DefaultsRecord& d) {
  // Any position other than bottom or top reads as no key line.
  if (d.KeyLinePos != KeyLineBottom && d.KeyLinePos != KeyLineTop) return "none";
  const char* place = d.KeyLinePos == KeyLineBottom ? "bottom" : "top";
  // Without a frame the viewer always shows the line that fills the row.
  const char* width = d.BorderStyle == BorderNone     ? "wide, the whole row"
                      : d.KeyLineStyle == KeyLineWide ? "wide"
                                                      : "narrow";
  return std::string(place) + ", " + width + ", " + AttributeName(d.KeyLineAttr);
}

std::string CodeCharacter(std::uint8_t code) {
  if (code == 0) return "no code character";
  // Only bytes after space and before 127 are shown as themselves; space, control codes and bytes
  // from 127 up are given by number.
  if (code > ' ' && code < 127) return std::string("code character ") + static_cast<char>(code);
  return "code character " + Number(code) + " (not printable)";
}

std::string PasswordLine(const PackedFile& file) {
  // Only whether a password is set is reported, never its text or length.
  return file.Password().empty() ? "none" : "yes, needed to read or extract the text";
}

}  // namespace

void ParagraphCounter::Piece(std::string_view text) {
  // lastWasCr_ carries over between pieces, so a CR LF split across two pieces still ends a
  // paragraph, while a lone CR or LF does not: "a\r" then "\nb" ends one paragraph and leaves one
  // open, so Count gives 2.
  for (char c : text) {
    if (c == '\n' && lastWasCr_) {
      ++ended_;
      openParagraph_ = false;
    } else {
      openParagraph_ = true;
    }
    lastWasCr_ = c == '\r';
  }
}

std::string AttributeName(std::uint8_t attribute) {
  // The low four bits pick the foreground, bits 4 to 6 the background, which can only be one of
  // the first eight colours, and bit 7 adds blinking: 0xCF gives "blinking white on red".
  const std::string name =
      std::string(kColourNames[attribute & 0x0F]) + " on " + kColourNames[(attribute >> 4) & 0x07];
  return (attribute & 0x80) != 0 ? "blinking " + name : name;
}

std::vector<std::string> DescribePackedFile(const PackedFile& file, std::int64_t paragraphs,
                                            std::string_view architecture, const ViewerCheck* check) {
  const DefaultsRecord d = file.Defaults();
  std::vector<std::string> lines;
  lines.push_back(Line("viewer", std::to_string(file.ViewerLength) + " bytes, version " +
                                     file.ViewerVersion.value_or("unknown")));
  if (!architecture.empty()) lines.push_back(Line("architecture", std::string(architecture)));
  if (check != nullptr) {
    // The digest of exactly the bytes counted above, so that a reader can
    // compare it with the published list by other means too.
    lines.push_back(Line("SHA-256", check->TooLarge ? "not taken: the program is far larger than any viewer"
                                                    : HexDigest(check->Digest)));
    // A digest missing from the known list is reported as not genuine, with a warning not to run
    // the file; a found one names the version and architecture listed for that digest.
    lines.push_back(Line("genuine", check->Known ? "yes, viewer " + check->Known->Version + " for " +
                                                       check->Known->Arch + " (" + std::string(GenuineMeans) + ")"
                                                 : std::string("no, not a viewer vellorin-pack knows: do not run "
                                                               "this file")));
  }
  lines.push_back(Line("border", BorderLine(d)));
  lines.push_back(Line("text window", TextWindowLine(d)));
  lines.push_back(Line("margins", MarginsLine(d)));
  lines.push_back(Line("key line", KeyLineLine(d)));
  const std::array<std::uint8_t, 4> attrs = {d.Color1Attr, d.Color2Attr, d.Color3Attr, d.Color4Attr};
  const std::array<std::uint8_t, 4> codes = {d.Color1Code, d.Color2Code, d.Color3Code, d.Color4Code};
  for (std::size_t i = 0; i < 4; ++i) {
    const std::string label = "colour " + std::to_string(i + 1);
    lines.push_back(Line(label.c_str(), AttributeName(attrs[i]) + ", " + CodeCharacter(codes[i])));
  }
  lines.push_back(Line("password", PasswordLine(file)));
  // The paragraph count comes from the caller; only exactly 1 takes the singular, so 0 reads "0
  // paragraphs".
  lines.push_back(Line("text", std::to_string(file.TextLength()) + " bytes, " + std::to_string(paragraphs) +
                                   (paragraphs == 1 ? " paragraph, " : " paragraphs, ") +
                                   (file.Charset == TextCharset::Utf8 ? "UTF-8" : "code page 437")));
  return lines;
}

}  // namespace vellorin::pack
