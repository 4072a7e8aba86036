// Any user-id list of the staff upload: each line split without crashing,
// no id holding the comma that separates them.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "qv_orbisk/formula/editor/batch_upload_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string line(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    for (const std::string& id : split_user_id_line(line))
      if (id.find(',') != std::string::npos) std::abort();
  }
  return 0;
}
