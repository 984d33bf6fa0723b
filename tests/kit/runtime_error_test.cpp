/*
 * Checks two runtime-error helpers. The report line gives the code as three decimal digits and the
 * segment and offset as four upper-case hex digits. The errno table maps errno values to error
 * codes, and some errno values share one code.
 */
#include "kit/runtime_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace vellorin {
namespace {

TEST(RuntimeError, ReportLine) {
  EXPECT_EQ(FormatRuntimeError(2, {0x0001, 0x0012}), "Runtime error 002 at 0001:0012.");
  EXPECT_EQ(FormatRuntimeError(203, {0xABCD, 0x00EF}), "Runtime error 203 at ABCD:00EF.");
}

TEST(RuntimeError, ErrnoTable) {
  struct Case {
    int err;
    ErrorCode code;
  };
  const Case cases[] = {
      {ENOENT, ErrorCode::FileNotFound},   {ENOTDIR, ErrorCode::PathNotFound},
      {EMFILE, ErrorCode::TooManyOpenFiles}, {EACCES, ErrorCode::AccessDenied},
      {EPERM, ErrorCode::AccessDenied},    {EBADF, ErrorCode::InvalidHandle},
      {ENOSPC, ErrorCode::DiskWriteError}, {ENXIO, ErrorCode::DriveNotReady},
      {ENODEV, ErrorCode::DriveNotReady},  {EPIPE, ErrorCode::DeviceWriteFault},
      {EIO, ErrorCode::HardwareFailure},   {ENOMEM, ErrorCode::OutOfMemory}};
  // The errno value goes into the failure message, so a broken row can be told apart from the
  // others.
  for (const Case& c : cases) EXPECT_EQ(ErrorCodeFromErrno(c.err), c.code) << c.err;
}

}  // namespace
}  // namespace vellorin
