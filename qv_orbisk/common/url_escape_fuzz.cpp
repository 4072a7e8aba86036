// Any bytes escape to printable ASCII and unescape back to themselves; unescaping
// arbitrary text never reads past its end.
#include <cstdlib>

#include "qv_orbisk/common/url_escape.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (bool reserved : {false, true}) {
    const std::string escaped = url_escape(text, reserved);
    for (char c : escaped) {
      if (c <= ' ' || c >= 127) std::abort();
    }
    if (url_unescape(escaped) != text) std::abort();
  }
  if (url_unescape(text).size() > size) std::abort();
  return 0;
}
