// Any text typed in a number field of the options, filter and property
// dialogs: read without crashing; a strict entry is a finite number, and a
// colour list read back from its own text is the same list.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/widgets/property_values.h"

using widget::FormatColorList;
using widget::ParseColorList;
using widget::ParseNumberEntry;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto value = ParseNumberEntry(text); value && !std::isfinite(*value)) std::abort();
  double loose = 0;
  parse_number(text, loose);
  is_numeric_text(text);
  if (const auto colors = ParseColorList(text)) {
    const auto again = ParseColorList(FormatColorList(*colors));
    if (!again || *again != *colors) std::abort();
  }
  return 0;
}
