// The architectures a viewer is built for, and where the packing tool finds
// each one's viewer: beside itself, as built (build/vellorin for its own
// machine, build/viewers/<arch>/vellorin for the others, and
// build/viewers/win64/vellorin.exe for Windows, build/viewers/web/
// vellorin.html for a web page) or installed (the same names under
// libexec/vellorin).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellorin::pack {

struct ViewerArch {
  const char* Debian;  // the package architecture, the name used everywhere; win64 for Windows
  const char* Kernel;  // what uname -m says on such a machine; windows-amd64 for Windows
  std::uint16_t Machine;  // the ELF header's e_machine, or the PE file header's Machine
  bool Windows;           // a PE program, vellorin.exe; else an ELF program
  bool Page = false;      // the viewer part of a web page, vellorin.html
};

// Every architecture a viewer can be built for, in a fixed order.
const std::vector<ViewerArch>& KnownArchs();

// The architecture a Debian or a kernel name stands for; nothing for others.
const ViewerArch* ArchByName(std::string_view name);

// The machine the packing tool itself was built for.
const ViewerArch& NativeArch();

// The architecture of the ELF or PE program at the start of fd, from its
// headers; nothing when it is no program or one of no known architecture.
const ViewerArch* ArchOfProgram(int fd);

// The Debian names of the architectures whose viewer is installed beside
// the tool, in the order of KnownArchs.
std::vector<std::string> InstalledArchs();

// The viewer of the named architecture (either kind of name), or of this
// machine when name is empty. An unknown name, or one whose viewer is not
// installed, throws Failure with exit code 2 and the list of those that are.
std::string FindViewer(std::string_view name);

// The viewer of the architecture of the program in front of a file, for
// keeping each file's architecture when its viewer is updated. Throws
// Failure when the file cannot be read or its program is of no known
// architecture.
std::string ViewerForFile(const std::string& path);

}  // namespace vellorin::pack
