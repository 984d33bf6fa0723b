/*
 * Turns the keyboard's bytes into PC key words, each built by keys::Word from a scan code and a
 * character. Feed first tries the sequences the terminfo entry declared, holding bytes while they
 * remain a prefix of one. A whole match queues the declared key, and no match replays the held
 * bytes through FeedCommon. FeedCommon is a state machine for the common forms: Alt via Esc, CSI
 * with parameters, SS3, X10 mouse reports and UTF-8 mapped to code page 437. Timeout must be
 * called once input falls silent so that a held prefix or a lone Esc resolves. Keys wait in ready_
 * and leave one per Next call, first in, first out.
 */
#include "kit/terminal/key_decoder.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

#include "kit/pc_keys.h"
#include "kit/text/cp437.h"

namespace vellorin {
namespace {

// Scan codes of the letters a to z, which Alt combinations deliver.
constexpr std::array<std::uint8_t, 26> kLetterScan = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// A CSI holding more than this many parameter bytes is discarded up to its final byte, which keeps
// params_ bounded.
constexpr std::size_t kMaxParams = 32;

std::vector<int> ParseParams(const std::string& params) {
  std::vector<int> numbers;
  std::size_t start = 0;
  while (true) {
    // Fields are split at ';', and an empty or non-numeric field reads as 0. The result always
    // holds at least one number ("" gives {0}, "1;5" gives {1,5}), so FinishCsi can read
    // numbers[0] unchecked.
    const std::size_t end = std::min(params.find(';', start), params.size());
    int value = 0;
    const auto result = std::from_chars(params.data() + start, params.data() + end, value);
    numbers.push_back(result.ec == std::errc() ? value : 0);
    if (end == params.size()) return numbers;
    start = end + 1;
  }
}

std::optional<std::uint16_t> CursorKey(char final, bool ctrl) {
  switch (final) {
    case 'A': return keys::Up;
    case 'B': return keys::Down;
    case 'C': return keys::Right;
    case 'D': return keys::Left;
    // Ctrl changes only Home and End; P to S are F1 to F4.
    case 'H': return ctrl ? keys::CtrlHome : keys::Home;
    case 'F': return ctrl ? keys::CtrlEnd : keys::End;
    case 'P': return keys::F1;
    case 'Q': return keys::Word(60, 0);
    case 'R': return keys::Word(61, 0);
    case 'S': return keys::Word(62, 0);
    default: return std::nullopt;
  }
}

// The "ESC [ n ~" keys, n as xterm numbers them.
std::optional<std::uint16_t> TildeKey(int n, bool ctrl) {
  switch (n) {
    case 1: case 7: return ctrl ? keys::CtrlHome : keys::Home;
    case 4: case 8: return ctrl ? keys::CtrlEnd : keys::End;
    case 2: return keys::Insert;
    case 3: return keys::Delete;
    case 5: return ctrl ? keys::CtrlPgUp : keys::PgUp;
    case 6: return ctrl ? keys::CtrlPgDn : keys::PgDn;
    case 11: case 12: case 13: case 14: case 15:
      // F1 to F5 arrive as 11 to 15 and F6 to F10 as 17 to 21, with the gaps at 16 and 22 as in
      // xterm; 13 gives scan 61, the same word kf3 declares.
      return keys::Word(static_cast<std::uint8_t>(59 + n - 11), 0);
    case 17: case 18: case 19: case 20: case 21:
      return keys::Word(static_cast<std::uint8_t>(64 + n - 17), 0);
    case 23: return keys::F11;
    case 24: return keys::F12;
    default: return std::nullopt;
  }
}

}  // namespace

void KeyDecoder::DeclareKey(std::string sequence, std::uint16_t key) {
  // Only sequences that start with Esc can ever be held in Feed, so nothing else is worth
  // declaring.
  if (sequence.size() < 2 || sequence[0] != '\x1b') return;
  declared_.emplace_back(std::move(sequence), key);
}

KeyDecoder::Match KeyDecoder::MatchDeclared(std::uint16_t& key) const {
  Match match = Match::None;
  // A whole match returns at once, so with duplicate sequences the first one declared wins;
  // otherwise any declared sequence that starts with the held bytes makes them a prefix.
  for (const auto& [sequence, declaredKey] : declared_) {
    if (sequence == held_) {
      key = declaredKey;
      return Match::Whole;
    }
    if (sequence.starts_with(held_)) match = Match::Prefix;
  }
  return match;
}

// The held bytes are no declared key after all: they are read as if they had
// just arrived, by the common forms.
void KeyDecoder::ReadHeldTheCommonWay() {
  const std::string bytes = std::move(held_);
  // held_ is emptied explicitly before the replay, so it holds no bytes whatever the move left in
  // it.
  held_.clear();
  for (const char c : bytes) {
    if (auto key = FeedCommon(static_cast<std::uint8_t>(c))) ready_.push_back(*key);
  }
}

std::optional<std::uint16_t> KeyDecoder::Next() {
  if (ready_.empty()) return std::nullopt;
  const std::uint16_t key = ready_.front();
  ready_.erase(ready_.begin());
  return key;
}

std::optional<std::uint16_t> KeyDecoder::Feed(std::uint8_t byte) {
  const bool startsSequence = byte == 0x1B && state_ == State::Ground;
  // The declared path is skipped when nothing is declared, or when nothing is held and the byte is
  // not an Esc in the ground state. An Esc that arrives while FeedCommon is mid-sequence therefore
  // takes the common path.
  if (declared_.empty() || (held_.empty() && !startsSequence)) {
    if (auto key = FeedCommon(byte)) ready_.push_back(*key);
    return Next();
  }
  if (!held_.empty() && byte == 0x1B) {
    // A new sequence begins: what was held ends here, as a silence would end it.
    ReadHeldTheCommonWay();
    // A held lone Esc followed by another Esc replays into the Escape state; TimeoutCommon then
    // queues the first Esc as a key and returns to ground before the new one is held.
    if (auto key = TimeoutCommon()) ready_.push_back(*key);
  }
  held_.push_back(static_cast<char>(byte));
  std::uint16_t key = 0;
  // With "\x1b[A" declared, Esc and '[' are held as a prefix and 'A' completes it. Esc followed by
  // 'x' matches nothing and is replayed as Alt-X.
  switch (MatchDeclared(key)) {
    case Match::Whole:
      held_.clear();
      ready_.push_back(key);
      break;
    case Match::Prefix:
      break;
    case Match::None:
      ReadHeldTheCommonWay();
      break;
  }
  return Next();
}

std::optional<std::uint16_t> KeyDecoder::FeedCommon(std::uint8_t byte) {
  switch (state_) {
    case State::Ground:
      return FeedGround(byte);
    case State::Escape:
      if (byte == '[') {
        state_ = State::Csi;
        params_.clear();
        return std::nullopt;
      }
      if (byte == 'O') {
        state_ = State::Ss3;
        return std::nullopt;
      }
      if (byte == 0x1B) return keys::Esc;  // the first Esc was alone; the second begins anew
      state_ = State::Ground;
      // Alt-letter ignores case: 'a' and 'A' both give scan 30.
      if (byte >= 'a' && byte <= 'z') return keys::Word(kLetterScan[byte - 'a'], 0);
      if (byte >= 'A' && byte <= 'Z') return keys::Word(kLetterScan[byte - 'A'], 0);
      // Alt-digits: '1' gives scan 120, '9' gives 128 and '0' gives 129.
      if (byte >= '1' && byte <= '9') return keys::Word(static_cast<std::uint8_t>(120 + byte - '1'), 0);
      if (byte == '0') return keys::Word(129, 0);
      // Any other byte after Esc drops the Esc and is read as though it came alone.
      return FeedGround(byte);
    case State::Csi:
      if (byte >= 0x40 && byte <= 0x7E) {
        state_ = State::Ground;
        // CSI M with no parameters is an X10 mouse report, and its next three bytes are swallowed
        // by the MouseX10 state.
        if (byte == 'M' && params_.empty()) {
          state_ = State::MouseX10;  // three bytes of button and position follow
          mouseBytes_ = 3;
          return std::nullopt;
        }
        return FinishCsi(byte);
      }
      // A control byte abandons the sequence and is itself swallowed.
      if (byte < 0x20) {
        state_ = State::Ground;  // not a key sequence after all
        return std::nullopt;
      }
      // A sequence longer than any key's is swallowed up to its final byte.
      if (params_.size() >= kMaxParams) state_ = State::CsiDiscard;
      params_.push_back(static_cast<char>(byte));
      return std::nullopt;
    case State::CsiDiscard:
      // The discard ends at a final byte or a control byte, just as an ordinary CSI would end.
      if (byte < 0x20 || (byte >= 0x40 && byte <= 0x7E)) state_ = State::Ground;
      return std::nullopt;
    case State::Ss3:
      state_ = State::Ground;
      if (byte == 'M') return keys::Enter;  // keypad Enter in application mode
      return CursorKey(static_cast<char>(byte), false);
    case State::MouseX10:
      if (--mouseBytes_ == 0) state_ = State::Ground;
      return std::nullopt;
    case State::Utf8:
      // A byte that is not a continuation drops the partial character and is read afresh.
      if ((byte & 0xC0) != 0x80) {
        state_ = State::Ground;
        return FeedGround(byte);
      }
      // For "é" (C3 A9): C3 leaves 3 with one byte to come, then A9 gives 3<<6 | 0x29 = 0xE9.
      codePoint_ = codePoint_ << 6 | (byte & 0x3F);
      if (--utf8Remaining_ == 0) {
        state_ = State::Ground;
        return FinishUtf8();
      }
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::uint16_t> KeyDecoder::FeedGround(std::uint8_t byte) {
  if (byte == 0x1B) {
    state_ = State::Escape;
    return std::nullopt;
  }
  if (byte >= 0x80) {
    // Overlong leads (C0, C1), bytes above F4 and stray continuation bytes start nothing and are
    // dropped.
    if (byte >= 0xC2 && byte <= 0xDF) {
      codePoint_ = byte & 0x1F;
      utf8Remaining_ = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      codePoint_ = byte & 0x0F;
      utf8Remaining_ = 2;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      codePoint_ = byte & 0x07;
      utf8Remaining_ = 3;
    } else {
      return std::nullopt;  // not a UTF-8 lead byte
    }
    state_ = State::Utf8;
    return std::nullopt;
  }
  // CR gives Enter and LF gives Ctrl-Enter; BS and DEL both give Backspace. Every other byte below
  // 0x80 becomes a character word with scan 0.
  switch (byte) {
    case 3: return keys::CtrlBreak;
    case 13: return keys::Enter;
    case 10: return keys::CtrlEnter;
    case 8:
    case 127: return keys::Backspace;
    case 9: return keys::Tab;
    default: return keys::Word(0, byte);
  }
}

std::optional<std::uint16_t> KeyDecoder::FinishCsi(std::uint8_t final) {
  if (!params_.empty() && (params_[0] == '<' || params_[0] == '?' || params_[0] == '>')) {
    return std::nullopt;  // mouse reports and terminal answers are not keys
  }
  const std::vector<int> numbers = ParseParams(params_);
  // xterm's modifier is 1 plus a sum of bits (Shift 1, Alt 2, Ctrl 4), and it defaults to 1.
  // "1;5H" gives (5-1)&4 = 4, so CtrlHome; "1;3H" gives 2&4 = 0, so plain Home.
  const int modifier = numbers.size() > 1 ? numbers[1] : 1;
  const bool ctrl = modifier >= 2 && ((modifier - 1) & 4) != 0;
  if (final == '~') return TildeKey(numbers[0], ctrl);
  if (final == 'Z') return keys::Word(15, 0);  // Shift-Tab
  return CursorKey(static_cast<char>(final), ctrl);
}

std::optional<std::uint16_t> KeyDecoder::FinishUtf8() {
  const auto c = cp437::FromUnicode(codePoint_);
  // Characters outside code page 437 give nothing, as do those that map below 0x80, so a typed
  // symbol never yields a control-range byte.
  if (!c || *c < 0x80) return std::nullopt;
  return keys::Word(0, *c);
}

std::optional<std::uint16_t> KeyDecoder::Timeout() {
  ReadHeldTheCommonWay();
  if (auto key = TimeoutCommon()) ready_.push_back(*key);
  return Next();
}

std::optional<std::uint16_t> KeyDecoder::TimeoutCommon() {
  // Only a lone Esc becomes a key on silence; a CSI or UTF-8 character left unfinished is dropped
  // as the state returns to ground.
  const bool loneEsc = state_ == State::Escape;
  state_ = State::Ground;
  if (loneEsc) return keys::Esc;
  return std::nullopt;
}

}  // namespace vellorin
