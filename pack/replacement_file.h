// A file written beside its final name and renamed over it only once it is
// complete and on disk, so that an interrupted run never leaves a partial
// file, nor loses the one it replaces. A name that already stands for a
// device or a pipe ("-o /dev/null") is written straight into instead: a
// rename would put a plain file in the device's place. A symbolic link is
// followed: the file it names is replaced, and the link stays.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace vellorin::pack {

class ReplacementFile {
 public:
  struct StandardOutputTag {};
  // The program's standard output, written straight into ("-o -").
  explicit ReplacementFile(StandardOutputTag);
  // Creates the temporary file in the target's folder, or opens the device
  // or pipe the target names; throws Failure, also for a folder.
  explicit ReplacementFile(std::string target);
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  // Removes the temporary file unless it was put in place.
  ~ReplacementFile();

  void Write(std::string_view bytes);
  // How many bytes were written.
  std::size_t Written() const { return written_; }
  // Whether what was written can be taken back: a device or a pipe has it
  // already, and so has standard output unless it goes into a file.
  bool CanTakeBack() const { return !direct_ || takesBack_; }
  // Throws away every byte from size on, and writes on from there.
  void TakeBackTo(std::size_t size);
  // Gives the file its mode (and owner, when uid is not -1) and waits for it
  // to reach the disk; a device or pipe keeps its own. Throws Failure.
  void Finish(mode_t mode, uid_t uid = static_cast<uid_t>(-1), gid_t gid = static_cast<gid_t>(-1));
  // Renames it over the target, then syncs the folder so the rename lasts;
  // nothing for a device or pipe.
  void PutInPlace();

 private:
  [[noreturn]] void Fail(const std::string& what);
  std::string target_;  // the name given, for messages
  std::string place_;   // the file replaced: the target, or the file its link names
  std::string temp_;
  int fd_ = -1;
  bool placed_ = false;
  bool direct_ = false;  // the target is a device or pipe, written in place
  bool standardOutput_ = false;
  std::size_t written_ = 0;  // bytes written so far
  std::size_t started_ = 0;  // bytes already handed to the disk
  std::size_t base_ = 0;     // where this program's bytes begin in the file
  bool takesBack_ = false;   // standard output into a file
};

// The mode a new ordinary file gets here: 0666 less the umask.
mode_t NewFileMode();

// Removes every temporary file still being written, for an end that unwinds
// no stack (std::terminate): only system calls, no allocation.
void RemoveUnfinishedFiles() noexcept;

}  // namespace vellorin::pack
