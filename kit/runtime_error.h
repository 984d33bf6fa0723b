// Runtime error codes, the places of failure that a report names, and the
// one table that turns a Linux errno into the code users see.
#pragma once

#include <cstdint>
#include <string>

namespace vellorin {

// Codes of the runtime error report.
enum class ErrorCode : int {
  FileNotFound = 2,
  PathNotFound = 3,
  TooManyOpenFiles = 4,
  AccessDenied = 5,
  InvalidHandle = 6,
  ReadPastEnd = 100,    // a block read got fewer bytes than it asked for
  DiskWriteError = 101, // a short write, or the disk is full
  FileNotOpen = 103,
  WriteProtected = 150,
  DriveNotReady = 152,
  DeviceWriteFault = 160,
  DeviceReadFault = 161,
  HardwareFailure = 162,
  OutOfMemory = 203,
};

// A place of failure, printed as XXXX:XXXX. Each call site that can fail has
// its own constant, so a report tells a maintainer exactly where it came from.
struct ErrorSite {
  std::uint16_t Segment;
  std::uint16_t Offset;
};

// Maps errno of a failed file or device call to the code of the report.
ErrorCode ErrorCodeFromErrno(int err);

// "Runtime error 100 at 0001:0020." (without the line end).
std::string FormatRuntimeError(int code, ErrorSite site);

}  // namespace vellorin
