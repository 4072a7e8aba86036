/*
 * Evaluates small expression trees against a record and compares the result with an expected value
 * or an expected error text. Most checks are tables of named cases run in one loop, so a new rule
 * is usually a new row. The shared constants for true, false, unknown and throwing operands serve
 * several tables. A FieldRecord supplies the field values, and its own lookup rules are tested as
 * well. The last test builds a script and the expected output side by side and lets sqlite3 judge
 * the three-valued logic.
 */
#include <gtest/gtest.h>

#include "lib_qv_protocol/query/query_test_support.h"

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "lib_qv_protocol/query/expr.h"
#include "lib_qv_protocol/query/field_record.h"
#include "lib_qv_protocol/query/sqlite_shell_fixture.h"

namespace qv {
namespace {

using namespace qv::testing;

// Field 10 holds a 32-bit int, 11 a bool, 12 a text, 13 a double; 99 is absent.
FieldRecord sample_record() {
  // Literals built by L are long long, so the 32-bit field is what brings an int operand into the
  // cases. Ids not set here, 99 above all, are read as Logic::Unknown.
  FieldRecord record;
  record.set_field(FieldID{10}, std::int32_t{7});
  record.set_field(FieldID{11}, true);
  record.set_field(FieldID{12}, std::string("A"));
  record.set_field(FieldID{13}, 2.5);
  return record;
}

// Comparing two literals gives the bool alternative, not Logic; the cases that add and subtract
// these constants as numbers depend on that.
const Term kTrue = L(1) == L(1);
const Term kFalse = L(1) == L(2);
// The absent field is the left operand on purpose: Unknown on the left makes the comparison
// Unknown, while L(5) == F(99) throws a type mismatch.
const Term kUnknown = F(99) == L(5);
// Any evaluation of this throws.
const Term kThrows = !L(5);

// Prints the variant's index before the value, because two values of different kinds can look
// alike: an int 7 prints "kind 2: 7" and a long 7 prints "kind 3: 7".
std::string describe(const ExprValue& value) {
  std::ostringstream out;
  out << "kind " << value.index() << ": ";
  std::visit(
      [&out](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        // Logic is a scoped enum without a stream operator, so its number is printed: -1, 0 or 1.
        if constexpr (std::is_same_v<T, Logic>) {
          out << static_cast<int>(v);
        } else {
          out << v;
        }
      },
      value);
  return out.str();
}

// The expected value fixes the kind as well as the number. Variants holding different alternatives
// are unequal, so 8LL does not match an int 8 and true does not match Logic::True.
struct ValueCase {
  std::string name;
  Term expr;
  ExprValue expected;
};

TEST(ExprEvaluation, ValuesFollowTheRulesOfEachPairOfKinds) {
  constexpr auto kMinInt = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMinLong = std::numeric_limits<long long>::min();
  // Two groups need care. The skipped operands are kThrows, so those rows pass only if And and Or
  // stop after a deciding left operand. For doubles, a difference of 0.0000005 counts as equal and
  // one of 0.000002 does not; inside the tolerance both "==" and "!=" are true, so neither is the
  // negation of the other. In the "%.AX" row, "%" takes "BHP", the dot takes "X" and "AX" matches
  // itself.
  const std::vector<ValueCase> cases = {
      // Leaves and fields.
      {"long leaf", L(-3), -3LL},
      {"text leaf", S("x"), std::string("x")},
      {"int field", F(10), std::int32_t{7}},
      {"absent field", F(99), Logic::Unknown},
      // A logic left operand makes any binary operator Unknown.
      {"missing field compared", F(99) == L(5), Logic::Unknown},
      {"missing field plus text", F(99) + S("x"), Logic::Unknown},
      {"not unknown", !kUnknown, Logic::Unknown},
      {"unknown and false", kUnknown && kFalse, Logic::False},
      {"unknown or true", kUnknown || kTrue, Logic::True},
      {"unknown and true", kUnknown && kTrue, Logic::Unknown},
      {"false and skipped", kFalse && kThrows, Logic::False},
      {"true or skipped", kTrue || kThrows, Logic::True},
      {"not true", !kTrue, Logic::False},
      {"bool field in and", F(11) && kTrue, Logic::True},
      {"assign never evaluates", assign(kThrows, kThrows), Logic::Unknown},
      // Arithmetic and promotion.
      {"long plus double", L(1) + D(2.5), 3.5},
      {"int field plus long", F(10) + L(1), 8LL},
      {"int field times int field", F(10) * F(10), std::int32_t{49}},
      {"bools add as numbers", kTrue + kTrue, std::int32_t{2}},
      {"bools subtract", kTrue - kFalse, std::int32_t{1}},
      {"division truncates toward zero", L(-7) / L(2), -3LL},
      {"double division by zero", D(7.0) / D(0.0), std::numeric_limits<double>::infinity()},
      {"long wraps around", L(std::numeric_limits<long long>::max()) + L(1), kMinLong},
      {"long quotient of the minimum by -1 wraps", L(kMinLong) / L(-1), kMinLong},
      {"texts join", S("AB") + S("CD"), std::string("ABCD")},
      // Comparisons.
      {"doubles within tolerance are equal", D(1.0) == D(1.0000005), true},
      {"and also not equal", D(1.0) != D(1.0000005), true},
      {"greater-or-equal uses the tolerance", D(1.0) >= D(1.0000005), true},
      {"less-or-equal uses the tolerance", D(1.0000005) <= D(1.0), true},
      {"greater is exact", D(1.0000005) > D(1.0), true},
      {"beyond the tolerance", D(1.0) == D(1.000002), false},
      {"long against double", L(2) < D(2.5), true},
      {"nan is equal to nothing", D(std::nan("")) == D(std::nan("")), false},
      {"nan is not equal", D(std::nan("")) != D(1.0), true},
      {"bools order false first", kFalse < kTrue, true},
      {"texts compare bytes", S("ABC") < S("ABD"), true},
      {"prefix is less", S("AB") < S("ABC"), true},
      {"case matters", S("abc") > S("ABC"), true},
      {"high bytes are large", S("\xC3") > S("z"), true},
      {"equality needs the case", S("a") == S("A"), false},
      {"int field against long", F(10) >= L(7), true},
      {"int min is less", make_int_expr(kMinInt) < L(0), true},
      // Like: "%" any run, the rest a regular expression, whole text, any case.
      {"like ignores case", like(S("a"), S("A")), true},
      {"like inside", like(S("XCAY"), S("%CA%")), true},
      {"like empty runs", like(S("CA"), S("%CA%")), true},
      {"like is whole-text", like(S("XCAY"), S("CA")), false},
      {"like dot is any character", like(S("BHPXAX"), S("%.AX")), true},
      {"like underscore is literal", like(S("abc"), S("a_c")), false},
  };
  const FieldRecord record = sample_record();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ExprValue value = c.expr->evaluate(record);
    // A NaN could not be expected here, since it equals nothing; the NaN rows therefore compare
    // inside the expression and expect a bool.
    EXPECT_EQ(value, c.expected) << describe(value);
  }
}

// The error is the whole message, compared exactly, so changing a text in the evaluator means
// changing it here.
struct ErrorCase {
  std::string name;
  Term expr;
  std::string error;
};

TEST(ExprEvaluation, IncompatibleKindsAndOperatorsThrowTheirTexts) {
  const std::string mismatch = "Type mismatch in expression";
  const std::string like_error = "Like operation only applicable on string type";
  // The order of evaluation is visible in one row: the left operand alone would fail with "Type
  // mismatch in minus operation", but the message of the right one is expected, so arithmetic
  // evaluates its right operand first. Int division by zero uses kTrue - kTrue because that yields
  // an int 0, whereas L(0) beside the int field would make it a long division.
  const std::vector<ErrorCase> cases = {
      {"literal left, missing field right", L(5) == F(99), mismatch},
      {"int field and double", F(10) + D(1.5), mismatch},
      {"double and int field", D(1.5) < F(10), mismatch},
      {"text and number", S("1") == L(1), mismatch},
      {"bool and number", kTrue == L(1), mismatch},
      {"like number and text", like(L(5), S("5")), mismatch},
      {"like numbers", like(L(5), L(5)), like_error},
      {"like bools", like(kTrue, kTrue), like_error},
      {"minus texts", S("AB") - S("CD"), "Type mismatch in minus operation"},
      {"times bools", kTrue * kTrue, "Times operation not applicable on bool type"},
      {"times texts", S("a") * S("b"), "Times operation not applicable on string type"},
      {"divide bools", kTrue / kTrue, "Divide operation not applicable on bool type"},
      {"divide texts", S("a") / S("b"), "Divide operation not applicable on string type"},
      {"not of a number", !L(5), "Require a bool type in expression"},
      {"and of a text", S("x") && kTrue, "Require a bool type in expression"},
      {"or right not bool", kFalse || L(0), "Require a bool type in expression"},
      {"right operand fails first", (S("a") - S("b")) + (kTrue * kTrue),
       "Times operation not applicable on bool type"},
      // Integer quotients that have no value are errors, not a crash.
      {"long division by zero", L(1) / L(0), "Division by zero in expression"},
      {"int division by zero", F(10) / (kTrue - kTrue), "Division by zero in expression"},
      {"operand missing", std::make_shared<Eq>(L(1), nullptr), "Missing operand in expression"},
  };
  const FieldRecord record = sample_record();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      const ExprValue value = c.expr->evaluate(record);
      // Reached only when evaluation returned a value; without it a case that stopped throwing
      // would pass silently.
      ADD_FAILURE() << "no error, got " << describe(value);
    } catch (const InvalidExpr& e) {
      EXPECT_EQ(e.what(), c.error);
    }
  }
}

