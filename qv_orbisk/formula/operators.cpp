/*
 * Evaluates the script language's one- and two-operand operators on int, double, text and series
 * values. Each eval function passes its operands, with a constant rule of function pointers and
 * error messages, to one of two apply overloads. apply looks at the operand kinds, calls the form
 * that fits and returns its result, or raises a FormulaError when the kinds clash, a series is
 * empty or the form is absent. What an operator computes is therefore set in its rule, while the
 * order of the checks in apply decides which error wins for all of them.
 */
#include "qv_orbisk/formula/operators.h"

#include "qv_orbisk/formula/series_pool.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "qv_orbisk/formula/formula_data.h"
#include "qv_orbisk/formula/formula_error.h"
#include "qv_orbisk/formula/series_operations.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The tests compare these texts character by character, so leading spaces and uneven capitals in
// the rules' messages are part of the behaviour.
constexpr const char* kTypeMismatch = "Type mismatch in expression";
// Raised for non-null series operands when the rule has no series form.
constexpr const char* kNotImplemented = "not implement yet.";

// The rule of one two-operand operator. A missing form raises the message
// that stands for it.
struct BinaryRule {
  // apply tests only this pointer before it uses either number form, so intForm and doubleForm
  // must be set together or left null together.
  FormulaValue (*intForm)(int, int);
  FormulaValue (*doubleForm)(double, double);
  FormulaValue (*textForm)(const std::string&, const std::string&);
  // Receives two non-null series. When it is null, apply raises the shared not-implemented text
  // and none of the messages below.
  FormulaData (*seriesForm)(const FormulaData&, const FormulaData&);
  // Must be non-null whenever intForm is null, because apply hands it straight to FormulaError;
  // textMessage and textForm are paired the same way.
  const char* numberMessage;  // when there is no number form
  const char* textMessage;    // when there is no text form
  // Needed in each rule, since an empty series is reported even for operators without a series
  // form.
  const char* emptyMessage;   // an empty series operand
};

// Checks text first, then plain numbers, then series. An empty series times a text therefore
// reports the type mismatch, not the empty operand.
FormulaValue apply(const BinaryRule& rule, const FormulaValue& l, const FormulaValue& r) {
  const auto lk = l.index();
  const auto rk = r.index();
  if (lk == kTextKind || rk == kTextKind) {
    // At least one side is text here, so unequal kinds mean text beside a number or a series.
    if (lk != rk) {
      throw FormulaError(kTypeMismatch);
    }
    if (rule.textForm == nullptr) {
      throw FormulaError(rule.textMessage);
    }
    return rule.textForm(std::get<std::string>(l), std::get<std::string>(r));
  }
  if (lk != kSeriesKind && rk != kSeriesKind) {
    if (rule.intForm == nullptr) {
      throw FormulaError(rule.numberMessage);
    }
    // Two ints stay in integer arithmetic, so 7 / 2 is 3; a single double turns both into doubles,
    // so 7 / 2.0 is 3.5. The choice also matters for a zero divisor: 7 / 0 gives NaN but 7.0 / 0
    // gives infinity.
    if (lk == kIntKind && rk == kIntKind) {
      return rule.intForm(std::get<int>(l), std::get<int>(r));
    }
    return rule.doubleForm(to_double(l), to_double(r));
  }
  // At least one side is a series now. Sides are kept, which matters for operators that do not
  // commute: 10 - {1, 2} gives {9, 8}, while {1, 2} - 10 gives {-9, -8}.
  const FormulaDataPtr left = to_series(l);
  const FormulaDataPtr right = to_series(r);
  // Must come before the dereference below. It also precedes the missing-form check, so an empty
  // series & 1 names the empty operand, while {1} & 1 gives the not-implemented text.
  if (!left || !right) {
    throw FormulaError(rule.emptyMessage);
  }
  if (rule.seriesForm == nullptr) {
    throw FormulaError(kNotImplemented);
  }
  return share_series(rule.seriesForm(*left, *right));
}

