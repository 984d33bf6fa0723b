#include "kit/runtime_error.h"

#include <cerrno>
#include <cstdio>

namespace vellorin {

ErrorCode ErrorCodeFromErrno(int err) {
  switch (err) {
    case ENOENT: return ErrorCode::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return ErrorCode::PathNotFound;
    case EMFILE:
    case ENFILE: return ErrorCode::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY: return ErrorCode::AccessDenied;
    case EBADF: return ErrorCode::InvalidHandle;
    case ENOSPC:
    case EFBIG:
#ifdef EDQUOT  // Windows has no disk quotas in its C runtime
    case EDQUOT:
#endif
      return ErrorCode::DiskWriteError;
    case EROFS: return ErrorCode::WriteProtected;
    // A device that is absent or switched off is "not ready"; a printer that
    // went away in the middle of a page is a write fault.
    case ENXIO:
    case ENODEV:
    case EBUSY: return ErrorCode::DriveNotReady;
    case EPIPE: return ErrorCode::DeviceWriteFault;
    case ENOMEM: return ErrorCode::OutOfMemory;
    default: return ErrorCode::HardwareFailure;  // EIO and everything unforeseen
  }
}

std::string FormatRuntimeError(int code, ErrorSite site) {
  char line[48];
  std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.", code % 1000,
                static_cast<unsigned>(site.Segment), static_cast<unsigned>(site.Offset));
  return line;
}

}  // namespace vellorin
