#include "viewer/printing/windows/spooler.h"

#include <winspool.h>

#include <vector>

#include "kit/console/wide_text.h"
#include "kit/console/windows_error.h"
#include "kit/screen.h"

namespace vellorin::stub {
namespace {

// The same places as the Linux spooler's start, write and end.
constexpr ErrorSite kSiteStart{0x0007, 0x0010};
constexpr ErrorSite kSiteWrite{0x0007, 0x0024};
constexpr ErrorSite kSiteEnd{0x0007, 0x0038};

// The job under way, for the exit procedure that deletes it when the run
// ends before the printout does.
SpoolerPrinter* gOpenJob = nullptr;

void AbandonOpenJob() {
  if (gOpenJob != nullptr) gOpenJob->Abandon();
}

// The name of the default printer; empty when there is none.
std::wstring DefaultPrinter() {
  DWORD size = 0;
  GetDefaultPrinterW(nullptr, &size);
  if (size == 0) return {};
  std::vector<wchar_t> name(size);
  if (!GetDefaultPrinterW(name.data(), &size)) return {};
  return name.data();
}

}  // namespace

SpoolerPrinter::SpoolerPrinter(const std::string& documentName) {
  static bool exitProcedureAdded = false;
  if (!exitProcedureAdded) {
    kit::AddExitProcedure(AbandonOpenJob);
    exitProcedureAdded = true;
  }
  std::wstring printer = DefaultPrinter();
  // Windows says "file not found" here, which would send the reader looking
  // for the wrong thing.
  if (printer.empty()) Fail(ErrorCode::DriveNotReady, kSiteStart, "There is no default printer.\n");
  if (!OpenPrinterW(printer.data(), &printer_, nullptr)) {
    printer_ = nullptr;
    Fail(ErrorCode::DriveNotReady, kSiteStart);
  }
  std::wstring name = wide::FromUtf8(documentName);
  wchar_t dataType[] = L"RAW";
  DOC_INFO_1W job{name.data(), nullptr, dataType};
  if (StartDocPrinterW(printer_, 1, reinterpret_cast<BYTE*>(&job)) == 0) Fail(ErrorCode::DriveNotReady, kSiteStart);
  jobStarted_ = true;
  gOpenJob = this;
}

SpoolerPrinter::~SpoolerPrinter() { Abandon(); }

void SpoolerPrinter::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WritePrinter(printer_, const_cast<char*>(bytes.data()), static_cast<DWORD>(bytes.size()), &written)) {
      Fail(ErrorCodeFromWindows(GetLastError()) == ErrorCode::DriveNotReady ? ErrorCode::DriveNotReady
                                                                           : ErrorCode::DeviceWriteFault,
           kSiteWrite);
    }
    if (written == 0) Fail(ErrorCode::DeviceWriteFault, kSiteWrite);
    bytes.remove_prefix(written);
  }
}

void SpoolerPrinter::Close() {
  if (!EndDocPrinter(printer_)) Fail(ErrorCode::DriveNotReady, kSiteEnd);
  jobStarted_ = false;
  ClosePrinter(printer_);
  printer_ = nullptr;
  gOpenJob = nullptr;
}

void SpoolerPrinter::Abandon() {
  if (gOpenJob == this) gOpenJob = nullptr;
  if (printer_ == nullptr) return;
  if (jobStarted_) {
    AbortPrinter(printer_);
    jobStarted_ = false;
  }
  ClosePrinter(printer_);
  printer_ = nullptr;
}

// The system's reason first, then the report, as a spooler's own message
// precedes it on Linux.
void SpoolerPrinter::Fail(ErrorCode code, ErrorSite site, std::string reason) {
  if (reason.empty()) reason = WindowsErrorMessage(GetLastError());
  Abandon();
  const int number = static_cast<int>(code);
  kit::Halt(number, reason + FormatRuntimeError(number, site) + "\n");
}

}  // namespace vellorin::stub
