// The storage of message fields: blocks of one size, each thread keeping the
// blocks freed on it for its next fields. A field freed on another thread
// than the one that made it joins that thread's list; each list is bounded,
// so blocks beyond it go back to the heap and no thread hoards memory.
#include <algorithm>
#include <cstddef>
#include <new>

#include "lib_qv_protocol/wire/msg_field.h"

namespace qv {
namespace {

constexpr std::size_t block_size = 64;
// Under AddressSanitizer no block is kept, so every field goes back to the
// heap and a use of a freed field is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kept_blocks = 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr std::size_t kept_blocks = 0;
#else
constexpr std::size_t kept_blocks = 16384;
#endif
#else
constexpr std::size_t kept_blocks = 16384;
#endif

static_assert(sizeof(NumericMsgField) <= block_size && sizeof(TextMsgField) <= block_size &&
                  sizeof(TimeStampMsgField) <= block_size && sizeof(UnknownMsgField) <= block_size,
              "every field class fits a block");

struct FreeBlock {
  FreeBlock* next;
};

// The thread's free blocks; trivially destructible, so that it stays
// readable while the thread's other objects are destroyed.
struct BlockList {
  FreeBlock* head = nullptr;
  std::size_t count = 0;
  bool closed = false;
};

constinit thread_local BlockList blocks;

// Gives the thread's blocks back to the heap when the thread ends; fields
// freed after that (by static destructors) go straight to the heap.
struct BlockListCloser {
  ~BlockListCloser() {
    blocks.closed = true;
    while (blocks.head != nullptr) {
      FreeBlock* block = blocks.head;
      blocks.head = block->next;
      ::operator delete(block);
    }
    blocks.count = 0;
  }
};

thread_local BlockListCloser closer;

}  // namespace

void* MsgField::operator new(std::size_t size) {
  if (size > block_size || blocks.head == nullptr)
    return ::operator new(std::max(size, block_size));
  FreeBlock* block = blocks.head;
  blocks.head = block->next;
  --blocks.count;
  return block;
}

void MsgField::operator delete(void* memory, std::size_t) noexcept {
  if (memory == nullptr) return;
  if (blocks.closed || blocks.count >= kept_blocks) {
    ::operator delete(memory);
    return;
  }
  static_cast<void>(&closer);  // the first kept block registers the closer
  auto* block = static_cast<FreeBlock*>(memory);
  block->next = blocks.head;
  blocks.head = block;
  ++blocks.count;
}

}  // namespace qv
