// Where a printout goes, decided when printing starts: the reader's own
// choice in VELLORIN_PRINTER, else the one made when the stub was built. A
// setting is a path (a device, a named pipe or a file), "|" and a command
// line for the shell, or "spooler": the system's print spooler, lp or lpr.
// These functions only read strings; looking at the environment and the
// file system is left to the caller, so every rule is tested as a table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vellorin::stub {

enum class PrinterKind {
  Device,   // Target is a path opened for writing
  Command,  // Target is a command line run by /bin/sh -c
  Program,  // Target is the path of a spooler program run without arguments
};

struct PrinterDestination {
  PrinterKind Kind;
  std::string Target;

  bool operator==(const PrinterDestination&) const = default;
};

// The setting that names the spooler.
inline constexpr std::string_view kSpoolerSetting = "spooler";
// Where the spooler setting prints when no spooler is installed.
inline constexpr std::string_view kFallbackDevice = "/dev/lp0";
// The search path that programs use when PATH is not set.
inline constexpr std::string_view kDefaultSearchPath = "/bin:/usr/bin";

// Tells whether a path names a program that may be run. A plain function:
// the stub is kept small, and the tests need no state of their own.
using ProgramTest = bool (*)(const char*);

// The longest job title handed to a spooler, in bytes.
inline constexpr std::size_t kJobTitleLimit = 255;

// The setting in force: the environment's value when it is set and not
// empty (environmentValue may be null), else the build-time one.
std::string_view PrinterSetting(const char* environmentValue, std::string_view buildTimeSetting);

// The path of the first program called name in the folders of searchPath
// (colon-separated; an empty entry is the current folder, as for the
// shell); empty when there is none.
std::string FindProgram(std::string_view name, std::string_view searchPath, ProgramTest isProgram);

// Turns a setting into a destination. "|command" runs the command; the
// spooler is lp when it is on the search path, else lpr, else the fallback
// device; anything else is a path.
PrinterDestination ChoosePrinterDestination(std::string_view setting, std::string_view searchPath,
                                            ProgramTest isProgram);

// The title of a printout's job: the last part of the path the file was
// started as, with control characters and bytes that are not UTF-8 turned
// into "?" and cut to kJobTitleLimit bytes at a character's start. Empty when
// there is no name to give.
std::string JobTitle(std::string_view startedAs);

// The argument list a spooler program (the path of lp or lpr) runs with: its
// own name, then the title in the option each of them reads it from (lp -t,
// lpr -T), as an argument of its own. Without a title the spooler names the
// job itself.
std::vector<std::string> SpoolerArguments(std::string_view program, std::string_view title);

}  // namespace vellorin::stub
