// Writing the confirmed record as the defaults file, and the end of the run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/defaults_record.h"

namespace vellorin::defaults {

// Always in the current directory: no drive, no folder.
inline constexpr std::string_view DefaultsFileName = "VELLORIN.DEF";

enum class SaveOutcome { Saved, CannotCreate };

// Puts exactly the record's 21 bytes at path. A file that cannot be created
// there, or an earlier one that may not be written, gives CannotCreate and
// leaves the disk as it was. The bytes go to a new file beside the old one,
// which then takes its place, so a write or close that fails ends the run
// with the runtime error report and the earlier file is still whole.
SaveOutcome SaveDefaultsRecord(const DefaultsRecord& record, const std::string& path);

// Saves the record, restores the attribute found at start and the whole
// screen, and ends the run with exit code 0. When the file cannot be
// created, the two messages that say so are written on the screen and,
// since the screen is given back when the run ends, again in the shell.
[[noreturn]] void WriteDefaultsFileAndEnd(const DefaultsRecord& record, std::uint8_t startAttribute,
                                          const std::string& path = std::string(DefaultsFileName));

}  // namespace vellorin::defaults
