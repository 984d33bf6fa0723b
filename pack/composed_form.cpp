#include "pack/composed_form.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdint>

#include "kit/text/cp437.h"

namespace vellorin::pack {
namespace {

// Below the combining diacritical marks every character is a starter that
// nothing composes with backwards, and none has a canonical decomposition.
constexpr char32_t kFirstCombining = 0x300;
constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr utf8proc_option_t kNfc = static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE);

bool HasCanonicalDecomposition(const utf8proc_property_t* p) {
  return p->decomp_seqindex != UINT16_MAX && p->decomp_type == 0;
}

// The starters (combining class 0) that are no boundary all the same: the
// second characters of canonical compositions (Hangul vowels and final
// consonants, some vowel signs of Indic scripts) and the characters whose
// decomposition begins with a mark. Worked out once, from the library's
// own decompositions, the first time a text needs it.
const std::vector<bool>& StartersThatJoin() {
  static const std::vector<bool> joins = [] {
    std::vector<bool> table(kLastCodePoint + 1, false);
    utf8proc_int32_t parts[8];
    for (char32_t c = kFirstCombining; c <= kLastCodePoint; ++c) {
      const utf8proc_property_t* p = utf8proc_get_property(static_cast<utf8proc_int32_t>(c));
      if (!HasCanonicalDecomposition(p)) continue;
      utf8proc_int32_t boundclass = 0;
      const utf8proc_ssize_t n = utf8proc_decompose_char(static_cast<utf8proc_int32_t>(c), parts, 8,
                                                         UTF8PROC_DECOMPOSE, &boundclass);
      if (n < 1 || n > 8) continue;
      if (utf8proc_get_property(parts[0])->combining_class != 0) table[c] = true;
      if (n >= 2) table[static_cast<std::size_t>(parts[n - 1])] = true;
    }
    // Hangul syllables are composed by rule, not by table: a leading
    // consonant takes a vowel, and such a syllable a final consonant.
    for (char32_t c = 0x1161; c <= 0x1175; ++c) table[c] = true;
    for (char32_t c = 0x11A8; c <= 0x11C2; ++c) table[c] = true;
    return table;
  }();
  return joins;
}

}  // namespace

bool IsCompositionBoundary(char32_t c) {
  if (c < kFirstCombining) return true;
  if (c > kLastCodePoint) return false;
  if (utf8proc_get_property(static_cast<utf8proc_int32_t>(c))->combining_class != 0) return false;
  return !StartersThatJoin()[c];
}

bool ComposedForm::SettledAlone(char32_t c) {
  if (c < kFirstCombining) return true;
  return IsCompositionBoundary(c) &&
         !HasCanonicalDecomposition(utf8proc_get_property(static_cast<utf8proc_int32_t>(c)));
}

void ComposedForm::Put(char32_t c, const TextPosition& at, std::vector<TextChar>& settled) {
  if (c < kFirstCombining || IsCompositionBoundary(c)) Flush(settled);
  held_.push_back({c, at});
  if (c >= kFirstCombining) complex_ = true;
  if (held_.size() >= MaxHeld) Flush(settled);
}

void ComposedForm::Flush(std::vector<TextChar>& settled) {
  if (held_.empty()) return;
  const auto single = [this] {
    return held_.size() == 1 &&
           !HasCanonicalDecomposition(utf8proc_get_property(static_cast<utf8proc_int32_t>(held_[0].Char)));
  };
  if (!complex_ || single()) {
    settled.insert(settled.end(), held_.begin(), held_.end());
  } else {
    Compose(settled);
  }
  held_.clear();
  complex_ = false;
}

// The held characters through the library's composition. Each character
// that comes out takes the place of the one held at its index (the last one
// for any beyond): a letter keeps the place it had before its marks joined it.
void ComposedForm::Compose(std::vector<TextChar>& settled) {
  utf8_.clear();
  for (const TextChar& t : held_) cp437::AppendCodePoint(utf8_, t.Char);
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(utf8_.data());
  const auto length = static_cast<utf8proc_ssize_t>(utf8_.size());
  work_.resize(held_.size() * 4 + 4);
  utf8proc_ssize_t n =
      utf8proc_decompose(bytes, length, work_.data(), static_cast<utf8proc_ssize_t>(work_.size()), kNfc);
  if (n > static_cast<utf8proc_ssize_t>(work_.size())) {
    work_.resize(static_cast<std::size_t>(n));
    n = utf8proc_decompose(bytes, length, work_.data(), n, kNfc);
  }
  if (n >= 0) n = utf8proc_normalize_utf32(work_.data(), n, kNfc);
  if (n < 0) {  // valid characters always compose; should the library refuse, keep them as they came
    settled.insert(settled.end(), held_.begin(), held_.end());
    return;
  }
  for (utf8proc_ssize_t k = 0; k < n; ++k) {
    const std::size_t from = std::min(static_cast<std::size_t>(k), held_.size() - 1);
    settled.push_back({static_cast<char32_t>(work_[static_cast<std::size_t>(k)]), held_[from].At});
  }
}

}  // namespace vellorin::pack
