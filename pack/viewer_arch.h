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
  // Other names people use for it, separated by spaces: "x64", "windows".
  std::string_view Aliases;
  std::uint16_t Machine;  // the ELF header's e_machine, or the PE file header's Machine
  bool Windows;           // a PE program, vellorin.exe; else an ELF program
  bool Page = false;      // the viewer part of a web page, vellorin.html
};

// Every architecture a viewer can be built for, in a fixed order.
const std::vector<ViewerArch>& KnownArchs();

// The architecture a Debian or a kernel name, or an alias, stands for, in
// any letter case; nothing for others.
const ViewerArch* ArchByName(std::string_view name);

// Every architecture with its other names, for messages:
// "amd64 (x86_64, x64), arm64 (aarch64), ...".
std::string ArchNamesInWords();

// The machine the packing tool itself was built for.
const ViewerArch& NativeArch();

// The architecture of the ELF or PE program at the start of fd, from its
// headers; nothing when it is no program or one of no known architecture.
const ViewerArch* ArchOfProgram(int fd);

// The Debian names of the architectures whose viewer is installed beside
// the tool, in the order of KnownArchs.
std::vector<std::string> InstalledArchs();

// The refusal of an architecture's name that names none, the empty name
// included: the known names and the architectures whose viewer is installed.
std::string UnknownArchMessage(std::string_view name);

// The viewer of the named architecture (either kind of name), or of this
// machine when name is empty. An unknown name, or one whose viewer is not
// installed, throws Failure with exit code 2 and the list of those that are.
std::string FindViewer(std::string_view name);

// Whether Windows runs a program by this name: it ends in .exe, in any case.
bool HasExeExtension(std::string_view name);

}  // namespace vellorin::pack
