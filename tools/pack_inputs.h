// What the packing tool takes in besides the document: whole small files,
// passwords, and the viewer program.
#pragma once

#include <string>

namespace vellorin::pack {

// A whole file, or standard input for "-". Throws Failure.
std::string ReadWholeFile(const std::string& path);

// The first line of a file, without its line end. Throws Failure.
std::string PasswordFromFile(const std::string& path);

// A password typed on the terminal without echo; typed twice and compared
// when it is being set. Throws Failure.
std::string AskPassword(bool twice);

// The viewer program of this machine beside the tool (installed or built),
// or the given one.
std::string FindStub(const std::string& given);

// The bytes of a plain viewer program, refused when something is appended
// to it or it is not an ELF program. Throws Failure.
std::string StubBytes(const std::string& path);

}  // namespace vellorin::pack
