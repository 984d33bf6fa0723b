#include "viewer/printer_choice.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "viewer/printer_destination.h"
#include "viewer/printer_device.h"
#include "viewer/printer_spooler.h"

namespace vellorin::stub {
namespace {

// A regular file that someone may run; should this user not be one of
// them, starting it fails with a clear report.
bool IsProgram(const char* path) {
  struct stat status {};
  return stat(path, &status) == 0 && S_ISREG(status.st_mode) &&
         (status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

}  // namespace

// Opens the printer that the reader or the build chose, looked up anew for
// every printout so that a spooler installed meanwhile is found.
std::unique_ptr<Printer> OpenPrinter() {
  const char* searchPath = std::getenv("PATH");
  const PrinterDestination destination = ChoosePrinterDestination(
      PrinterSetting(std::getenv("VELLORIN_PRINTER"), PrinterDevicePath()),
      searchPath != nullptr ? std::string_view(searchPath) : kDefaultSearchPath, IsProgram);
  switch (destination.Kind) {
    case PrinterKind::Device:
      return std::make_unique<DevicePrinter>(destination.Target);
    case PrinterKind::Command: {
      const char* const argv[] = {"sh", "-c", destination.Target.c_str(), nullptr};
      return std::make_unique<SpoolerPrinter>("/bin/sh", argv);
    }
    case PrinterKind::Program: {
      // Run under its own name, lp or lpr, with no arguments: the job goes
      // to the reader's default printer.
      const char* const program = destination.Target.c_str();
      const char* const slash = std::strrchr(program, '/');
      const char* const argv[] = {slash != nullptr ? slash + 1 : program, nullptr};
      return std::make_unique<SpoolerPrinter>(program, argv);
    }
  }
  return nullptr;
}

}  // namespace vellorin::stub

