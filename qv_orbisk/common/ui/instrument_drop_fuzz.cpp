// Any text dropped or pasted on a panel: an instrument code is taken only
// from a text that is one, and is that text less its prefix.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "qv_orbisk/common/ui/instrument_drop_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto code = instrument_code_of_drop(text);
  if (!code) return 0;
  const std::string whole = std::string(kInstrumentCodePrefix) + *code;
  if (text.substr(0, whole.size()) != whole || whole.size() < 11 || whole.size() > 63 ||
      code->find('\0') != std::string::npos)
    std::abort();
  return 0;
}
