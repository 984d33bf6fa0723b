// A file written beside its final name and renamed over it only once it is
// complete and on disk, so that an interrupted run never leaves a partial
// file, nor loses the one it replaces.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace vellorin::pack {

class ReplacementFile {
 public:
  // Creates the temporary file in the target's folder; throws Failure.
  explicit ReplacementFile(std::string target);
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  // Removes the temporary file unless it was put in place.
  ~ReplacementFile();

  void Write(std::string_view bytes);
  // Gives the file its mode (and owner, when uid is not -1) and waits for it
  // to reach the disk. Throws Failure.
  void Finish(mode_t mode, uid_t uid = static_cast<uid_t>(-1), gid_t gid = static_cast<gid_t>(-1));
  // Renames it over the target, then syncs the folder so the rename lasts.
  void PutInPlace();

 private:
  [[noreturn]] void Fail(const std::string& what);
  std::string target_;
  std::string temp_;
  int fd_ = -1;
  bool placed_ = false;
};

// The mode a new ordinary file gets here: 0666 less the umask.
mode_t NewFileMode();

}  // namespace vellorin::pack
