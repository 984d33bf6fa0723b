// The one check made before the packing tool writes a file: an output never
// takes the place of one of the command's inputs, nor of a file its owner
// made read-only. Packing, --extract and --update all make it before they
// write anything, so a refusal leaves every file as it was.
#pragma once

#include <string>
#include <vector>

namespace vellorin::pack {

// An input of the command, named by what it is for the message.
struct CommandInput {
  std::string Path;  // empty or "-" (standard input): nothing to compare
  std::string Role;  // "the text being packed", "the viewer program", ...
};

// Throws Failure, in one line naming the output as label (the path when
// label is empty), when the output is a folder; when it is the same file as
// an input (same device and inode, so through any link or second name); or
// when it exists without write permission, for anyone or for the user
// running the tool, root included. A missing output passes.
void CheckOutput(const std::string& output, const std::vector<CommandInput>& inputs,
                 const std::string& label = {});

}  // namespace vellorin::pack
