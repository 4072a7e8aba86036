/*
 * Reads indicator call texts in two independent steps: rewrite_legacy_call turns old saved forms
 * into current ones, and parse_formula_call splits a text into a name and typed arguments. Both
 * build on the same small readers, which advance an index only past characters they accept. The
 * legacy matchers demand that the whole text fits, while CallParser moves one cursor, at_, through
 * a text it only views, so that text must outlive the parser. Text that does not fit comes back
 * unchanged or as an empty optional.
 */
#include "qv_orbisk/formula/formula_call.h"

#include <charconv>
#include <limits>

namespace {

// Plain ASCII ranges instead of <cctype>: the answer does not depend on the locale, and a negative
// char is no problem as it would be for std::isdigit.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Reads a non-empty run of characters accepted by `accept` at `at`.
template <typename Accept>
bool read_run(std::string_view text, std::size_t& at, Accept accept) {
  const std::size_t start = at;
  while (at < text.size() && accept(text[at])) ++at;
  return at > start;
}

bool read_char(std::string_view text, std::size_t& at, char c) {
  if (at < text.size() && text[at] == c) {
    ++at;
    return true;
  }
  return false;
}

// Legacy "NAME(digits)" for NAME in EMA, MA, WMA; gives the digits.
bool match_moving_average(std::string_view text, std::string_view& name, std::string_view& period) {
  for (std::string_view candidate : {"EMA", "MA", "WMA"}) {
    // Candidates are compared from the first character, so "SMA(13)" matches none of them although
    // it ends in "MA(13)".
    if (text.substr(0, candidate.size()) != candidate) continue;
    std::size_t at = candidate.size();
    if (!read_char(text, at, '(')) continue;
    const std::size_t digits = at;
    if (!read_run(text, at, is_digit)) continue;
    const std::size_t digitsEnd = at;
    if (!read_char(text, at, ')') || at != text.size()) continue;
    name = candidate;
    period = text.substr(digits, digitsEnd - digits);
    return true;
  }
  return false;
}

// Legacy "SAR(digits,[0-9.]+,[0-9.]+)"; gives the last two.
bool match_sar(std::string_view text, std::string_view& step, std::string_view& limit) {
  // Accepts any mix of digits and dots, so ".02" and "2." pass, and so would "1.2.3"; the pieces
  // are copied as text and not converted here.
  const auto numberish = [](char c) { return is_digit(c) || c == '.'; };
  std::size_t at = 0;
  if (text.substr(0, 4) != "SAR(") return false;
  at = 4;
  if (!read_run(text, at, is_digit) || !read_char(text, at, ',')) return false;
  const std::size_t stepStart = at;
  if (!read_run(text, at, numberish)) return false;
  step = text.substr(stepStart, at - stepStart);
  if (!read_char(text, at, ',')) return false;
  const std::size_t limitStart = at;
  if (!read_run(text, at, numberish)) return false;
  limit = text.substr(limitStart, at - limitStart);
  return read_char(text, at, ')') && at == text.size();
}

class CallParser {
 public:
  explicit CallParser(std::string_view text) : text_(text) {}

  std::optional<FormulaCall> Parse() {
    FormulaCall call;
    SkipBlanks();
    const std::size_t nameStart = at_;
    if (at_ >= text_.size() || !is_letter(text_[at_])) return std::nullopt;
    ++at_;
    while (at_ < text_.size() &&
           (is_letter(text_[at_]) || is_digit(text_[at_]) || text_[at_] == '_')) {
      ++at_;
    }
    call.name.assign(text_.substr(nameStart, at_ - nameStart));
    const std::size_t afterName = at_;
    if (!ParseArguments(call.arguments)) {
      // The name alone; the rest of the text is then left over.
      at_ = afterName;
      call.arguments.clear();
    }
    // With "MAIN " the cursor is back at 4 while the size is 5, so a trailing blank fails; "MA(1"
    // fails in the same way at 2.
    if (at_ != text_.size()) return std::nullopt;
    return call;
  }

 private:
  void SkipBlanks() {
    while (at_ < text_.size() && is_blank(text_[at_])) ++at_;
  }

  bool ParseArguments(std::vector<FormulaValue>& arguments) {
    SkipBlanks();
    if (!read_char(text_, at_, '(')) return false;
    for (;;) {
      SkipBlanks();
      FormulaValue value;
      if (!ParseArgument(value)) return false;
      arguments.push_back(std::move(value));
      SkipBlanks();
      if (read_char(text_, at_, ',')) continue;
      return read_char(text_, at_, ')');
    }
  }

