/*
 * Maps architecture names and program headers onto one fixed table of viewer architectures, and
 * finds each architecture's viewer program on disk. KnownArchs holds the table. ArchByName matches
 * a name, in any letter case, against each entry's Debian name, its kernel name and its aliases,
 * and returns the first match in table order. ArchOfProgram reads an ELF or PE header, or
 * recognises a page, and compares the machine number only with entries of the same kind.
 * InstalledViewer searches folders found from /proc/self/exe, and FindViewer and the message
 * builders turn an unknown or missing viewer into a Failure that lists the known names and the
 * installed viewers.
 */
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
// NativeArch dereferences the lookup of this name without a check, so it has to be one of the
// Debian names in KnownArchs.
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
  // When the link to the running program cannot be read, no folder is searched and every viewer
  // lookup finds nothing.
  if (ec) return {};
  // The installed folder comes first, so an installed viewer is found before one beside a build;
  // for a tool at /opt/v/bin/vellorin-pack the search is /opt/v/bin/../libexec/vellorin, then
  // /opt/v/bin.
  return {self.parent_path() / ".." / "libexec" / "vellorin", self.parent_path()};
}

// The viewer of one architecture in the first folder that has it.
std::optional<std::string> InstalledViewer(const ViewerArch& arch) {
  // Compared by address, not by name: NativeArch returns a reference into the same static table
  // that callers take their entries from.
  const bool native = &arch == &NativeArch();
  for (const fs::path& folder : ViewerFolders()) {
    std::error_code ec;
    // Only the native architecture may use the bare vellorin program beside the tool; every entry,
    // native included, is also looked for under viewers/<Debian name>.
    if (native && fs::exists(folder / "vellorin", ec)) return (folder / "vellorin").string();
    // Page is tested before Windows, so the web entry always takes vellorin.html.
    const char* name = arch.Page ? "vellorin.html" : arch.Windows ? "vellorin.exe" : "vellorin";
    const fs::path other = folder / "viewers" / arch.Debian / name;
    // A failed existence check counts as absent, and the search moves on to the next folder.
    if (fs::exists(other, ec)) return other.string();
  }
  return std::nullopt;
}

std::string InstalledList() {
  // Debian names joined by single spaces in table order, or the word none when no viewer is
  // installed.
  std::string list;
  for (const std::string& name : InstalledArchs()) list += (list.empty() ? "" : " ") + name;
  return list.empty() ? "none" : list;
}

}  // namespace

std::string UnknownArchMessage(std::string_view name) {
  // The empty name is reported as --arch given no value rather than as an unknown architecture;
  // both messages go on to list the known names and the installed viewers.
  const std::string what = name.empty() ? "--arch needs an architecture's name" : "unknown architecture " + std::string(name);
  return what + "; known: " + ArchNamesInWords() + "; viewers installed for: " + InstalledList();
}

const std::vector<ViewerArch>& KnownArchs() {
  // A function-local static built on the first call, so the pointers that ArchByName returns stay
  // valid for the whole run; lookups take the first match, so this order settles any name shared
  // by two entries.
  static const std::vector<ViewerArch> archs = {
      {"amd64", "x86_64", "x64", EM_X86_64, false},
      {"arm64", "aarch64", "", EM_AARCH64, false},
      // A 64-bit Arm kernel calls its 32-bit programs armv8l.
      {"armhf", "armv7l", "armv8l", EM_ARM, false},
      {"i386", "i686", "x86", EM_386, false},
      {"riscv64", "riscv64", "", EM_RISCV, false},
      {"s390x", "s390x", "", EM_S390, false},
      {"win64", "windows-amd64", "windows", kPeMachineAmd64, true},
      // Any browser on any machine; no machine field to match.
      {"web", "html", "", 0, false, true},
  };
  return archs;
}

