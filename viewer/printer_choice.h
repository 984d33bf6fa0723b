// Which printer a printout goes to: the reader's choice in VELLORIN_PRINTER,
// else the one the viewer was built with. Each system's viewer has its own
// choice (printer_choice.cpp on Linux, windows/printer_choice.cpp on
// Windows); the printing itself is the same everywhere.
#pragma once

#include <memory>

#include "viewer/printer.h"

namespace vellorin::stub {

// Opens the chosen printer; a printer that cannot be opened ends the run
// with the runtime error report.
std::unique_ptr<Printer> OpenPrinter();

}  // namespace vellorin::stub
