// Any text either has no destination (only the empty one) or splits into a
// non-empty name and optional mode and rate that give the text back.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lib_qv_protocol/socket/replay_destination.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto parsed = qv::socket_detail::parse_replay_destination(text);
  if (!parsed) {
    if (!text.empty()) std::abort();
    return 0;
  }
  std::string rebuilt = parsed->name;
  if (parsed->mode) rebuilt += ":" + *parsed->mode;
  if (parsed->rate) rebuilt += "@" + *parsed->rate;
  if (parsed->name.empty() || rebuilt != text) std::abort();
  if (parsed->mode && parsed->mode->find_first_not_of("rw") != std::string::npos) std::abort();
  if (parsed->rate && parsed->rate->find_first_not_of("0123456789") != std::string::npos) {
    std::abort();
  }
  return 0;
}
