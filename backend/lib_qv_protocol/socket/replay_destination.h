#pragma once

#include <optional>
#include <string>

namespace qv::socket_detail {

// A file destination "name[:mode][@rate]": the name is the shortest leading
// text (at least one character) after which the optional ":" with a mode of
// letters r and w and the optional "@" with decimal digits reach the end.
struct ReplayDestination {
  std::string name;
  std::optional<std::string> mode;  // the letters after ':'
  std::optional<std::string> rate;  // the digits after '@'
};

// None for an empty text; every other text has a name.
std::optional<ReplayDestination> parse_replay_destination(const std::string& text);

}  // namespace qv::socket_detail
