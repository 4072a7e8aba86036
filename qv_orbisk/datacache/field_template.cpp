/*
 * Reads template text into an ordered list of names and a map of their values, and writes such
 * text back from the two. Values pass through CBase64Coding in both directions.
 */
#include "qv_orbisk/datacache/field_template.h"

#include <boost/regex.hpp>

#include "qv_orbisk/common/base64_coding.h"

namespace data_module {

FieldTemplateItems parse_field_template(const std::string& text, FieldTemplateValues& values) {
  // Group 1 is the name and group 3 the encoded value, without its braces: "<a><b>{eA==}" gives
  // the items a and b, and the value "x" for b.
  static const boost::regex entry("<([^>]+)>(\\{([^}]+)\\})?");
  values.clear();
  FieldTemplateItems items;
  const CBase64Coding coder;
  for (boost::sregex_iterator it(text.begin(), text.end(), entry), end; it != end; ++it) {
    const auto& match = *it;
    items.push_back(match[1].str());
    if (!match[3].matched) continue;
    CBase64Coding::Bytes bytes;
    coder.DecodeText(match[3].str(), bytes);
    std::string value(bytes.begin(), bytes.end());
    value.resize(value.find('\0') == std::string::npos ? value.size() : value.find('\0'));
    values.emplace(match[1].str(), std::move(value));  // the first value of a name wins
  }
  return items;
}

std::string expand_field_template(const FieldTemplateItems& items, FieldTemplateValues& values) {
  std::string text;
  const CBase64Coding coder;
  for (const std::string& name : items) {
    text += '<';
    text += name;
    text += '>';
    // operator[] adds a missing name to the caller's map, so `values` cannot be const here.
    const std::string& value = values[name];
    if (value.empty()) continue;
    std::string encoded;
    coder.EncodeText(value, encoded);
    if (!encoded.empty()) text += '{' + encoded + '}';
  }
  return text;
}

}  // namespace data_module
