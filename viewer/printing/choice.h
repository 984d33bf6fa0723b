// Which printer a printout goes to: the reader's choice in VELLORIN_PRINTER,
// else the one the viewer was built with. Each system's viewer has its own
// choice (posix/choice.cpp on Linux, windows/choice.cpp on
// Windows, browser/choice.cpp in a web page) and its own printers; the printing itself is the same everywhere.
#pragma once

#include <optional>
#include <string_view>

#include "viewer/printing/printer.h"
#ifdef _WIN32
#include "viewer/printing/windows/device.h"
#include "viewer/printing/windows/spooler.h"
#elif defined(__wasm__)
#include "viewer/printing/browser/dialogue.h"
#else
#include "viewer/printing/posix/device.h"
#include "viewer/printing/posix/spooler.h"
#endif

namespace vellorin::stub {

// The printer of one printout, whichever kind the destination asks for,
// made in place: the stub allocates nothing for it.
struct ChosenPrinter {
  std::optional<DevicePrinter> Device;
  std::optional<SpoolerPrinter> Spooler;

  Printer& Get() {
    if (Device) return *Device;
    return *Spooler;
  }
};

// Opens the chosen printer; one that cannot be opened ends the run with the
// runtime error report. A spooler's job is named after the file as it was
// started (startedAs).
void OpenChosenPrinter(ChosenPrinter& printer, std::string_view startedAs);

}  // namespace vellorin::stub
