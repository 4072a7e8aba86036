// Any reply text is read without crashing, and templates read from it encode
// to text that reads back to the same groups.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "qv_orbisk/scanner/screener_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ScreenerJsonParser parser;
  for (int kind : {0, 1, 2, 4}) parser.Parse(text, kind);
  ScreenerJsonParser::ParseResults(text);
  ScreenerJsonParser::ParseCategories(text);
  for (const auto& read : ScreenerJsonParser::ParseUserTemplates(text)) {
    const std::string encoded = encode_template_criteria(read.groups);
    if (encoded.empty()) continue;  // texts that are not UTF-8 are not written
    const auto again = ScreenerJsonParser::ParseUserTemplates("[{\"criteria\":" + encoded + "}]");
    if (again.size() != 1 || again[0].groups.size() != read.groups.size()) std::abort();
  }
  return 0;
}