  // The order matters: ParseInteger would take the 1 of "1.5" and leave ".5" behind. ParseReal and
  // ParseInteger move at_ only on success, so the next reader starts at the same place. ParseText
  // accepts anything, even nothing, so bad input shows up when the caller then finds no comma or
  // parenthesis.
  bool ParseArgument(FormulaValue& value) {
    return ParseReal(value) || ParseInteger(value) || ParseText(value);
  }

  // Optional sign, digits with a decimal point, optional exponent.
  bool ParseReal(FormulaValue& value) {
    std::size_t at = at_;
    if (at < text_.size() && (text_[at] == '+' || text_[at] == '-')) ++at;
    const bool before = read_run(text_, at, is_digit);
    if (!read_char(text_, at, '.')) return false;
    const bool after = read_run(text_, at, is_digit);
    if (!before && !after) return false;
    if (at < text_.size() && (text_[at] == 'e' || text_[at] == 'E')) {
      std::size_t exponent = at + 1;
      if (exponent < text_.size() && (text_[exponent] == '+' || text_[exponent] == '-')) ++exponent;
      // An "e" without digits after it is left unread, so "1.5e" fails later at the missing comma
      // or parenthesis.
      if (read_run(text_, exponent, is_digit)) at = exponent;
    }
    // from_chars reads no "+" and no locale: the decimal point is always ".".
    const std::size_t from = text_[at_] == '+' ? at_ + 1 : at_;
    double parsed = 0.0;
    const auto [end, error] = std::from_chars(text_.data() + from, text_.data() + at, parsed);
    if (error != std::errc() || end != text_.data() + at) return false;
    value = parsed;
    at_ = at;
    return true;
  }

  // Optional sign and digits within the int range.
  bool ParseInteger(FormulaValue& value) {
    std::size_t at = at_;
    const bool negative = at < text_.size() && text_[at] == '-';
    if (at < text_.size() && (text_[at] == '+' || negative)) ++at;
    const std::size_t digits = at;
    if (!read_run(text_, at, is_digit)) return false;
    long long parsed = 0;
    for (std::size_t i = digits; i < at; ++i) {
      parsed = parsed * 10 + (text_[i] - '0');
      // Checked per digit so that a long run cannot overflow long long. One more than the int
      // maximum still passes, since "-2147483648" has that magnitude; the sign is applied below.
      if (parsed > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return false;
    }
    if (negative) parsed = -parsed;
    if (parsed > std::numeric_limits<int>::max() || parsed < std::numeric_limits<int>::min()) {
      // No integer then, but ParseText may still take the digits: "2147483648" becomes a text,
      // while "-2147483649" fails because the minus sign fits no run.
      return false;
    }
    value = static_cast<int>(parsed);
    at_ = at;
    return true;
  }

  bool ParseText(FormulaValue& value) {
    if (at_ < text_.size() && (text_[at_] == '"' || text_[at_] == '\'')) {
      const char quote = text_[at_];
      for (std::size_t at = at_ + 1; at < text_.size(); ++at) {
        if (text_[at] == '\\' && at + 1 < text_.size() && text_[at + 1] == quote) {
          ++at;
          continue;
        }
        if (text_[at] == quote) {
          value = std::string(text_.substr(at_ + 1, at - at_ - 1));
          at_ = at + 1;
          return true;
        }
      }
      // An unclosed quote is no quoted string; the run below is then empty.
    }
    const std::size_t start = at_;
    while (at_ < text_.size() && (is_letter(text_[at_]) || is_digit(text_[at_]))) ++at_;
    value = std::string(text_.substr(start, at_ - start));
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

std::string rewrite_legacy_call(std::string_view text) {
  std::string result(text);
  std::string_view first;
  std::string_view second;
  if (match_moving_average(result, first, second)) {
    // The new text is built completely in a temporary before it is assigned, because second still
    // views result.
    result = std::string(first) + "(Close," + std::string(second) + ")";
  }
  if (match_sar(result, first, second)) {
    result = "SAR(0.02," + std::string(first) + "," + std::string(second) + ")";
  }
  return result;
}

std::optional<FormulaCall> parse_formula_call(std::string_view text) {
  return CallParser(text).Parse();
}
