// What the page's module needs of the C++ library, built once when
// configuring to find out whether the tools for WebAssembly are installed.
#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

extern "C" __attribute__((export_name("probe"))) int probe(int n) {
  std::deque<int> keys{n};
  std::string text(static_cast<std::size_t>(n), 'x');
  return static_cast<int>(text.size()) + keys.front() + static_cast<int>(static_cast<long long>(n) * n / 3);
}
