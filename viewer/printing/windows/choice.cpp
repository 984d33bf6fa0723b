// The printer on Windows: VELLORIN_PRINTER names a file, a port such as
// LPT1 or a shared printer \\server\queue, which get the printer's own
// bytes; "spooler", or nothing set when the viewer was built for the
// spooler, is the reader's default printer.
#include "viewer/printing/choice.h"

#include <cwchar>
#include <string_view>

#include "kit/console/wide_text.h"
#include "viewer/printing/built_in_destination.h"
#include "viewer/printing/destination.h"
#include "viewer/stub.h"

namespace vellorin::stub {
namespace {

// The setting in force, in UTF-8: the environment's value when it is set and
// not empty, else the build-time one.
std::string Setting() {
  const wchar_t* value = _wgetenv(L"VELLORIN_PRINTER");
  if (value != nullptr && *value != L'\0') return wide::ToUtf8(value);
  return PrinterDevicePath();
}

// The job's name: the last part of the path the document was started from.
std::string DocumentName(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// The job is named after the program file itself: on Windows the path it
// was started from may lack the ".exe" the reader sees in the folder.
void OpenChosenPrinter(ChosenPrinter& printer, std::string_view /*startedAs*/) {
  const std::string setting = Setting();
  if (setting == kSpoolerSetting) {
    printer.Spooler.emplace(DocumentName(Stub().Image.ExePath));
  } else {
    printer.Device.emplace(setting);
  }
}

}  // namespace vellorin::stub
