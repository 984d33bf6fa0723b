// What the packing tool takes in besides the document: whole small files,
// passwords, and the viewer program.
#pragma once

#include <string>

#include "format/text_charset.h"

namespace vellorin::pack {

// A whole file, or standard input for "-"; a folder is refused. Throws Failure.
std::string ReadWholeFile(const std::string& path);

// The first line of a file, without its line end. Throws Failure.
std::string PasswordFromFile(const std::string& path);

// A password typed on the terminal without echo; typed twice and compared
// when it is being set. Throws Failure.
std::string AskPassword(bool twice);

// The viewer program of this machine beside the tool (installed or built),
// or the given one.
std::string FindStub(const std::string& given);

struct ViewerProgram {
  std::string Bytes;
  std::string Version;  // from its version note
  bool Windows = false;  // a PE program, run only under a name ending in .exe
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
