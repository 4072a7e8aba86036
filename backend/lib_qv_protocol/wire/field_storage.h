#pragma once
// Memory for the small objects a message is made of (its records' blocks of
// fields, its record list and the message itself) and for field objects:
// blocks of a few sizes, each
// thread keeping the blocks freed on it for its next ones, so that parsing
// and dropping messages at a steady rate stays off the heap.

#include <cstddef>

namespace qv::wire_detail {

// The smallest block size, which every field class fits: fields take and
// give theirs inline, the rest through the functions above.
inline constexpr std::size_t field_block_size = 64;

struct FreeBlock {
  FreeBlock* next;
};

// The free blocks of one size.
struct BlockList {
  FreeBlock* head = nullptr;
  std::size_t count = 0;
};

inline constexpr std::size_t block_size_classes = 6;

// The thread's free blocks; trivially destructible, so that it stays
// readable while the thread's other objects are destroyed. `open` is set
// once the thread has registered the hand-back of its blocks at its end,
// and cleared by it.
struct ThreadBlocks {
  BlockList lists[block_size_classes];
  bool open = false;
  bool closed = false;
};

inline constinit thread_local ThreadBlocks thread_blocks;

// The most field blocks a thread keeps (1 MiB of them); none under
// AddressSanitizer, so that a use of a freed field is still caught.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr std::size_t kept_bytes = 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr std::size_t kept_bytes = 0;
#else
inline constexpr std::size_t kept_bytes = 1 << 20;
#endif
#else
inline constexpr std::size_t kept_bytes = 1 << 20;  // per thread and block size
#endif

// The block sizes; a larger request goes to the heap as it is.
// A record's block of fields (48 bytes each) takes up to 2 KiB.
inline constexpr std::size_t block_sizes[block_size_classes] = {field_block_size, 128, 256, 512,
                                                                1024, 2048};
inline constexpr std::size_t largest_block = block_sizes[block_size_classes - 1];

constexpr std::size_t size_class(std::size_t size) noexcept {
  std::size_t k = 0;
  while (block_sizes[k] < size) ++k;
  return k;
}

// What take_block and give_block do when the thread's list cannot serve:
// the heap, and the first kept block's registration of the hand-back.
void* take_new_block(std::size_t size);
void give_block_slowly(void* block, std::size_t size) noexcept;

// A block of at least `size` bytes, aligned as ::operator new aligns.
// Inline: a message and its lists take several.
inline void* take_block(std::size_t size) {
  if (size <= largest_block) {
    BlockList& list = thread_blocks.lists[size_class(size)];
    if (FreeBlock* block = list.head) {
      list.head = block->next;
      --list.count;
      return block;
    }
  }
  return take_new_block(size);
}

// Gives back a block of take_block(size), with the same size.
inline void give_block(void* memory, std::size_t size) noexcept {
  if (memory != nullptr && size <= largest_block && thread_blocks.open) {
    const std::size_t k = size_class(size);
    BlockList& list = thread_blocks.lists[k];
    if (list.count < kept_bytes / block_sizes[k]) {
      auto* block = static_cast<FreeBlock*>(memory);
      block->next = list.head;
      list.head = block;
      ++list.count;
      return;
    }
  }
  give_block_slowly(memory, size);
}

// Inline for the fields: a parse makes and drops one per value.
inline void* take_field_block(std::size_t size) {
  BlockList& list = thread_blocks.lists[0];
  if (size > field_block_size || list.head == nullptr) return take_new_block(size);
  FreeBlock* block = list.head;
  list.head = block->next;
  --list.count;
  return block;
}

inline void give_field_block(void* memory, std::size_t size) noexcept {
  BlockList& list = thread_blocks.lists[0];
  if (size > field_block_size || !thread_blocks.open ||
      list.count >= kept_bytes / field_block_size || memory == nullptr) {
    give_block_slowly(memory, size);
    return;
  }
  auto* block = static_cast<FreeBlock*>(memory);
  block->next = list.head;
  list.head = block;
  ++list.count;
}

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
