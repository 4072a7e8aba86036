/*
 * Checks the shape of expression trees, without evaluating them. It covers structural equality,
 * the operators that build nodes from Term but compare plain ExprPtr handles as pointers, the
 * search for a subtree, and the comparison of lists. Two small visitors, one extending the other,
 * then show how accept picks the handler for a node's class and what happens when a visitor has
 * none.
 */
#include "lib_qv_protocol/query/expr.h"

#include <gtest/gtest.h>

#include "lib_qv_protocol/query/query_test_support.h"

#include <cmath>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace qv {
namespace {

using namespace qv::testing;

// Also used by the subtree test, where a is the tree searched, b the part looked for and equal the
// expected answer.
struct EqualityCase {
  std::string name;
  ExprPtr a;
  ExprPtr b;
  bool equal;
};

TEST(Expr, StructuralEqualityComparesClassesAndOperandsByPosition) {
  // One node is compared with itself below and must still be unequal, so equals may not take
  // identical addresses as a shortcut to true.
  const ExprPtr nan = make_double_expr(std::nan(""));
  // Leaves compare by kind and value. An unsigned 4294967295 stays that number while an int -1
  // becomes the long -1, and a text of four bytes ending in a zero byte differs from "abc" because
  // the length counts.
  const std::vector<EqualityCase> cases = {
      {"equal trees built apart", F(30) == L(5), F(30) == L(5), true},
      {"swapped operands", F(30) == L(5), L(5) == F(30), false},
      {"other operator", F(30) == L(5), F(30) != L(5), false},
      {"less is not greater", F(30) < L(5), F(30) > L(5), false},
      {"conjunction order", (F(1) == L(1)) && (F(2) == L(2)), (F(2) == L(2)) && (F(1) == L(1)),
       false},
      {"deep equal", like(F(30), make_string_expr("A%")) || !(F(41) >= make_double_expr(1.5)),
       like(F(30), make_string_expr("A%")) || !(F(41) >= make_double_expr(1.5)), true},
      {"integer 5 is no double 5", L(5), make_double_expr(5.0), false},
      {"field 5 is no integer 5", F(5), L(5), false},
      {"nan equals nothing", nan, nan, false},
      {"zero and negative zero", make_double_expr(0.0), make_double_expr(-0.0), true},
      {"text with a zero byte", make_string_expr("abc"), make_string_expr(std::string("abc\0", 4)),
       false},
      {"int and long builders", make_int_expr(-7), make_long_expr(-7), true},
      {"unsigned is zero-extended", make_int_expr(4294967295u), L(4294967295LL), true},
      {"signed is sign-extended", make_int_expr(-1), L(-1), true},
      {"float widened", make_double_expr(0.5f), make_double_expr(0.5), true},
      {"code and string builders", make_code_expr("STI.SI"), make_string_expr("STI.SI"), true},
      {"negations of equal operands", !(F(1) == L(1)), !(F(1) == L(1)), true},
      {"assignments", assign(F(244), L(1)), assign(F(244), L(1)), true},
      {"assignment is no equality", assign(F(244), L(1)), F(244) == L(1), false},
      {"operator with an empty operand", std::make_shared<Eq>(F(1), nullptr),
       std::make_shared<Eq>(F(1), nullptr), true},
      {"empty and present operand", std::make_shared<Eq>(F(1), nullptr), F(1) == L(1), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Asked in both directions, so a node class that checks only its own side would show up.
    EXPECT_EQ(c.a->equals(*c.b), c.equal);
    EXPECT_EQ(c.b->equals(*c.a), c.equal);
  }
}

TEST(Expr, NegationHasOnlyALeftOperand) {
  const ExprPtr condition = F(30) == L(1);
  // The Term wrapper is needed: "!" on the bare ExprPtr would be the pointer's null test and give
  // a bool.
  const ExprPtr negation = !Term(condition);
  const auto* node = dynamic_cast<const Not*>(negation.get());
  ASSERT_NE(node, nullptr);
  // The negation shares the operand it was given rather than copying it, so the addresses are the
  // same.
  EXPECT_EQ(node->left().get(), condition.get());
  EXPECT_EQ(node->right().get(), nullptr);
}

// "!" and "==" on an ExprPtr mean what they mean on any shared_ptr; only a
// Term operand builds nodes, and numbers and texts beside it become leaves.
TEST(Expr, OnlyTermsBuildNodesHandlesCompareAsPointers) {
  // These are checked at compile time, so a changed operator overload breaks the build. For "&&",
  // two handles give a bool, but a single Term on either side is meant to be enough to build a
  // node.
  static_assert(std::is_same_v<decltype(!std::declval<ExprPtr>()), bool>);
  static_assert(std::is_same_v<decltype(std::declval<ExprPtr>() == nullptr), bool>);
  static_assert(std::is_same_v<decltype(std::declval<ExprPtr>() == std::declval<ExprPtr>()), bool>);
  static_assert(std::is_same_v<decltype(std::declval<ExprPtr>() && std::declval<ExprPtr>()), bool>);
  static_assert(std::is_same_v<decltype(!std::declval<Term>()), Term>);
  static_assert(std::is_same_v<decltype(std::declval<ExprPtr>() && std::declval<Term>()), Term>);
  static_assert(!std::is_constructible_v<Term, bool>, "a bool is no leaf");

  const ExprPtr empty;
  const ExprPtr leaf = F(30);
  EXPECT_TRUE(!empty);
  EXPECT_TRUE(empty == nullptr);
  EXPECT_FALSE(!leaf);
  EXPECT_TRUE(leaf != nullptr);
  EXPECT_TRUE(leaf == leaf);
  // The conversion to ExprPtr forces a pointer comparison; with F(30) left as a Term, "==" would
  // build an Eq node instead.
  EXPECT_FALSE(leaf == ExprPtr(F(30))) << "two nodes, however alike";

  // The usual C++ precedence shapes the tree: comparisons bind tighter than "&&", and "&&" tighter
  // than "||". The plain 5, 2.5 and "A" become an integer, a double and a text leaf.
  const ExprPtr built = (F(30) == 5 && !(F(41) < 2.5)) || F(3) != "A";
  EXPECT_TRUE(same_expr(built, (F(30) == L(5) && !(F(41) < D(2.5))) || F(3) != S("A")));
  // Since ">" binds first, the right side is already a Term, and that draws the plain handle into
  // the And node.
  const ExprPtr mixed = leaf && F(41) > L(0);
  EXPECT_TRUE(same_expr(mixed, F(30) && F(41) > L(0)));
  // Building an operator over an empty operand does not throw; evaluating one is where the error
  // for a missing operand arises.
  const ExprPtr missing = Term(empty) == 1;
  EXPECT_EQ(dynamic_cast<const Eq&>(*missing).left(), nullptr) << "an empty operand stays empty";
}

TEST(Expr, ASubtreeIsFoundUnderAnyOperatorAndOnlyWhereANodeEqualsIt) {
  const ExprPtr term = F(14) == L(6);
  const ExprPtr text = make_string_expr("x");
  // A match must be one whole node with equal operands in the same positions. Finding field 14 and
  // the number 6 in different branches is not enough, nor is 6.0 in place of 6. An empty operand
  // does not end the search: the right side is still looked at. An empty tree or an empty part
  // gives false.
  const std::vector<EqualityCase> cases = {
      {"the root itself", F(14) == L(6), term, true},
      {"left of an and", (F(14) == L(6)) && (F(30) == text), term, true},
      {"right of an or, deeper", (F(30) == text) || ((F(1) > L(2)) && (F(14) == L(6))), term, true},
      {"under a not", !(F(14) == L(6)), term, true},
      {"an operand of arithmetic", ((F(14) == L(6)) + L(1)) > L(0), term, true},
      {"a like's text", like(F(14) == L(6), make_string_expr("%")), term, true},
      {"other value", (F(14) == L(7)) && (F(30) == text), term, false},
      {"the value as a double", F(14) == make_double_expr(6.0), term, false},
      {"swapped operands", L(6) == F(14), term, false},
      {"its operands apart", (F(14) == L(5)) && (F(1) == L(6)), term, false},
      {"the text of the term is no term", make_string_expr("<Eq><FieldID>14</FieldID></Eq>"),
       term, false},
      {"an empty operand on the way", Term(ExprPtr()) == (F(14) == L(6)), term, true},
      {"no tree", ExprPtr(), term, false},
      {"no part", term, ExprPtr(), false},
  };
  for (const EqualityCase& c : cases) EXPECT_EQ(has_subtree(c.a, c.b), c.equal) << c.name;
}

TEST(Expr, ListsAreEqualElementByElement) {
  // Two empty lists are equal; otherwise order matters, as the swapped pair shows.
  EXPECT_TRUE(exprs_equal({}, {}));
  EXPECT_TRUE(exprs_equal({F(1), L(2)}, {F(1), L(2)}));
  EXPECT_FALSE(exprs_equal({F(1), L(2)}, {L(2), F(1)}));
  // Lengths differ: no element is looked at, empty handles included.
  EXPECT_FALSE(exprs_equal({nullptr}, {nullptr, nullptr}));
}

// Counts the leaves it meets; handles only field and integer leaves.
class LeafCounter : public BaseVisitor,
                    public Visitor<LeafExpr<FieldID>>,
                    public Visitor<LeafExpr<long long>> {
 public:
  void visit(LeafExpr<FieldID>&) override { ++fields; }
  void visit(LeafExpr<long long>&) override { ++integers; }
  int fields = 0;
  int integers = 0;
};

// Walks equalities and negations, recording the order of what it meets.
class Tracer : public LeafCounter, public Visitor<Eq>, public Visitor<Not> {
 public:
  using LeafCounter::visit;
  // Leaves reach the inherited counters and add nothing to the trace, so an equality of two leaves
  // leaves "EQ()". Both operands are dereferenced without a check, so the tree must have them.
  void visit(Eq& node) override {
    trace += "EQ(";
    node.left()->accept(*this);
    node.right()->accept(*this);
    trace += ")";
  }
  void visit(Not& node) override {
    trace += "NOT(";
    // Only the left side is followed, because a negation keeps its right operand empty.
    node.left()->accept(*this);
    trace += ")";
  }
  std::string trace;
};

TEST(Expr, VisitorReachesTheConcreteClassOrThrowsBeforeDescending) {
  LeafCounter counter;
  F(30)->accept(counter);
  L(1)->accept(counter);
  EXPECT_EQ(counter.fields, 1);
  EXPECT_EQ(counter.integers, 1);

  // LeafCounter has no handler for Eq, so accept on the root throws. The exception type is nested
  // in a template over the node class, which lets the catch clause name exactly the class that was
  // refused.
  try {
    (F(30) == L(1))->accept(counter);
    ADD_FAILURE() << "the equality was accepted";
  } catch (const ErrorCatchAll<void, Eq>::UnknownVisitor& e) {
    EXPECT_STREQ(e.what(), "Visitor is not recognized...");
  }
  // Still 1 from the direct visit above: an operator's accept does not walk into its operands by
  // itself, the visitor's handler has to.
  EXPECT_EQ(counter.fields, 1);  // no leaf was visited

  using UnknownForText = ErrorCatchAll<void, LeafExpr<std::string>>::UnknownVisitor;
  EXPECT_THROW(make_string_expr("x")->accept(counter), UnknownForText);

  Tracer tracer;
  (!(F(30) == L(1)))->accept(tracer);
  // The calls run from Not to Eq to the two leaves, and each closing bracket is written after the
  // operands return.
  EXPECT_EQ(tracer.trace, "NOT(EQ())");
  EXPECT_EQ(tracer.fields, 1);
  EXPECT_EQ(tracer.integers, 1);
}

}  // namespace
}  // namespace qv
