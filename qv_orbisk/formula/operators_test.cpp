/*
 * Pins the operators' results and exact error messages with tables of cases. Each row holds
 * operands and an expectation, which is a scalar, a series or an error. run finds the binary
 * operator by its symbol, calls it, and either gives the result to check or compares the caught
 * message; the unary test has its own loop around the same check. A final test confirms that
 * operands keep their values and that results are separate objects.
 */
#include "qv_orbisk/formula/operators.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>

#include "qv_orbisk/formula/formula_data.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Operations with at least one operand built here are expected to give a result whose isSeries
// flag is true.
FormulaValue ser(std::vector<double> values) {
  return std::make_shared<FormulaData>(std::move(values));
}
// Uses the count-and-value constructor to make a single value. Results built only from such
// operands are expected to have isSeries false, as in con(2) * con(3).
FormulaValue con(double value) { return std::make_shared<FormulaData>(1u, value); }
// A null pointer held as the series kind, which is what the operators call empty; it is not a
// series with zero values.
FormulaValue empty_series() { return FormulaDataPtr(); }
FormulaValue txt(const char* text) { return std::string(text); }

// What an operator is expected to give: a scalar value of a kind, a series
// (values and flag), or the message of the error it raises.
struct Error {
  std::string message;
};
struct Series {
  std::vector<double> values;
  // Rows leave this at true unless all their operands come from con.
  bool isSeries = true;
};
using Expected = std::variant<FormulaValue, Series, Error>;

// Treats two NaNs as equal, which == alone would reject. It also takes 0.0 and -0.0 as equal, so a
// test that cares about the sign of zero must use signbit.
bool same_double(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

// A failed ASSERT returns from this helper only, so the caller's loop still goes on to the
// remaining cases.
void check(const FormulaValue& got, const Expected& expected) {
  if (const auto* series = std::get_if<Series>(&expected)) {
    // Must precede the std::get below, which would throw on a result of another kind.
    ASSERT_EQ(value_kind(got), kSeriesKind);
    const FormulaData& data = *std::get<FormulaDataPtr>(got);
    // Equal sizes are required first because the loop indexes both vectors by the result's length.
    ASSERT_EQ(data.values.size(), series->values.size());
    for (std::size_t i = 0; i < data.values.size(); ++i) {
      EXPECT_TRUE(same_double(data.values[i], series->values[i]))
          << "element " << i << ": " << data.values[i];
    }
    EXPECT_EQ(data.isSeries, series->isSeries);
    return;
  }
  // Both callers deal with Error expectations before calling check, so only a scalar can remain;
  // an Error here would make std::get throw.
  const FormulaValue& value = std::get<FormulaValue>(expected);
  // Kinds are compared as well as values, so an int 3 does not pass where 3.0 is expected.
  ASSERT_EQ(value_kind(got), value_kind(value));
  // Doubles need the NaN-aware comparison; ints and text can use the variant's own equality.
  if (value_kind(value) == kDoubleKind) {
    EXPECT_TRUE(same_double(std::get<double>(got), std::get<double>(value)))
        << std::get<double>(got);
  } else {
    EXPECT_EQ(got, value);
  }
}

using Binary = FormulaValue (*)(const FormulaValue&, const FormulaValue&);
using Unary = FormulaValue (*)(const FormulaValue&);

// The keys are the symbols used in the case tables, so a new binary operator needs an entry here
// before rows can name it.
const std::map<std::string, Binary> kBinary = {
    {"*", eval_mul},    {"/", eval_div},      {"%", eval_mod},      {"+", eval_add},
    {"-", eval_sub},    {"<=", eval_less_eq}, {"<", eval_less},     {">=", eval_grtr_eq},
    {">", eval_grtr},   {"==", eval_eq},      {"!=", eval_neq},     {"&", eval_bit_and},
    {"|", eval_bit_or}, {"^", eval_bit_xor},  {"&&", eval_log_and}, {"||", eval_log_or}};

struct BinaryCase {
  FormulaValue left;
  std::string op;
  FormulaValue right;
  Expected expected;
};

// Runs all rows even after one has failed. The trace adds the row's index and operator to failure
// messages, since all rows share the same assertion lines.
void run(const std::vector<BinaryCase>& cases) {
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const BinaryCase& c = cases[i];
    SCOPED_TRACE("case " + std::to_string(i) + ": operator " + c.op);
    // at throws for an unknown symbol, so a mistyped operator fails the test instead of yielding a
    // null function pointer.
    const Binary op = kBinary.at(c.op);
    if (const auto* error = std::get_if<Error>(&c.expected)) {
      try {
        op(c.left, c.right);
        // Records a failure without throwing, so reaching this line is not mistaken for the
        // expected error.
        ADD_FAILURE() << "no error";
      } catch (const std::runtime_error& e) {
        // Compares the full text. The catch depends on FormulaError being derived from
        // std::runtime_error.
        EXPECT_EQ(e.what(), error->message);
      }
    } else {
      check(op(c.left, c.right), c.expected);
    }
  }
}

