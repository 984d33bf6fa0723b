// A compiled terminfo entry, read from the bytes of its file (term(5)).
//
// The file holds a header of six 16-bit little-endian numbers (the magic
// 0432, or 01036 where numbers are 32 bits wide; the sizes of the names and
// of the flag, number, string and string-table sections), the names, the
// flags (padded to an even offset), the numbers (-1 absent, -2 cancelled),
// the strings as offsets into the string table, and the table. An extended
// part may follow with a header of its own, holding capabilities that have
// no standard place, such as XT and kHOM5, under names it stores.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "kit/terminal/capabilities.h"

namespace vellorin {

class CompiledTerminfo final : public TerminfoEntry {
 public:
  // A compiled entry longer than this is none: the terminfo library refuses
  // them too, and a real one is under 4 KiB.
  static constexpr std::size_t kLongest = 32768;

  // The entry these bytes hold; nothing unless they are a whole one whose
  // every size and offset lies inside them.
  static std::optional<CompiledTerminfo> Read(std::string_view bytes);

  bool Flag(const char* name) const override;
  int Number(const char* name) const override;
  std::optional<std::string> String(const char* name) const override;

  // The names line: the terminal's names and its description, split by '|'.
  const std::string& Names() const { return names_; }

 private:
  // Where a part's values lie in the bytes: its flags, numbers and string
  // offsets, and its string table.
  struct Part {
    std::size_t flags = 0, flagCount = 0;
    std::size_t numbers = 0, numberCount = 0;
    std::size_t strings = 0, stringCount = 0;
    std::size_t table = 0, tableSize = 0;
  };

  CompiledTerminfo(std::string_view bytes, bool wide) : bytes_(bytes), wide_(wide) {}
  bool ReadExtended(std::size_t at);

  bool FlagAt(const Part& part, std::size_t index) const;
  int NumberAt(const Part& part, std::size_t index) const;
  std::optional<std::string> StringAt(const Part& part, std::size_t index) const;
  // The place of the extended capability of this name among the count of
  // one kind, which start at first among all of them (flags, then numbers,
  // then strings, as their names are stored).
  std::optional<std::size_t> ExtendedIndex(std::string_view name, std::size_t first, std::size_t count) const;
  bool ExtendedNameIs(std::size_t index, std::string_view name) const;

  std::string bytes_;
  bool wide_;
  std::string names_;
  Part standard_;
  Part extended_;
  std::size_t extendedNames_ = 0;      // the offsets of the extended names
  std::size_t extendedNameTable_ = 0;  // where the names begin in the bytes
  std::size_t extendedNameTableSize_ = 0;
};

}  // namespace vellorin
