#include "lib_qv_protocol/bus/frame_cutter.h"

#include <algorithm>
#include <cstring>

namespace qv {

char* FrameCutter::prepare(std::size_t size) {
  if (start_ > 0) {  // drop the bytes of frames already taken before growing
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
    scanned_ -= start_;
    start_ = 0;
  }
  prepared_ = buffer_.size();
  const std::size_t needed = prepared_ + size;
  if (needed > buffer_.capacity()) {
    // Small frames grow the buffer geometrically. Past kGrowthLimit the
    // buffer takes at once the most it can need (the cap and one read): a
    // frame that never ends is then held once, not in each of the ever
    // larger buffers it was copied through, which an allocator may keep
    // (three times the cap at the end). The pages of that room that no byte
    // reaches are never touched, so they cost no memory.
    const std::size_t most = cap_ + size;
    const std::size_t doubled = 2 * buffer_.capacity();
    buffer_.reserve(std::max(needed, doubled > kGrowthLimit ? most : std::min(doubled, most)));
  }
  buffer_.resize(needed);
  return buffer_.data() + prepared_;
}

void FrameCutter::commit(std::size_t count) {
  const std::size_t room = buffer_.size() - prepared_;
  buffer_.resize(prepared_ + (count <= room ? count : 0));
  prepared_ = buffer_.size();
}

std::optional<std::string_view> FrameCutter::next() {
  const char* base = buffer_.data();
  const void* hit = scanned_ < buffer_.size()
                        ? std::memchr(base + scanned_, delimiter_, buffer_.size() - scanned_)
                        : nullptr;
  if (!hit) {
    scanned_ = buffer_.size();
    return std::nullopt;
  }
  const std::size_t found = static_cast<const char*>(hit) - base;
  if (start_byte_) {
    const void* begin = ::memrchr(base + start_, *start_byte_, found - start_);
    if (begin && begin != base + start_) {
      // The bytes before the frame's start are a piece of their own; the
      // frame comes next, its delimiter already found.
      const std::size_t at = static_cast<const char*>(begin) - base;
      const std::string_view piece(base + start_, at - start_);
      start_ = at;
      scanned_ = found;
      return piece;
    }
  }
  const std::string_view frame(base + start_, found + 1 - start_);
  start_ = scanned_ = found + 1;
  return frame;
}

void FrameCutter::release() {
  std::vector<char>().swap(buffer_);
  start_ = scanned_ = prepared_ = 0;
}

}  // namespace qv
