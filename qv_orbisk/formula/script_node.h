#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A character's place in a script: offset, and line and column counted from
// 1 (a tab stop every 4 columns; "\r\n" ends one line).
struct SourcePosition {
  std::size_t offset = 0;
  int line = 1;
  int column = 1;

  bool operator==(const SourcePosition&) const = default;
};

// Node kinds of the script parse tree; the numbers are fixed.
namespace ScriptNodeKind {
enum Kind : int {
  kLeafNode = 0,
  script = 10,
  statement = 11,
  output_statement = 12,
  eval_statement = 13,
  assignment = 14,
  input_declaration = 15,
  logical_expr = 20,
  bitwise_expr = 21,
  equality_expr = 22,
  compare_expr = 23,
  add_expr = 24,
  mul_expr = 25,
  unary_expr = 26,
  expr_atom = 27,
  function_call = 28,
  variable = 29,
  identifier = 50,
  function_name = 51,
  attribute = 52,
  constant = 53,
  real_constant = 54,
  integer_constant = 55,
  string_constant = 56,
  assign_op = 100,
  bitwise_op = 101,
  logical_op = 102,
  compare_op = 103,
  equality_op = 104,
  add_op = 105,
  mul_op = 106,
  unary_op = 107,
};
}  // namespace ScriptNodeKind

// One node of the parse tree; it owns its children.
struct ScriptNode {
  int kind = ScriptNodeKind::kLeafNode;
  SourcePosition start;
  SourcePosition end;
  std::vector<ScriptNode> children;
};

// Follows the first child down to a node without children.
const ScriptNode& leftmost_leaf(const ScriptNode& node);

// The source characters from the node's start to its end.
std::string node_text(std::string_view source, const ScriptNode& node);
