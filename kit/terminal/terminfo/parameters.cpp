#include "kit/terminal/terminfo/parameters.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace vellorin {
namespace {

// The library's limits: nine parameters, a stack of twenty, 26 variables of
// each kind, and widths up to 10000.
constexpr int kParameterCount = 9;
constexpr std::size_t kStackSize = 20;
constexpr int kWidestField = 10000;

// The string, read so that a position past its end reads as the NUL that
// ends it in the library's C string.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}
  char At(std::size_t i) const { return i < text_.size() ? text_[i] : '\0'; }
  std::size_t Size() const { return text_.size(); }

 private:
  std::string_view text_;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A printf conversion as %[[:]flags][width[.precision]] spells it, read from
// just after the '%'. at is left on the character that ends it (the
// conversion or operator); format is the printf format for %d, %o, %x and %X.
// A width or precision over 10000 or a second '.' drops the flags, as in the
// library.
std::string ParseFormat(const Cursor& text, std::size_t& at) {
  std::string format = "%";
  bool allowMinus = false;
  bool dot = false;
  bool error = false;
  int value = 0;
  for (bool done = false; at < text.Size() && !done;) {
    const char c = text.At(at);
    switch (c) {
      case 'c': case 'd': case 'o': case 'x': case 'X': case 's':
        format.push_back(c);
        done = true;
        break;
      case '.':
        format.push_back(text.At(at++));
        if (dot) error = true;
        dot = true;
        value = 0;
        break;
      case '#':
      case ' ':
        format.push_back(text.At(at++));
        break;
      case ':':
        ++at;
        allowMinus = true;
        break;
      case '-':
        if (allowMinus) {
          format.push_back(text.At(at++));
        } else {
          done = true;
        }
        break;
      default:
        if (!IsDigit(c)) {
          done = true;
          break;
        }
        // Past the limit the value no longer matters: the flags are dropped.
        if (!error) value = value * 10 + (c - '0');
        if (value > kWidestField) error = true;
        format.push_back(text.At(at++));
    }
  }
  if (error) format = std::string("%") + text.At(at);
  return format;
}

// The parameters a string expects, as the library counts them before it
// expands: the highest %pN named, or where none is named (a string in the
// old style, which pops what it prints) the number of pops, at most two
// counted from operations on an empty stack.
struct Analysis {
  int named = 0;   // the highest N of %pN
  int popped = 0;  // parameters taken from the stack in the old style
};

Analysis Analyse(const Cursor& text) {
  Analysis analysis;
  int lastPushed = -1;
  int level = -1;
  const auto bump = [&] {
    if (level < 0 && analysis.popped < 2) ++analysis.popped;
  };
  for (std::size_t at = 0; at < text.Size(); ++at) {
    if (text.At(at) != '%') continue;
    ++at;
    ParseFormat(text, at);
    switch (text.At(at)) {
      case 'd': case 'o': case 'x': case 'X': case 'c':
        if (lastPushed <= 0) bump();
        level -= 1;
        lastPushed = -1;
        break;
      case 'p': {
        const int n = text.At(++at) - '0';
        if (n >= 0 && n <= kParameterCount) {
          ++level;
          lastPushed = n;
          if (n > analysis.named) analysis.named = n;
        }
        break;
      }
      case 'P':
        ++at;
        break;
      case 'g':
        ++level;
        ++at;
        break;
      case '\'':
        ++level;
        at += 2;
        lastPushed = -1;
        break;
      case '{':
        ++level;
        ++at;
        while (IsDigit(text.At(at))) ++at;
        break;
      case '+': case '-': case '*': case '/': case 'm': case 'A': case 'O':
      case '&': case '|': case '^': case '=': case '<': case '>':
        bump();
        level -= 1;
        lastPushed = -1;
        break;
      case '!': case '~':
        bump();
        lastPushed = -1;
        break;
      default:
        break;
    }
    if (at >= text.Size()) break;
  }
  return analysis;
}

// The evaluation stack; popping an empty one gives 0 and pushing onto a
// full one is lost, as in the library.
class Stack {
 public:
  void Push(std::int32_t value) {
    if (size_ < values_.size()) values_[size_++] = value;
  }
  std::int32_t Pop() { return size_ > 0 ? values_[--size_] : 0; }
  // Overwrites a place counted from the bottom, in use or not.
  void Set(std::size_t place, std::int32_t value) { values_[place] = value; }

