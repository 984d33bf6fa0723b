// Reading what a terminal can do from an entry whose every flag, number and
// string comes from the input: odd setaf and cup strings with any % code
// (expanded as the terminfo library would), padding, huge and negative
// numbers.
// It checks
//   - no crash, hang or sanitizer report in the reading or the expansion;
//   - the capability set hangs together: colours only with a reset, 0, 8 or
//     16 of them; the alternate screen and the cursor switch each in pairs;
//   - padding is only ever taken out, never added;
//   - every key sequence the entry declares, given to the key decoder, comes
//     out as its key, alone, unless a shorter declared one begins it.
//
// Input: records separated by NUL bytes, in the terminfo source forms
// "name=string", "name#number", "name" (a flag) and "name@" (cancelled).
#include <algorithm>
#include <charconv>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/terminal/capabilities.h"
#include "kit/terminal/key_decoder.h"

namespace {

using namespace vellorin;

class FuzzedEntry final : public TerminfoEntry {
 public:
  explicit FuzzedEntry(std::string_view input) {
    while (!input.empty()) {
      const std::size_t end = std::min(input.find('\0'), input.size());
      Take(input.substr(0, end));
      input.remove_prefix(std::min(end + 1, input.size()));
    }
  }

  bool Flag(const char* name) const override { return flags_.count(name) > 0; }
  int Number(const char* name) const override {
    const auto found = numbers_.find(name);
    return found == numbers_.end() || found->second < 0 ? -1 : found->second;
  }
  std::optional<std::string> String(const char* name) const override {
    const auto found = strings_.find(name);
    if (found == strings_.end()) return std::nullopt;
    return found->second;
  }

  const std::map<std::string, std::string, std::less<>>& Strings() const { return strings_; }

 private:
  void Take(std::string_view record) {
    const std::size_t mark = record.find_first_of("=#@");
    const std::string name(record.substr(0, mark));
    if (mark == std::string_view::npos) {
      flags_[name] = true;
    } else if (record[mark] == '=') {
      strings_[name] = std::string(record.substr(mark + 1));
    } else if (record[mark] == '#') {
      // Numbers beyond an int are held at its limits, as a compiled entry
      // cannot say more.
      long long value = 0;
      const auto digits = record.substr(mark + 1);
      const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
      if (result.ec == std::errc::result_out_of_range) value = digits.starts_with('-') ? INT_MIN : INT_MAX;
      numbers_[name] = static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
    } else {
      strings_.erase(name);
      numbers_.erase(name);
      flags_.erase(name);
    }
  }

  std::map<std::string, bool, std::less<>> flags_;
  std::map<std::string, int, std::less<>> numbers_;
  std::map<std::string, std::string, std::less<>> strings_;
};

void CheckConsistent(const TerminalCaps& caps) {
  if (caps.Colours != 0 && caps.Colours != 8 && caps.Colours != 16) std::abort();
  if (caps.Colours != 0 && !caps.Reset) std::abort();
  if ((caps.Bold || caps.Underline || caps.Reverse) && !caps.Reset) std::abort();
  if (caps.EnterScreen.empty() != caps.LeaveScreen.empty()) std::abort();
  if (caps.HideCursor.empty() != caps.ShowCursor.empty()) std::abort();
  for (const auto& [sequence, key] : caps.Keys) {
    if (sequence.size() < 2 || sequence.size() > 16 || sequence[0] != '\x1b') std::abort();
  }
}

// The keys the decoder gives for these bytes followed by a silence.
std::vector<std::uint16_t> Decode(KeyDecoder& decoder, std::string_view bytes) {
  std::vector<std::uint16_t> out;
  for (const char c : bytes) {
    if (auto key = decoder.Feed(static_cast<std::uint8_t>(c))) out.push_back(*key);
    while (auto key = decoder.Next()) out.push_back(*key);
  }
  if (auto key = decoder.Timeout()) out.push_back(*key);
  while (auto key = decoder.Next()) out.push_back(*key);
  if (decoder.Pending()) std::abort();
  return out;
}

// Whether the decoder must read this declared sequence as its own key: no
// other declared sequence ends before it does, and no second Esc inside it
// starts a new one.
bool Unambiguous(const TerminalCaps& caps, const std::string& sequence) {
  if (sequence.find('\x1b', 1) != std::string::npos) return false;
  for (const auto& [other, key] : caps.Keys) {
    if (other.size() < sequence.size() && sequence.starts_with(other)) return false;
  }
  return true;
}

void CheckKeys(const TerminalCaps& caps) {
  KeyDecoder decoder;
  for (const auto& [sequence, key] : caps.Keys) decoder.DeclareKey(sequence, key);
  for (const auto& [sequence, key] : caps.Keys) {
    const std::vector<std::uint16_t> keys = Decode(decoder, sequence);
    if (!Unambiguous(caps, sequence)) continue;
    // The first declaration of a sequence is the one that counts.
    std::uint16_t expected = key;
    for (const auto& [other, otherKey] : caps.Keys) {
      if (other == sequence) {
        expected = otherKey;
        break;
      }
    }
    if (keys.size() != 1 || keys[0] != expected) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const FuzzedEntry entry(std::string_view(reinterpret_cast<const char*>(data), size));
  const TerminalCaps caps = CapsFromEntry(entry);
  CheckConsistent(caps);
  CheckKeys(caps);
  for (const auto& [name, value] : entry.Strings()) {
    if (WithoutPadding(value).size() > value.size()) std::abort();
  }
  return 0;
}