const Error kMismatch{"Type mismatch in expression"};

TEST(OperatorsTest, Arithmetic) {
  // Series rows fix the length rules: a constant applies to each element, so {1, 2, 3} + 2 is {3,
  // 4, 5}, while {1, 2, 3, 4, 5} + {1, 1, 1} ends in two NaNs. A series divided by 0 gives 0 where
  // it has a number and keeps NaN, unlike the scalar 7.0 / 0, which is infinity.
  run({
      {7, "/", 2, FormulaValue(3)},
      {-7, "/", 2, FormulaValue(-3)},
      {7, "/", 2.0, FormulaValue(3.5)},
      {7.0, "/", 0, FormulaValue(kInf)},
      {0.0, "/", 0, FormulaValue(kNaN)},
      // Integer division and remainder by zero give the missing value.
      {7, "/", 0, FormulaValue(kNaN)},
      {7, "%", 0, FormulaValue(kNaN)},
      {INT_MIN, "/", -1, FormulaValue(INT_MIN)},
      {INT_MIN, "%", -1, FormulaValue(0)},
      {-7, "%", 2, FormulaValue(-1)},
      {7, "%", -2, FormulaValue(1)},
      {7.5, "%", 2, FormulaValue(1.5)},
      {5.0, "%", 0, FormulaValue(kNaN)},
      {INT_MAX, "+", 1, FormulaValue(INT_MIN)},
      {65536, "*", 65536, FormulaValue(0)},
      {INT_MIN, "-", 1, FormulaValue(INT_MAX)},
      {2, "*", 1.5, FormulaValue(3.0)},
      {txt("ab"), "+", txt("cd"), FormulaValue(std::string("abcd"))},
      {txt(""), "+", txt(""), FormulaValue(std::string())},
      {txt("a"), "-", txt("b"), Error{" - operation not applicable on string type"}},
      {txt("a"), "*", txt("b"), Error{"* operation not applicable on string type"}},
      {txt("a"), "/", txt("b"), Error{" / operation not applicable on string type"}},
      {txt("a"), "%", txt("b"), Error{" % operation not applicable on string type"}},
      {1, "+", txt("a"), kMismatch},
      {txt("a"), "+", 1, kMismatch},
      {txt("a"), "+", 2.5, kMismatch},
      {ser({1}), "+", txt("a"), kMismatch},
      {empty_series(), "*", txt("a"), kMismatch},
      {10, "-", ser({1, 2}), Series{{9, 8}}},
      {ser({1, 2}), "-", 10, Series{{-9, -8}}},
      {ser({1, 2, 3}), "+", con(2), Series{{3, 4, 5}}},
      {con(2), "*", con(3), Series{{6}, false}},
      {ser({4, kNaN, 6}), "/", 0, Series{{0, kNaN, 0}}},
      {ser({1, 2, 3, 4, 5}), "+", ser({1, 1, 1}), Series{{2, 3, 4, kNaN, kNaN}}},
      {empty_series(), "*", 2, Error{"empty fml data ptr in * operation"}},
      {2, "/", empty_series(), Error{"Empty fml data ptr in / operation"}},
      {empty_series(), "%", 1, Error{"Empty fml data ptr in % operation"}},
      {empty_series(), "+", empty_series(), Error{"Empty fml data ptr in + operation"}},
      {ser({1}), "-", empty_series(), Error{"Empty fml data ptr in - operation"}},
  });
}

