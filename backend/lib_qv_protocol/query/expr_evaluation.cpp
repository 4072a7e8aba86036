// The value of every operator node: three-valued logic for And, Or and Not,
// and for the binary operators a double dispatch on the kinds of the two
// operand values (left, then right), computed directly into the result.
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include <boost/regex.hpp>

#include "lib_qv_protocol/query/expr.h"

namespace qv {

Logic to_logic(const ExprValue& value) {
  if (const auto* logic = std::get_if<Logic>(&value)) return *logic;
  if (const auto* flag = std::get_if<bool>(&value)) return *flag ? Logic::True : Logic::False;
  throw InvalidExpr("Require a bool type in expression");
}

namespace detail {
namespace {

constexpr double kTolerance = 1e-6;

bool near(double a, double b) { return std::fabs(a - b) < kTolerance; }

// Two's-complement arithmetic with wrap-around, without signed overflow.
template <class T>
T wrap_add(T a, T b) {
  using U = std::make_unsigned_t<T>;
  return static_cast<T>(static_cast<U>(a) + static_cast<U>(b));
}
template <class T>
T wrap_sub(T a, T b) {
  using U = std::make_unsigned_t<T>;
  return static_cast<T>(static_cast<U>(a) - static_cast<U>(b));
}
template <class T>
T wrap_mul(T a, T b) {
  using U = std::make_unsigned_t<T>;
  return static_cast<T>(static_cast<U>(a) * static_cast<U>(b));
}

// Integer quotient truncated toward zero. A zero divisor, and the 32-bit
// quotient that does not fit (the most negative value by -1), are expression
// errors rather than a crash of the process; the 64-bit one wraps.
template <class T>
T checked_div(T a, T b) {
  if (b == 0) throw InvalidExpr("Division by zero in expression");
  if (b == -1 && a == std::numeric_limits<T>::min()) {
    if constexpr (sizeof(T) == 4) {
      throw InvalidExpr("Integer overflow in division");
    } else {
      return a;
    }
  }
  return a / b;
}

[[noreturn]] void not_on_strings(const char* operation) {
  throw InvalidExpr(std::string(operation) + " operation not applicable on string type");
}

[[noreturn]] void not_on_bools(const char* operation) {
  throw InvalidExpr(std::string(operation) + " operation not applicable on bool type");
}

[[noreturn]] void like_needs_strings() {
  throw InvalidExpr("Like operation only applicable on string type");
}

// Each operator supplies one function per compatible pair of kinds: two
// bools, two ints, two 64-bit integers (after promotion), two doubles (after
// promotion), two strings.
struct AddOp {
  static ExprValue bools(bool a, bool b) { return std::int32_t{a} + std::int32_t{b}; }
  template <class T>
  static ExprValue integers(T a, T b) {
    return wrap_add(a, b);
  }
  static ExprValue doubles(double a, double b) { return a + b; }
  static ExprValue strings(const std::string& a, const std::string& b) { return a + b; }
};

struct MinusOp {
  static ExprValue bools(bool a, bool b) { return std::int32_t{a} - std::int32_t{b}; }
  template <class T>
  static ExprValue integers(T a, T b) {
    return wrap_sub(a, b);
  }
  static ExprValue doubles(double a, double b) { return a - b; }
  static ExprValue strings(const std::string&, const std::string&) {
    throw InvalidExpr("Type mismatch in minus operation");
  }
};

struct TimesOp {
  static ExprValue bools(bool, bool) { not_on_bools("Times"); }
  template <class T>
  static ExprValue integers(T a, T b) {
    return wrap_mul(a, b);
  }
  static ExprValue doubles(double a, double b) { return a * b; }
  static ExprValue strings(const std::string&, const std::string&) { not_on_strings("Times"); }
};

struct DivideOp {
  static ExprValue bools(bool, bool) { not_on_bools("Divide"); }
  template <class T>
  static ExprValue integers(T a, T b) {
    return checked_div(a, b);
  }
  static ExprValue doubles(double a, double b) { return a / b; }
  static ExprValue strings(const std::string&, const std::string&) { not_on_strings("Divide"); }
};

// Comparisons: exact on bools, integers and strings (bytes as unsigned
// values); doubles use the tolerance in Eq, GtEq and LtEq only.
template <class Compare>
struct CompareOp {
  static ExprValue bools(bool a, bool b) { return Compare::exact(a, b); }
  template <class T>
  static ExprValue integers(T a, T b) {
    return Compare::exact(a, b);
  }
  static ExprValue doubles(double a, double b) { return Compare::approx(a, b); }
  static ExprValue strings(const std::string& a, const std::string& b) {
    return Compare::exact(a.compare(b), 0);
  }
};

struct EqCompare {
  template <class T>
  static bool exact(const T& a, const T& b) {
    return a == b;
  }
  static bool approx(double a, double b) { return near(a, b); }
};
struct NotEqCompare {
  template <class T>
  static bool exact(const T& a, const T& b) {
    return a != b;
  }
  static bool approx(double a, double b) { return a != b; }
};
struct GtCompare {
  template <class T>
  static bool exact(const T& a, const T& b) {
    return a > b;
  }
  static bool approx(double a, double b) { return a > b; }
};
struct GtEqCompare {
  template <class T>
  static bool exact(const T& a, const T& b) {
    return a >= b;
  }
  static bool approx(double a, double b) { return a >= b || near(a, b); }
};
struct LtCompare {
  template <class T>
  static bool exact(const T& a, const T& b) {
    return a < b;
  }
  static bool approx(double a, double b) { return a < b; }
};
struct LtEqCompare {
  template <class T>
  static bool exact(const T& a, const T& b) {
    return a <= b;
  }
  static bool approx(double a, double b) { return a <= b || near(a, b); }
};

// "%" is any run of characters; the rest of the pattern is a Perl regular
// expression matched against the whole text, letters in either case.
bool like_match(const std::string& text, const std::string& pattern) {
  std::string expression;
  expression.reserve(pattern.size() + 8);
  for (char c : pattern) {
    if (c == '%') {
      expression += ".*?";
    } else {
      expression += c;
    }
  }
  const boost::regex regex(expression, boost::regex::perl | boost::regex::icase);
  return boost::regex_match(text, regex);
}

struct LikeOp {
  static ExprValue bools(bool, bool) { like_needs_strings(); }
  template <class T>
  static ExprValue integers(T, T) {
    like_needs_strings();
  }
  static ExprValue doubles(double, double) { like_needs_strings(); }
  static ExprValue strings(const std::string& a, const std::string& b) { return like_match(a, b); }
};

template <class T>
constexpr bool is_integer_kind = std::is_same_v<T, std::int32_t> || std::is_same_v<T, long long>;
template <class T>
constexpr bool is_number_kind = is_integer_kind<T> || std::is_same_v<T, double>;

template <class Op>
ExprValue apply(const ExprValue& left, const ExprValue& right) {
  if (std::holds_alternative<Logic>(left)) return Logic::Unknown;
  return std::visit(
      [](const auto& a, const auto& b) -> ExprValue {
        using A = std::decay_t<decltype(a)>;
        using B = std::decay_t<decltype(b)>;
        if constexpr (std::is_same_v<A, bool> && std::is_same_v<B, bool>) {
          return Op::bools(a, b);
        } else if constexpr (std::is_same_v<A, std::int32_t> && std::is_same_v<B, std::int32_t>) {
          return Op::integers(a, b);
        } else if constexpr (is_integer_kind<A> && is_integer_kind<B>) {
          return Op::integers(static_cast<long long>(a), static_cast<long long>(b));
        } else if constexpr (is_number_kind<A> && is_number_kind<B> &&
                             !std::is_same_v<A, std::int32_t> && !std::is_same_v<B, std::int32_t>) {
          return Op::doubles(static_cast<double>(a), static_cast<double>(b));
        } else if constexpr (std::is_same_v<A, std::string> && std::is_same_v<B, std::string>) {
          return Op::strings(a, b);
        } else {
          throw InvalidExpr("Type mismatch in expression");
        }
      },
      left, right);
}

// An operand of a node built from an empty handle is an error of the
// expression, not a null dereference.
const Expr& operand(const ExprPtr& expr) {
  if (!expr) throw InvalidExpr("Missing operand in expression");
  return *expr;
}

// Binary operators evaluate the right operand first, then the left.
template <class Op>
ExprValue evaluate_binary(const ConnectiveExpr& node, const EvalContext& context) {
  const ExprValue right = operand(node.right()).evaluate(context);
  const ExprValue left = operand(node.left()).evaluate(context);
  return apply<Op>(left, right);
}

}  // namespace

ExprValue evaluate_node(const And& node, const EvalContext& context) {
  const Logic left = to_logic(operand(node.left()).evaluate(context));
  if (left == Logic::False) return Logic::False;
  const Logic right = to_logic(operand(node.right()).evaluate(context));
  if (right == Logic::False) return Logic::False;
  if (left == Logic::Unknown || right == Logic::Unknown) return Logic::Unknown;
  return Logic::True;
}

ExprValue evaluate_node(const Or& node, const EvalContext& context) {
  const Logic left = to_logic(operand(node.left()).evaluate(context));
  if (left == Logic::True) return Logic::True;
  const Logic right = to_logic(operand(node.right()).evaluate(context));
  if (right == Logic::True) return Logic::True;
  if (left == Logic::Unknown || right == Logic::Unknown) return Logic::Unknown;
  return Logic::False;
}

ExprValue evaluate_node(const Not& node, const EvalContext& context) {
  const Logic value = to_logic(operand(node.left()).evaluate(context));
  return static_cast<Logic>(-static_cast<std::int32_t>(value));
}

// An assignment is no condition: it has no truth of its own.
ExprValue evaluate_node(const Assign&, const EvalContext&) { return Logic::Unknown; }

#define QV_BINARY_EVALUATION(Node, Op)                                    \
  ExprValue evaluate_node(const Node& node, const EvalContext& context) { \
    return evaluate_binary<Op>(node, context);                            \
  }

QV_BINARY_EVALUATION(Add, AddOp)
QV_BINARY_EVALUATION(Minus, MinusOp)
QV_BINARY_EVALUATION(Times, TimesOp)
QV_BINARY_EVALUATION(Divide, DivideOp)
QV_BINARY_EVALUATION(Eq, CompareOp<EqCompare>)
QV_BINARY_EVALUATION(NotEq, CompareOp<NotEqCompare>)
QV_BINARY_EVALUATION(Gt, CompareOp<GtCompare>)
QV_BINARY_EVALUATION(GtEq, CompareOp<GtEqCompare>)
QV_BINARY_EVALUATION(Lt, CompareOp<LtCompare>)
QV_BINARY_EVALUATION(LtEq, CompareOp<LtEqCompare>)
QV_BINARY_EVALUATION(Like, LikeOp)

#undef QV_BINARY_EVALUATION

}  // namespace detail
}  // namespace qv
