// The commands of the packing tool that look after self-displaying files
// already sent: describe one, take its text and settings back out, and put
// a newer viewer in front of it.
#pragma once

#include <string>
#include <vector>

namespace vellorin::pack {

struct ExtractRequest {
  std::string File;
  std::string TextOut;      // empty or "-": standard output
  std::string DefaultsOut;  // empty: the record is not written
  bool Raw = false;         // the stored bytes, unconverted
  std::string PasswordFile;
  bool AskPassword = false;
};

// Each returns the exit code; a file that cannot be used throws Failure.
int InfoCommand(const std::string& file);
int ExtractCommand(const ExtractRequest& request);
// Goes on with the other files when one fails; 1 when any did.
// Each file keeps its viewer's architecture unless stub or arch is given.
int UpdateCommand(const std::vector<std::string>& files, const std::string& stub, const std::string& arch);

}  // namespace vellorin::pack
