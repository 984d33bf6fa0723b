#include "pack/file_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>

#include "format/page.h"
#include "pack/defaults_check.h"
#include "pack/failure.h"
#include "pack/file_info.h"
#include "pack/inputs.h"
#include "pack/interruption.h"
#include "pack/password.h"
#include "pack/output_check.h"
#include "pack/packed_file.h"
#include "pack/replacement_file.h"
#include "pack/text_conversion.h"
#include "pack/utf8_document.h"
#include "pack/viewer_arch.h"
#include "pack/viewer_check.h"
#include "viewer/screen_texts.h"

namespace vellorin::pack {
namespace {

// An open self-displaying file, closed when it goes out of scope.
class OpenPackedFile {
 public:
  // Messages name the file as the user did, label, when it differs from path.
  explicit OpenPackedFile(const std::string& path, const std::string& label = {})
      : path_(label.empty() ? path : label) {
    std::string problem;
    fd_ = OpenRegularFile(path, problem);
    if (fd_ < 0) throw Failure{path_ + ": " + problem};
    PackedFileReading reading = ReadPackedFile(fd_);
    if (reading.File) {
      if (const auto problem = NotADocument(*reading.File)) reading = {std::nullopt, *problem};
    }
    if (!reading.File) {
      close(fd_);
      throw Failure{path_ + ": " + reading.Problem};
    }
    file_ = *reading.File;
  }
  OpenPackedFile(const OpenPackedFile&) = delete;
  OpenPackedFile& operator=(const OpenPackedFile&) = delete;
  ~OpenPackedFile() { close(fd_); }

  const PackedFile& File() const { return file_; }
  int Fd() const { return fd_; }

  // Hands the bytes from begin to end to take; throws Failure on a read error.
  template <typename Take>
  void Read(std::int64_t begin, std::int64_t end, Take take) const {
    if (!ForEachFilePiece(fd_, file_, begin, end, take))
      throw Failure{path_ + ": cannot read it: " + std::strerror(errno)};
  }

