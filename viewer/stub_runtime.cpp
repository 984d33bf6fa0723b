// The stub is built without exceptions. Its allocations and the library's
// few places that would throw (a string grown past its limit) end the run
// with the runtime error report instead, so none of the machinery for
// throwing and unwinding is linked into every self-displaying file.
#include <cstdlib>
#include <new>

#include "kit/runtime_error.h"
#include "kit/screen.h"

namespace {

constexpr vellorin::ErrorSite kSiteMemory{0x0001, 0x0001};

[[noreturn]] void OutOfMemory() { vellorin::kit::RuntimeError(vellorin::ErrorCode::OutOfMemory, kSiteMemory); }

// An allocation never comes back empty: running out of memory is error 203.
void* Allocate(std::size_t size) {
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  OutOfMemory();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

// The library's own throw helpers, which its containers call when a size
// goes past what they can hold. The page's module has the other C++
// library, whose helpers end the run themselves when built without
// exceptions.
#ifndef _LIBCPP_VERSION
namespace {

constexpr vellorin::ErrorSite kSiteLimit{0x0001, 0x0002};

[[noreturn]] void BeyondLimit() { vellorin::kit::RuntimeError(vellorin::ErrorCode::OutOfMemory, kSiteLimit); }

}  // namespace

namespace std {
void __throw_bad_alloc() { OutOfMemory(); }
void __throw_bad_array_new_length() { OutOfMemory(); }
void __throw_length_error(const char*) { BeyondLimit(); }
void __throw_logic_error(const char*) { BeyondLimit(); }
void __throw_out_of_range(const char*) { BeyondLimit(); }
void __throw_out_of_range_fmt(const char*, ...) { BeyondLimit(); }
void __throw_invalid_argument(const char*) { BeyondLimit(); }
void __throw_bad_function_call() { BeyondLimit(); }
}  // namespace std
#endif
