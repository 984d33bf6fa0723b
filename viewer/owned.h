// The one owner of an object on the heap, for the viewer's few long-lived
// objects (the text scroller, the printer). The standard library's owning
// pointer comes with its stream output, which the static viewer's C library
// cannot compile; this owner needs nothing beyond <utility>.
#pragma once

#include <cstddef>
#include <utility>

namespace vellorin::stub {

template <typename T>
class Owned {
 public:
  Owned() = default;
  Owned(std::nullptr_t) {}
  explicit Owned(T* object) : object_(object) {}
  // An owner of a derived object hands it over to an owner of its base.
  template <typename U>
  Owned(Owned<U>&& other) : object_(other.Release()) {}
  Owned(Owned&& other) noexcept : object_(other.Release()) {}
  Owned& operator=(Owned&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  template <typename U>
  Owned& operator=(Owned<U>&& other) {
    Reset(other.Release());
    return *this;
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() { delete object_; }

  T* Release() { return std::exchange(object_, nullptr); }
  void Reset(T* object = nullptr) { delete std::exchange(object_, object); }
  T* Get() const { return object_; }
  T& operator*() const { return *object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  friend bool operator==(const Owned& owned, std::nullptr_t) { return owned.object_ == nullptr; }

 private:
  T* object_ = nullptr;
};

// Builds an object on the heap and its owner; running out of memory ends the
// run as any allocation does.
template <typename T, typename... Args>
Owned<T> MakeOwned(Args&&... args) {
  return Owned<T>(new T(std::forward<Args>(args)...));
}

}  // namespace vellorin::stub
