#pragma once

#include <map>
#include <string>
#include <string_view>

#include "lib_qv_protocol/query/xml_node.h"

// The protocol library's XML reader. It accepts the small subset of XML that
// the library's writer produces and that the servers and downloads use: an
// optional declaration and document type, comments, elements with attributes,
// one run of character data before an element's first child. Entity
// references in texts are left as written; in attribute values the writer's
// escapes (and the other standard ones) are decoded. The reader is iterative,
// so deep nesting costs no stack.
class XMLParser {
 public:
  explicit XMLParser(std::string_view text) : text_(text) {}

  // Fills `root`, which must be freshly constructed, with the document's root
  // element. Throws std::runtime_error "Incorrect XML Format." when the text
  // is no document, or the end-tag message when an end tag does not match;
  // `root` then holds what was read so far. Text after the root is ignored.
  void parse(XMLNode& root);

 private:
  struct Tag {
    std::string name;
    std::map<std::string, std::string> attributes;
    bool empty_element = false;
  };

  [[noreturn]] static void fail();
  bool at(std::string_view literal) const;
  bool skip_space();
  bool skip_comment();
  void skip_misc();
  void skip_prolog();
  bool at_element_start() const;
  std::string read_name();
  std::string read_attribute_value();
  Tag read_tag();
  void create_node(Tag tag);
  void read_character_data();
  void read_end_tag();

  std::string_view text_;
  std::size_t pos_ = 0;
  XMLNode* root_ = nullptr;
  XMLNode* current_ = nullptr;
  bool root_taken_ = false;
};

namespace qv {

// Parses `text` into the fresh element `root` (see XMLParser::parse).
void parse_xml(XMLNode& root, std::string_view text);

}  // namespace qv