TEST(OperatorsTest, Comparison) {
  // The rows bracket the tolerance: a gap of 1e-8 counts as equal and one of 2e-7 does not.
  // Scalars and series differ on strict comparison: 1.00000001 > 1 gives 1, but {1.00000005} > 1
  // gives {0}. A missing value stays missing in a series, so {NaN} != 1 gives NaN where the scalar
  // form gives 1.
  run({
      {1, "==", 1.00000001, FormulaValue(1)},
      {1, "!=", 1.00000001, FormulaValue(1)},
      {1, "==", 1.0000002, FormulaValue(0)},
      {1, "<", 1.00000001, FormulaValue(1)},
      {1.00000001, ">", 1, FormulaValue(1)},
      {1.00000001, "<=", 1, FormulaValue(1)},
      {1, ">=", 1.00000001, FormulaValue(1)},
      {2, "<=", 1, FormulaValue(0)},
      {3, ">", 2, FormulaValue(1)},
      {kNaN, "<", 1, FormulaValue(0)},
      {kNaN, "<=", 1, FormulaValue(0)},
      {kNaN, ">=", 1.0, FormulaValue(0)},
      {kNaN, "==", kNaN, FormulaValue(0)},
      {kNaN, "!=", 1, FormulaValue(1)},
      {txt("abc"), "<", txt("abd"), FormulaValue(1)},
      {txt("ab"), "<", txt("abc"), FormulaValue(1)},
      {txt("B"), "<", txt("a"), FormulaValue(1)},
      {txt("\xE9"), ">", txt("z"), FormulaValue(1)},
      {txt(""), "==", txt(""), FormulaValue(1)},
      {txt("a"), "!=", txt("a"), FormulaValue(0)},
      {txt("b"), ">=", txt("a"), FormulaValue(1)},
      {txt("b"), "<=", txt("a"), FormulaValue(0)},
      {txt("a"), "<", 1, kMismatch},
      {2.5, "==", txt("a"), kMismatch},
      {ser({1, 2, 3}), ">", 2, Series{{0, 0, 1}}},
      {2, "<", ser({1, 2, 3}), Series{{0, 0, 1}}},
      {ser({1.00000005}), "==", 1, Series{{1}}},
      {ser({1.00000005}), ">", 1, Series{{0}}},
      {ser({1.00000005}), ">=", 1, Series{{1}}},
      {ser({1.0000002, kNaN}), "!=", 1, Series{{1, kNaN}}},
      {ser({1}), "<=", ser({1, 0}), Series{{1, kNaN}}},
      {empty_series(), "<", 1, Error{"Empty fml data ptr in < operation"}},
      {empty_series(), "<=", 1, Error{"Empty fml data ptr in <= operation"}},
      {empty_series(), ">", 1, Error{"Empty fml data ptr in > operation"}},
      {empty_series(), ">=", 1, Error{"Empty fml data ptr in >= operation"}},
      {1, "==", empty_series(), Error{"Empty fml data ptr in == operation"}},
      {ser({1}), "!=", empty_series(), Error{"Empty fml data ptr in != operation"}},
  });
}

TEST(OperatorsTest, BitwiseAndLogical) {
  // These rows mainly fix which error wins when several could apply. The series rows show that
  // 5e-8 counts as false in a logical operator and that NaN is kept even beside a true operand.
  run({
      {6, "&", 3, Error{" & operation not applicable on this type"}},
      {6, "|", 3.0, Error{" | operation not applicable on this type"}},
      {6.0, "^", 3, Error{" ^ operation not applicable on this type"}},
      {txt("a"), "&", txt("b"), Error{" & operation not applicable on this type"}},
      {txt("a"), "&", 1, kMismatch},
      {1, "|", txt("a"), kMismatch},
      {ser({1}), "&", ser({1}), Error{"not implement yet."}},
      {ser({1}), "&", 1, Error{"not implement yet."}},
      {empty_series(), "&", 1, Error{"Empty fml data ptr in & operation"}},
      {empty_series(), "|", ser({1}), Error{"Empty fml data ptr in | operation"}},
      {ser({1}), "^", empty_series(), Error{"Empty fml data ptr in ^ operation"}},
      {1, "&&", 1, Error{" && operation not applicable on this type"}},
      {1.5, "||", 0, Error{" || operation not applicable on this type"}},
      {txt("a"), "||", txt("b"), Error{" || operation not applicable on this type"}},
      {txt("a"), "&&", 1, kMismatch},
      {con(1), "&&", con(2), Series{{1}, false}},
      {ser({1, 0, kNaN}), "&&", 1, Series{{1, 0, kNaN}}},
      {ser({5e-8}), "&&", 3, Series{{0}}},
      {ser({kNaN}), "||", 1, Series{{kNaN}}},
      {ser({0, 0, 2}), "||", ser({0, 1, 0}), Series{{0, 1, 1}}},
      {empty_series(), "&&", ser({1}), Error{"Empty fml data ptr in && operation"}},
      {empty_series(), "||", 1, Error{"Empty fml data ptr in || operation"}},
  });
}