 private:
  std::array<std::int32_t, kStackSize> values_{};
  std::size_t size_ = 0;
};

// Arithmetic wraps around as the library's does on the machines it runs on,
// without the undefined behaviour of signed overflow.
std::int32_t Wrap(std::uint32_t value) { return static_cast<std::int32_t>(value); }
std::uint32_t U(std::int32_t value) { return static_cast<std::uint32_t>(value); }

std::int32_t Divide(std::int32_t x, std::int32_t y) {
  if (y == 0) return 0;
  if (y == -1) return Wrap(0u - U(x));
  return x / y;
}

std::int32_t Remainder(std::int32_t x, std::int32_t y) {
  if (y == 0 || y == -1) return 0;
  return x % y;
}

// Skips a %t's false branch to just after its %e, or a %e's branch to its
// %;, at the same depth of nesting; at is left on the character after '%'.
void SkipBranch(const Cursor& text, std::size_t& at, bool stopAtElse) {
  int level = 0;
  ++at;
  while (at < text.Size()) {
    if (text.At(at) == '%') {
      const char c = text.At(++at);
      if (c == '?') {
        ++level;
      } else if (c == ';') {
        if (level == 0) return;
        --level;
      } else if (c == 'e' && stopAtElse && level == 0) {
        return;
      }
    }
    if (at < text.Size()) ++at;
  }
}

void AppendNumber(std::string& out, const std::string& format, std::int32_t value) {
  const int length = std::snprintf(nullptr, 0, format.c_str(), static_cast<int>(value));
  if (length <= 0) return;
  std::string formatted(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(formatted.data(), formatted.size(), format.c_str(), static_cast<int>(value));
  formatted.pop_back();
  out += formatted;
}

}  // namespace

bool TakesStringParameter(std::string_view capability) {
  for (std::size_t i = 0; i < capability.size(); ++i) {
    if (capability[i] != '%') continue;
    std::size_t at = i + 1;
    if (at < capability.size() && capability[at] == '%') {
      i = at;  // a literal percent sign
      continue;
    }
    // This errs on the safe side: "%-s" is subtraction and a literal s to
    // the library, and is refused all the same.
    constexpr std::string_view kFlagsAndWidths = ":-+# .0123456789";
    while (at < capability.size() && kFlagsAndWidths.find(capability[at]) != std::string_view::npos) ++at;
    if (at < capability.size() && (capability[at] == 's' || capability[at] == 'l')) return true;
  }
  return false;
}

std::optional<std::string> ExpandTerminfo(std::string_view capability, const TerminfoParameters& given) {
  if (TakesStringParameter(capability)) return std::nullopt;
  // The library's string ends at its first NUL.
  const Cursor text(capability.substr(0, capability.find('\0')));
  std::array<std::int32_t, 26> staticVariables{};
  std::array<std::int32_t, 26> dynamicVariables{};
  Stack stack;

  // The library takes as many parameters as the string expects and counts
  // the others as 0; that shows where %i counts one up that is never used.
  const Analysis analysis = Analyse(text);
  const bool oldStyle = analysis.named == 0;
  const int expected = oldStyle ? analysis.popped : analysis.named;
  TerminfoParameters parameters{};
  for (int i = 0; i < expected; ++i) parameters[static_cast<std::size_t>(i)] = given[static_cast<std::size_t>(i)];
  // A string in the old style names no parameter: its parameters are pushed
  // before it starts, the first on top.
  if (oldStyle) {
    for (int i = expected - 1; i >= 0; --i) stack.Push(parameters[static_cast<std::size_t>(i)]);
  }
  bool incremented = false;

  std::string out;
  for (std::size_t at = 0; at < text.Size(); ++at) {
    if (out.size() > kLongestExpansion) return std::nullopt;
    if (text.At(at) != '%') {
      out.push_back(text.At(at));
      continue;
    }
    ++at;
    const std::string format = ParseFormat(text, at);
    switch (text.At(at)) {
      case '%':
        out.push_back('%');
        break;
      case 'd': case 'o': case 'x': case 'X':
        AppendNumber(out, format, stack.Pop());
        break;
      case 'c': {
        // A NUL would end the library's string: it sends 0200 instead.
        const std::int32_t c = stack.Pop();
        out.push_back(c == 0 ? '\200' : static_cast<char>(c));
        break;
      }
      case 'p': {
        const int n = text.At(++at) - '1';
        if (n >= 0 && n < kParameterCount) stack.Push(parameters[static_cast<std::size_t>(n)]);
        break;
      }
      case 'P': {
        const char name = text.At(++at);
        if (name >= 'A' && name <= 'Z') staticVariables[static_cast<std::size_t>(name - 'A')] = stack.Pop();
        if (name >= 'a' && name <= 'z') dynamicVariables[static_cast<std::size_t>(name - 'a')] = stack.Pop();
        break;
      }
      case 'g': {
        const char name = text.At(++at);
        if (name >= 'A' && name <= 'Z') stack.Push(staticVariables[static_cast<std::size_t>(name - 'A')]);
        if (name >= 'a' && name <= 'z') stack.Push(dynamicVariables[static_cast<std::size_t>(name - 'a')]);
        break;
      }
      case '\'':
        stack.Push(static_cast<std::uint8_t>(text.At(++at)));
        ++at;
        break;
      case '{': {
        std::uint32_t number = 0;
        ++at;
        while (IsDigit(text.At(at))) number = number * 10 + static_cast<std::uint32_t>(text.At(at++) - '0');
        stack.Push(Wrap(number));
        break;
      }
      case '+': stack.Push(Wrap(U(stack.Pop()) + U(stack.Pop()))); break;
      case '*': stack.Push(Wrap(U(stack.Pop()) * U(stack.Pop()))); break;
      case '&': stack.Push(stack.Pop() & stack.Pop()); break;
      case '|': stack.Push(stack.Pop() | stack.Pop()); break;
      case '^': stack.Push(stack.Pop() ^ stack.Pop()); break;
      case '-': case '/': case 'm': case 'A': case 'O': case '=': case '<': case '>': {
        const std::int32_t y = stack.Pop();
        const std::int32_t x = stack.Pop();
        switch (text.At(at)) {
          case '-': stack.Push(Wrap(U(x) - U(y))); break;
          case '/': stack.Push(Divide(x, y)); break;
          case 'm': stack.Push(Remainder(x, y)); break;
          case 'A': stack.Push(x != 0 && y != 0); break;
          case 'O': stack.Push(x != 0 || y != 0); break;
          case '=': stack.Push(x == y); break;
          case '<': stack.Push(x < y); break;
          default: stack.Push(x > y); break;
        }
        break;
      }
      case '!': stack.Push(stack.Pop() == 0); break;
      case '~': stack.Push(~stack.Pop()); break;
      case 'i':
        // Counts from 1 for the terminals that do: the first two parameters,
        // once. In the old style they are already on the stack, and the
        // library writes them again into its two lowest places.
        if (incremented) break;
        incremented = true;
        parameters[0] = Wrap(U(parameters[0]) + 1);
        parameters[1] = Wrap(U(parameters[1]) + 1);
        if (oldStyle) {
          stack.Set(0, parameters[0]);
          stack.Set(1, parameters[1]);
        }
        break;
      case 't':
        if (stack.Pop() == 0) SkipBranch(text, at, true);
        break;
      case 'e':
        SkipBranch(text, at, false);
        break;
      default:  // %? and %; mark places; anything else means nothing
        break;
    }
    if (at >= text.Size()) break;
  }
  if (out.size() > kLongestExpansion) return std::nullopt;
  // A %c of a multiple of 256 other than 0 writes a NUL that ends the
  // library's result.
  out.resize(std::min(out.size(), out.find('\0')));
  return out;
}

}  // namespace vellorin
