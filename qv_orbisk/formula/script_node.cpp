/*
 * Reads a parsed tree back.
 */
#include "qv_orbisk/formula/script_node.h"

const ScriptNode& leftmost_leaf(const ScriptNode& node) {
  const ScriptNode* current = &node;
  while (!current->children.empty()) {
    current = &current->children.front();
  }
  return *current;
}

std::string node_text(std::string_view source, const ScriptNode& node) {
  // The second test keeps the unsigned length from wrapping; substr cuts an end beyond the source.
  if (node.start.offset >= source.size() || node.end.offset <= node.start.offset) {
    return {};
  }
  return std::string(source.substr(node.start.offset, node.end.offset - node.start.offset));
}
