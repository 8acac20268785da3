#pragma once

#include <cassert>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

namespace engine {

// Intrusive reference count shared by nodes, actions, textures and listeners.
class RefCounted {
 public:
  RefCounted(const RefCounted&) = delete;
  RefCounted& operator=(const RefCounted&) = delete;

  void retain() const { ++refs_; }
  void release() const {
    assert(refs_ > 0);
    if (--refs_ == 0) delete this;
  }
  int refCount() const { return refs_; }

 protected:
  RefCounted() = default;
  virtual ~RefCounted() = default;

 private:
  mutable int refs_ = 0;
};

// The engine's reference-counted handle.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  explicit Ref(T* p) : p_(p) {
    if (p_) p_->retain();
  }
  Ref(const Ref& o) : Ref(o.p_) {}
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.get())) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(Ref<U>&& o) noexcept : p_(o.detach()) {}
  ~Ref() {
    if (p_) p_->release();
  }
  Ref& operator=(Ref o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void reset() { Ref().swap(*this); }
  void swap(Ref& o) noexcept { std::swap(p_, o.p_); }
  // Hands the counted reference over to the caller.
  T* detach() { return std::exchange(p_, nullptr); }
  bool operator==(const Ref& o) const { return p_ == o.p_; }
  bool operator==(std::nullptr_t) const { return p_ == nullptr; }

 private:
  T* p_ = nullptr;
};

// Allocates an object straight into the reference counting.
template <class T, class... A>
Ref<T> make(A&&... args) {
  return Ref<T>(new T(std::forward<A>(args)...));
}

// The factories' contract: allocate, run the build, hand the object to the reference
// counting; if the build fails, destroy it and return none.
//
// The object is counted from the start: a build may run actions or callbacks on the object
// itself before it fails, and those hold references of their own. A failed node is cleaned
// up first, so they let go of it and it is destroyed here, not left behind half-freed.
template <class T, class... A>
Ref<T> createAndInit(A&&... args) {
  Ref<T> p(new T(std::forward<A>(args)...));
  if (p->init()) return p;
  if constexpr (requires { p->cleanup(); }) p->cleanup();
  return {};
}

}  // namespace engine
