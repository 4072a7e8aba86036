#pragma once
// A counting operator new for the benchmarks that show heap allocations.
// Include it in exactly one file of a benchmark program: it replaces the
// program's global operator new and delete.

// The counting operator new pairs with the free() of its delete; the
// compiler cannot see that through inlined library code.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <cstdlib>
#include <new>

namespace bench_alloc {
// Heap allocations made on this thread so far.
inline thread_local long long allocations = 0;
}  // namespace bench_alloc

void* operator new(std::size_t size) {
  ++bench_alloc::allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) {
    return p;
  }
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
