/*
 * Replaces the global allocation operators with versions built on malloc and aligned_alloc that
 * add one to a shared counter per call. The throwing forms turn a null result into bad_alloc,
 * while the nothrow forms hand the null to the caller. The delete forms all end in free, which
 * takes memory from either source, so the size and alignment they receive go unused. Freeing
 * leaves the counter as it is.
 */
#include "tools/alloccount/CountingAllocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Relaxed atomics: the measured code runs on one thread, but a count must stay whole
// whichever thread of the process allocates.
std::atomic<uint64_t> gCount{0};

// Counts before asking malloc, so a request that fails is counted too. The counter is a plain
// atomic and allocates nothing, so counting cannot call back into operator new.
void* countedAlloc(std::size_t size) {
  gCount.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null; operator new must not.
  return std::malloc(size ? size : 1);
}

void* countedAlignedAlloc(std::size_t size, std::align_val_t align) {
  gCount.fetch_add(1, std::memory_order_relaxed);
  // With an alignment of 32, a size of 10 gives (10 + 31) / 32 * 32 = 32 and a size of 33 gives
  // 64; a size of 0 is taken as 1 and also gives 32.
  const std::size_t a = static_cast<std::size_t>(align);
  // aligned_alloc wants the size to be a multiple of the alignment.
  const std::size_t rounded = ((size ? size : 1) + a - 1) / a * a;
  return std::aligned_alloc(a, rounded);
}

}  // namespace

namespace alloccount {

uint64_t allocationCount() {
  return gCount.load(std::memory_order_relaxed);
}

}  // namespace alloccount

void* operator new(std::size_t size) {
  if (void* p = countedAlloc(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = countedAlloc(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return countedAlloc(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return countedAlloc(size);
}
void* operator new(std::size_t size, std::align_val_t align) {
  if (void* p = countedAlignedAlloc(size, align)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) {
  if (void* p = countedAlignedAlloc(size, align)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return countedAlignedAlloc(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return countedAlignedAlloc(size, align);
}

// free accepts null, so deleting a null pointer needs no test.
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}
