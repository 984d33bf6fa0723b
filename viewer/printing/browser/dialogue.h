// A page's one printer: the browser's print dialogue. The printout goes to
// the page's script as UTF-8, line by line with its line ends and form
// feeds, and when it is whole the script lays its pages out for printing
// and opens the dialogue; the reader chooses the printer there.
#pragma once

#include <string_view>

#include "viewer/printing/printer.h"

namespace vellorin::stub {

class DialoguePrinter final : public Printer {
 public:
  // The job's title, which the dialogue shows and a PDF takes as its name.
  explicit DialoguePrinter(std::string_view title);
  // Hands the whole printout to the dialogue; the module waits until the
  // reader has closed it.
  void Close() override;
  // Opens no dialogue: the page drops what it was sent when the next
  // printout begins.
  void Cancel() override {}

 protected:
  void Send(std::string_view bytes) override;
};

// The browser knows no other kind of printer: both of the kinds a system's
// choice may make are the dialogue.
using SpoolerPrinter = DialoguePrinter;
using DevicePrinter = DialoguePrinter;

}  // namespace vellorin::stub
