// A printer that is a program: the system's print spooler (lp, lpr) or a
// command line of the reader's, fed the printout on its standard input in
// UTF-8, as Linux programs read text.
//
// The program sees none of the terminal: it runs in a session of its own,
// every other descriptor is closed, and its output and errors go to a pipe
// that the stub drains while it writes, so it never draws on the screen and
// never blocks on a full pipe. A spooler queues its job when its input ends,
// so a printout that is broken off (Ctrl-Break, a runtime error, the stub's
// own death) kills it first: no half job reaches the printer.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>
#include <string_view>

#include "kit/runtime_error.h"
#include "viewer/printing/printer.h"

namespace vellorin::stub {

class SpoolerPrinter final : public Printer {
 public:
  // Starts program with the null-terminated argument list argv (argv[0]
  // names it in messages). A program that cannot be run fails as a spooler
  // does, with the reason as its message, once the child has ended.
  SpoolerPrinter(const char* program, const char* const* argv);
  // Kills a spooler that has not been given the end of the printout.
  ~SpoolerPrinter() override;
  // Ends the printout and waits for the spooler; one that fails or dies of a
  // signal is a printer that is not ready, and what it said is shown in the
  // shell after the end.
  void Close() override;
  // Kills the spooler and its children before they see the end of their
  // input, and lets go of everything. Safe to call more than once.
  void Abandon();

 protected:
  void Send(std::string_view bytes) override;

 private:
  void Start(const char* program, const char* const* argv);
  void TakeSignals();
  void DrainOutput();
  int WaitForEnd();
  void Finish();
  void Say(const char* text);
  void Release();
  [[noreturn]] void Fail(ErrorCode code, ErrorSite site);
  [[noreturn]] void StoppedReading();

  std::string name_;  // the program's name, for messages
  pid_t pid_ = -1;    // the spooler until it has been waited for
  int input_ = -1;    // the write end of its standard input
  int output_ = -1;   // the read end of its standard output and error
  std::string said_;  // the start of what it wrote, shown after a failure
  bool signalsSet_ = false;
  struct sigaction savedPipeAction_ {};
  struct sigaction savedChildAction_ {};
};

// What a program wrote, made fit to stand in the shell: UTF-8 turned into
// the screen's code page where it can be (else "?"), control characters
// other than line end and tab left out, a line end at the end.
std::string SpoolerMessage(std::string_view said);

}  // namespace vellorin::stub
