/*
 * Replaces the global operator new and delete so that C++ allocations in the process are counted.
 * The forms of new go through one helper that adds to a shared atomic counter and takes the memory
 * from the C heap; the throwing forms then turn a null result into an exception. Deletes only
 * free, so the counter never goes down, and a caller measures a stretch of work by subtracting two
 * readings.
 */
#include "tests/desktop/AllocationCounter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

// The whole family is replaced, so that whatever form a library allocates with (LLVM in
// Mesa's software renderer uses several) is released by the matching one.
namespace {

// Constant-initialised, so allocations made by other static constructors are counted whatever
// order those run in.
std::atomic<long> gAllocations{0};

void* allocate(std::size_t size, std::size_t alignment = 0) {
  ++gAllocations;
  // malloc(0) may return null, which orThrow would mistake for exhausted memory.
  if (size == 0) size = 1;
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  // aligned_alloc wants a size that is a multiple of the alignment.
  return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

// The nothrow forms skip this and hand the null to their caller.
void* orThrow(void* p) {
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t n) {
  return orThrow(allocate(n));
}
void* operator new[](std::size_t n) {
  return orThrow(allocate(n));
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  return allocate(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  return allocate(n);
}
void* operator new(std::size_t n, std::align_val_t a) {
  return orThrow(allocate(n, std::size_t(a)));
}
void* operator new[](std::size_t n, std::align_val_t a) {
  return orThrow(allocate(n, std::size_t(a)));
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate(n, std::size_t(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate(n, std::size_t(a));
}

// free takes memory from both malloc and aligned_alloc, so size and alignment can be ignored in
// the forms below.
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

namespace desktop_test {
long allocationCount() {
  return gAllocations.load();
}
}  // namespace desktop_test
