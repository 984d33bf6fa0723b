// The reader's default printer through the Windows print spooler: one job
// named after the document, its data type RAW, so the printer gets the very
// bytes it would get on its port. RAW is the one data type that carries all
// 256 characters of code page 437 to the printer unchanged, and a printer
// that prints text prints them in that code page, its own; TEXT would have
// the print processor read the bytes in the system's ANSI code page and draw
// them with a font of its choice, which turns every box-drawing, shading and
// Greek character, and every accented letter, into another glyph.
//
// The spooler is handed the printout only once it is complete: the lines go
// to a temporary file that the system deletes when it is closed, however the
// run ends, and the job is started and written from it when the printout is
// closed. A printout cancelled or broken off (Esc, Ctrl-Break, a runtime
// error, the window closed) never becomes a job, whether or not a spooler
// drops the job of an aborted document.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "kit/runtime_error.h"
#include "viewer/printing/printer.h"

namespace vellorin::stub {

class SpoolerPrinter final : public Printer {
 public:
  // Opens the default printer for a job called documentName. No default
  // printer, or one that cannot be opened, ends the run as a printer that is
  // not ready, with the system's reason in the shell.
  explicit SpoolerPrinter(const std::string& documentName);
  ~SpoolerPrinter() override;
  // Starts the job, writes the whole printout into it and ends it; the
  // spooler then prints it.
  void Close() override;
  // Drops the printout: no job is started.
  void Cancel() override { Abandon(); }
  // Deletes a job under way, drops the printout and lets go of the printer;
  // safe to call more than once.
  void Abandon();

 protected:
  void Send(std::string_view bytes) override;

 private:
  void Flush();
  void WriteJob(const char* bytes, DWORD count);
  // Ends the run with the report, after the reason (the system's words for
  // the last failure when none is given).
  [[noreturn]] void Fail(ErrorCode code, ErrorSite site, std::string reason = {});

  std::wstring name_;
  HANDLE printer_ = nullptr;
  HANDLE spool_ = INVALID_HANDLE_VALUE;  // the printout until it is complete
  std::string pending_;                  // lines not yet written to it
  bool jobStarted_ = false;
};

}  // namespace vellorin::stub
