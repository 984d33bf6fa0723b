// Ctrl-C, SIGTERM and SIGHUP while the packing tool works. The handler only
// records the signal; the work looks at the record between its steps and at
// every system call the signal cuts short, and unwinds: a temporary file is
// removed, a terminal gets its echo back, and the tool then ends by the same
// signal, as the shell expects of a program stopped by it.
#pragma once

namespace vellorin::pack {

// Thrown where the work notices a recorded signal.
struct Interrupted {
  int Signal;
};

// While one lives, the three signals are recorded instead of ending the
// program, and the system calls they cut short return EINTR. A signal the
// program was started ignoring stays ignored. Scopes may nest; the outermost
// one restores what was there before.
class InterruptionScope {
 public:
  InterruptionScope();
  InterruptionScope(const InterruptionScope&) = delete;
  InterruptionScope& operator=(const InterruptionScope&) = delete;
  ~InterruptionScope();
};

// Throws Interrupted when a signal has been recorded.
void CheckInterruption();

// For a loop around a system call that failed: true when it was only cut
// short by a signal that does not end the work, so the call is made again;
// throws Interrupted when a signal ends it; false for a real failure.
bool RetryAfterSignal(int error);

// Once everything is undone: ends the program by the signal.
[[noreturn]] void EndBySignal(int signal);

}  // namespace vellorin::pack
