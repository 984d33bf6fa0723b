#include "pack/output_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pack/failure.h"

namespace vellorin::pack {

void CheckOutput(const std::string& output, const std::vector<CommandInput>& inputs,
                 const std::string& label) {
  const std::string& name = label.empty() ? output : label;
  struct stat out {};
  if (stat(output.c_str(), &out) != 0) return;  // nothing there yet to lose
  if (S_ISDIR(out.st_mode)) throw Failure{name + ": is a folder"};
  for (const CommandInput& input : inputs) {
    if (input.Path.empty() || input.Path == "-") continue;
    struct stat in {};
    if (stat(input.Path.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
      throw Failure{name + ": is " + input.Role + " itself; writing it would destroy it (choose another name)"};
    }
  }
  // A file made read-only is one its owner wants kept as it is. Replacing it
  // by a rename would succeed wherever the folder is writable, and root
  // passes every permission check, so the mode is looked at as well.
  if ((out.st_mode & 0222) == 0 || faccessat(AT_FDCWD, output.c_str(), W_OK, AT_EACCESS) != 0) {
    throw Failure{name + ": read-only; left untouched (make it writable to replace it)"};
  }
}

}  // namespace vellorin::pack
