#include "defaults/defaults_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "common/screen_kit.h"

namespace vellorin::defaults {
namespace {

constexpr ErrorSite kSiteMode{0x0002, 0x0108};
constexpr ErrorSite kSiteWrite{0x0002, 0x0110};
constexpr ErrorSite kSiteSync{0x0002, 0x0118};
constexpr ErrorSite kSiteClose{0x0002, 0x0120};
constexpr ErrorSite kSiteRename{0x0002, 0x0128};

constexpr std::string_view kCannotWrite = "Unable to write file VELLORIN.DEF.";
constexpr std::string_view kOutOfSpace = "You may be out of disk space.";

// What a plain create would give a new file: everything the umask allows.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Whether the file at path may be replaced, and the mode its replacement keeps.
struct Target {
  bool Replaceable;
  mode_t Mode;
};

// An earlier file that cannot be opened for writing refuses, as a create
// over it would; a missing one is for the create to judge.
Target ExamineTarget(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {errno == ENOENT, NewFileMode()};
  struct stat status {};
  const bool known = fstat(fd, &status) == 0;
  close(fd);
  return {true, known ? (status.st_mode & 07777) : NewFileMode()};
}

// The new file goes, and the run ends with the report of what failed.
[[noreturn]] void FailAfterCreate(const std::string& newPath, ErrorCode code, ErrorSite site) {
  unlink(newPath.c_str());
  kit::RuntimeError(code, site);
}

// The same, for a failure that errno names.
[[noreturn]] void FailAfterCreate(const std::string& newPath, int err, ErrorSite site) {
  unlink(newPath.c_str());
  kit::RuntimeErrorFromErrno(err, site);
}

// One write of the 21 bytes, made durable, then the close; any failure ends the run.
void FillNewFile(int fd, const std::string& newPath, const DefaultsRecord& record, mode_t mode) {
  if (fchmod(fd, mode) != 0) FailAfterCreate(newPath, errno, kSiteMode);
  const ssize_t written = write(fd, &record, sizeof record);
  if (written < 0) FailAfterCreate(newPath, errno, kSiteWrite);
  if (static_cast<std::size_t>(written) != sizeof record) {
    FailAfterCreate(newPath, ErrorCode::DiskWriteError, kSiteWrite);
  }
  if (fsync(fd) != 0) FailAfterCreate(newPath, errno, kSiteSync);
  if (close(fd) != 0) FailAfterCreate(newPath, errno, kSiteClose);
}

// The create failed: say so in the window still current.
std::string ReportCannotCreate() {
  kit::ClearWindow();
  kit::WriteLine(kCannotWrite);
  kit::WriteLine(kOutOfSpace);
  return std::string(kCannotWrite) + "\n" + std::string(kOutOfSpace) + "\n";
}

}  // namespace

SaveOutcome SaveDefaultsRecord(const DefaultsRecord& record, const std::string& path) {
  const Target target = ExamineTarget(path);
  if (!target.Replaceable) return SaveOutcome::CannotCreate;
  std::string newPath = path + ".XXXXXX";
  const int fd = mkstemp(newPath.data());
  if (fd < 0) return SaveOutcome::CannotCreate;
  FillNewFile(fd, newPath, record, target.Mode);
  if (rename(newPath.c_str(), path.c_str()) != 0) FailAfterCreate(newPath, errno, kSiteRename);
  return SaveOutcome::Saved;
}

void WriteDefaultsFileAndEnd(const DefaultsRecord& record, std::uint8_t startAttribute,
                             const std::string& path) {
  std::string shellText;
  if (SaveDefaultsRecord(record, path) == SaveOutcome::CannotCreate) shellText = ReportCannotCreate();
  kit::SetTextAttribute(startAttribute);
  kit::SetWindow(1, 1, kit::ScreenColumns, kit::ScreenRows);
  kit::ClearWindow();
  // The terminal's own screen comes back at the end, so the shell is where
  // the messages stay readable.
  kit::CheckCtrlBreak();
  kit::Halt(0, shellText);
}

}  // namespace vellorin::defaults
