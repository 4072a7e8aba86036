// The storage of message fields and containers: blocks of a few sizes, each
// thread keeping the blocks freed on it for its next ones. A block freed on
// another thread than the one that made it joins the freeing thread's list;
// each list is bounded, so blocks beyond it go back to the heap and no
// thread hoards memory.
#include <cstddef>
#include <new>

#include "lib_qv_protocol/wire/field_storage.h"
#include "lib_qv_protocol/wire/msg_field.h"

namespace qv {
namespace wire_detail {
namespace {

// The block sizes; a larger request goes to the heap as it is.
constexpr std::size_t block_sizes[] = {64, 128, 256, 512};
constexpr std::size_t size_classes = sizeof block_sizes / sizeof block_sizes[0];
constexpr std::size_t largest_block = block_sizes[size_classes - 1];
// Under AddressSanitizer no block is kept, so every block goes back to the
// heap and a use of a freed field is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kept_bytes = 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr std::size_t kept_bytes = 0;
#else
constexpr std::size_t kept_bytes = 1 << 20;
#endif
#else
constexpr std::size_t kept_bytes = 1 << 20;  // per thread and block size
#endif

static_assert(sizeof(NumericMsgField) <= block_sizes[0] && sizeof(TextMsgField) <= block_sizes[0] &&
                  sizeof(TimeStampMsgField) <= block_sizes[0] &&
                  sizeof(UnknownMsgField) <= block_sizes[0],
              "every field class fits the smallest block");

constexpr std::size_t size_class(std::size_t size) noexcept {
  std::size_t k = 0;
  while (block_sizes[k] < size) ++k;
  return k;
}

struct FreeBlock {
  FreeBlock* next;
};

// The thread's free blocks of one size; trivially destructible, so that it
// stays readable while the thread's other objects are destroyed.
struct BlockList {
  FreeBlock* head = nullptr;
  std::size_t count = 0;
};

struct ThreadBlocks {
  BlockList lists[size_classes];
  bool closed = false;
};

constinit thread_local ThreadBlocks blocks;

// Gives the thread's blocks back to the heap when the thread ends; blocks
// freed after that (by static destructors) go straight to the heap.
struct BlockListCloser {
  ~BlockListCloser() {
    blocks.closed = true;
    for (BlockList& list : blocks.lists) {
      while (list.head != nullptr) {
        FreeBlock* block = list.head;
        list.head = block->next;
        ::operator delete(block);
      }
      list.count = 0;
    }
  }
};

thread_local BlockListCloser closer;

}  // namespace

void* take_block(std::size_t size) {
  if (size > largest_block) return ::operator new(size);
  const std::size_t k = size_class(size);
  BlockList& list = blocks.lists[k];
  if (list.head == nullptr) return ::operator new(block_sizes[k]);
  FreeBlock* block = list.head;
  list.head = block->next;
  --list.count;
  return block;
}

void give_block(void* memory, std::size_t size) noexcept {
  if (memory == nullptr) return;
  if (size > largest_block) {
    ::operator delete(memory);
    return;
  }
  const std::size_t k = size_class(size);
  BlockList& list = blocks.lists[k];
  if (blocks.closed || list.count >= kept_bytes / block_sizes[k]) {
    ::operator delete(memory);
    return;
  }
  static_cast<void>(&closer);  // the first kept block registers the closer
  auto* block = static_cast<FreeBlock*>(memory);
  block->next = list.head;
  list.head = block;
  ++list.count;
}

}  // namespace wire_detail

void* MsgField::operator new(std::size_t size) { return wire_detail::take_block(size); }

void MsgField::operator delete(void* memory, std::size_t size) noexcept {
  wire_detail::give_block(memory, size);
}

}  // namespace qv
