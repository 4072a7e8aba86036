// Fuzz target for the XML parser and what reads and edits its element table:
// any input must parse without reading out of bounds, every node must be
// reachable, and edits of a well-formed document must keep the table in step
// with a fresh parse of the text.
#include "qv_orbisk/common/text_encoding.h"
#include "qv_orbisk/common/xml_document.h"
#include "qv_orbisk/common/xml_file_transfer.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void walk(XmlDocument& doc, int depth) {
  int guard = 0;
  while (doc.find_node() != 0 && ++guard < 100000) {
    doc.get_node_name();
    doc.get_text(doc.current());
    std::string name, value;
    for (int n = 0; n < 8 && doc.get_attribute_at(n, name, value); ++n) {
      doc.get_attribute(doc.current(), name);
    }
    if (doc.node_kind() == XmlDocument::node_element) {
      const XmlDocument::Pos e = doc.current();
      doc.get_path(e);
      doc.get_subdocument(e);
      doc.get_content(e);
      if (depth < 64 && doc.element(e)->first_child != 0) {
        doc.enter_element();
        walk(doc, depth + 1);
        doc.leave_element();
      }
    }
  }
}

void layout(const XmlDocument& doc, XmlDocument::Pos pos, std::string& out) {
  for (XmlDocument::Pos c = doc.element(pos)->first_child; c != 0; c = doc.element(c)->next) {
    const ElementRecord* r = doc.element(c);
    out += std::to_string(r->start) + ' ' + std::to_string(r->length) + ' ' +
           std::to_string(r->start_tag_length) + ' ' + std::to_string(r->end_tag_length) + '(';
    layout(doc, c, out);
    out += ')';
  }
}

void expect_in_step(const XmlDocument& doc) {
  XmlDocument fresh;
  // The same flags: with ignore_case "<R></r>" pairs, without it it does not.
  fresh.set_flags(doc.flags());
  fresh.set_document(doc.text());
  std::string a, b;
  layout(doc, 0, a);
  layout(fresh, 0, b);
  if (a != b) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  XmlDocument doc;
  const int flags = size > 0 ? (data[0] & 1 ? XmlDocument::ignore_case : 0) |
                                   (data[0] & 2 ? XmlDocument::collapse_whitespace : 0)
                             : 0;
  doc.set_flags(flags);
  const bool well_formed = doc.set_document(input);
  XmlDocument::describe_result(doc.result());
  walk(doc, 0);
  doc.reset_position();
  doc.find_element(input.substr(0, 12));
  XmlDocument::decode_text(input, XmlDocument::trim_whitespace);
  xml::find_declared_encoding(input);
  TextConverter("ISO-8859-1", "").convert(input);
  TextConverter("", "UTF-16").convert(input);

  if (well_formed && size < 4096) {
    doc.reset_position();
    doc.find_element();
    doc.add_element("n", "v&<", XmlDocument::as_child);
    expect_in_step(doc);
    doc.set_attribute(doc.current(), "k", "\"'");
    expect_in_step(doc);
    if (doc.find_child_element()) {
      doc.enter_element();
      doc.set_text(doc.current(), "t");
      expect_in_step(doc);
      doc.add_subdocument("<s a='1'><t/></s>", XmlDocument::insert_before);
      expect_in_step(doc);
      doc.remove_element();
      expect_in_step(doc);
      if (doc.find_node() != 0) doc.remove_node();
      expect_in_step(doc);
    }
  }
  return 0;
}
