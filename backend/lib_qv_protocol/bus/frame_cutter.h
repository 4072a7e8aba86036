#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace qv {

// Cuts a byte stream into frames that each end with one delimiter byte. The
// reader of a stream asks for room, reads into it and commits what arrived;
// then takes the complete frames one by one. Bytes already scanned are not
// scanned again, so a long frame that arrives in many reads costs linear
// time. Used by one thread at a time.
//
// With a start byte (one that only ever begins a frame), the cutter resyncs:
// bytes before the last start byte of a frame (noise, or the rest of a frame
// that never ended) come out as a piece of their own, ahead of the frame, so
// that one broken frame costs only itself and not the good frame behind it.
class FrameCutter {
 public:
  FrameCutter(char delimiter, std::size_t cap, std::optional<char> start = std::nullopt)
      : delimiter_(delimiter), start_byte_(start), cap_(cap) {}

  // Room for `size` more bytes at the end; valid until the next call. The
  // buffer grows geometrically up to kGrowthLimit, then at once to the cap
  // and one read, never past it.
  char* prepare(std::size_t size);
  static constexpr std::size_t kGrowthLimit = std::size_t{1} << 20;
  // `count` of the prepared bytes arrived (the rest of the room is dropped).
  void commit(std::size_t count);

  // The next complete frame, delimiter included, or a piece cut off in front
  // of a frame start (no delimiter); none when nothing complete is left. The
  // view is valid until the next prepare() or release().
  std::optional<std::string_view> next();
  // The bytes behind the last complete frame.
  std::string_view rest() const {
    return std::string_view(buffer_.data() + start_, buffer_.size() - start_);
  }
  // More than `cap` bytes without a delimiter: the peer counts as broken.
  bool over_cap() const { return buffer_.size() - start_ > cap_; }

  // Forgets every byte and gives the buffer's memory back.
  void release();
  // The memory the buffer holds (for tests and monitoring).
  std::size_t reserved() const { return buffer_.capacity(); }

 private:
  char delimiter_;
  std::optional<char> start_byte_;
  std::size_t cap_;
  // Unframed bytes from `start_`, of which those before `scanned_` hold no
  // delimiter; `prepared_` is the size before the last prepare(). A vector,
  // since its reserve() takes exactly what is asked (a string's may double).
  std::vector<char> buffer_;
  std::size_t start_ = 0;
  std::size_t scanned_ = 0;
  std::size_t prepared_ = 0;
};

}  // namespace qv
