// Windows failures as the codes of the runtime error report, and the
// system's own words for them. Most of the report's codes are the very
// numbers Windows gives the same failures.
#pragma once

#include <windows.h>

#include <string>

#include "kit/runtime_error.h"

namespace vellorin {

ErrorCode ErrorCodeFromWindows(DWORD error);

// The system's description of error, in code page 437 for the shell, one
// line ended by a line end; empty when the system has none.
std::string WindowsErrorMessage(DWORD error);

}  // namespace vellorin