// The rule of one one-operand operator.
struct UnaryRule {
  // Called without a null test, as is doubleForm, so each unary rule must supply both; only
  // seriesForm may be null.
  FormulaValue (*intForm)(int);
  FormulaValue (*doubleForm)(double);
  FormulaData (*seriesForm)(const FormulaData&);
  const char* textMessage;
  const char* emptyMessage;
};

FormulaValue apply(const UnaryRule& rule, const FormulaValue& x) {
  switch (x.index()) {
    case kIntKind:
      return rule.intForm(std::get<int>(x));
    case kDoubleKind:
      return rule.doubleForm(std::get<double>(x));
    case kTextKind:
      throw FormulaError(rule.textMessage);
    // Only the series kind is left, and it is handled after the switch.
    default:
      break;
  }
  const FormulaDataPtr& series = std::get<FormulaDataPtr>(x);
  if (!series) {
    throw FormulaError(rule.emptyMessage);
  }
  if (rule.seriesForm == nullptr) {
    throw FormulaError(kNotImplemented);
  }
  return share_series(rule.seriesForm(*series));
}

// 32-bit integer arithmetic wraps modulo 2^32.
int wrap(std::int64_t v) { return static_cast<int>(static_cast<std::uint32_t>(v)); }

// Comparisons and log-not answer with the int 1 or 0, so their scalar results have the int kind
// even for double or text operands.
FormulaValue int_truth(bool b) { return b ? 1 : 0; }
// The bound itself is excluded. A NaN on either side makes the difference NaN and the test false,
// so NaN == NaN gives 0.
bool within(double a, double b) { return std::fabs(a - b) < kSeriesTolerance; }

// Integer division and remainder by zero have no integer result: they give
// the language's missing value instead of trapping.
FormulaValue int_div(int a, int b) {
  if (b == 0) {
    return kNaN;
  }
  // INT_MIN / -1 overflows in 32 bits; widened, the quotient is 2147483648, which wrap turns back
  // into INT_MIN. Division truncates toward zero, so -7 / 2 is -3.
  return wrap(static_cast<std::int64_t>(a) / b);
}
FormulaValue int_mod(int a, int b) {
  if (b == 0) {
    return kNaN;
  }
  // Widening makes INT_MIN % -1 a defined 0. The sign follows the dividend: -7 % 2 is -1 and 7 %
  // -2 is 1. The result is smaller in size than b, so the cast back loses nothing.
  return static_cast<int>(static_cast<std::int64_t>(a) % b);
}

// The product of two ints fits in 64 bits, so it is exact before wrap cuts it: 65536 * 65536 is
// 2^32 and gives 0. Lambdas that compute a bare int or double spell out the FormulaValue return
// type because the rule's function pointers require it.
const BinaryRule kMul{
    [](int a, int b) -> FormulaValue { return wrap(static_cast<std::int64_t>(a) * b); },
    [](double a, double b) -> FormulaValue { return a * b; },
    nullptr,
    series_product,
    nullptr,
    "* operation not applicable on string type",
    "empty fml data ptr in * operation"};
const BinaryRule kDiv{int_div,
                      [](double a, double b) -> FormulaValue { return a / b; },
                      nullptr,
                      series_quotient,
                      nullptr,
                      " / operation not applicable on string type",
                      "Empty fml data ptr in / operation"};
// std::fmod also takes the dividend's sign and gives NaN for a zero divisor, so 7.5 % 2 is 1.5 and
// 5.0 % 0 is NaN.
const BinaryRule kMod{int_mod,
                      [](double a, double b) -> FormulaValue { return std::fmod(a, b); },
                      nullptr,
                      series_remainder,
                      nullptr,
                      " % operation not applicable on string type",
                      "Empty fml data ptr in % operation"};
// The one arithmetic rule with a text form, which concatenates. With number and text forms both
// present, the two null messages are never read.
const BinaryRule kAdd{
    [](int a, int b) -> FormulaValue { return wrap(static_cast<std::int64_t>(a) + b); },
    [](double a, double b) -> FormulaValue { return a + b; },
    [](const std::string& a, const std::string& b) -> FormulaValue { return a + b; },
    series_sum,
    nullptr,
    nullptr,
    "Empty fml data ptr in + operation"};
