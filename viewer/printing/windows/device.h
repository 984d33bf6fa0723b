// The printer as a file on Windows: a printer port (LPT1), a shared printer
// (\\server\queue) or a plain file standing in for one. It gets the
// printer's own bytes, code page 437, as a printer on a port expects them.
#pragma once

#include <windows.h>

#include <string>

#include "viewer/printing/printer.h"

namespace vellorin::stub {

class DevicePrinter final : public Printer {
 public:
  // Opens path (UTF-8) for writing; a failure ends the run with the runtime
  // error report.
  explicit DevicePrinter(const std::string& path);
  ~DevicePrinter() override;
  void Close() override;
  void Cancel() override;
  bool Paced() const override { return port_; }

 protected:
  void Send(std::string_view bytes) override;

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  bool port_ = false;  // a character device: LPT1, COM1
};

}  // namespace vellorin::stub
