// Standard output as the plain text's destination, and standard error for
// the messages of a file that does not open: each system writes to them in
// its own way (posix/standard_output.cpp on Linux, windows/standard_output.cpp
// on Windows), with the same ends.
#pragma once

#include <string_view>

#include "kit/runtime_error.h"

namespace vellorin::stub {

// Writes all of bytes. A reader that has gone away (a pager quit early)
// ends the run with code 0, as it would end a pager; any other failure ends
// it with the runtime error report naming site.
void WriteStandardOutput(std::string_view bytes, ErrorSite site);

// Writes a message line (ASCII) to standard error, where a script or a
// reader looks for why the file did not open; nothing is said when it
// cannot be written.
void WriteStandardError(std::string_view line);

}  // namespace vellorin::stub
