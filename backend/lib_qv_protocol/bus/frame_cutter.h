#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// Cuts a byte stream into frames that each end with one delimiter byte. The
// reader of a stream asks for room, reads into it and commits what arrived;
// then takes the complete frames one by one. Bytes already scanned are not
// scanned again, so a long frame that arrives in many reads costs linear
// time. Used by one thread at a time.
class FrameCutter {
 public:
  FrameCutter(char delimiter, std::size_t cap) : delimiter_(delimiter), cap_(cap) {}

  // Room for `size` more bytes at the end; valid until the next call.
  char* prepare(std::size_t size);
  // `count` of the prepared bytes arrived (the rest of the room is dropped).
  void commit(std::size_t count);

  // The next complete frame, delimiter included; none when no complete frame
  // is left. The view is valid until the next prepare() or release().
  std::optional<std::string_view> next();
  // The bytes behind the last complete frame.
  std::string_view rest() const { return std::string_view(buffer_).substr(start_); }
  // More than `cap` bytes without a delimiter: the peer counts as broken.
  bool over_cap() const { return buffer_.size() - start_ > cap_; }

  // Forgets every byte and gives the buffer's memory back.
  void release();
  // The memory the buffer holds (for tests and monitoring).
  std::size_t reserved() const { return buffer_.capacity(); }

 private:
  char delimiter_;
  std::size_t cap_;
  // Unframed bytes from `start_`, of which those before `scanned_` hold no
  // delimiter; `prepared_` is the size before the last prepare().
  std::string buffer_;
  std::size_t start_ = 0;
  std::size_t scanned_ = 0;
  std::size_t prepared_ = 0;
};

}  // namespace qv
