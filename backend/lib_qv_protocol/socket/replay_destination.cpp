#include "lib_qv_protocol/socket/replay_destination.h"

#include <string_view>

namespace qv::socket_detail {

namespace {

// Cuts "<mark><run>" off the end of `rest` when `rest` ends in a non-empty
// run of characters that `in_run` accepts behind `mark`, and text is left in
// front of it. The run is the longest possible: `mark` is never in it.
template <typename InRun>
std::optional<std::string> cut_tail(std::string_view& rest, char mark, InRun in_run) {
  std::size_t start = rest.size();
  while (start > 0 && in_run(rest[start - 1])) {
    --start;
  }
  if (start == rest.size() || start < 2 || rest[start - 1] != mark) {
    return std::nullopt;
  }
  std::string run(rest.substr(start));
  rest = rest.substr(0, start - 1);
  return run;
}

}  // namespace

std::optional<ReplayDestination> parse_replay_destination(const std::string& text) {
  if (text.empty()) {
    return std::nullopt;
  }
  std::string_view rest(text);
  ReplayDestination destination;
  destination.rate = cut_tail(rest, '@', [](char c) { return c >= '0' && c <= '9'; });
  destination.mode = cut_tail(rest, ':', [](char c) { return c == 'r' || c == 'w'; });
  destination.name = std::string(rest);
  return destination;
}

}  // namespace qv::socket_detail
