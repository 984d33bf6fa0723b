// A file read as 1-byte records. Every failure is examined where it happens
// and ends the run with the runtime error report naming that place; only the
// open reports its failure to the caller, who decides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "kit/runtime_error.h"

namespace vellorin {

class BlockFile {
 public:
  BlockFile() = default;
  BlockFile(const BlockFile&) = delete;
  BlockFile& operator=(const BlockFile&) = delete;
  ~BlockFile();

  // Opens the file for reading only; returns 0 or the errno of the failure.
  int Open(const std::string& path);
  bool IsOpen() const { return fd_ >= 0; }

  std::int64_t Size(ErrorSite site);
  void Seek(std::int64_t position, ErrorSite site);
  // Reads up to count bytes; fewer only at the end of the file.
  std::size_t Read(void* buffer, std::size_t count, ErrorSite site);
  // Reads exactly count bytes; fewer is error 100.
  void ReadExactly(void* buffer, std::size_t count, ErrorSite site);
  void Close(ErrorSite site);
  void CloseIgnoringErrors();

 private:
  void RequireOpen(ErrorSite site) const;
  int fd_ = -1;
};

}  // namespace vellorin
