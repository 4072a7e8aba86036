// Any update configuration from the update host and any version text: read
// without crashing; a version that reads writes a text that reads the same, and a
// release offered as newer is newer than the running program.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "qv_orbisk/shell/update_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto version = parse_program_version(text)) {
    if (parse_program_version(version->text()) != version) std::abort();
  }
  const auto release = read_release_version(text);
  static const ProgramVersion current{6, 12, 0, 858};
  const auto newer = newer_release(text, current);
  if (newer && (!release || parse_program_version(*release) != newer || !(*newer > current))) {
    std::abort();
  }
  return 0;
}
