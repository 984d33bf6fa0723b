// What the packing tool takes in: the text piece by piece, whole small
// files, and the viewer program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "format/text_charset.h"

namespace vellorin::pack {

// A file read piece by piece, or standard input for "-", so that a text of
// any length passes through bounded memory.
class InputFile {
 public:
  // Opens it; a folder, or a file that cannot be opened, throws Failure.
  explicit InputFile(const std::string& path);
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // Up to size bytes into buffer; 0 at the end. A read error throws Failure,
  // a signal that ends the work Interrupted.
  std::size_t Read(char* buffer, std::size_t size);
  // Whether it can be read again from its start: a regular file can; a pipe,
  // a terminal or a device gives its bytes once.
  bool CanRewind() const;
  // Back to the start of a file that can. Throws Failure.
  void Rewind();

 private:
  std::string path_;
  int fd_ = -1;
};

// A whole file, or standard input for "-", but never more than limit bytes;
// a folder is refused. For small files: settings, passwords, viewers.
// Throws Failure.
std::string ReadWholeFile(const std::string& path, std::size_t limit = SIZE_MAX);

// The first line of a file, without its line end. Throws Failure.
std::string PasswordFromFile(const std::string& path);

// The viewer program of this machine beside the tool (installed or built),
// or the given one.
std::string FindStub(const std::string& given);

struct ViewerArch;

struct ViewerProgram {
  std::string Bytes;
  std::string Version;  // from its version note
  bool Windows = false;  // a PE program, run only under a name ending in .exe
  const ViewerArch* Arch = nullptr;  // the machine it runs on; nothing for one unknown
  bool ReadsUtf8 = false;  // shows UTF-8 documents, as its note says
  bool Page = false;     // the viewer part of a web page, opened as .html
};

// Refuses (Failure) to put a viewer that shows code page 437 only in front
// of a UTF-8 text: `what` names the text, `instead` says what to do.
void RequireViewerForCharset(const ViewerProgram& viewer, TextCharset charset, const std::string& what,
                             const std::string& instead);

// A plain viewer program: refused when it is not an ELF or PE program or a
// page's viewer part, when something is appended to it, or when it carries
// no viewer version.
// Throws Failure.
ViewerProgram ReadViewerProgram(const std::string& path);

}  // namespace vellorin::pack
