/*
 * Turns a document into text that tests can compare, in two independent ways. One walks the tree
 * with the navigation calls and so moves the document's position; the other follows the
 * first_child and next links of the element records and leaves the document untouched. Both
 * recurse once for each level of nesting.
 */
#include "qv_orbisk/common/xml_document_fixture.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace xml_test {

namespace {
void dump_level(XmlDocument& doc, int depth, bool sort, std::string& out) {
  while (doc.find_element()) {
    const XmlDocument::Pos e = doc.current();
    out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + doc.get_tag_name(e);
    std::string name, value;
    std::vector<std::string> attributes;
    for (int n = 0; doc.get_attribute_at(n, name, value); ++n) {
      attributes.push_back(" @" + name + "=" + value);
    }
    if (sort) std::sort(attributes.begin(), attributes.end());
    for (const std::string& a : attributes) out += a;
    const ElementRecord* r = doc.element(e);
    // Text is printed for elements without child elements only, so text beside children does not
    // show in the dump.
    if (r->first_child == 0) out += " text=" + doc.get_text(e);
    out += "\n";
    if (r->first_child != 0) {
      doc.enter_element();
      dump_level(doc, depth + 1, sort, out);
      // Makes e current again, from where the loop's find_element goes on to the next sibling.
      doc.leave_element();
    }
  }
}

void layout_of(const XmlDocument& doc, XmlDocument::Pos pos, int depth, std::string& out) {
  for (XmlDocument::Pos c = doc.element(pos)->first_child; c != 0; c = doc.element(c)->next) {
    const ElementRecord* r = doc.element(c);
    std::ostringstream line;
    line << depth << ' ' << r->start << ' ' << r->length << ' ' << r->start_tag_length << ' '
         << r->end_tag_length << ' ' << ((r->state & XmlDocument::state_no_end_tag) ? "open" : "")
         << '\n';
    out += line.str();
    layout_of(doc, c, depth + 1, out);
  }
}
}  // namespace

std::string dump_tree(XmlDocument& doc, bool sort_attributes) {
  std::string out;
  doc.reset_position();
  dump_level(doc, 0, sort_attributes, out);
  doc.reset_position();
  return out;
}

std::string dump_layout(const XmlDocument& doc) {
  std::string out;
  // Record 0 stands above the top-level elements and gets no line itself.
  layout_of(doc, 0, 0, out);
  return out;
}

}  // namespace xml_test