TEST(OperatorsTest, Unary) {
  struct Case {
    Unary op;
    FormulaValue operand;
    Expected expected;
  };
  // Covers wrapping at both ends of the int range, exact zero for log-not, and the four failure
  // kinds: text, empty series, and a series given to log-not, which has no series form.
  const std::vector<Case> cases = {
      {eval_inc, 0.5, FormulaValue(1.5)},
      {eval_inc, 1, FormulaValue(2)},
      {eval_inc, INT_MAX, FormulaValue(INT_MIN)},
      {eval_dec, INT_MIN, FormulaValue(INT_MAX)},
      {eval_neg, INT_MIN, FormulaValue(INT_MIN)},
      {eval_neg, 2.5, FormulaValue(-2.5)},
      {eval_log_not, 0.000000001, FormulaValue(0)},
      {eval_log_not, -0.0, FormulaValue(1)},
      {eval_log_not, kNaN, FormulaValue(0)},
      {eval_log_not, 5, FormulaValue(0)},
      {eval_log_not, 0, FormulaValue(1)},
      {eval_inc, txt("a"), Error{" ++ operation not applicable on string type"}},
      {eval_dec, txt("a"), Error{" -- operation not applicable on string type"}},
      {eval_neg, txt("a"), Error{" - operation not applicable on string type"}},
      {eval_log_not, txt("a"), Error{" log-not operation not applicable on string type"}},
      {eval_inc, empty_series(), Error{"Empty formula data ptr in ++ operation"}},
      {eval_dec, empty_series(), Error{"Empty fml data ptr in -- operation"}},
      {eval_neg, empty_series(), Error{"Empty fml data ptr in - operation"}},
      {eval_log_not, empty_series(), Error{"Empty fml data ptr in ! operation"}},
      {eval_log_not, ser({1}), Error{"not implement yet."}},
      {eval_inc, ser({1, kNaN}), Series{{2, kNaN}}},
      {eval_dec, con(3), Series{{2}, false}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    const Case& c = cases[i];
    // Same split as in run: an expected error must be caught here, because check accepts only
    // values.
    if (const auto* error = std::get_if<Error>(&c.expected)) {
      try {
        c.op(c.operand);
        ADD_FAILURE() << "no error";
      } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(), error->message);
      }
    } else {
      check(c.op(c.operand), c.expected);
    }
  }
  // Negating 0.0 must give -0.0 in a series and in a scalar. The table cannot show this, because
  // same_double treats the two zeros as equal.
  const FormulaValue negated = eval_neg(ser({0.0}));
  EXPECT_TRUE(std::signbit(std::get<FormulaDataPtr>(negated)->values[0]));
  EXPECT_TRUE(std::signbit(std::get<double>(eval_neg(0.0))));
}

// Values can share a series through its pointer, so an operator that wrote into its operand would
// change it for other holders too.
TEST(OperatorsTest, OperandsStayUnchangedAndResultsAreNew) {
  const FormulaValue series = ser({1, 2});
  const FormulaValue sum = eval_add(series, 1);
  const FormulaValue negated = eval_neg(series);
  // Compares the pointers, not the contents: a result must not be the operand's own object.
  EXPECT_NE(std::get<FormulaDataPtr>(sum), std::get<FormulaDataPtr>(series));
  EXPECT_NE(std::get<FormulaDataPtr>(negated), std::get<FormulaDataPtr>(series));
  EXPECT_EQ(std::get<FormulaDataPtr>(series)->values, (std::vector<double>{1, 2}));
}

}  // namespace
