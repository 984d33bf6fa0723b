// Which printer a printout goes to: the reader's choice in VELLORIN_PRINTER,
// else the one the viewer was built with. Each system's viewer has its own
// choice (printer_choice.cpp on Linux, windows/printer_choice.cpp on
// Windows) and its own printers; the printing itself is the same everywhere.
#pragma once

#include <optional>
#include <string_view>

#include "viewer/printer.h"
#ifdef _WIN32
#include "viewer/windows/printer_device.h"
#include "viewer/windows/printer_spooler.h"
#else
#include "viewer/device_printer.h"
#include "viewer/printer_spooler.h"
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
