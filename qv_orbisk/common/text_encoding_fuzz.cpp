// Broken text of any kind is rejected or replaced, never read out of bounds.
#include <cstdlib>
#include <stdexcept>

#include "qv_orbisk/common/text_encoding.h"

// The first two bytes choose the code pages and the rest is the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const int kPages[] = {0, 1200, 1201, 1252, 1255, 932, 936, 50220, 54936, 12000};
  if (size < 2) return 0;
  const int from = kPages[data[0] % 10];
  const int to = kPages[data[1] % 10];
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  try {
    const std::u16string wide = utf8_to_utf16(text);
    // Text that converts must be valid and come back byte for byte; text that throws must be
    // invalid. The two checks hold validator and converter to the same rules.
    if (!is_valid_utf8(text) || utf16_to_utf8(wide) != text) std::abort();
  } catch (const std::range_error&) {
    if (is_valid_utf8(text)) std::abort();
  }
  bool lost = false;
  convert_code_page(text, from, to, &lost);
  return 0;
}