 private:
  std::string path_;
  int fd_ = -1;
  PackedFile file_;
};

// The viewer program at a path, read once however often it is asked for.
using ViewerSource = std::function<const ViewerProgram&(const std::string&)>;

std::string VersionName(const std::optional<std::string>& version) {
  return version.value_or("unknown");
}

// The password of a protected file, asked for as the request says; refused
// with the viewer's own words when it is missing or wrong.
void RequirePassword(const ExtractRequest& request, const PackedFile& file) {
  if (file.Password().empty()) return;
  std::optional<std::string> given;
  if (!request.PasswordFile.empty()) given = PasswordFromFile(request.PasswordFile);
  if (request.AskPassword) given = AskPassword();
  if (!given || !PasswordOpens(file, *given))
    throw Failure{request.File + ": " + std::string(PasswordRefusalText)};
}

void WriteToStandardOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0) {
      if (RetryAfterSignal(errno)) continue;
      throw Failure{std::string("standard output: ") + std::strerror(errno)};
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Whether the viewer in front of the file is byte for byte the given one.
bool SameViewer(const OpenPackedFile& open, const std::string& stub) {
  if (open.File().ViewerLength != static_cast<std::int64_t>(stub.size())) return false;
  bool same = true;
  std::size_t at = 0;
  open.Read(0, open.File().ViewerLength, [&](std::string_view piece) {
    same = same && stub.compare(at, piece.size(), piece) == 0;
    at += piece.size();
  });
  return same;
}

// Who opens a file of the format.
std::string SystemName(ProgramFormat format) {
  switch (format) {
    case ProgramFormat::Pe: return "Windows";
    case ProgramFormat::Page: return "a browser";
    case ProgramFormat::Elf: break;
  }
  return "Linux";
}

// A page is opened, a program run: a file that changes kind may be run
// (by whoever may read it) or no longer.
mode_t UpdatedMode(mode_t mode, bool wasPage, bool isPage) {
  if (wasPage && !isPage) return mode | ((mode & 0444) >> 2);
  if (!wasPage && isPage) return mode & ~mode_t{0111};
  return mode;
}

// The architecture of a file's program in words.
std::string ArchName(const ViewerArch* arch) { return arch != nullptr ? arch->Debian : "an unknown architecture"; }

// What changes for the reader besides the viewer's version: the machine the
// file runs on, and a Windows file's name.
void SayWhatChanged(const std::string& name, const PackedFile& file, const ViewerArch* before,
                    const ViewerProgram& viewer, std::string& line) {
  if (before != viewer.Arch) line += "; architecture " + ArchName(before) + " to " + ArchName(viewer.Arch);
  const std::string was = SystemName(file.Format);
  const std::string now = viewer.Page ? "a browser" : viewer.Windows ? "Windows" : "Linux";
  if (was == now) return;
  std::string warning = "now a file for " + now + ", no longer for " + was;
  if (viewer.Windows && !HasExeExtension(name)) {
    warning += ", and Windows runs it only by a name ending in .exe: rename it";
  }
  std::cerr << "vellorin-pack: warning: " << name << ": " << warning << "\n";
}

// The viewer for a file that keeps its architecture: that of its program.
std::string ViewerOfSameArch(const std::string& name, const OpenPackedFile& open) {
  const ViewerArch* arch = ArchOfProgram(open.Fd());
  if (arch == nullptr) {
    throw Failure{name + ": its viewer is for no architecture this tool knows; name one with --arch"};
  }
  return FindViewer(arch->Debian);
}

// Puts a viewer in front of one file's record, password and text: the one
// chosen, else the current one of the file's own architecture. The file is
// looked at before any viewer is chosen, so that a file that is none is
// called what it is.
void UpdateOne(const std::string& name, const std::string& chosen, const ViewerSource& viewerAt) {
  // A link is followed, so that the file it names gets the new viewer and the
  // link stays a link.
  char real[PATH_MAX];
  if (realpath(name.c_str(), real) == nullptr) throw Failure{name + ": " + std::strerror(errno)};
  const OpenPackedFile open(real, name);
  const PackedFile& file = open.File();
  const ViewerProgram& viewer = viewerAt(chosen.empty() ? ViewerOfSameArch(name, open) : chosen);
  const std::string& stub = viewer.Bytes;
  if (SameViewer(open, stub)) {
    std::cout << name << ": viewer already the same (version " << VersionName(file.ViewerVersion)
              << "); left untouched\n";
    return;
  }
  // A file made for the viewer it has is never given one that cannot show
  // its text.
  RequireViewerForCharset(viewer, file.Charset, name + ": its text", "left untouched");
  // The viewer program is never this file: nothing may follow a viewer.
  CheckOutput(real, {}, name);
  struct stat info {};
  if (fstat(open.Fd(), &info) != 0) throw Failure{name + ": " + std::strerror(errno)};
  const ViewerArch* before = ArchOfProgram(open.Fd());
  ReplacementFile out(real);
  out.Write(stub);
  // The settings, password and text go across unchanged, as base64 into a
  // page and as they are into a program.
  Base64Writer base64;
  open.Read(file.ViewerLength, file.FileSize,
            [&](std::string_view piece) { out.Write(viewer.Page ? base64.Piece(piece) : std::string(piece)); });
  if (viewer.Page) {
    out.Write(base64.Finish());
    out.Write(PageEnd);
  }
  out.Finish(UpdatedMode(info.st_mode & 07777, file.Format == ProgramFormat::Page, viewer.Page), info.st_uid,
             info.st_gid);
  out.PutInPlace();
  std::string line = name + ": viewer updated, version " + VersionName(file.ViewerVersion) + " to " + viewer.Version;
  SayWhatChanged(name, file, before, viewer, line);
  std::cout << line << "\n";
  if (info.st_nlink > 1) {
    std::cerr << "vellorin-pack: warning: " << name << ": its other hard-linked names keep the old viewer\n";
  }
}

}  // namespace

int InfoCommand(const std::string& path) {
  const OpenPackedFile open(path);
  ParagraphCounter paragraphs;
  open.Read(open.File().TextStart(), open.File().FileSize,
            [&](std::string_view piece) { paragraphs.Piece(piece); });
  const ViewerArch* arch = ArchOfProgram(open.Fd());
  const char* archName = arch != nullptr ? arch->Debian : "unknown";
  const std::optional<ViewerCheck> check = CheckViewer(open.Fd(), open.File());
  if (!check) throw Failure{path + ": cannot read it: " + std::strerror(errno)};
  for (const std::string& line : DescribePackedFile(open.File(), paragraphs.Count(), archName, &*check))
    std::cout << line << "\n";
  return 0;
}

int ExtractCommand(const ExtractRequest& request) {
  const OpenPackedFile open(request.File);
  const PackedFile& file = open.File();
  const bool toStandardOutput = request.TextOut.empty() || request.TextOut == "-";
  if (!toStandardOutput && request.TextOut == request.DefaultsOut) {
    throw Failure{request.TextOut + ": named for both the text and the settings", 2};
  }
  const std::vector<CommandInput> inputs = {{request.File, "the self-displaying file"},
                                            {request.PasswordFile, "the password file"}};
  if (!toStandardOutput) {
    CheckOutput(request.TextOut, inputs);
    if (!request.DefaultsOut.empty()) {
      CheckOutput(request.TextOut, {{request.DefaultsOut, "the settings file written too"}});
    }
  }
  if (!request.DefaultsOut.empty()) CheckOutput(request.DefaultsOut, inputs);
  RequirePassword(request, file);

  // Both outputs are complete on disk before either takes its name.
  std::unique_ptr<ReplacementFile> defaults;
  if (!request.DefaultsOut.empty()) {
    defaults = std::make_unique<ReplacementFile>(request.DefaultsOut);
    defaults->Write({reinterpret_cast<const char*>(file.RecordBytes.data()), file.RecordBytes.size()});
    defaults->Finish(NewFileMode());
  }
  std::unique_ptr<ReplacementFile> text;
  if (!toStandardOutput) text = std::make_unique<ReplacementFile>(request.TextOut);
  auto emit = [&](std::string_view bytes) {
    if (text) {
      text->Write(bytes);
    } else {
      WriteToStandardOutput(bytes);
    }
  };
  // A UTF-8 text comes back as it went in, without its mark; a code page
  // one as UTF-8 from its code page bytes.
  const bool utf8 = file.Charset == TextCharset::Utf8;
  TextRestorer restorer;
  Utf8TextRestorer utf8Restorer;
  open.Read(file.TextStart(), file.FileSize, [&](std::string_view piece) {
    if (request.Raw) {
      emit(piece);
    } else {
      emit(utf8 ? utf8Restorer.Piece(piece) : restorer.Piece(piece));
    }
  });
  if (!request.Raw) emit(utf8 ? utf8Restorer.Finish() : restorer.Finish());
  if (text) {
    text->Finish(NewFileMode());
    text->PutInPlace();
  }
  if (defaults) defaults->PutInPlace();
  return 0;
}

int UpdateCommand(const std::vector<std::string>& files, const std::string& stubPath, const std::string& arch) {
  // Each viewer is read once, however many files it goes in front of; a
  // viewer named on the command line is read, and refused when it is none,
  // before any file is touched.
  std::map<std::string, ViewerProgram> viewers;
  const ViewerSource viewer = [&](const std::string& path) -> const ViewerProgram& {
    auto found = viewers.find(path);
    if (found == viewers.end()) found = viewers.emplace(path, ReadViewerProgram(path)).first;
    return found->second;
  };
  const std::string chosen = !arch.empty() ? FindViewer(arch) : stubPath.empty() ? "" : FindStub(stubPath);
  if (!chosen.empty()) viewer(chosen);
  int status = 0;
  for (const std::string& name : files) {
    try {
      UpdateOne(name, chosen, viewer);
    } catch (const Failure& failure) {
      std::cerr << "vellorin-pack: " << failure.message << "\n";
      status = 1;
    }
  }
  return status;
}

}  // namespace vellorin::pack
