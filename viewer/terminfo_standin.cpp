// TEMPORARY: stands in for the terminfo library in the static viewers until
// the viewer reads compiled terminfo entries itself. The terminfo library
// cannot be linked into a static program, so here every terminal is one
// without an entry: setupterm fails and the viewer writes its text plainly.
// Remove this file, and its use in the static viewer build, once the
// reader is in.
#include <term.h>

namespace {

// The library's two results.
constexpr int kOk = 0;
constexpr int kErr = -1;

}  // namespace

TERMINAL* cur_term = nullptr;

int setupterm(const char*, int, int* error) {
  // 0 is "no entry for this terminal" to the library's callers.
  if (error != nullptr) *error = 0;
  return kErr;
}

int del_curterm(TERMINAL*) { return kOk; }
int tigetflag(const char*) { return -1; }
int tigetnum(const char*) { return -2; }
char* tigetstr(const char*) { return reinterpret_cast<char*>(-1); }
char* tiparm(const char*, ...) { return nullptr; }
