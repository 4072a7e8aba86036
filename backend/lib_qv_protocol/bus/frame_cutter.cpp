#include "lib_qv_protocol/bus/frame_cutter.h"

namespace qv {

char* FrameCutter::prepare(std::size_t size) {
  if (start_ > 0) {  // drop the bytes of frames already taken before growing
    buffer_.erase(0, start_);
    scanned_ -= start_;
    start_ = 0;
  }
  prepared_ = buffer_.size();
  buffer_.resize(prepared_ + size);
  return buffer_.data() + prepared_;
}

void FrameCutter::commit(std::size_t count) {
  const std::size_t room = buffer_.size() - prepared_;
  buffer_.resize(prepared_ + (count <= room ? count : 0));
  prepared_ = buffer_.size();
}

std::optional<std::string_view> FrameCutter::next() {
  const std::size_t found = buffer_.find(delimiter_, scanned_);
  if (found == std::string::npos) {
    scanned_ = buffer_.size();
    return std::nullopt;
  }
  const std::string_view frame = std::string_view(buffer_).substr(start_, found + 1 - start_);
  start_ = scanned_ = found + 1;
  return frame;
}

void FrameCutter::release() {
  std::string().swap(buffer_);
  start_ = scanned_ = prepared_ = 0;
}

}  // namespace qv
