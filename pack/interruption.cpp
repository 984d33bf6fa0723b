/*
 * Records the three signals in one process-wide flag while any InterruptionScope lives, so the
 * work can throw Interrupted at a point of its choosing and unwind before EndBySignal ends the
 * program by that same signal. A depth counter lets scopes nest: only the outermost one saves the
 * earlier handlers and later puts them back.
 */
#include "pack/interruption.h"

#include <signal.h>

#include <array>
#include <cerrno>
#include <cstdlib>

namespace vellorin::pack {
namespace {

constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t recordedSignal = 0;
int depth = 0;
std::array<struct sigaction, kSignals.size()> previous{};

extern "C" void RecordSignal(int signal) {
  recordedSignal = signal;
}

}  // namespace

InterruptionScope::InterruptionScope() {
  if (depth++ > 0) return;
  for (std::size_t k = 0; k < kSignals.size(); ++k) {
    sigaction(kSignals[k], nullptr, &previous[k]);
    if (previous[k].sa_handler == SIG_IGN) continue;
    struct sigaction record {};
    record.sa_handler = RecordSignal;
    sigemptyset(&record.sa_mask);
    record.sa_flags = 0;  // no SA_RESTART: a blocked read returns, and the work looks
    sigaction(kSignals[k], &record, nullptr);
  }
}

InterruptionScope::~InterruptionScope() {
  if (--depth > 0) return;
  for (std::size_t k = 0; k < kSignals.size(); ++k) sigaction(kSignals[k], &previous[k], nullptr);
}

void CheckInterruption() {
  if (recordedSignal != 0) throw Interrupted{recordedSignal};
}

bool RetryAfterSignal(int error) {
  if (error != EINTR) return false;
  CheckInterruption();
  return true;
}

void EndBySignal(int signal) {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(signal, &standard, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  // The signal may be blocked where this is called, and raise would then only leave it pending.
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  std::_Exit(128 + signal);  // should the signal not end it after all
}

}  // namespace vellorin::pack
