/*
 * Checks the script parser through parse_script, with tables of short texts. One table fixes
 * whether a text matches, whether it is consumed whole and where parsing stops; another compares
 * whole trees, written as strings of kind numbers and leaf texts; a third walks down to one
 * expression level and lists its operands and operators. The last tests cover the blanks in node
 * ranges and the nesting limit.
 */
#include "qv_orbisk/formula/script_parser.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The tree as text: a leaf is its kind and its text in quotes, a node its
// kind and its children in parentheses.
std::string shape(std::string_view source, const ScriptNode& node) {
  if (node.children.empty()) {
    // An empty statement has no children either, so without this case it would print as a leaf
    // with the text ";".
    if (node.kind == ScriptNodeKind::statement) {
      return "11()";  // an empty statement
    }
    return std::to_string(node.kind) + "'" + node_text(source, node) + "'";
  }
  std::string out = std::to_string(node.kind) + "(";
  for (std::size_t i = 0; i < node.children.size(); ++i) {
    out += (i ? " " : "") + shape(source, node.children[i]);
  }
  return out + ")";
}

// The chain of expression levels down to an atom's content.
std::string expr(const std::string& atomContent) {
  // From the outside in: logical, equality, compare, bitwise, add, mul, unary and atom. These
  // nodes are there even when no operator is used, so a bare operand needs all eight.
  return "20(22(23(21(24(25(26(27(" + atomContent + "))))))))";
}
std::string var(const std::string& name) { return "29(29'" + name + "')"; }

struct StopCase {
  std::string text;
  bool matched;
  bool full;
  std::size_t offset;
  int line;
  int column;
};

// An unmatched text stops at its first non-blank character, not where the attempt broke off: "x :=
// 'abc;" gives offset 0. After a good statement the stop is just past its ";", so "a; b c;" gives
// 2. Texts holding a NUL are built with an explicit length, as a plain literal would end at the
// NUL.
TEST(ScriptParserTest, MatchAndStopPositions) {
  const std::vector<StopCase> cases = {
      {"", false, false, 0, 1, 1},
      {"  \n ", false, false, 4, 2, 2},
      {"a;", true, true, 2, 1, 3},
      {"a;\n", true, false, 2, 1, 3},
      {"a;\nb;  ", true, false, 5, 2, 3},
      {"a;b", true, false, 2, 1, 3},
      {"a; b c;", true, false, 2, 1, 3},
      {"a", false, false, 0, 1, 1},
      {"x = 5;", true, true, 6, 1, 7},
      {"x : = 5;", false, false, 0, 1, 1},
      {"x := 5; y :=;", true, false, 7, 1, 8},
      {"input x(5);", false, false, 0, 1, 1},
      {"INPUT x(5);", true, true, 11, 1, 12},
      {"INPUTx(5);", true, true, 10, 1, 11},
      {"INPUT N(1,);", false, false, 0, 1, 1},
      {"f(a,);", false, false, 0, 1, 1},
      {"f ( );", true, true, 6, 1, 7},
      {"a < = b;", false, false, 0, 1, 1},
      {"a <= b;", true, true, 7, 1, 8},
      {"x := 2147483648;", false, false, 0, 1, 1},
      // In an expression the "-" is the unary operator, and its operand does
      // not fit an integer.
      {"x := -2147483648;", false, false, 0, 1, 1},
      {"INPUT N(-2147483648);", true, true, 21, 1, 22},
      {"5.; .5; 1e5; 2E-3;", true, true, 18, 1, 19},
      {"1e;", false, false, 0, 1, 1},
      {"5.e;", false, false, 0, 1, 1},
      {".;", false, false, 0, 1, 1},
      {"- -x;", false, false, 0, 1, 1},
      {"- -5;", true, true, 5, 1, 6},
      {"--x; ++x; -x; !x; ~x;", true, true, 21, 1, 22},
      {"+x;", false, false, 0, 1, 1},
      {"x := 'it\"s'; y := \"a'b\";", true, true, 24, 1, 25},
      {"x := 'a\\'b';", true, true, 12, 1, 13},
      {"x := 'abc;", false, false, 0, 1, 1},
      {"x := 'line\nbreak';\ny z;", true, false, 18, 2, 8},
      {"m: MA(C, 5), COLORRED, LINETHICK2;", true, true, 34, 1, 35},
      {"m: C, ;", false, false, 0, 1, 1},
      {"@MA(C,5);", true, true, 9, 1, 10},
      {";;", true, true, 2, 1, 3},
      {"a;\tb c;", true, false, 2, 1, 3},
      {"     \t?", false, false, 6, 1, 9},
      {"\t?", false, false, 1, 1, 5},
      {"\r\n\r?", false, false, 3, 3, 1},
      {std::string("a;\0b;", 5), true, true, 5, 1, 6},
      {std::string("a;\0", 3), true, false, 2, 1, 3},
      {"_x;", false, false, 0, 1, 1},
      {"1x;", false, false, 0, 1, 1},
  };
  // The checks in this loop are EXPECTs, so a failing text is named by the trace and the remaining
  // ones still run.
  for (const StopCase& c : cases) {
    SCOPED_TRACE("text: " + c.text);
    const ParseResult result = parse_script(c.text);
    EXPECT_EQ(result.matched, c.matched);
    EXPECT_EQ(result.full, c.full);
    EXPECT_EQ(result.stop, (SourcePosition{c.offset, c.line, c.column}));
  }
}

struct ShapeCase {
  std::string text;
  std::string tree;  // of the first statement's form, or of the statement
};

