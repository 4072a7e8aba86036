#pragma once
// Memory for the many small objects a message is made of (its fields, field
// lists, record blocks and the message itself): blocks of a few sizes, each
// thread keeping the blocks freed on it for its next ones, so that parsing
// and dropping messages at a steady rate stays off the heap.

#include <cstddef>

namespace qv::wire_detail {

// A block of at least `size` bytes, aligned as ::operator new aligns.
void* take_block(std::size_t size);
// Gives back a block of take_block(size), with the same size.
void give_block(void* block, std::size_t size) noexcept;

// The allocator of the message containers, drawing on those blocks.
template <class T>
struct BlockAllocator {
  using value_type = T;
  BlockAllocator() noexcept = default;
  template <class U>
  BlockAllocator(const BlockAllocator<U>&) noexcept {}  // NOLINT: rebinding
  T* allocate(std::size_t n) { return static_cast<T*>(take_block(n * sizeof(T))); }
  void deallocate(T* block, std::size_t n) noexcept { give_block(block, n * sizeof(T)); }
  friend bool operator==(const BlockAllocator&, const BlockAllocator&) noexcept { return true; }
};

}  // namespace qv::wire_detail
