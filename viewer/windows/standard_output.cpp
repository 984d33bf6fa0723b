// Standard output on Windows: the handle written as it is, so the bytes are
// the very bytes the Linux viewer writes (no line end turned into CR LF).
#include <windows.h>

#include "kit/console/windows_error.h"
#include "kit/screen.h"
#include "viewer/standard_output.h"

namespace vellorin::stub {

void WriteStandardOutput(std::string_view bytes, ErrorSite site) {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(output, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
      const DWORD error = GetLastError();
      // A pipe whose reader has gone is broken, being closed or no longer connected.
      if (error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED) {
        kit::Halt(0);
      }
      kit::RuntimeError(ErrorCodeFromWindows(error), site);
    }
    bytes.remove_prefix(written);
  }
}

// The console takes the ASCII bytes as they are, in any code page.
void WriteStandardError(std::string_view line) {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
  while (!line.empty()) {
    DWORD written = 0;
    if (!WriteFile(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) || written == 0) return;
    line.remove_prefix(written);
  }
}

}  // namespace vellorin::stub
