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

static_assert(sizeof(NumericMsgField) <= field_block_size &&
                  sizeof(TextMsgField) <= field_block_size &&
                  sizeof(TimeStampMsgField) <= field_block_size &&
                  sizeof(UnknownMsgField) <= field_block_size,
              "every field class fits the smallest block");

// Gives the thread's blocks back to the heap when the thread ends; blocks
// freed after that (by static destructors) go straight to the heap.
struct BlockListCloser {
  BlockListCloser() noexcept { thread_blocks.open = true; }
  ~BlockListCloser() {
    thread_blocks.open = false;
    thread_blocks.closed = true;
    for (BlockList& list : thread_blocks.lists) {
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

void* take_new_block(std::size_t size) {
  if (size > largest_block) return ::operator new(size);
  // Reached for a size beyond the blocks, an empty list, or a field larger
  // than the field block (whose own list may still hold one).
  const std::size_t k = size_class(size);
  BlockList& list = thread_blocks.lists[k];
  if (list.head == nullptr) return ::operator new(block_sizes[k]);
  FreeBlock* block = list.head;
  list.head = block->next;
  --list.count;
  return block;
}

void give_block_slowly(void* memory, std::size_t size) noexcept {
  if (memory == nullptr) return;
  if (size > largest_block) {
    ::operator delete(memory);
    return;
  }
  const std::size_t k = size_class(size);
  BlockList& list = thread_blocks.lists[k];
  if (thread_blocks.closed || list.count >= kept_bytes / block_sizes[k]) {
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
}  // namespace qv
