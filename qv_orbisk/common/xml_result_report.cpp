#include "qv_orbisk/common/xml_result_report.h"

#include "qv_orbisk/common/xml_document.h"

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
      entry += XmlDocument::escape_text(value, XmlDocument::attribute_mode);
      entry += '"';
    };
    if (text) put(text_attribute(bits), *text);
    if (number_name) put(number_name, std::to_string(number));
    if (offset2 != -1) put("offset2", std::to_string(offset2));
    entry += "/>";
    result += entry;
    return;
  }
  XmlDocument scratch;
  scratch.set_document(result);
  if (!scratch.find_element(key)) return;
  const XmlDocument::Pos pos = scratch.current();
  if (text) scratch.set_attribute(pos, text_attribute(bits), *text);
  if (number_name) scratch.set_attribute(pos, number_name, std::to_string(number));
  if (offset2 != -1) scratch.set_attribute(pos, "offset2", std::to_string(offset2));
  result = scratch.text();
}

}  // namespace xml

namespace {
struct ErrorPhrase {
  std::string_view key;
  const char* before;  // text before "offset"
  const char* after;   // text after it
};

constexpr ErrorPhrase syntax_phrases[] = {
    {"first_tag_syntax", "tag syntax error at offset ", " expecting tag name / ! or ?"},
    {"exclamation_tag_syntax", "tag syntax error at offset ", " expecting 'DOCTYPE' [ or -"},
    {"doctype_tag_syntax", "tag syntax error at offset ", " expecting markup declaration"},
    {"comment_tag_syntax", "tag syntax error at offset ", " expecting - to begin comment"},
    {"cdata_section_syntax", "tag syntax error at offset ", " expecting 'CDATA'"},
    {"unterminated_tag_syntax", "unterminated tag at offset ", ""},
};
}  // namespace

std::string XmlDocument::describe_result(std::string_view result) {
  XmlDocument doc;
  doc.set_document(result);
  std::string line;
  bool error_said = false;
  auto add = [&](const std::string& phrase) {
    if (!line.empty()) line += ' ';
    line += phrase;
  };
  while (doc.find_element()) {
    const Pos pos = doc.current();
    const std::string key = doc.get_tag_name(pos);
    auto attr = [&](std::string_view name) { return doc.get_attribute(pos, name); };
    std::string error;
    if (key == "root_has_sibling") {
      error = "root element has sibling";
    } else if (key == "no_root_element") {
      error = "no root element";
    } else if (key == "lone_end_tag") {
      error = "lone end tag '" + attr("tagname") + "' at offset " + attr("offset");
    } else if (key == "unended_start_tag") {
      error = "start tag '" + attr("tagname") + "' at offset " + attr("offset") +
              " expecting end tag at offset " + attr("offset2");
    } else {
      for (const ErrorPhrase& p : syntax_phrases) {
        if (key == p.key) error = std::string(p.before) + attr("offset") + p.after;
      }
    }
    if (!error.empty()) {
      if (!error_said) add(error);
      error_said = true;
      continue;
    }
    if (key == "file_error") {
      add(attr("msg"));
    } else if (key == "bom") {
      add("BOM +");
    } else if (key == "read" || key == "write" || key == "converted_to" ||
               key == "converted_from") {
      std::string phrase = key == "converted_to" ? "to " : "";
      const std::string encoding = attr("encoding");
      if (!encoding.empty()) phrase += encoding + " ";
      phrase += "length " + attr("length");
      if (key == "converted_from") phrase += " to";
      add(phrase);
    } else if (key == "nulls_removed") {
      add("removed " + attr("count") + " nulls");
    } else if (key == "conversion_loss") {
      add("(chars lost in conversion!)");
    } else if (key == "utf8_detection") {
      add("(used UTF-8 detection)");
    } else if (key == "endian_swap") {
      add("endian swap");
    }
  }
  return line;
}