// The 32-bit minimum divided by -1 can only arise from int values, which only
// a context (or bool arithmetic) supplies.
TEST(ExprEvaluation, IntQuotientThatDoesNotFitIsAnError) {
  // Both operands come from fields because integer literals are long long, and the long quotient
  // of the minimum by -1 wraps instead of failing.
  FieldRecord record;
  record.set_field(FieldID{1}, std::numeric_limits<std::int32_t>::min());
  record.set_field(FieldID{2}, std::int32_t{-1});
  EXPECT_THROW(
      {
        try {
          (F(1) / F(2))->evaluate(record);
        } catch (const InvalidExpr& e) {
          // The message is checked inside, then the error is thrown on so that EXPECT_THROW can
          // check its type.
          EXPECT_STREQ(e.what(), "Integer overflow in division");
          throw;
        }
      },
      InvalidExpr);
  // The product has the same mathematical result, 2147483648, but multiplication wraps it back to
  // the minimum; only division reports the overflow.
  EXPECT_EQ((F(1) * F(2))->evaluate(record), ExprValue(std::numeric_limits<std::int32_t>::min()));
}

TEST(ExprEvaluation, InvalidLikePatternRaisesTheRegexError) {
  // Apart from "%", the pattern is read as a regular expression, so the unclosed parenthesis makes
  // it invalid. The record can be empty since both operands are literals.
  EXPECT_THROW(like(S("abc"), S("(%"))->evaluate(FieldRecord()), std::runtime_error);
}

