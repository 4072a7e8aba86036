/*
 * Checks the XML form of expressions in both directions. Writing is compared with exact texts,
 * then trees are written, read back and compared both as trees and as text. The remaining tests
 * feed the reader hand-written documents to fix what it tolerates, which errors it raises and how
 * deep a document may nest.
 */
#include "lib_qv_protocol/query/expr_xml_converter.h"

#include <gtest/gtest.h>

#include "lib_qv_protocol/query/query_test_support.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "lib_qv_protocol/query/xml_expr_converter.h"

namespace qv {
namespace {

using namespace qv::testing;

struct FormCase {
  ExprPtr expr;
  std::string xml;
};

TEST(ExprXml, WritesOneElementPerNode) {
  // The smallest long is written as a subtraction because 9223372036854775808 itself does not fit
  // the type. Markup in a text moves it into a CDATA section, and an empty handle gives an empty
  // text.
  const std::vector<FormCase> cases = {
      {(F(30) == S("STI.SI")) && (F(52) > L(1000)),
       "<AND><EQ><FieldID>30</FieldID><StrVal>STI.SI</StrVal></EQ>"
       "<GT><FieldID>52</FieldID><IntVal>1000</IntVal></GT></AND>"},
      {L(-5), "<IntVal>-5</IntVal>"},
      {make_int64_expr(-9223372036854775807LL - 1), "<IntVal>-9223372036854775808</IntVal>"},
      {make_double_expr(0.1), "<DblVal>0.1</DblVal>"},
      {make_double_expr(1.0 / 3.0), "<DblVal>0.3333333333</DblVal>"},
      {make_double_expr(1e21), "<DblVal>1e+21</DblVal>"},
      {S("a<b"), "<StrVal><![CDATA[a<b]]></StrVal>"},
      {!(F(30) != S("")), "<NOT><NEQ><FieldID>30</FieldID><StrVal></StrVal></NEQ></NOT>"},
      {like(F(30), S("A%")) || (F(1) <= L(2)),
       "<OR><LIKE><FieldID>30</FieldID><StrVal>A%</StrVal></LIKE>"
       "<LTEQ><FieldID>1</FieldID><IntVal>2</IntVal></LTEQ></OR>"},
      {((F(1) + L(2)) - (F(3) * L(4))) / L(5) >= L(0) || F(6) < L(7),
       "<OR><GTEQ><DIVIDE><MINUS><ADD><FieldID>1</FieldID><IntVal>2</IntVal></ADD>"
       "<TIMES><FieldID>3</FieldID><IntVal>4</IntVal></TIMES></MINUS><IntVal>5</IntVal></DIVIDE>"
       "<IntVal>0</IntVal></GTEQ><LT><FieldID>6</FieldID><IntVal>7</IntVal></LT></OR>"},
      {assign(F(244), L(1)), "<ASSIGN><FieldID>244</FieldID><IntVal>1</IntVal></ASSIGN>"},
      {nullptr, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(expr_to_xml(c.expr), c.xml);
  }
}

TEST(ExprXml, TextLeafOfAConditionHoldsItsXml) {
  // The XML becomes the value of a single text leaf; the condition's nodes are not part of the new
  // tree.
  const ExprPtr text = make_xml_text_expr(F(30) == L(1));
  const auto* leaf = dynamic_cast<const LeafExpr<std::string>*>(text.get());
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(leaf->value(), "<EQ><FieldID>30</FieldID><IntVal>1</IntVal></EQ>");
  EXPECT_EQ(dynamic_cast<const LeafExpr<std::string>&>(*make_xml_text_expr(nullptr)).value(), "");
}

// Written and read back, a tree equals the one it came from, whatever its
// texts hold: markup, "]]>", leading blanks, enclosing quotes.
TEST(ExprXml, TreesSurviveTheRoundTrip) {
  // The doubles here need no more than ten significant digits, otherwise the trees could not come
  // back equal.
  const std::vector<ExprPtr> trees = {
      (F(30) == S("STI.SI")) && !(F(52) > L(1000)),
      like(F(30), S("%.AX")) || (F(41) >= make_double_expr(12.375)),
      ((F(1) + L(-2)) * (F(3) - L(4))) / L(5) <= make_double_expr(-0.0),
      F(30) == S("a<b & c>d"),
      F(30) == S("x]]>y"),
      F(30) == S("  leading"),
      F(30) == S("\"quoted\""),
      F(30) == S(" "),
      F(30) < S("O'Neil"),
      F(1) != make_double_expr(1e-300),
  };
  for (const auto& tree : trees) {
    const std::string xml = expr_to_xml(tree);
    SCOPED_TRACE(xml);
    const ExprPtr back = expr_from_xml(xml);
    // Stops before the dereferences below if nothing was read.
    ASSERT_NE(back.get(), nullptr);
    EXPECT_TRUE(back->equals(*tree));
    // Stricter than equals for a negative zero, which equals treats like zero: a lost sign would
    // turn "-0" into "0".
    EXPECT_EQ(expr_to_xml(back), xml);
  }
  // Ten significant digits do not carry every double.
  const ExprPtr third = make_double_expr(1.0 / 3.0);
  // The text 0.3333333333 reads back slightly below a third, and equals has no tolerance, unlike
  // "==" in evaluation.
  EXPECT_FALSE(expr_from_xml(expr_to_xml(third))->equals(*third));
}

TEST(ExprXml, LiteralsReadLeadingNumbersOnly) {
  // A text without a leading number reads as zero rather than failing, and whatever follows the
  // number is dropped.
  EXPECT_TRUE(expr_from_xml("<IntVal>abc</IntVal>")->equals(*L(0)));
  EXPECT_TRUE(expr_from_xml("<FieldID> 30x</FieldID>")->equals(*F(30)));
  EXPECT_TRUE(expr_from_xml("<IntVal>-12 apples</IntVal>")->equals(*L(-12)));
  EXPECT_TRUE(expr_from_xml("<DblVal>2.5e1x</DblVal>")->equals(*make_double_expr(25.0)));
  EXPECT_TRUE(expr_from_xml("<DblVal>none</DblVal>")->equals(*make_double_expr(0.0)));
  // Children beyond the operands, attributes and texts of operators are ignored.
  EXPECT_TRUE(expr_from_xml("<EQ a='1'>t<FieldID>1</FieldID><IntVal>2</IntVal><XOR/></EQ>")
                  ->equals(*(F(1) == L(2))));
}

TEST(ExprXml, MalformedElementsAreRefused) {
  struct BadCase {
    std::string xml;
    std::string error;
  };
  // Names are matched by case, so "and" is unknown. ASSIGN is refused although the writer produces
  // it, so an assignment can be written but not read back.
  const std::vector<BadCase> cases = {
      {"<XOR/>", "Cannot find node XOR"},
      {"<ASSIGN><FieldID>1</FieldID><IntVal>1</IntVal></ASSIGN>", "Cannot find node ASSIGN"},
      {"<and><FieldID>1</FieldID><FieldID>2</FieldID></and>", "Cannot find node and"},
      {"<NOT><Foo/></NOT>", "Cannot find node Foo"},
  };
  for (const auto& c : cases) {
    try {
      expr_from_xml(c.xml);
      ADD_FAILURE() << c.xml;
    } catch (const XMLExprConverter::XMLFormatError& e) {
      EXPECT_EQ(e.what(), c.error);
    }
  }
  // The kind of error tells the cause: a missing operand gives std::out_of_range, while an
  // unclosed or empty document fails in the XML reader with a runtime error.
  EXPECT_THROW(expr_from_xml("<EQ><FieldID>30</FieldID></EQ>"), std::out_of_range);
  EXPECT_THROW(expr_from_xml("<NOT></NOT>"), std::out_of_range);
  EXPECT_THROW(expr_from_xml("<EQ><FieldID>30</FieldID>"), std::runtime_error);
  EXPECT_THROW(expr_from_xml(""), std::runtime_error);
}

TEST(ExprXml, DeeplyNestedTextIsRefusedBeforeConversion) {
  // Wraps an equality in depth - 1 negations. With depth 3 the Eq element is on level 3 and its
  // literals on level 4, so kMaxDepth - 1 gives a document exactly kMaxDepth levels deep.
  auto nested = [](int depth) {
    std::string xml;
    for (int i = 1; i < depth; ++i) xml += "<NOT>";
    xml += "<EQ><IntVal>1</IntVal><IntVal>1</IntVal></EQ>";
    for (int i = 1; i < depth; ++i) xml += "</NOT>";
    return xml;
  };
  EXPECT_NE(expr_from_xml(nested(XMLExprConverter::kMaxDepth - 1)).get(), nullptr);
  EXPECT_THROW(expr_from_xml(nested(100000)), XMLExprConverter::XMLFormatError);
}

}  // namespace
}  // namespace qv