TEST(ScriptParserTest, TreeShapes) {
  // Where x is an operand of a logical operator, substr(3, size - 4) strips the outer "20(" and
  // its ")", because both operands then share a single logical node.
  const std::string x = expr(var("x"));
  const std::vector<ShapeCase> cases = {
      {";", "11()"},
      {"x;", "11(12(" + x + "))"},
      {"(x);", "11(12(" + expr(x) + "))"},
      {"f();", "11(12(" + expr("28(51(51'f'))") + "))"},
      {"f(x, x);", "11(12(" + expr("28(51(51'f') " + x + " " + x + ")") + "))"},
      {"INPUT N(1, 0.5, 'd');", "11(15(50(50'N') 53(55(55'1')) 53(54(54'0.5')) 53(56(56''d''))))"},
      {"INPUT(5);", "11(12(" + expr("28(51(51'INPUT') " + expr("53(55(55'5'))") + ")") + "))"},
      {"v := x, COLORRED;", "11(14(50(50'v') 100(100':=') " + x + " 52(52'COLORRED')))"},
      {"v : x;", "11(14(50(50'v') 100(100':') " + x + "))"},
      {"@x;", "11(13(" + x + "))"},
      {"x AND x;", "11(12(20(" + x.substr(3, x.size() - 4) + " 102(102'AND') " +
                       x.substr(3, x.size() - 4) + ")))"},
      {"- -5;", "11(12(20(22(23(21(24(25(26(107(107'-') 27(53(55(55'-5'))))))))))))"},
      {"+3;", "11(12(" + expr("53(55(55'+3'))") + "))"},
      {"--x;", "11(12(20(22(23(21(24(25(26(107(107'--') 27(" + var("x") + "))))))))))"},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE("text: " + c.text);
    const ParseResult result = parse_script(c.text);
    // These are ASSERTs because children[0] below exists just when one statement was parsed; a
    // failure ends the whole test.
    ASSERT_TRUE(result.full);
    ASSERT_EQ(result.root.kind, ScriptNodeKind::script);
    ASSERT_EQ(result.root.children.size(), 1u);
    EXPECT_EQ(shape(c.text, result.root.children[0]), c.tree);
  }
}

// The operands of one level node, as the texts of their leftmost leaves,
// and the operators between them.
std::string level_items(std::string_view source, const ScriptNode& level) {
  std::string out;
  for (const ScriptNode& child : level.children) {
    // Takes the child's full text, leading blanks included, so "[ y * z]" shows the product
    // standing as one operand of the sum.
    out += "[" + node_text(source, child) + "]";
  }
  return out;
}

TEST(ScriptParserTest, PrecedenceGroupsOperatorsOnTheirLevel) {
  struct Case {
    std::string text;
    // Each 0 goes one level down through the first operand: {} is the logical level, {0} equality,
    // {0, 0} compare, {0, 0, 0} bitwise and {0, 0, 0, 0} add.
    std::vector<int> path;  // child indexes from the output's logical_expr
    std::string items;
  };
  const std::vector<Case> cases = {
      // Bitwise binds tighter than comparison: (x & y) > z.
      {"x & y > z;", {0, 0}, "[x & y][ >][ z]"},
      {"x & y > z;", {0, 0, 0}, "[x][ &][ y]"},
      // One logical level, left to right.
      {"x || y && z;", {}, "[x][ ||][ y][ &&][ z]"},
      {"x + y * z;", {0, 0, 0, 0}, "[x][ +][ y * z]"},
      {"x - y - z;", {0, 0, 0, 0}, "[x][ -][ y][ -][ z]"},
      // "<>" is one equality operator; the compare level gives its "<" back.
      {"x <> y;", {0}, "[x][ <>][ y]"},
      // "or" at the start of a longer word is the operator.
      {"a order;", {}, "[a][ or][der]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("text: " + c.text);
    const ParseResult result = parse_script(c.text);
    ASSERT_TRUE(result.full);
    // From the root: first statement, its output statement, then the logical expression where the
    // path starts.
    const ScriptNode* node = &result.root.children[0].children[0].children[0];
    for (int index : c.path) {
      node = &node->children.at(static_cast<std::size_t>(index));
    }
    EXPECT_EQ(level_items(c.text, *node), c.items);
  }
}

TEST(ScriptParserTest, NodePositionsIncludeSkippedWhitespaceLeavesDoNot) {
  const std::string text = "a;\n  b;";
  const ParseResult result = parse_script(text);
  ASSERT_TRUE(result.full);
  const ScriptNode& second = result.root.children.at(1);
  // The second statement starts at offset 2, right after the first ";", because blanks are skipped
  // inside the token rules, after the statement has noted its start. The line break and two spaces
  // therefore belong to the statement, while its leaf covers just offset 5.
  EXPECT_EQ(second.start, (SourcePosition{2, 1, 3}));
  EXPECT_EQ(node_text(text, second), "\n  b;");
  const ScriptNode& leaf = leftmost_leaf(second);
  EXPECT_EQ(leaf.start, (SourcePosition{5, 2, 3}));
  EXPECT_EQ(leaf.end, (SourcePosition{6, 2, 4}));
  EXPECT_EQ(node_text(text, leaf), "b");
}

TEST(ScriptParserTest, DeepNestingFailsCleanly) {
  // 5000 levels are far over kMaxNesting, so the expression fails, no statement is left and the
  // text counts as unmatched. The 50 levels below stay within the limit and parse whole.
  const std::string deep = std::string(5000, '(') + "x" + std::string(5000, ')') + ";";
  EXPECT_FALSE(parse_script(deep).matched);
  const std::string fine = std::string(50, '(') + "x" + std::string(50, ')') + ";";
  EXPECT_TRUE(parse_script(fine).full);
}

}  // namespace
