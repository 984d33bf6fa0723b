#include "kit/terminal/terminfo/compiled.h"

#include <algorithm>
#include <cstdint>

#include "kit/terminal/terminfo/names.h"

namespace vellorin {
namespace {

// The fields of an entry, each little-endian whatever the machine, each
// read only where it lies wholly inside the bytes.
class ByteReader {
 public:
  ByteReader(std::string_view bytes, std::size_t at) : bytes_(bytes), at_(at) {}

  std::size_t Offset() const { return at_; }
  bool AtEnd() const { return at_ >= bytes_.size(); }

  // Moves past count bytes; false where fewer are left.
  bool Skip(std::size_t count) {
    if (at_ > bytes_.size() || count > bytes_.size() - at_) return false;
    at_ += count;
    return true;
  }

  std::optional<std::int32_t> Int16() {
    if (!Skip(2)) return std::nullopt;
    return static_cast<std::int16_t>(Byte(at_ - 2) | Byte(at_ - 1) << 8);
  }

  std::optional<std::int32_t> Int32() {
    if (!Skip(4)) return std::nullopt;
    return static_cast<std::int32_t>(Byte(at_ - 4) | Byte(at_ - 3) << 8 | Byte(at_ - 2) << 16 | Byte(at_ - 1) << 24);
  }

  // A count or size of a header: never negative.
  std::optional<std::size_t> Count() {
    const auto value = Int16();
    if (!value || *value < 0) return std::nullopt;
    return static_cast<std::size_t>(*value);
  }

  // The sections after the flags start at even offsets of the file.
  bool AlignToEven() { return at_ % 2 == 0 || Skip(1); }

 private:
  std::uint32_t Byte(std::size_t i) const { return static_cast<std::uint8_t>(bytes_[i]); }