const BinaryRule kSub{
    [](int a, int b) -> FormulaValue { return wrap(static_cast<std::int64_t>(a) - b); },
    [](double a, double b) -> FormulaValue { return a - b; },
    nullptr,
    series_difference,
    nullptr,
    " - operation not applicable on string type",
    "Empty fml data ptr in - operation"};

// The plain comparison settles clear cases and equal infinities, whose difference is NaN; the
// tolerance then admits a slightly larger left side, so 1.00000001 <= 1 gives 1.
const BinaryRule kLessEq{
    [](int a, int b) { return int_truth(a <= b); },
    [](double a, double b) { return int_truth(a <= b || within(a, b)); },
    [](const std::string& a, const std::string& b) { return int_truth(a <= b); },
    series_less_equal,
    nullptr,
    nullptr,
    "Empty fml data ptr in <= operation"};
// Doubles are compared exactly here, so 1 < 1.00000001 gives 1. Text is ordered by unsigned byte
// value, not by language: "B" sorts before "a", and a prefix sorts before the longer text.
const BinaryRule kLess{[](int a, int b) { return int_truth(a < b); },
                       [](double a, double b) { return int_truth(a < b); },
                       [](const std::string& a, const std::string& b) { return int_truth(a < b); },
                       series_less,
                       nullptr,
                       nullptr,
                       "Empty fml data ptr in < operation"};
const BinaryRule kGrtrEq{
    [](int a, int b) { return int_truth(a >= b); },
    [](double a, double b) { return int_truth(a >= b || within(a, b)); },
    [](const std::string& a, const std::string& b) { return int_truth(a >= b); },
    series_greater_equal,
    nullptr,
    nullptr,
    "Empty fml data ptr in >= operation"};
const BinaryRule kGrtr{[](int a, int b) { return int_truth(a > b); },
                       [](double a, double b) { return int_truth(a > b); },
                       [](const std::string& a, const std::string& b) { return int_truth(a > b); },
                       series_greater,
                       nullptr,
                       nullptr,
                       "Empty fml data ptr in > operation"};
const BinaryRule kEq{[](int a, int b) { return int_truth(a == b); },
                     [](double a, double b) { return int_truth(within(a, b)); },
                     [](const std::string& a, const std::string& b) { return int_truth(a == b); },
                     series_equal,
                     nullptr,
                     nullptr,
                     "Empty fml data ptr in == operation"};
// Doubles are compared exactly, without the tolerance that == uses, and NaN != 1 gives 1.
const BinaryRule kNeq{[](int a, int b) { return int_truth(a != b); },
                      [](double a, double b) { return int_truth(a != b); },
                      [](const std::string& a, const std::string& b) { return int_truth(a != b); },
                      series_not_equal,
                      nullptr,
                      nullptr,
                      "Empty fml data ptr in != operation"};

// With no form at all, apply only selects the error: mismatch for text beside another kind, the
// type message for two numbers or two texts, then the empty or not-implemented message for series.
const BinaryRule kBitAnd{nullptr,
                         nullptr,
                         nullptr,
                         nullptr,
                         " & operation not applicable on this type",
                         " & operation not applicable on this type",
                         "Empty fml data ptr in & operation"};
const BinaryRule kBitOr{nullptr,
                        nullptr,
                        nullptr,
                        nullptr,
                        " | operation not applicable on this type",
                        " | operation not applicable on this type",
                        "Empty fml data ptr in | operation"};
const BinaryRule kBitXor{nullptr,
                         nullptr,
                         nullptr,
                         nullptr,
                         " ^ operation not applicable on this type",
                         " ^ operation not applicable on this type",
                         "Empty fml data ptr in ^ operation"};
// Only the series form exists, so 1 && 1 fails while {1, 0} && 1 works through promotion of the
// number.
const BinaryRule kLogAnd{nullptr,
                         nullptr,
                         nullptr,
                         series_logical_and,
                         " && operation not applicable on this type",
                         " && operation not applicable on this type",
                         "Empty fml data ptr in && operation"};
const BinaryRule kLogOr{nullptr,
                        nullptr,
                        nullptr,
                        series_logical_or,
                        " || operation not applicable on this type",
                        " || operation not applicable on this type",
                        "Empty fml data ptr in || operation"};

