#include "qv_orbisk/common/xml_result_report.h"

#include "qv_orbisk/common/xml_entity_table.h"
#include "qv_orbisk/common/xml_markup_scanner.h"

namespace xml {

namespace {
constexpr std::size_t result_limit = 1000;

const char* text_attribute(int bits) {
  if (bits & result_type) return "type";
  if (bits & result_encoding) return "encoding";
  if (bits & result_msg) return "msg";
  return "tagname";
}

const char* number_attribute(int bits, std::int64_t number) {
  if (bits & result_n) return "n";
  if (bits & result_count) return "count";
  if (bits & result_length) return "length";
  return number != -1 ? "offset" : nullptr;
}

std::string attribute_value(std::string_view value) { return escape_markup(value, true, false); }

// Offset of the name of the first start tag named `key` (right after its
// "<") and the tag's end, or false when the result holds none.
bool find_entry(std::string_view result, std::string_view key, std::size_t& name,
                std::size_t& end) {
  MarkupScanner scanner(result);
  XmlToken token;
  for (int kind = scanner.next_token(token); kind != token_end_of_text;
       kind = scanner.next_token(token)) {
    if (kind != token_start_tag) continue;
    if (!same_name(scanner.scan_word(token.start + 1), key, false)) continue;
    name = token.start + 1;
    end = token.start + token.length;
    return true;
  }
  return false;
}

// Gives the entry's attribute this value: a value it has is replaced, a
// bare name gets one, a missing attribute is added after the others.
void set_entry_attribute(std::string& result, std::string_view key, std::string_view name,
                         std::string_view value) {
  std::size_t from = 0, limit = 0;
  if (!find_entry(result, key, from, limit)) return;
  const std::string escaped = attribute_value(value);
  const AttributeScan scan = MarkupScanner(result).scan_attributes(from, limit);
  for (const AttributeSpan& a : scan.attributes) {
    if (std::string_view(result).substr(a.name_start, a.name_end - a.name_start) != name) continue;
    if (a.has_value) {
      result.replace(a.token_start, a.token_end - a.token_start, concat({"\"", escaped, "\""}));
    } else {
      result.insert(a.name_end, concat({"=\"", escaped, "\""}));
    }
    return;
  }
  result.insert(scan.stop, concat({" ", name, "=\"", escaped, "\""}));
}
}  // namespace

void add_result_entry(std::string& result, std::string_view key, const std::string* text, int bits,
                      std::int64_t number, std::int64_t offset2) {
  if (result.size() >= result_limit) return;
  const char* number_name = number_attribute(bits, number);
  if (!(bits & result_update)) {
    // Appending needs no parse: the entry is one empty element.
    std::string entry = "<";
    entry += key;
    auto put = [&](const char* name, std::string_view value) {
      entry += ' ';
      entry += name;
      entry += "=\"";
      entry += attribute_value(value);
      entry += '"';
    };
    if (text) put(text_attribute(bits), *text);
    if (number_name) put(number_name, std::to_string(number));
    if (offset2 != -1) put("offset2", std::to_string(offset2));
    entry += "/>";
    result += entry;
    return;
  }
  // The result text is a run of empty elements: the scanner finds the entry
  // without a document over it.
  if (text) set_entry_attribute(result, key, text_attribute(bits), *text);
  if (number_name) set_entry_attribute(result, key, number_name, std::to_string(number));
  if (offset2 != -1) set_entry_attribute(result, key, "offset2", std::to_string(offset2));
}

}  // namespace xml