// Ids are set out of order and one is negative, so lookup must not depend on the order of
// insertion. The second value for field 30 is ignored: "A" stays and "B" is dropped.
TEST(FieldRecord, KeepsTheFirstValueOfAFieldInIdOrder) {
  FieldRecord record;
  record.set_field(FieldID{30}, std::string("A"));
  record.set_field(FieldID{-4}, 1LL);
  record.set_field(FieldID{30}, std::string("B"));
  record.set_field(FieldID{7}, 2.0);
  EXPECT_EQ(record.field_value(FieldID{30}), ExprValue(std::string("A")));
  EXPECT_EQ(record.field_value(FieldID{-4}), ExprValue(1LL));
  EXPECT_EQ(record.field_value(FieldID{7}), ExprValue(2.0));
  EXPECT_EQ(record.field_value(FieldID{8}), ExprValue(Logic::Unknown));
}

// And, Or and Not over True, False and Unknown must give what SQL gives over
// TRUE, FALSE and NULL; sqlite3 is the reference.
TEST(ExprEvaluation, ThreeValuedLogicMatchesSql) {
  struct Truth {
    const char* sql;
    Term expr;
  };
  // The SQL literal and the term in a row must denote the same truth, as each pair of rows feeds
  // both the script and the expected text.
  const std::vector<Truth> truths = {{"NULL", kUnknown}, {"1", kTrue}, {"0", kFalse}};
  // Gives a truth as sqlite3 prints it in list mode, where NULL is an empty column. Going through
  // to_logic lets bool and Logic results share one mapping.
  auto text = [](const ExprValue& v) -> std::string {
    switch (to_logic(v)) {
      case Logic::True:
        return "1";
      case Logic::False:
        return "0";
      case Logic::Unknown:
        return "";
    }
    return "?";
  };
  // List mode puts "|" between columns, which the expected lines rely on.
  std::string script = ".mode list\n";
  std::string expected;
  const FieldRecord record;
  // Script and expected text must grow in the same order. Each of the three truths adds one NOT
  // line and three AND/OR lines, twelve in all; NULL with 0 expects "0|", as the AND is false and
  // the OR is unknown.
  for (const auto& a : truths) {
    script += std::string("SELECT NOT ") + a.sql + ";\n";
    expected += text((!a.expr)->evaluate(record)) + "\n";
    for (const auto& b : truths) {
      script += std::string("SELECT (") + a.sql + " AND " + b.sql + "), (" + a.sql + " OR " +
                b.sql + ");\n";
      expected += text((a.expr && b.expr)->evaluate(record)) + "|" +
                  text((a.expr || b.expr)->evaluate(record)) + "\n";
    }
  }
  const auto result = qv::testing::SqliteShell().run(script);
  // Stops here if the shell failed, showing its output instead of a confusing difference in the
  // comparison.
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(result.output, expected);
}

}  // namespace
}  // namespace qv
