// Feeds arbitrary bytes, cut into reads of arbitrary sizes, to the frame
// cutter of the message socket, and parses every frame as the socket does.
// The frames and the rest must give back the stream exactly, each frame must
// end at its first delimiter, and the cap must hold.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "lib_qv_protocol/bus/frame_cutter.h"
#include "lib_qv_protocol/wire/msg_parser.h"

namespace {

constexpr char kEtx = 3;
constexpr std::size_t kCap = 4096;

void check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte seeds the read sizes; the rest is the stream.
  std::uint32_t seed = data[0];
  const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);

  qv::FrameCutter cutter(kEtx, kCap);
  std::string rebuilt;
  std::size_t at = 0;
  bool broken = false;
  while (at < stream.size() && !broken) {
    seed = seed * 1103515245u + 12345u;
    const std::size_t room = 1 + (seed >> 16) % 257;
    const std::size_t count = std::min(room, stream.size() - at);
    char* into = cutter.prepare(room);
    std::memcpy(into, stream.data() + at, count);
    cutter.commit(count);
    at += count;
    while (const auto frame = cutter.next()) {
      check(!frame->empty() && frame->back() == kEtx);
      check(frame->find(kEtx) == frame->size() - 1);
      rebuilt.append(*frame);
      qv::ParseFailure failure;
      qv::MsgParser::parse(*frame, &failure);
    }
    broken = cutter.over_cap();
  }
  const std::string_view rest = cutter.rest();
  check(rest.find(kEtx) == std::string_view::npos);
  check(broken || rest.size() <= kCap);
  rebuilt.append(rest);
  check(rebuilt == stream.substr(0, at));
  cutter.release();
  check(cutter.reserved() <= std::string().capacity() && cutter.rest().empty());
  return 0;
}
