// Feeds arbitrary text to the XML reader and to the converters that read
// statement and expression documents from outside. Whatever parses must be
// written back into a text that parses into the same tree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "lib_qv_protocol/query/xml_expr_converter.h"
#include "lib_qv_protocol/query/xml_parser.h"
#include "lib_qv_protocol/query/xml_sql_converter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  XMLNode root;
  try {
    qv::parse_xml(root, text);
  } catch (const std::exception&) {
    return 0;
  }
  const std::string written = qv::xml_text(root);
  XMLNode again;
  qv::parse_xml(again, written);  // must not throw
  if (qv::xml_text(again) != written) std::abort();

  try {
    qv::expr_from_xml(text);
  } catch (const std::exception&) {
  }
  try {
    qv::XMLSQLConverter().to_sql(text);
  } catch (const std::exception&) {
  }
  return 0;
}
