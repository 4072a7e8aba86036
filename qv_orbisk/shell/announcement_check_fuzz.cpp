// Any answer of the portal to the announcement check: a number read from it
// is positive and is what its digits say.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "qv_orbisk/shell/announcement_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const auto number = parse_announcement_number(body);
  if (!number) return 0;
  if (*number <= 0) std::abort();
  const std::size_t first = body.find_first_not_of(" \t\r\n");
  const std::size_t last = body.find_last_not_of(" \t\r\n");
  const std::string digits(body.substr(first, last - first + 1));
  if (std::to_string(*number) != digits.substr(digits.find_first_not_of('0'))) std::abort();
  return 0;
}
