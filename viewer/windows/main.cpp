// The viewer of a self-displaying file on Windows: the same stub as on
// Linux, started from the wide command line, finding its appended blocks
// behind its PE program and showing them on the console.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "format/block_file.h"
#include "format/pe_length.h"
#include "kit/console/backend.h"
#include "kit/console/wide_text.h"
#include "kit/screen.h"
#include "viewer/stub.h"

namespace vellorin {
struct WindowsVersionNote;
extern const WindowsVersionNote kWindowsVersionNote;
}  // namespace vellorin

namespace {

using namespace vellorin;

constexpr ErrorSite kSiteOwnLength{0x0001, 0x0003};
constexpr ErrorSite kSiteOwnOpen{0x0001, 0x0004};
constexpr ErrorSite kSiteOwnRead{0x0001, 0x0005};

// The running program's own file, whatever its name, its folder or the
// length of its path.
std::string OwnPath() {
  std::wstring path(MAX_PATH, L'\0');
  while (true) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) kit::RuntimeError(ErrorCode::FileNotFound, kSiteOwnOpen);
    if (length < path.size()) {
      path.resize(length);
      return wide::ToUtf8(path);
    }
    path.resize(path.size() * 2);
  }
}

std::int64_t OwnLength(const std::string& self) {
  BlockFile file;
  if (const int err = file.Open(self); err != 0) kit::RuntimeErrorFromErrno(err, kSiteOwnOpen);
  const std::int64_t size = file.Size(kSiteOwnRead);
  const auto length = PeFileLength(size, [&file](std::uint64_t offset, std::span<std::uint8_t> buffer) {
    file.Seek(static_cast<std::int64_t>(offset), kSiteOwnRead);
    return file.Read(buffer.data(), buffer.size(), kSiteOwnRead) == buffer.size();
  });
  file.CloseIgnoringErrors();
  if (!length) kit::RuntimeError(ErrorCode::ReadPastEnd, kSiteOwnLength);
  return *length;
}

// The keyboard: standard input when it is the console, else the console's
// own input, so keys are read even with input redirected.
HANDLE ConsoleKeyboard() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (input != nullptr && input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode)) return input;
  return CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, 0, nullptr);
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

bool NoColourRequested() {
  const wchar_t* value = _wgetenv(L"NO_COLOR");
  return value != nullptr && *value != L'\0';
}

}  // namespace

// The arguments come from the wide command line as the C runtime splits it,
// and are taken as UTF-8, as a Linux shell hands them over: a password
// typed on Windows is the same bytes as the one the file was packed with.
int wmain(int argc, wchar_t** wargv) {
  // The version note is read by the packing tool only; this keeps it linked.
  [[maybe_unused]] const void* volatile versionNote = &kWindowsVersionNote;
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE keyboard = ConsoleKeyboard();
  // The screen is drawn only on the console, with a keyboard to read;
  // anywhere else (a file, a pipe) the text is written plainly.
  const bool plain = !IsConsole(output) || keyboard == INVALID_HANDLE_VALUE;
  kit::ConsoleBackend console(keyboard, output, NoColourRequested());
  console.SetBeforeCloseEnd(kit::RunExitProcedures);
  kit::Start(console);

  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(wide::ToUtf8(wargv[i]));
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);

  const std::string self = OwnPath();
  stub::RunStub({self, OwnLength(self), plain, {}}, argc, argv.data());
}
