// Standard output as the plain text's destination: each system writes to it
// in its own way (posix/standard_output.cpp on Linux, windows/standard_output.cpp
// on Windows), with the same ends.
#pragma once

#include <string_view>

#include "kit/runtime_error.h"

namespace vellorin::stub {

// Writes all of bytes. A reader that has gone away (a pager quit early)
// ends the run with code 0, as it would end a pager; any other failure ends
// it with the runtime error report naming site.
void WriteStandardOutput(std::string_view bytes, ErrorSite site);

}  // namespace vellorin::stub
