#include "lib_qv_protocol/query/xml_node.h"

#include <algorithm>
#include <sstream>
#include <string_view>
#include <utility>

XMLNode::~XMLNode() {
  std::vector<std::unique_ptr<XMLNode>> pending = std::move(children);
  while (!pending.empty()) {
    std::unique_ptr<XMLNode> node = std::move(pending.back());
    pending.pop_back();
    if (node == nullptr) continue;  // a child taken out of the tree
    for (auto& child : node->children) pending.push_back(std::move(child));
    node->children.clear();
  }
}

XMLNode& XMLNode::add_child(std::unique_ptr<XMLNode> child) {
  children.push_back(std::move(child));
  return *children.back();
}

XMLNode& XMLNode::add_child(std::string element_name, std::string element_text) {
  return add_child(std::make_unique<XMLNode>(std::move(element_name), std::move(element_text)));
}

namespace qv {
namespace {

bool is_xml_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The parser drops leading white space of a text and takes a text that opens
// with a double quote as a quoted run, so such texts need a CDATA section just
// like those holding markup characters.
bool needs_cdata(std::string_view text) {
  if (text.empty()) return false;
  if (is_xml_space(text.front()) || text.front() == '"') return true;
  return text.find_first_of("<>&") != std::string_view::npos;
}

void write_cdata(std::ostream& out, std::string_view text) {
  // A "]]>" inside the text would close the section early: close the section
  // after its brackets and open the next one before its ">".
  out << "<![CDATA[";
  std::string_view::size_type pos;
  while ((pos = text.find("]]>")) != std::string_view::npos) {
    out << text.substr(0, pos + 2) << "]]><![CDATA[";
    text.remove_prefix(pos + 2);
  }
  out << text << "]]>";
}

void write_attribute_value(std::ostream& out, std::string_view value) {
  for (char c : value) {
    switch (c) {
      case '&':
        out << "&amp;";
        break;
      case '<':
        out << "&lt;";
        break;
      case '"':
        out << "&quot;";
        break;
      default:
        out << c;
    }
  }
}

}  // namespace

std::ostream& write_xml_element(std::ostream& out, const XMLNode& element) {
  // Iterative walk: documents from outside may nest deeply.
  struct Frame {
    const XMLNode* node;
    std::size_t next_child;
  };
  std::vector<Frame> stack;
  auto open = [&](const XMLNode& node) {
    out << '<' << node.name;
    for (const auto& [key, value] : node.attributes) {
      out << ' ' << key << "=\"";
      write_attribute_value(out, value);
      out << '"';
    }
    out << '>';
    if (needs_cdata(node.text)) {
      write_cdata(out, node.text);
    } else {
      out << node.text;
    }
    stack.push_back({&node, 0});
  };
  open(element);
  while (!stack.empty()) {
    auto& top = stack.back();
    if (top.next_child < top.node->children.size()) {
      open(*top.node->children[top.next_child++]);
    } else {
      out << "</" << top.node->name << '>';
      stack.pop_back();
    }
  }
  return out;
}

int xml_depth(const XMLNode& root, int limit) {
  std::vector<std::pair<const XMLNode*, int>> pending{{&root, 1}};
  int deepest = 0;
  while (!pending.empty()) {
    const auto [node, depth] = pending.back();
    pending.pop_back();
    deepest = std::max(deepest, depth);
    if (deepest > limit) break;
    for (const auto& child : node->children) pending.emplace_back(child.get(), depth + 1);
  }
  return deepest;
}

std::string xml_text(const XMLNode& element) {
  std::ostringstream out;
  write_xml_element(out, element);
  return std::move(out).str();
}

}  // namespace qv
