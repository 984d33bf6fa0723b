// The document as plain text, for a file or a pipe.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "viewer/stub.h"

namespace vellorin::stub {

// Converts one piece of the text: colour code characters removed, CR LF
// turned into a Unix line end, code page 437 into UTF-8; a UTF-8 text's
// bytes stay as they are. pendingCr carries a CR that ended the previous
// piece.
std::string PlainTextPiece(std::string_view piece, const std::array<std::uint8_t, 4>& codes,
                           bool& pendingCr, TextCharset charset = TextCharset::CodePage437);

// Writes the whole text of the file to standard output.
void WritePlainText(const StubImage& image, const std::array<std::uint8_t, 4>& codes);

}  // namespace vellorin::stub
