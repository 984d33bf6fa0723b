/*
 * Maps Windows error codes onto the kit's ErrorCode kinds, several codes folding into one, and
 * turns the system's message for a code into a single line of code page 437 text.
 */
#include "kit/console/windows_error.h"

#include "kit/text/cp437.h"

namespace vellorin {

ErrorCode ErrorCodeFromWindows(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND: return ErrorCode::FileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BAD_NETPATH:
    // Bad names, names that are too long and unreachable network paths all count as a path not
    // found.
    case ERROR_BAD_NET_NAME: return ErrorCode::PathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES: return ErrorCode::TooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return ErrorCode::AccessDenied;
    case ERROR_INVALID_HANDLE: return ErrorCode::InvalidHandle;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ErrorCode::DiskWriteError;
    case ERROR_WRITE_PROTECT: return ErrorCode::WriteProtected;
    // A printer that is absent, switched off, paused or unknown is "not
    // ready"; one that went away in the middle of a page is a write fault.
    case ERROR_NOT_READY:
    case ERROR_OUT_OF_PAPER:
    case ERROR_PRINTER_DELETED:
    case ERROR_INVALID_PRINTER_NAME:
    case ERROR_PRINTQ_FULL:
    case ERROR_BUSY: return ErrorCode::DriveNotReady;
    case ERROR_WRITE_FAULT:
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: return ErrorCode::DeviceWriteFault;
    case ERROR_READ_FAULT: return ErrorCode::DeviceReadFault;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ErrorCode::OutOfMemory;
    // Any code not listed counts as a hardware failure.
    default: return ErrorCode::HardwareFailure;
  }
}

std::string WindowsErrorMessage(DWORD error) {
  wchar_t text[512];
  // On failure FormatMessageW gives length 0, so the result is empty, with no newline.
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                                      0, text, sizeof text / sizeof text[0], nullptr);
  std::string line;
  for (DWORD i = 0; i < length; ++i) {
    const wchar_t c = text[i];
    if (c == L'\r' || c == L'\n') {
      if (!line.empty() && line.back() != ' ') line.push_back(' ');
      continue;
    }
    if (c < L' ') continue;
    // A character with no code page 437 byte becomes '?'.
    line.push_back(static_cast<char>(cp437::FromUnicode(c).value_or('?')));
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line.empty() ? line : line + "\n";
}

}  // namespace vellorin