const UnaryRule kInc{[](int x) -> FormulaValue { return wrap(static_cast<std::int64_t>(x) + 1); },
                     [](double x) -> FormulaValue { return x + 1.0; }, series_increment,
                     " ++ operation not applicable on string type",
                     "Empty formula data ptr in ++ operation"};
const UnaryRule kDec{[](int x) -> FormulaValue { return wrap(static_cast<std::int64_t>(x) - 1); },
                     [](double x) -> FormulaValue { return x - 1.0; }, series_decrement,
                     " -- operation not applicable on string type",
                     "Empty fml data ptr in -- operation"};
// Negating INT_MIN gives 2147483648 in 64 bits, which wraps back to INT_MIN. Unary minus on a
// double also flips the sign of zero, which 0 - x would not.
const UnaryRule kNeg{[](int x) -> FormulaValue { return wrap(-static_cast<std::int64_t>(x)); },
                     [](double x) -> FormulaValue { return -x; }, series_negation,
                     " - operation not applicable on string type",
                     "Empty fml data ptr in - operation"};
// Only exact zero counts as false: -0.0 gives 1, while 0.000000001 and NaN give 0.
const UnaryRule kLogNot{
    [](int x) { return int_truth(x == 0); }, [](double x) { return int_truth(x == 0.0); }, nullptr,
    " log-not operation not applicable on string type", "Empty fml data ptr in ! operation"};

}  // namespace

// The rule's type selects the apply overload: UnaryRule for these four, BinaryRule for the others.
FormulaValue eval_inc(const FormulaValue& x) { return apply(kInc, x); }
FormulaValue eval_dec(const FormulaValue& x) { return apply(kDec, x); }
FormulaValue eval_neg(const FormulaValue& x) { return apply(kNeg, x); }
FormulaValue eval_log_not(const FormulaValue& x) { return apply(kLogNot, x); }

FormulaValue eval_mul(const FormulaValue& l, const FormulaValue& r) { return apply(kMul, l, r); }
FormulaValue eval_div(const FormulaValue& l, const FormulaValue& r) { return apply(kDiv, l, r); }
FormulaValue eval_mod(const FormulaValue& l, const FormulaValue& r) { return apply(kMod, l, r); }
FormulaValue eval_add(const FormulaValue& l, const FormulaValue& r) { return apply(kAdd, l, r); }
FormulaValue eval_sub(const FormulaValue& l, const FormulaValue& r) { return apply(kSub, l, r); }

FormulaValue eval_less_eq(const FormulaValue& l, const FormulaValue& r) {
  return apply(kLessEq, l, r);
}
FormulaValue eval_less(const FormulaValue& l, const FormulaValue& r) { return apply(kLess, l, r); }
FormulaValue eval_grtr_eq(const FormulaValue& l, const FormulaValue& r) {
  return apply(kGrtrEq, l, r);
}
FormulaValue eval_grtr(const FormulaValue& l, const FormulaValue& r) { return apply(kGrtr, l, r); }
FormulaValue eval_eq(const FormulaValue& l, const FormulaValue& r) { return apply(kEq, l, r); }
FormulaValue eval_neq(const FormulaValue& l, const FormulaValue& r) { return apply(kNeq, l, r); }

FormulaValue eval_bit_and(const FormulaValue& l, const FormulaValue& r) {
  return apply(kBitAnd, l, r);
}
FormulaValue eval_bit_or(const FormulaValue& l, const FormulaValue& r) {
  return apply(kBitOr, l, r);
}
FormulaValue eval_bit_xor(const FormulaValue& l, const FormulaValue& r) {
  return apply(kBitXor, l, r);
}
// Both operands arrive as finished values, so there is no short-circuit: {NaN} || 1 stays {NaN},
// and an empty right side fails whatever the left side holds.
FormulaValue eval_log_and(const FormulaValue& l, const FormulaValue& r) {
  return apply(kLogAnd, l, r);
}
FormulaValue eval_log_or(const FormulaValue& l, const FormulaValue& r) {
  return apply(kLogOr, l, r);
}
