// Feeds arbitrary text to the stand-in's statement reader, as a client's
// record field 200 would bring it. Anything but a statement must be refused
// with StatementError; a statement read must name its kind.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "peers/data_server/statement.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const peers::Statement statement = peers::Statement::parse(text);
    if (std::strlen(peers::statement_name(statement.kind)) == 0) __builtin_trap();
  } catch (const peers::StatementError&) {
  }
  return 0;
}
