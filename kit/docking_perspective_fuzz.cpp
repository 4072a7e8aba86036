// Any docking arrangement read from a layout file: checked without crashing,
// and where no pane is known, only an arrangement without panes is taken.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "kit/docking_perspective.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> required{"Toolbar", "Ticker"};
  const auto known = [](std::string_view name) {
    return name == "Toolbar" || name == "Ticker" || name == "Status" ||
           name.substr(0, 5) == "Pane_";
  };
  kit::DockingPerspectiveProblem(text, known, required);
  if (size > 0 &&
      kit::DockingPerspectiveProblem(text, [](std::string_view) { return false; }).empty() &&
      text.find("name=") != std::string_view::npos) {
    std::abort();
  }
  return 0;
}
