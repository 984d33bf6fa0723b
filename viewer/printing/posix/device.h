// The printer on a port: a device, a named pipe or a plain file standing in
// for one, written with POSIX calls. It gets the printer's own bytes.
#pragma once

#include <signal.h>

#include <string>
#include <string_view>

#include "viewer/printing/printer.h"

namespace vellorin::stub {

// The printer device, or a plain file standing in for it.
class DevicePrinter final : public Printer {
 public:
  // Opens path for writing; a failure ends the run with the runtime error report.
  explicit DevicePrinter(const std::string& path);
  ~DevicePrinter() override;
  void Close() override;
  void Cancel() override;
  bool Paced() const override { return characterDevice_; }

 protected:
  void Send(std::string_view bytes) override;

 private:
  int Release();

  int fd_ = -1;
  bool characterDevice_ = false;
  struct sigaction savedPipeAction_ {};
  struct sigaction savedSizeAction_ {};
};

}  // namespace vellorin::stub
