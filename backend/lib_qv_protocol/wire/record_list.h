/*
 * Maps an index to an item's address in constant time without ever relocating storage. Index 0 is
 * raw room inside the object; place_of turns a higher index into a block and an offset, and a
 * table of fixed size leads to the block. size_ says which places hold a live item, so making or
 * destroying one and changing size_ belong together. Moving and assigning are built on swap, and
 * clear is where items and blocks are given up, for the destructor too.
 */
#pragma once
// The list a message keeps its records in: appending never moves an item,
// so references to earlier records stay valid while a parse or a writer
// adds more. The first item lives in the list itself (a live update is one
// record: its message allocates nothing for the list); later ones live in
// blocks of 16, 32, 64, ... items from the wire blocks, never moved.

#include <bit>
#include <cstddef>
#include <iterator>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "lib_qv_protocol/wire/field_storage.h"

namespace qv::wire_detail {

// Item 0 belongs to the object and the others to the blocks. A swap or move of the list therefore
// relocates item 0, while references to later items stay valid and follow their blocks to the new
// owner.
template <class T>
class RecordList {
  // swap is noexcept and moves the first item between two lists; a throwing move there would end
  // the program.
  static_assert(std::is_nothrow_move_constructible_v<T>, "items move into a list's own room");

  static constexpr std::size_t first_block = 16;  // items in the first block
  // The base-2 logarithm of first_block; change both together, since place_of subtracts it from a
  // bit position.
  static constexpr int first_block_bits = 4;
  // The table has room for this many pointers from the start, so it never needs to grow.
  static constexpr std::size_t max_blocks = 32;  // 16 x (2^32 - 1) items and the first

 public:
  using value_type = T;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = T&;
  using const_reference = const T&;

  // Holds a list and an index, not an address, so appending does not invalidate it. An end() taken
  // before an append refers to the new item afterwards.
  template <bool Const>
  class basic_iterator {
    using List = std::conditional_t<Const, const RecordList, RecordList>;

   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = std::conditional_t<Const, const T*, T*>;
    using reference = std::conditional_t<Const, const T&, T&>;

    basic_iterator() noexcept = default;
    basic_iterator(List* list, std::size_t index) noexcept : list_(list), index_(index) {}
    // An iterator converts to a const one.
    template <bool C = Const, class = std::enable_if_t<C>>
    basic_iterator(const basic_iterator<false>& other) noexcept  // NOLINT: as a container's
        : list_(other.list_), index_(other.index_) {}

    reference operator*() const noexcept { return (*list_)[index_]; }
    pointer operator->() const noexcept { return &(*list_)[index_]; }
    reference operator[](difference_type n) const noexcept {
      return (*list_)[static_cast<std::size_t>(static_cast<difference_type>(index_) + n)];
    }

    basic_iterator& operator++() noexcept { return ++index_, *this; }
    basic_iterator operator++(int) noexcept { return {list_, index_++}; }
    basic_iterator& operator--() noexcept { return --index_, *this; }
    basic_iterator operator--(int) noexcept { return {list_, index_--}; }
    basic_iterator& operator+=(difference_type n) noexcept {
      // The sum is made in signed arithmetic so that a negative n works: index 5 with n = -2 gives
      // 3.
      index_ = static_cast<std::size_t>(static_cast<difference_type>(index_) + n);
      return *this;
    }
    basic_iterator& operator-=(difference_type n) noexcept { return *this += -n; }
    friend basic_iterator operator+(basic_iterator it, difference_type n) noexcept {
      return it += n;
    }
    friend basic_iterator operator+(difference_type n, basic_iterator it) noexcept {
      return it += n;
    }
    friend basic_iterator operator-(basic_iterator it, difference_type n) noexcept {
      return it -= n;
    }
    friend difference_type operator-(const basic_iterator& a, const basic_iterator& b) noexcept {
      // Both sides become signed first, so begin() - end() is negative and not a huge unsigned
      // number.
      return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
    }
    friend bool operator==(const basic_iterator& a, const basic_iterator& b) noexcept {
      // Compares the index alone; both iterators must come from the same list.
      return a.index_ == b.index_;
    }
    friend auto operator<=>(const basic_iterator& a, const basic_iterator& b) noexcept {
      return a.index_ <=> b.index_;
    }

   private:
    friend class basic_iterator<true>;
    List* list_ = nullptr;
    std::size_t index_ = 0;
  };

  using iterator = basic_iterator<false>;
  using const_iterator = basic_iterator<true>;

  // A written body, unlike = default, also keeps RecordList{} from zeroing the first item's room.
  RecordList() noexcept {}  // NOLINT: the first item's room stays unmade
  // Delegating makes the object complete before the loop, so if copying an item throws, the
  // destructor still runs and releases the items copied so far.
  RecordList(const RecordList& other) : RecordList() {
    for (const T& item : other) emplace_back(item);
  }
  RecordList(RecordList&& other) noexcept : RecordList() { swap(other); }
  // Taking the argument by value serves copy and move assignment alike. The old items leave in
  // `other` and are destroyed with it.
  RecordList& operator=(RecordList other) noexcept {
    swap(other);
    return *this;
  }
  ~RecordList() { clear(); }

  size_type size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }

