#include "pack/viewer_arch.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "format/elf_length.h"
#include "pack/failure.h"
#include "pack/packed_file.h"

namespace vellorin::pack {
namespace {

namespace fs = std::filesystem;

// IMAGE_FILE_MACHINE_AMD64, the Machine field of a 64-bit x86 PE program.
constexpr std::uint16_t kPeMachineAmd64 = 0x8664;

#if defined(__x86_64__)
constexpr std::string_view kNative = "amd64";
#elif defined(__aarch64__)
constexpr std::string_view kNative = "arm64";
#elif defined(__arm__)
constexpr std::string_view kNative = "armhf";
#elif defined(__i386__)
constexpr std::string_view kNative = "i386";
#elif defined(__riscv) && __riscv_xlen == 64
constexpr std::string_view kNative = "riscv64";
#elif defined(__s390x__)
constexpr std::string_view kNative = "s390x";
#else
#error "no viewer is built for this architecture"
#endif

// Where the viewers may be: installed, then as built, both found from the
// tool's own place, never from the current folder or the environment.
std::vector<fs::path> ViewerFolders() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return {self.parent_path() / ".." / "libexec" / "vellorin", self.parent_path()};
}

// The viewer of one architecture in the first folder that has it.
std::optional<std::string> InstalledViewer(const ViewerArch& arch) {
  const bool native = &arch == &NativeArch();
  for (const fs::path& folder : ViewerFolders()) {
    std::error_code ec;
    if (native && fs::exists(folder / "vellorin", ec)) return (folder / "vellorin").string();
    const char* name = arch.Page ? "vellorin.html" : arch.Windows ? "vellorin.exe" : "vellorin";
    const fs::path other = folder / "viewers" / arch.Debian / name;
    if (fs::exists(other, ec)) return other.string();
  }
  return std::nullopt;
}

std::string InstalledList() {
  std::string list;
  for (const std::string& name : InstalledArchs()) list += (list.empty() ? "" : " ") + name;
  return list.empty() ? "none" : list;
}

}  // namespace

const std::vector<ViewerArch>& KnownArchs() {
  static const std::vector<ViewerArch> archs = {
      {"amd64", "x86_64", EM_X86_64, false},
      {"arm64", "aarch64", EM_AARCH64, false},
      {"armhf", "armv7l", EM_ARM, false},
      {"i386", "i686", EM_386, false},
      {"riscv64", "riscv64", EM_RISCV, false},
      {"s390x", "s390x", EM_S390, false},
      {"win64", "windows-amd64", kPeMachineAmd64, true},
      // Any browser on any machine; no machine field to match.
      {"web", "html", 0, false, true},
  };
  return archs;
}

const ViewerArch* ArchByName(std::string_view name) {
  for (const ViewerArch& arch : KnownArchs()) {
    if (name == arch.Debian || name == arch.Kernel) return &arch;
  }
  return nullptr;
}

const ViewerArch& NativeArch() { return *ArchByName(kNative); }

namespace {

// The Machine field of a PE program whose headers the length reader has
// accepted: every place they name is inside the file, the file header too.
std::optional<std::uint16_t> PeMachine(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || !ProgramLength(fd, info.st_size)) return std::nullopt;
  return vellorin::PeMachine(info.st_size, PeReader(fd));
}

}  // namespace

const ViewerArch* ArchOfProgram(int fd) {
  const ProgramFormat format = FormatOfProgram(fd);
  if (format == ProgramFormat::Page) {
    struct stat info {};
    if (fstat(fd, &info) != 0 || !ProgramLength(fd, info.st_size)) return nullptr;
    return ArchByName("web");
  }
  const bool windows = format == ProgramFormat::Pe;
  std::optional<std::uint16_t> machine;
  if (windows) {
    machine = PeMachine(fd);
  } else if (const auto headers = ReadElfHeaders(fd)) {
    machine = headers->Machine;
  }
  if (!machine) return nullptr;
  for (const ViewerArch& arch : KnownArchs()) {
    if (!arch.Page && arch.Windows == windows && *machine == arch.Machine) return &arch;
  }
  return nullptr;
}

std::vector<std::string> InstalledArchs() {
  std::vector<std::string> names;
  for (const ViewerArch& arch : KnownArchs()) {
    if (InstalledViewer(arch)) names.emplace_back(arch.Debian);
  }
  return names;
}

std::string FindViewer(std::string_view name) {
  const ViewerArch* arch = name.empty() ? &NativeArch() : ArchByName(name);
  if (arch == nullptr) {
    throw Failure{"unknown architecture " + std::string(name) + "; viewers installed for: " + InstalledList(), 2};
  }
  if (auto path = InstalledViewer(*arch)) return *path;
  if (name.empty()) throw Failure{"no viewer program found beside the tool; name one with --stub"};
  throw Failure{"no viewer for " + std::string(arch->Debian) + " is installed; viewers installed for: " +
                    InstalledList(),
                2};
}

std::string ViewerForFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) throw Failure{path + ": " + std::strerror(errno)};
  const ViewerArch* arch = ArchOfProgram(fd);
  close(fd);
  if (arch == nullptr) {
    throw Failure{path + ": its viewer is for no architecture this tool knows; name one with --arch"};
  }
  return FindViewer(arch->Debian);
}

}  // namespace vellorin::pack
