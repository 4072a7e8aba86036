/*
 * One pass over the text stops at the first fault and returns its description. The text is cut at
 * '|' into parts and each pane again at ';'; the first cut keeps the escapes, so that the second
 * still sees them. Pieces and collected pane names are views into the caller's text and last no
 * longer than the call. The set of names spans all panes, which is how a repeated pane and a
 * missing required one are found.
 */
#include "kit/docking_perspective.h"

#include <charconv>
#include <set>
#include <vector>

namespace kit {

namespace {

// The pieces of `text` between unescaped `separator`s (a backslash takes
// the next character as it is), the escapes kept.
std::vector<std::string_view> SplitUnescaped(std::string_view text, char separator) {
  // There is one piece more than there are separators: "a;b;" gives "a", "b" and "". Even an empty
  // text gives one piece, so front() on the result is valid.
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\') {
      // In "a\;b" the semicolon is stepped over and the text stays one piece. A backslash at the
      // very end just ends the loop.
      ++i;
    } else if (text[i] == separator) {
      pieces.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

bool ReadNumber(std::string_view text, long long low, long long high) {
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that does not fit, so "3x" reads as 3 and is refused
  // because the end was not reached. Empty and overflowing texts fail through the error code.
  return error == std::errc() && end == text.data() + text.size() && value >= low &&
         value <= high;
}

struct Field {
  std::string_view key;
  long long low, high;
};

// What the library writes of a pane, with the ranges a screen can hold.
constexpr long long kPixels = 100000;
// Both limits are inclusive. A key without a row here makes the whole arrangement refused, apart
// from "name" and "caption", which PaneProblem handles first.
constexpr Field kPaneFields[] = {
    {"state", 0, 0xFFFFFFFFLL}, {"dir", 0, 5},        {"layer", 0, 1000},
    {"row", 0, 1000},           {"pos", 0, kPixels},   {"prop", 0, 10000000},
    {"bestw", -1, kPixels},     {"besth", -1, kPixels}, {"minw", -1, kPixels},
    {"minh", -1, kPixels},      {"maxw", -1, kPixels},  {"maxh", -1, kPixels},
    {"floatx", -kPixels, kPixels}, {"floaty", -kPixels, kPixels},
    {"floatw", -1, kPixels},    {"floath", -1, kPixels},
};

std::string PaneProblem(std::string_view pane,
                        const std::function<bool(std::string_view)>& known,
                        std::set<std::string_view>& names) {
  bool named = false;
  for (const std::string_view field : SplitUnescaped(pane, ';')) {
    if (field.empty()) continue;
    const std::size_t equals = field.find('=');
    if (equals == field.npos) return "a pane field without a value";
    const std::string_view key = field.substr(0, equals);
    const std::string_view value = field.substr(equals + 1);
    if (key == "name") {
      if (value.empty() || !known(value)) return "an unknown pane \"" + std::string(value) + "\"";
      if (!names.insert(value).second) return "the pane \"" + std::string(value) + "\" twice";
      named = true;
      continue;
    }
    if (key == "caption") continue;
    bool read = false;
    for (const Field& f : kPaneFields) {
      if (f.key != key) continue;
      if (!ReadNumber(value, f.low, f.high))
        return "a pane's " + std::string(key) + " out of range";
      read = true;
    }
    if (!read) return "an unknown pane field \"" + std::string(key) + "\"";
  }
  return named ? std::string() : "a pane without a name";
}

// "dock_size(d,l,r)=n".
bool ReadDockSize(std::string_view part) {
  constexpr std::string_view kHead = "dock_size(";
  const std::size_t close = part.find(")=");
  if (!part.starts_with(kHead) || close == part.npos) return false;
  // In "dock_size(5,0,0)=212" the head takes 10 characters and ")=" is at 15, so "5,0,0" is split
  // and "212" starts at 17.
  const std::vector<std::string_view> dock =
      SplitUnescaped(part.substr(kHead.size(), close - kHead.size()), ',');
  return dock.size() == 3 && ReadNumber(dock[0], 0, 5) && ReadNumber(dock[1], 0, 1000) &&
         ReadNumber(dock[2], 0, 1000) && ReadNumber(part.substr(close + 2), 0, kPixels);
}

}  // namespace

std::string DockingPerspectiveProblem(std::string_view perspective,
                                      const std::function<bool(std::string_view)>& known,
                                      const std::vector<std::string>& required) {
  const std::vector<std::string_view> parts = SplitUnescaped(perspective, '|');
  if (parts.front() != "layout2") return "no docking arrangement";
  std::set<std::string_view> names;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::string_view part = parts[i];
    if (part.empty()) continue;
    if (part.starts_with("dock_size")) {
      if (!ReadDockSize(part)) return "a dock size out of range";
      continue;
    }
    if (std::string problem = PaneProblem(part, known, names); !problem.empty()) return problem;
  }
  for (const std::string& name : required)
    if (!names.count(name)) return "no place for the pane \"" + name + "\"";
  return {};
}

}  // namespace kit
