// Printing the document on the printer that stands for "lpt1".
#pragma once

#include <cstdint>
#include <string>

namespace vellorin::stub {

// Puts up the progress box and prints the whole document, as the showing
// cycle does after Alt-P.
void PrintWithProgressBox();

// Prints the text of the self-displaying file fileName, which starts at
// textStart; counterColumn 0 shows no progress.
void PrintDocument(const std::string& fileName, std::int64_t textStart,
                   std::uint8_t counterColumn);

}  // namespace vellorin::stub