  std::string_view bytes_;
  std::size_t at_;
};

constexpr std::int32_t kLegacyMagic = 0432;  // numbers of 16 bits
constexpr std::int32_t kWideMagic = 01036;   // numbers of 32 bits

// The string at offset in a table, up to its NUL. Absent (-1), cancelled
// (-2), and any offset outside the table or without a NUL after it in the
// table give nothing, as the terminfo library takes them.
std::optional<std::string_view> TableString(std::string_view table, std::int32_t offset) {
  if (offset < 0 || static_cast<std::size_t>(offset) >= table.size()) return std::nullopt;
  const std::size_t start = static_cast<std::size_t>(offset);
  const std::size_t end = table.find('\0', start);
  if (end == std::string_view::npos) return std::nullopt;
  return table.substr(start, end - start);
}

}  // namespace

std::optional<CompiledTerminfo> CompiledTerminfo::Read(std::string_view bytes) {
  if (bytes.size() > kLongest) return std::nullopt;
  ByteReader reader(bytes, 0);
  const auto magic = reader.Int16();
  if (!magic || (*magic != kLegacyMagic && *magic != kWideMagic)) return std::nullopt;
  CompiledTerminfo entry(bytes, *magic == kWideMagic);
  const std::size_t numberSize = entry.wide_ ? 4 : 2;
  Part& part = entry.standard_;
  const auto nameSize = reader.Count();
  const auto flagCount = reader.Count();
  const auto numberCount = reader.Count();
  const auto stringCount = reader.Count();
  const auto tableSize = reader.Count();
  if (!nameSize || !flagCount || !numberCount || !stringCount || !tableSize) return std::nullopt;

  const std::size_t names = reader.Offset();
  if (!reader.Skip(*nameSize)) return std::nullopt;
  const std::string_view nameBytes = bytes.substr(names, *nameSize);
  const std::size_t nameEnd = nameBytes.find('\0');
  if (nameEnd == std::string_view::npos) return std::nullopt;
  entry.names_ = std::string(nameBytes.substr(0, nameEnd));

  part.flags = reader.Offset();
  part.flagCount = *flagCount;
  if (!reader.Skip(part.flagCount) || !reader.AlignToEven()) return std::nullopt;
  part.numbers = reader.Offset();
  part.numberCount = *numberCount;
  if (!reader.Skip(part.numberCount * numberSize)) return std::nullopt;
  part.strings = reader.Offset();
  part.stringCount = *stringCount;
  if (!reader.Skip(part.stringCount * 2)) return std::nullopt;
  part.table = reader.Offset();
  part.tableSize = *tableSize;
  if (!reader.Skip(part.tableSize)) return std::nullopt;

  if (!entry.ReadExtended(reader.Offset())) return std::nullopt;
  return entry;
}

// The extended part, where there is one: its header (the counts of flags,
// numbers and strings, the count of items in its string table and the
// table's size), the values laid out as in the standard part, then the
// offsets of every capability's name, then the table: the strings' values
// first, then the names, whose offsets count from the end of the values.
bool CompiledTerminfo::ReadExtended(std::size_t at) {
  ByteReader reader(bytes_, at);
  if (reader.AtEnd()) return true;
  if (!reader.AlignToEven()) return false;
  if (reader.AtEnd()) return true;
  Part& part = extended_;
  const auto flagCount = reader.Count();
  const auto numberCount = reader.Count();
  const auto stringCount = reader.Count();
  const auto itemCount = reader.Count();
  const auto tableSize = reader.Count();
  if (!flagCount || !numberCount || !stringCount || !itemCount || !tableSize) return false;
  part.flags = reader.Offset();
  part.flagCount = *flagCount;
  if (!reader.Skip(part.flagCount) || !reader.AlignToEven()) return false;
  part.numbers = reader.Offset();
  part.numberCount = *numberCount;
  if (!reader.Skip(part.numberCount * (wide_ ? 4 : 2))) return false;
  part.strings = reader.Offset();
  part.stringCount = *stringCount;
  if (!reader.Skip(part.stringCount * 2)) return false;
  extendedNames_ = reader.Offset();
  if (!reader.Skip((part.flagCount + part.numberCount + part.stringCount) * 2)) return false;
  part.table = reader.Offset();
  part.tableSize = *tableSize;
  if (!reader.Skip(part.tableSize)) return false;

  // An offset has a string where a NUL follows it in the table, that is up
  // to the table's last NUL; the values end with the string at the furthest
  // such offset. Found in one pass, so that no entry, however made, costs
  // more than its length in time.
  const std::string_view values = std::string_view(bytes_).substr(part.table, part.tableSize);
  const std::size_t lastNul = values.rfind('\0');
  std::size_t valuesEnd = 0;
  if (lastNul != std::string_view::npos) {
    std::optional<std::size_t> furthest;
    for (std::size_t i = 0; i < part.stringCount; ++i) {
      ByteReader offset(bytes_, part.strings + 2 * i);
      const std::int32_t start = offset.Int16().value_or(-1);
      if (start >= 0 && static_cast<std::size_t>(start) <= lastNul) {
        furthest = std::max(furthest.value_or(0), static_cast<std::size_t>(start));
      }
    }
    if (furthest) valuesEnd = values.find('\0', *furthest) + 1;
  }
  extendedNameTable_ = part.table + valuesEnd;
  extendedNameTableSize_ = part.tableSize - valuesEnd;
  // Every capability must have a name; one that has none makes the entry
  // something this reader does not understand.
  const std::string_view nameTable = std::string_view(bytes_).substr(extendedNameTable_, extendedNameTableSize_);
  const std::size_t lastNameNul = nameTable.rfind('\0');
  for (std::size_t i = 0; i < part.flagCount + part.numberCount + part.stringCount; ++i) {
    ByteReader offset(bytes_, extendedNames_ + 2 * i);
    const std::int32_t start = offset.Int16().value_or(-1);
    if (start < 0 || lastNameNul == std::string_view::npos || static_cast<std::size_t>(start) > lastNameNul) {
      return false;
    }
  }
  return true;
}

// A flag is set by the byte 1 alone: 0 is unset, -2 (0xfe) cancelled, and
// the terminfo library takes any other byte as unset too.
bool CompiledTerminfo::FlagAt(const Part& part, std::size_t index) const {
  return index < part.flagCount && bytes_[part.flags + index] == '\1';
}

// Absent (-1) and cancelled (-2) numbers are -1; no other negative number
// has a meaning, and none is taken as one.
int CompiledTerminfo::NumberAt(const Part& part, std::size_t index) const {
  if (index >= part.numberCount) return -1;
  ByteReader reader(bytes_, part.numbers + index * (wide_ ? 4 : 2));
  const std::int32_t value = (wide_ ? reader.Int32() : reader.Int16()).value_or(-1);
  return value < 0 ? -1 : value;
}

std::optional<std::string> CompiledTerminfo::StringAt(const Part& part, std::size_t index) const {
  if (index >= part.stringCount) return std::nullopt;
  ByteReader reader(bytes_, part.strings + 2 * index);
  const auto value = TableString(std::string_view(bytes_).substr(part.table, part.tableSize), reader.Int16().value_or(-1));
  if (!value) return std::nullopt;
  return std::string(*value);
}

// Whether the extended capability at index is called name: its name in the
// table is name followed by its NUL, compared without looking further.
bool CompiledTerminfo::ExtendedNameIs(std::size_t index, std::string_view name) const {
  ByteReader reader(bytes_, extendedNames_ + 2 * index);
  const std::int32_t offset = reader.Int16().value_or(-1);
  const std::string_view table = std::string_view(bytes_).substr(extendedNameTable_, extendedNameTableSize_);
  if (offset < 0 || static_cast<std::size_t>(offset) >= table.size()) return false;
  const std::string_view stored = table.substr(static_cast<std::size_t>(offset), name.size() + 1);
  return stored.size() == name.size() + 1 && stored.substr(0, name.size()) == name && stored.back() == '\0';
}

// The first extended capability of a name among those of a kind counts, as
// in the library.
std::optional<std::size_t> CompiledTerminfo::ExtendedIndex(std::string_view name, std::size_t first,
                                                           std::size_t count) const {
  for (std::size_t i = 0; i < count; ++i) {
    if (ExtendedNameIs(first + i, name)) return i;
  }
  return std::nullopt;
}

// A standard name is looked up in its place; any other among the extended
// capabilities of its kind.
bool CompiledTerminfo::Flag(const char* name) const {
  if (const auto index = TerminfoNameIndex(kTerminfoFlagNames, name)) return FlagAt(standard_, *index);
  const auto index = ExtendedIndex(name, 0, extended_.flagCount);
  return index && FlagAt(extended_, *index);
}

int CompiledTerminfo::Number(const char* name) const {
  if (const auto index = TerminfoNameIndex(kTerminfoNumberNames, name)) return NumberAt(standard_, *index);
  const auto index = ExtendedIndex(name, extended_.flagCount, extended_.numberCount);
  return index ? NumberAt(extended_, *index) : -1;
}

std::optional<std::string> CompiledTerminfo::String(const char* name) const {
  if (const auto index = TerminfoNameIndex(kTerminfoStringNames, name)) return StringAt(standard_, *index);
  const auto index = ExtendedIndex(name, extended_.flagCount + extended_.numberCount, extended_.stringCount);
  return index ? StringAt(extended_, *index) : std::nullopt;
}

}  // namespace vellorin
