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

// The printout goes to its file, and from there to the job, in pieces of
// about this size.
constexpr std::size_t kPieceSize = 64 * 1024;

// The printout under way, for the exit procedure that drops it when the run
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

// A file in the user's temporary folder that the system deletes when its
// one handle is closed, also when the process ends without closing it.
HANDLE OpenSpoolFile() {
  wchar_t folder[MAX_PATH + 1];
  wchar_t path[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"vel", 0, path) == 0) {
    return INVALID_HANDLE_VALUE;
  }
  const HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) DeleteFileW(path);
  return file;
}

}  // namespace

SpoolerPrinter::SpoolerPrinter(const std::string& documentName) : name_(wide::FromUtf8(documentName)) {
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
  spool_ = OpenSpoolFile();
  if (spool_ == INVALID_HANDLE_VALUE) kit::RuntimeError(ErrorCodeFromWindows(GetLastError()), kSiteStart);
  gOpenJob = this;
}

SpoolerPrinter::~SpoolerPrinter() { Abandon(); }

void SpoolerPrinter::Send(std::string_view bytes) {
  if (spool_ == INVALID_HANDLE_VALUE) kit::RuntimeError(ErrorCode::FileNotOpen, kSiteWrite);
  pending_.append(bytes);
  if (pending_.size() >= kPieceSize) Flush();
}

// Writes what is pending into the printout's file; a disk that takes no
// more fails as a file would.
void SpoolerPrinter::Flush() {
  std::string_view bytes = pending_;
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(spool_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
      kit::RuntimeError(ErrorCodeFromWindows(GetLastError()), kSiteWrite);
    }
    if (written == 0) kit::RuntimeError(ErrorCode::DiskWriteError, kSiteWrite);
    bytes.remove_prefix(written);
  }
  pending_.clear();
}

// The printout is complete: the job is started, written from its file and
// ended, and the spooler prints it.
void SpoolerPrinter::Close() {
  if (spool_ == INVALID_HANDLE_VALUE) kit::RuntimeError(ErrorCode::FileNotOpen, kSiteEnd);
  Flush();
  if (SetFilePointer(spool_, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) {
    kit::RuntimeError(ErrorCodeFromWindows(GetLastError()), kSiteEnd);
  }
  wchar_t dataType[] = L"RAW";
  DOC_INFO_1W job{name_.data(), nullptr, dataType};
  if (StartDocPrinterW(printer_, 1, reinterpret_cast<BYTE*>(&job)) == 0) Fail(ErrorCode::DriveNotReady, kSiteStart);
  jobStarted_ = true;
  std::vector<char> piece(kPieceSize);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(spool_, piece.data(), static_cast<DWORD>(piece.size()), &got, nullptr)) {
      kit::RuntimeError(ErrorCodeFromWindows(GetLastError()), kSiteEnd);
    }
    if (got == 0) break;
    WriteJob(piece.data(), got);
  }
  if (!EndDocPrinter(printer_)) Fail(ErrorCode::DriveNotReady, kSiteEnd);
  jobStarted_ = false;
  Abandon();
}

void SpoolerPrinter::WriteJob(const char* bytes, DWORD count) {
  while (count > 0) {
    DWORD written = 0;
    if (!WritePrinter(printer_, const_cast<char*>(bytes), count, &written)) {
      Fail(ErrorCodeFromWindows(GetLastError()) == ErrorCode::DriveNotReady ? ErrorCode::DriveNotReady
                                                                           : ErrorCode::DeviceWriteFault,
           kSiteWrite);
    }
    if (written == 0) Fail(ErrorCode::DeviceWriteFault, kSiteWrite);
    bytes += written;
    count -= written;
  }
}

void SpoolerPrinter::Abandon() {
  if (gOpenJob == this) gOpenJob = nullptr;
  if (spool_ != INVALID_HANDLE_VALUE) CloseHandle(spool_);
  spool_ = INVALID_HANDLE_VALUE;
  pending_.clear();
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
