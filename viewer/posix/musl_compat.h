// Included before everything else when the viewer is built against musl,
// whose headers lack two things that libstdc++'s headers and the printer
// spooler ask of the C library. Nothing here changes behaviour.
#pragma once

#include <locale.h>
#include <sys/syscall.h>
#include <unistd.h>

// libstdc++'s headers, configured for glibc, name the locale type by
// glibc's internal name.
typedef locale_t __locale_t;

#ifdef __cplusplus
// musl declares no wrapper for the close_range call; the kernel has had it
// since 5.9, and the spooler falls back to closing one by one when it fails.
inline int close_range(unsigned first, unsigned last, int flags) {
  return static_cast<int>(syscall(SYS_close_range, first, last, flags));
}
#endif
