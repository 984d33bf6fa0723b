// The reader's default printer through the Windows print spooler: one job
// named after the document, its data type RAW, so the printer gets the very
// bytes it would get on its port. RAW is the one data type that carries all
// 256 characters of code page 437 to the printer unchanged, and a printer
// that prints text prints them in that code page, its own; TEXT would have
// the print processor read the bytes in the system's ANSI code page and draw
// them with a font of its choice, which turns every box-drawing, shading and
// Greek character, and every accented letter, into another glyph.
//
// A printout cancelled or broken off (Esc, Ctrl-Break, a runtime error, the
// window closed) deletes its job before the spooler prints any of it: no
// half job reaches the printer.
#pragma once

#include <windows.h>

#include <string>

#include "kit/runtime_error.h"
#include "viewer/printing/printer.h"

namespace vellorin::stub {

class SpoolerPrinter final : public Printer {
 public:
  // Starts a job called documentName on the default printer. No default
  // printer, or one that takes no job, ends the run as a printer that is not
  // ready, with the system's reason in the shell.
  explicit SpoolerPrinter(const std::string& documentName);
  ~SpoolerPrinter() override;
  // Ends the job, which the spooler then prints.
  void Close() override;
  // Deletes the job: the spooler prints none of it.
  void Cancel() override { Abandon(); }
  // Deletes the job and lets go of the printer; safe to call more than once.
  void Abandon();

 protected:
  void Send(std::string_view bytes) override;

 private:
  // Ends the run with the report, after the reason (the system's words for
  // the last failure when none is given).
  [[noreturn]] void Fail(ErrorCode code, ErrorSite site, std::string reason = {});

  HANDLE printer_ = nullptr;
  bool jobStarted_ = false;
};

}  // namespace vellorin::stub
