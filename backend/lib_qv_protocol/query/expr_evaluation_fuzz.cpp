// Evaluates expressions from outside over a record, as the data-server
// stand-in evaluates a client's where-clause. The input is an expression
// document; and, cut at its first zero byte, a LIKE pattern and the text it
// is matched against. Reading and evaluation may refuse with an error;
// nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "lib_qv_protocol/query/field_record.h"
#include "lib_qv_protocol/query/xml_expr_converter.h"
#include "lib_qv_protocol/query/xml_node.h"

namespace {

// A LIKE element matching field 12 against the pattern, written by the
// library's own writer.
std::string like_document(std::string_view pattern) {
  XMLNode like("LIKE");
  like.add_child("FieldID", "12");
  like.add_child("StrVal", std::string(pattern));
  return qv::xml_text(like);
}

void evaluate(std::string_view document, const qv::FieldRecord& record) {
  try {
    const auto expr = qv::expr_from_xml(document);
    if (expr) expr->evaluate(record);
  } catch (const std::exception&) {
    // Refused: the XML reader's own errors are plain runtime errors, an
    // operator element without its operand gives std::out_of_range.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  qv::FieldRecord record;
  record.set_field(qv::FieldID{10}, std::int32_t{7});
  record.set_field(qv::FieldID{11}, true);
  record.set_field(qv::FieldID{13}, 2.5);
  record.set_field(qv::FieldID{14}, 1LL << 40);

  const std::size_t cut = input.find('\0');
  const std::string_view pattern = input.substr(0, cut);
  const std::string_view value = cut == std::string_view::npos ? "" : input.substr(cut + 1);
  record.set_field(qv::FieldID{12}, std::string(value));

  evaluate(input, record);
  evaluate(like_document(pattern), record);
  return 0;
}
