#include "viewer/printing/choice.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "viewer/printing/built_in_destination.h"
#include "viewer/printing/destination.h"

namespace vellorin::stub {
namespace {

// A regular file that someone may run; should this user not be one of
// them, starting it fails with a clear report.
bool IsProgram(const char* path) {
  struct stat status {};
  return stat(path, &status) == 0 && S_ISREG(status.st_mode) &&
         (status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

// Starts a program with the given arguments, of which the first names it.
void StartSpooler(ChosenPrinter& printer, const char* program, const std::vector<std::string>& arguments) {
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  printer.Spooler.emplace(program, argv.data());
}

}  // namespace

// Looked up anew for every printout, so that a spooler installed meanwhile
// is found.
void OpenChosenPrinter(ChosenPrinter& printer, std::string_view startedAs) {
  const char* searchPath = std::getenv("PATH");
  const PrinterDestination destination = ChoosePrinterDestination(
      PrinterSetting(std::getenv("VELLORIN_PRINTER"), PrinterDevicePath()),
      searchPath != nullptr ? std::string_view(searchPath) : kDefaultSearchPath, IsProgram);
  switch (destination.Kind) {
    case PrinterKind::Device:
      printer.Device.emplace(destination.Target);
      return;
    case PrinterKind::Command:
      // The command line is the reader's own: it is given no title.
      StartSpooler(printer, "/bin/sh", {"sh", "-c", destination.Target});
      return;
    case PrinterKind::Program:
      // Run under its own name, lp or lpr; the job goes to the reader's
      // default printer.
      StartSpooler(printer, destination.Target.c_str(), SpoolerArguments(destination.Target, JobTitle(startedAs)));
      return;
  }
}

}  // namespace vellorin::stub