namespace {

bool SameName(std::string_view given, std::string_view name) {
  // Only given is folded to lower case, and only ASCII A to Z, so the table's names must be lower
  // case to match: AMD64 matches amd64. Different lengths fail at once.
  if (given.size() != name.size()) return false;
  for (std::size_t i = 0; i < given.size(); ++i) {
    const char c = given[i] >= 'A' && given[i] <= 'Z' ? static_cast<char>(given[i] - 'A' + 'a') : given[i];
    if (c != name[i]) return false;
  }
  return true;
}

// The names an architecture answers to besides its Debian name.
std::vector<std::string_view> OtherNames(const ViewerArch& arch) {
  std::vector<std::string_view> names;
  // Skipped when it repeats the Debian name, as for riscv64 and s390x, so such a name is listed
  // and matched once.
  if (std::string_view(arch.Kernel) != arch.Debian) names.emplace_back(arch.Kernel);
  std::string_view aliases = arch.Aliases;
  while (!aliases.empty()) {
    // Splits on single spaces: when no space is left, find gives npos, substr takes the rest and
    // remove_prefix empties the view; "a b" yields a, then b, and an empty Aliases field yields
    // nothing.
    const std::size_t space = aliases.find(' ');
    names.push_back(aliases.substr(0, space));
    aliases.remove_prefix(space == std::string_view::npos ? aliases.size() : space + 1);
  }
  return names;
}

}  // namespace

const ViewerArch* ArchByName(std::string_view name) {
  for (const ViewerArch& arch : KnownArchs()) {
    // The Debian name is tried before the other names of the same entry, and a later entry is
    // reached only when no name of an earlier one matches.
    if (SameName(name, arch.Debian)) return &arch;
    for (const std::string_view other : OtherNames(arch)) {
      if (SameName(name, other)) return &arch;
    }
  }
  return nullptr;
}

std::string ArchNamesInWords() {
  std::string words;
  for (const ViewerArch& arch : KnownArchs()) {
    if (!words.empty()) words += ", ";
    words += arch.Debian;
    const std::vector<std::string_view> others = OtherNames(arch);
    // amd64 becomes "amd64 (x86_64, x64)"; riscv64 has no other names and stays bare, with no
    // parentheses.
    for (std::size_t k = 0; k < others.size(); ++k) words += (k == 0 ? " (" : ", ") + std::string(others[k]);
    if (!others.empty()) words += ")";
  }
  return words;
}

// kNative is one of the table's Debian names, so the lookup cannot give null here.
const ViewerArch& NativeArch() { return *ArchByName(kNative); }

namespace {

// The Machine field of a PE program whose headers the length reader has
// accepted: every place they name is inside the file, the file header too.
std::optional<std::uint16_t> PeMachine(int fd) {
  struct stat info {};
  // ProgramLength must accept the headers against the file's size before the Machine field is
  // read; a failing fstat or a refused length gives nothing.
  if (fstat(fd, &info) != 0 || !ProgramLength(fd, info.st_size)) return std::nullopt;
  // Qualified so that the call reaches the function in namespace vellorin instead of this local
  // function with the same name.
  return vellorin::PeMachine(info.st_size, PeReader(fd));
}

}  // namespace

const ViewerArch* ArchOfProgram(int fd) {
  const ProgramFormat format = FormatOfProgram(fd);
  if (format == ProgramFormat::Page) {
    struct stat info {};
    // A page has no machine field; it is taken as the web entry only when its length check passes.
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
    // Page entries are skipped and the Windows flag must agree with the format, so ELF and PE
    // machine numbers are never compared with each other's entries.
    if (!arch.Page && arch.Windows == windows && *machine == arch.Machine) return &arch;
  }
  return nullptr;
}

std::vector<std::string> InstalledArchs() {
  std::vector<std::string> names;
  for (const ViewerArch& arch : KnownArchs()) {
    // Each call checks the disk again for every entry of the table.
    if (InstalledViewer(arch)) names.emplace_back(arch.Debian);
  }
  return names;
}

std::string FindViewer(std::string_view name) {
  const ViewerArch* arch = name.empty() ? &NativeArch() : ArchByName(name);
  if (arch == nullptr) throw Failure{UnknownArchMessage(name), 2};
  if (auto path = InstalledViewer(*arch)) return *path;
  // With no name given, the message points to --stub, and this Failure is thrown without the exit
  // code 2 that the named cases carry.
  if (name.empty()) throw Failure{"no viewer program found beside the tool; name one with --stub"};
  throw Failure{"no viewer for " + std::string(arch->Debian) + " is installed; viewers installed for: " +
                    InstalledList(),
                2};
}

bool HasExeExtension(std::string_view name) {
  // extension() keeps the dot, so ".exe" has four characters; OR-ing 0x20 lowers ASCII capitals,
  // so .EXE, .Exe and .exe all match.
  const std::string extension = fs::path(name).extension().string();
  return extension.size() == 4 && extension[0] == '.' && (extension[1] | 0x20) == 'e' &&
         (extension[2] | 0x20) == 'x' && (extension[3] | 0x20) == 'e';
}

}  // namespace vellorin::pack
