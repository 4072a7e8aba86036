// Any partner-scan record from the server: its description (the first line
// of the input) and its entries (the other lines, "code;description;values")
// read without crashing; the column titles are no more than its tokens.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "qv_orbisk/channels/peloria_channel.h"

using qv::channels::CodeList;
using qv::channels::PeloriaChannel;
using qv::channels::parse_scan_fields;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t end = text.find('\n');
  const std::string description(text.substr(0, end));
  CodeList entries;
  text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  while (!text.empty()) {
    const std::size_t line_end = text.find('\n');
    entries.emplace_back(text.substr(0, line_end));
    text = line_end == std::string_view::npos ? std::string_view() : text.substr(line_end + 1);
  }
  const auto fields = parse_scan_fields(description);
  std::size_t tokens = 0;
  for (const char c : description) tokens += c == '<';
  if (fields.size() > tokens) std::abort();
  PeloriaChannel channel("_PS_FUZZ.SI", "Scan", entries, description, "", "");
  channel.set_entries(entries);
  return 0;
}
