#include "pack/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "pack/failure.h"
#include "pack/interruption.h"

namespace vellorin::pack {
namespace {

namespace fs = std::filesystem;

// How much is written before it is handed to the disk.
constexpr std::size_t kWritebackStep = 8 << 20;

fs::path FolderOf(const std::string& target) {
  const fs::path path(target);
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// The temporary files being written, by name, in storage that needs no
// allocation to be read: an end without unwinding removes them too.
constexpr std::size_t kMostUnfinished = 4;
char unfinished[kMostUnfinished][PATH_MAX] = {};

void NoteUnfinished(const std::string& temp) {
  if (temp.size() >= PATH_MAX) return;
  for (char* slot : unfinished) {
    if (slot[0] != '\0') continue;
    std::memcpy(slot, temp.c_str(), temp.size() + 1);
    return;
  }
}

void Finished(const std::string& temp) {
  for (char* slot : unfinished) {
    if (temp == slot) slot[0] = '\0';
  }
}

}  // namespace

ReplacementFile::ReplacementFile(std::string target) : target_(std::move(target)), place_(target_) {
  struct stat existing {};
  if (stat(target_.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) throw Failure{target_ + ": is a folder"};
    if (!S_ISREG(existing.st_mode)) {
      fd_ = open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
      if (fd_ < 0) throw Failure{target_ + ": " + std::strerror(errno)};
      direct_ = true;
      return;
    }
    // A link to a file: the file it names is replaced and the link stays a
    // link, so that "-o /dev/stdout" into a file never replaces /dev/stdout.
    struct stat link {};
    if (lstat(target_.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      char real[PATH_MAX];
      if (realpath(target_.c_str(), real) == nullptr) throw Failure{target_ + ": " + std::strerror(errno)};
      place_ = real;
    }
  }
  // A hidden name beside the file, so that the rename stays in one file system.
  std::string name = ".";
  name += fs::path(place_).filename().string();
  name += ".XXXXXX";
  temp_ = (FolderOf(place_) / name).string();
  fd_ = mkostemp(temp_.data(), O_CLOEXEC);
  if (fd_ < 0) throw Failure{target_ + ": " + std::strerror(errno)};
  NoteUnfinished(temp_);
}

ReplacementFile::ReplacementFile(StandardOutputTag)
    : target_("standard output"), place_(target_), fd_(STDOUT_FILENO), direct_(true), standardOutput_(true) {
  // Standard output sent into a file ("-o - > doc") can take back what it
  // got, from where this program began to write.
  struct stat info {};
  if (fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) return;
  // Appended to (">>"), the file takes each write at its end, wherever its
  // offset stands.
  const int flags = fcntl(fd_, F_GETFL);
  const off_t at = flags >= 0 && (flags & O_APPEND) != 0 ? info.st_size : lseek(fd_, 0, SEEK_CUR);
  if (flags < 0 || at < 0) return;
  base_ = static_cast<std::size_t>(at);
  takesBack_ = true;
}

ReplacementFile::~ReplacementFile() {
  if (fd_ >= 0 && !standardOutput_) close(fd_);
  if (!placed_ && !direct_) {
    unlink(temp_.c_str());
    Finished(temp_);
  }
}

void ReplacementFile::Fail(const std::string& what) {
  throw Failure{target_ + ": " + what + ": " + std::strerror(errno)};
}

void ReplacementFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (RetryAfterSignal(errno)) continue;
      Fail("write");
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
    written_ += static_cast<std::size_t>(n);
  }
  // A large file goes to the disk while it is being written, so that the
  // sync at the end finds little left to do. Only a hint: its failures
  // show in that sync.
  if (!direct_ && written_ - started_ >= kWritebackStep) {
    sync_file_range(fd_, static_cast<off_t>(started_), static_cast<off_t>(written_ - started_), SYNC_FILE_RANGE_WRITE);
    started_ = written_;
  }
}

void ReplacementFile::TakeBackTo(std::size_t size) {
  const auto end = static_cast<off_t>(base_ + size);
  if (ftruncate(fd_, end) != 0 || lseek(fd_, end, SEEK_SET) < 0) Fail("write");
  written_ = size;
  started_ = std::min(started_, size);
}

void ReplacementFile::Finish(mode_t mode, uid_t uid, gid_t gid) {
  if (standardOutput_) return;  // closed by the end of the program, flushed by every write
  if (direct_) {
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) Fail("close");
    return;
  }
  // The owner first: changing it clears the set-user and set-group bits.
  if (uid != static_cast<uid_t>(-1) && fchown(fd_, uid, gid) != 0) Fail("cannot keep its owner");
  if (fchmod(fd_, mode) != 0) Fail("chmod");
  if (fsync(fd_) != 0) Fail("sync");
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) Fail("close");
}

void ReplacementFile::PutInPlace() {
  if (direct_) return;
  if (rename(temp_.c_str(), place_.c_str()) != 0) Fail("rename");
  placed_ = true;
  Finished(temp_);
  const int folder = open(FolderOf(place_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);  // best effort: the new file is complete whatever happens
    close(folder);
  }
}

void RemoveUnfinishedFiles() noexcept {
  for (char* slot : unfinished) {
    if (slot[0] != '\0') unlink(slot);
  }
}

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace vellorin::pack
