// The element records of an XmlDocument: for every element where its tags lie
// in the document text and how it is linked into the tree. Records live in
// pages of 65,536 so that a position is page number (high 16 bits) and index
// within the page (low 16 bits), and records keep their index as the table grows.
#pragma once

#include <cstdint>
#include <vector>

struct ElementRecord {
  std::uint32_t start = 0;             // offset of the "<" of the start tag
  std::uint32_t length = 0;            // from start to the end of the end tag (or the start tag)
  std::uint32_t start_tag_length = 0;  // characters of the start tag
  std::uint32_t end_tag_length = 0;    // characters of the end tag, 0 when there is none
  std::uint32_t state = 0;             // XmlDocument::state_* bits
  std::uint32_t parent = 0;
  std::uint32_t first_child = 0;
  std::uint32_t next = 0;  // next sibling, 0 for the last
  std::uint32_t prev = 0;  // previous sibling; for the first child the last sibling
};

class ElementTable {
 public:
  static constexpr std::uint32_t page_records = 65536;

  ElementRecord& operator[](std::uint32_t pos) {
    return pages_[pos >> 16][pos & (page_records - 1)];
  }
  const ElementRecord& operator[](std::uint32_t pos) const {
    return pages_[pos >> 16][pos & (page_records - 1)];
  }

  std::uint32_t capacity() const { return capacity_; }

  // Grows the capacity towards `wanted`; growth never skips a page, so one
  // call adds at most up to the end of the page after the current last one.
  void grow(std::uint32_t wanted);

  void clear() {
    pages_.clear();
    capacity_ = 0;
  }

 private:
  std::vector<std::vector<ElementRecord>> pages_;
  std::uint32_t capacity_ = 0;
};
