#include "viewer/printing/windows/device.h"

#include "kit/console/wide_text.h"
#include "kit/console/windows_error.h"
#include "kit/screen.h"

namespace vellorin::stub {
namespace {

// The same places as the Linux device printer's open, write and close.
constexpr ErrorSite kSiteOpen{0x0007, 0x0010};
constexpr ErrorSite kSiteWrite{0x0007, 0x0024};
constexpr ErrorSite kSiteClose{0x0007, 0x0038};

[[noreturn]] void Fail(ErrorSite site) { kit::RuntimeError(ErrorCodeFromWindows(GetLastError()), site); }

// A port or a shared printer is opened as it is; a path that names nothing
// yet becomes a plain file, and a plain file is written from its start.
// Device names such as LPT1 never become files, so an absent printer fails
// as "file not found".
HANDLE OpenForWriting(const std::wstring& path) {
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    if (GetLastError() != ERROR_FILE_NOT_FOUND) return handle;
    return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
  }
  if (GetFileType(handle) == FILE_TYPE_DISK && !SetEndOfFile(handle)) {
    const DWORD error = GetLastError();
    CloseHandle(handle);
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

}  // namespace

DevicePrinter::DevicePrinter(const std::string& path) {
  handle_ = OpenForWriting(wide::FromUtf8(path));
  if (handle_ == INVALID_HANDLE_VALUE) Fail(kSiteOpen);
  port_ = GetFileType(handle_) == FILE_TYPE_CHAR;
}

// Closes a printer the run left open, without a report.
DevicePrinter::~DevicePrinter() {
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
}

// Writes every byte at once; a write that takes none of them is a short
// write, 101.
void DevicePrinter::Send(std::string_view bytes) {
  if (handle_ == INVALID_HANDLE_VALUE) kit::RuntimeError(ErrorCode::FileNotOpen, kSiteWrite);
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) Fail(kSiteWrite);
    if (written == 0) kit::RuntimeError(ErrorCode::DiskWriteError, kSiteWrite);
    bytes.remove_prefix(written);
  }
}

// A port has printed what it was sent; a file keeps it.
void DevicePrinter::Cancel() {
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
}

void DevicePrinter::Close() {
  const HANDLE handle = handle_;
  handle_ = INVALID_HANDLE_VALUE;
  if (handle == INVALID_HANDLE_VALUE) kit::RuntimeError(ErrorCode::FileNotOpen, kSiteClose);
  if (!CloseHandle(handle)) Fail(kSiteClose);
}

}  // namespace vellorin::stub
