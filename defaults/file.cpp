#include "defaults/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdio>
#include <cstdlib>

#include "kit/screen.h"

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

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The path from the root, for telling the user where a file went.
std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char folder[PATH_MAX];
  if (getcwd(folder, sizeof folder) == nullptr) return path;
  return std::string(folder) + "/" + (path.rfind("./", 0) == 0 ? path.substr(2) : path);
}

// The file a chain of links at path ends in, named even when it does not
// exist yet, so that the defaults are written where the link points and the
// link stays a link. A loop is left to the calls that follow to report.
std::string FollowLinks(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char target[PATH_MAX];
    const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
    if (length <= 0) return path;
    std::string next(target, static_cast<std::size_t>(length));
    path = next[0] == '/' ? next : FolderOf(path) + "/" + next;
  }
  return path;
}

// Whether the file at path may be replaced, and the mode its replacement keeps.
struct Target {
  std::string Place;  // the file written: path, or the file its links name
  std::optional<WriteProblem> Problem;
  mode_t Mode;
};

Target ExamineTarget(const std::string& path) {
  Target target{FollowLinks(path), std::nullopt, NewFileMode()};
  struct stat info {};
  if (stat(target.Place.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      target.Problem = WriteProblem{"a folder has that name", EISDIR};
    } else if (!S_ISREG(info.st_mode)) {
      target.Problem = WriteProblem{"it is no ordinary file", 0};
    } else if ((info.st_mode & 0222) == 0) {
      // A file made read-only is one its owner wants kept. The rename would
      // replace it all the same, and root passes every permission check, so
      // the mode is looked at as well as the access the system grants.
      target.Problem = WriteProblem{"the file is read-only", EACCES};
    } else if (faccessat(AT_FDCWD, target.Place.c_str(), W_OK, AT_EACCESS) != 0) {
      target.Problem = WriteProblem{"the file may not be written", errno};
    }
    target.Mode = info.st_mode & 07777;
  } else if (errno != ENOENT) {
    target.Problem = WriteProblem{"it cannot be looked at", errno};
  }
  if (!target.Problem && faccessat(AT_FDCWD, FolderOf(target.Place).c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    target.Problem = WriteProblem{"no file may be made in its folder", errno};
  }
  return target;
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

// The create failed: say so in the window still current, with the reason.
std::string ReportCannotCreate(const WriteProblem& problem) {
  std::string reason = "Reason: " + DescribeProblem(problem) + ".";
  kit::ClearWindow();
  kit::WriteLine(kCannotWrite);
  kit::WriteLine(kOutOfSpace);
  kit::WriteLine(reason);
  return std::string(kCannotWrite) + "\n" + std::string(kOutOfSpace) + "\n" + reason + "\n";
}

}  // namespace

std::optional<WriteProblem> FindWriteProblem(const std::string& path) { return ExamineTarget(path).Problem; }

SaveOutcome SaveDefaultsRecord(const DefaultsRecord& record, const std::string& path, WriteProblem* problem,
                               std::string* writtenTo) {
  const Target target = ExamineTarget(path);
  auto cannot = [&](WriteProblem why) {
    if (problem != nullptr) *problem = std::move(why);
    return SaveOutcome::CannotCreate;
  };
  if (target.Problem) return cannot(*target.Problem);
  std::string newPath = target.Place + ".XXXXXX";
  const int fd = mkstemp(newPath.data());
  if (fd < 0) return cannot({"no new file could be made beside it", errno});
  FillNewFile(fd, newPath, record, target.Mode);
  if (rename(newPath.c_str(), target.Place.c_str()) != 0) FailAfterCreate(newPath, errno, kSiteRename);
  if (writtenTo != nullptr) *writtenTo = AbsolutePath(target.Place);
  return SaveOutcome::Saved;
}

std::string DescribeProblem(const WriteProblem& problem) {
  std::string line = problem.What;
  if (problem.Error != 0) line += " (" + std::string(std::strerror(problem.Error)) + ")";
  return line;
}

void WriteDefaultsFileAndEnd(const DefaultsRecord& record, std::uint8_t startAttribute,
                             const std::string& path) {
  std::string shellText;
  WriteProblem problem;
  std::string writtenTo;
  const bool saved = SaveDefaultsRecord(record, path, &problem, &writtenTo) == SaveOutcome::Saved;
  // Where the settings went, since a link may have taken them elsewhere and
  // vellorin-pack looks for them in the folder it runs in.
  shellText = saved ? "kambrell: settings written to " + writtenTo + "\n" : ReportCannotCreate(problem);
  kit::SetTextAttribute(startAttribute);
  kit::SetWindow(1, 1, kit::ScreenColumns, kit::ScreenRows);
  kit::ClearWindow();
  // The terminal's own screen comes back at the end, so the shell is where
  // the messages stay readable.
  kit::CheckCtrlBreak();
  kit::Halt(saved ? 0 : 1, shellText);
}

}  // namespace vellorin::defaults