  // Unchecked: i must be below size(). at() is the variant that throws.
  T& operator[](size_type i) noexcept { return *slot(i); }
  const T& operator[](size_type i) const noexcept { return *slot(i); }
  T& at(size_type i) {
    if (i >= size_) throw std::out_of_range("record index out of range");
    return *slot(i);
  }
  const T& at(size_type i) const {
    if (i >= size_) throw std::out_of_range("record index out of range");
    return *slot(i);
  }
  T& front() noexcept { return *first(); }
  const T& front() const noexcept { return *first(); }
  // Needs a non-empty list, since size_ - 1 wraps around at zero.
  T& back() noexcept { return *slot(size_ - 1); }
  const T& back() const noexcept { return *slot(size_ - 1); }

  iterator begin() noexcept { return {this, 0}; }
  iterator end() noexcept { return {this, size_}; }
  const_iterator begin() const noexcept { return {this, 0}; }
  const_iterator end() const noexcept { return {this, size_}; }
  const_iterator cbegin() const noexcept { return begin(); }
  const_iterator cend() const noexcept { return end(); }

  // Makes an item at the end; the others stay where they are.
  template <class... Args>
  T& emplace_back(Args&&... args) {
    T* at = nullptr;
    if (size_ == 0) {
      at = first();
    } else {
      const Place place = place_of(size_);
      // Blocks fill in order, so at most one is lacking. With 17 items the next index is 17, which
      // falls in block 1 at offset 0 and calls for the second block.
      if (place.block >= blocks_) add_block();
      at = table_[place.block] + place.offset;
    }
    ::new (static_cast<void*>(at)) T(std::forward<Args>(args)...);
    // Counted after the constructor has succeeded: if it throws, the list keeps its old items, and
    // a block just added waits for the next append.
    ++size_;
    return *at;
  }

  // Destroys every item and gives back the blocks.
  void clear() noexcept {
    // The items go first, because slot() finds them through the table and blocks released below.
    for (size_type i = 0; i < size_; ++i) slot(i)->~T();
    size_ = 0;
    for (std::size_t b = 0; b < blocks_; ++b) give_block(table_[b], block_bytes(b));
    // Tested by itself and not through blocks_, as a table can exist without blocks if taking the
    // first one threw.
    if (table_ != nullptr) give_block(table_, table_bytes);
    table_ = nullptr;
    blocks_ = 0;
  }

  void swap(RecordList& other) noexcept {
    if (this == &other) return;
    // The first items live inside the two objects and have to be moved one by one; the rest change
    // owner with the table pointers. With sizes 3 and 0, item 0 is moved across and items 1 and 2
    // stay where they are.
    if (size_ != 0 && other.size_ != 0) {
      using std::swap;
      swap(*first(), *other.first());
    } else if (size_ != 0) {
      ::new (static_cast<void*>(other.first())) T(std::move(*first()));
      // A moved-from item is still alive; it is destroyed here because this side's size becomes 0
      // and nothing would destroy it later.
      first()->~T();
    } else if (other.size_ != 0) {
      ::new (static_cast<void*>(first())) T(std::move(*other.first()));
      other.first()->~T();
    }
    // The sizes are exchanged after the branches above, which read them to see which side has a
    // first item.
    std::swap(size_, other.size_);
    std::swap(table_, other.table_);
    std::swap(blocks_, other.blocks_);
  }

 private:
  struct Place {
    std::size_t block;
    std::size_t offset;
  };

  static constexpr std::size_t table_bytes = max_blocks * sizeof(T*);

  // Item i >= 1 is item i - 1 + 16 of the blocks counted together, whose
  // sizes 16, 32, 64, ... make each block start at a power of two.
  static Place place_of(std::size_t i) noexcept {
    // For i = 16, j is 31, five bits wide: block 0, offset 15. For i = 17, j is 32, six bits wide:
    // block 1, offset 0. i = 0 would make the block number wrap, so callers deal with it
    // beforehand.
    const std::size_t j = i - 1 + first_block;
    const auto block = static_cast<std::size_t>(std::bit_width(j)) - 1 - first_block_bits;
    return {block, j - (first_block << block)};
  }
  static std::size_t block_bytes(std::size_t block) noexcept {
    return (first_block << block) * sizeof(T);
  }

  T* first() noexcept { return std::launder(reinterpret_cast<T*>(first_)); }
  const T* first() const noexcept { return std::launder(reinterpret_cast<const T*>(first_)); }
  T* slot(size_type i) noexcept {
    if (i == 0) return first();
    const Place place = place_of(i);
    return table_[place.block] + place.offset;
  }
  const T* slot(size_type i) const noexcept { return const_cast<RecordList*>(this)->slot(i); }

  void add_block() {
    // Checked before the write below, which would otherwise run past the end of the table.
    if (blocks_ == max_blocks) throw std::length_error("too many records");
    if (table_ == nullptr) table_ = static_cast<T**>(take_block(table_bytes));
    table_[blocks_] = static_cast<T*>(take_block(block_bytes(blocks_)));
    // Raised last, so if take_block throws, blocks_ still counts just the table entries that were
    // set and clear() releases no others.
    ++blocks_;
  }

  // Raw bytes with T's alignment; a T lives here while size_ is above 0.
  alignas(T) unsigned char first_[sizeof(T)];
  size_type size_ = 0;
  // Null until a second item is added; entries from blocks_ onward are unset.
  T** table_ = nullptr;
  std::size_t blocks_ = 0;
};

template <class T>
void swap(RecordList<T>& a, RecordList<T>& b) noexcept {
  a.swap(b);
}

}  // namespace qv::wire_detail
