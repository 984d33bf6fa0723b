// A printer that is a program: the system's print spooler (lp, lpr) or a
// command line of the reader's, fed the printout on its standard input in
// UTF-8, as Linux programs read text.
//
// The program is handed the printout only once it is complete: the lines go
// to a temporary file that no folder lists (it is gone with its last
// descriptor, however the run ends), and the program is started on it when
// the printout is closed. A spooler queues a job as soon as it starts
// reading, even an empty one; started only on a complete printout, it never
// queues a cancelled or broken one, and a printout runs at the speed of the
// disk instead of the spooler's.
//
// The program sees none of the terminal: it runs in a session of its own,
// every other descriptor is closed, and its output and errors go to a pipe
// that the stub drains while it waits, so it never draws on the screen and
// never blocks on a full pipe.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "kit/runtime_error.h"
#include "viewer/printing/printer.h"

namespace vellorin::stub {

class SpoolerPrinter final : public Printer {
 public:
  // A printout for program with the null-terminated argument list argv
  // (argv[0] names it in messages); the program is not started yet. A
  // temporary file that cannot be made ends the run with the report.
  SpoolerPrinter(const char* program, const char* const* argv);
  ~SpoolerPrinter() override;
  // Starts the program on the complete printout and waits for it; one that
  // fails, dies of a signal or cannot be run is a printer that is not ready,
  // one that ends without reading it all a write fault, and what it said is
  // shown in the shell after the end. Ctrl-Break while it runs ends the run
  // and leaves the program to finish.
  void Close() override;
  // Drops the printout: the program is never started.
  void Cancel() override;
  // What an end of the run does with the printer: a printout not yet handed
  // over is dropped; a program that has it complete is left to queue it.
  // Safe to call more than once.
  void Abandon();

 protected:
  void Send(std::string_view bytes) override;

 private:
  void Flush();
  void Start();
  void DrainOutput();
  int WaitForEnd();
  void Say(const char* text);
  void Release();
  [[noreturn]] void Fail(ErrorCode code, ErrorSite site);

  std::string program_;            // the program's path
  std::vector<std::string> argv_;  // its arguments, its name first
  int spool_ = -1;                 // the temporary file of the printout
  bool handedOver_ = false;        // the program has been started on it
  std::string pending_;            // lines not yet written to it
  pid_t pid_ = -1;                 // the program until it has been waited for
  int output_ = -1;                // the read end of its standard output and error
  std::string said_;               // the start of what it wrote, shown after a failure
  bool signalsSet_ = false;
  struct sigaction savedSizeAction_ {};
  struct sigaction savedChildAction_ {};
};

// What a program wrote, made fit to stand in the shell: UTF-8 turned into
// the screen's code page where it can be (else "?"), control characters
// other than line end and tab left out, a line end at the end.
std::string SpoolerMessage(std::string_view said);

}  // namespace vellorin::stub
