// What the page's module needs of the C++ library, compiled once when
// configuring to find out whether it is installed for WebAssembly.
#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>
