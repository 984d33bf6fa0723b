// An error that ends a command of the packing tool: one line, and the exit
// code (1 for a failure, 2 for a usage error).
#pragma once

#include <string>

namespace vellorin::pack {

struct Failure {
  std::string message;
  int code = 1;
};

}  // namespace vellorin::pack
