#pragma once

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// One element of the protocol library's small XML tree. Statement documents
// and expressions travel as such trees (written and parsed by the library's
// own writer and parser), and downloaded XML is read into them too. Texts are
// byte strings: no character-set conversion happens here.
struct XMLNode {
  XMLNode() = default;
  explicit XMLNode(std::string element_name) : name(std::move(element_name)) {}
  XMLNode(std::string element_name, std::string element_text)
      : name(std::move(element_name)), text(std::move(element_text)) {}

  // Frees the subtree without recursion, so that a deeply nested document
  // from outside cannot exhaust the stack.
  ~XMLNode();

  XMLNode(const XMLNode&) = delete;
  XMLNode& operator=(const XMLNode&) = delete;

  // Appends a child element and returns it; the tree owns it from now on.
  XMLNode& add_child(std::unique_ptr<XMLNode> child);
  XMLNode& add_child(std::string element_name, std::string element_text = {});

  std::map<std::string, std::string> attributes;   // kept in name order
  std::vector<std::unique_ptr<XMLNode>> children;  // document order
  std::string name;
  std::string text;           // the character data before the first child
  XMLNode* parent = nullptr;  // set by the parser; not owned
};

namespace qv {

// Writes the element and its subtree without declaration or white space.
// Texts holding "<", ">" or "&", or beginning with white space or a double
// quote, go into CDATA sections (split around every "]]>") so that the parser
// reads them back unchanged; attribute values escape "&", "<" and the double
// quote as entity references.
std::ostream& write_xml_element(std::ostream& out, const XMLNode& element);

// The element as XML text (write_xml_element into a string).
std::string xml_text(const XMLNode& element);

// Depth of the element tree (1 for a lone element), walked without recursion;
// the walk stops as soon as it passes `limit`, returning a value above it.
int xml_depth(const XMLNode& root, int limit);

}  // namespace qv
