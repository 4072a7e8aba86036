// Any favourites ".url" file: read without crashing, and the address taken is
// one line, within its length, without blanks around it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "qv_orbisk/desktop/favourites.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string url = qv2::shortcut_url(text);
  if (url.size() > qv2::kMaxShortcutUrlLength) std::abort();
  if (url.find_first_of("\r\n") != std::string::npos) std::abort();
  if (!url.empty() && (url.front() == ' ' || url.back() == ' ')) std::abort();
  return 0;
}
