// Writing the confirmed record as the defaults file, and the end of the run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "format/defaults_record.h"

namespace vellorin::defaults {

// Always in the current directory: no drive, no folder.
inline constexpr std::string_view DefaultsFileName = "VELLORIN.DEF";

enum class SaveOutcome { Saved, CannotCreate };

// Why the defaults file cannot be written at path, in words ("the file is
// read-only"), with the system's error number for its reason (0: none).
struct WriteProblem {
  std::string What;
  int Error = 0;
};

// What stands in the way of writing the defaults file at path, looked at
// before anything is asked and again when saving: a folder, a device or a
// pipe by that name; a file without write permission, for anyone or for the
// user running the program, root included; a folder where no new file may
// be made. A link is followed to the file it names, which is what is written.
std::optional<WriteProblem> FindWriteProblem(const std::string& path);

// The problem in one line: "the file is read-only (Permission denied)".
std::string DescribeProblem(const WriteProblem& problem);

// Puts exactly the record's 21 bytes at path, or through the link at path
// into the file it names. A file that cannot be created there, or an
// earlier one that may not be written, gives CannotCreate with the reason
// in problem, and leaves the disk as it was. The bytes go to a new file
// beside the old one, which then takes its place, so a write or close that
// fails ends the run with the runtime error report and the earlier file is
// still whole.
// The file written, from the root, goes to writtenTo when it is given.
SaveOutcome SaveDefaultsRecord(const DefaultsRecord& record, const std::string& path,
                               WriteProblem* problem = nullptr, std::string* writtenTo = nullptr);

// Saves the record, restores the attribute found at start and the whole
// screen, and ends the run with exit code 0, saying in the shell where the
// file was written. When the file cannot be
// created, the two messages that say so and a line with the reason are
// written on the screen and, since the screen is given back when the run
// ends, again in the shell; the exit code is then 1.
[[noreturn]] void WriteDefaultsFileAndEnd(const DefaultsRecord& record, std::uint8_t startAttribute,
                                          const std::string& path = std::string(DefaultsFileName));

}  // namespace vellorin::defaults
