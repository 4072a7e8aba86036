#include "qv_orbisk/alerts/alert_condition_text.h"

#include <boost/regex.hpp>

#include "lib_qv_protocol/query/expr_display_string_converter.h"
#include "lib_qv_protocol/wire/visitor.h"

namespace {

constexpr int kDomainTypeField = 14;
constexpr int kNewsDomain = 6;

constexpr int kInstCodeField = 30;

std::string display_text(const qv::ExprPtr& expr) {
  return qv::ExprDisplayStringConverter().convert(expr);
}

// The operands of a top-level "and", or nothing for any other node.
const qv::And* as_and(const qv::ExprPtr& expr) { return dynamic_cast<const qv::And*>(expr.get()); }

// (InstCode = code): the instrument term of a one-instrument alert.
bool is_instrument_term(const qv::ExprPtr& expr) {
  const auto* eq = dynamic_cast<const qv::Eq*>(expr.get());
  if (!eq) return false;
  const auto* leaf = dynamic_cast<const qv::LeafExpr<qv::FieldID>*>(eq->left().get());
  return leaf && static_cast<int>(leaf->value()) == kInstCodeField;
}

// The expression without the news-domain term wherever it is an operand of
// an "and"; empty when the expression is that term alone.
qv::ExprPtr without_news_term(const qv::ExprPtr& expr) {
  if (qv::same_expr(expr, news_domain_term())) return {};
  const qv::And* node = as_and(expr);
  if (!node) return expr;
  qv::ExprPtr left = without_news_term(node->left());
  qv::ExprPtr right = without_news_term(node->right());
  if (!left) return right;
  if (!right) return left;
  if (left == node->left() && right == node->right()) return expr;
  return qv::Term(left) && qv::Term(right);
}

}  // namespace

const qv::ExprPtr& news_domain_term() {
  static const qv::ExprPtr term =
      qv::make_field_expr(kDomainTypeField) == qv::make_long_expr(kNewsDomain);
  return term;
}

qv::ExprPtr ExprParser::parse(const qv::ExprPtr& expr) {
  result_.reset();
  if (!expr) return {};
  try {
    expr->accept(*this);
  } catch (const UnknownVisitorError&) {
    return expr;  // not an "and": the whole condition is its own part
  }
  return std::move(result_);
}

void ExprParser::visit(qv::And& node) { result_ = node.left(); }

bool IsNewsCondition(const qv::ExprPtr& condition) {
  // Compared node by node: asked for every alert a list shows and every
  // history entry written out, it writes nothing out itself.
  return qv::has_subtree(condition, news_domain_term());
}

std::string GetNewsConditionText(const std::string& text) {
  struct Label {
    const char* pattern;
    const char* label;
  };
  // The parentheses group the words, so the converter's own parentheses
  // around each term stay: "(Type = sgxnet)" becomes "(News = SGXNet)".
  static const Label kLabels[] = {
      {"(Type = qv_express)", "News = QV Express"},
      {"(Type = trading_central)", "News = Trading Central"},
      {"(Type = bursa_link)", "News = Bursa Link"},
      {"(Type = sgxnet)", "News = SGXNet"},
      {"(Type = stbt)", "News = Business Times / Straits Times"},
  };
  std::string result = text;
  for (const Label& entry : kLabels) {
    result = boost::regex_replace(result, boost::regex(entry.pattern), entry.label,
                                  boost::regex_constants::format_sed);
  }
  static const boost::regex keyword(
      R"((\((Headline|Body) like %([A-Za-z0-9 ]+)%\))( or \((Body) like %([A-Za-z0-9 ]+)%\))?)");
  boost::smatch match;
  if (!boost::regex_search(result, match, keyword)) return result;
  std::string words;
  if (match[5].matched) {
    words = "\"" + match[3].str() + "\" in " + match[2].str() + " and " + match[5].str();
  } else {
    words = "(\"" + match[3].str() + "\" in " + match[2].str() + ")";
  }
  // The replacement is literal text, whatever the keyword holds.
  return boost::regex_replace(result, keyword, words, boost::regex_constants::format_literal);
}

std::string GetTimeConditionText(const std::string& text) {
  static const boost::regex window(R"((\(DateTime >= (\d+)\) and \(DateTime <= (\d+)\))?)");
  const auto clock_text = [](std::string number) {
    // Five or six digits are hours, minutes and seconds, three or four hours
    // and minutes: either way the hour is padded to two digits.
    if (number.size() == 5 || number.size() == 3) number.insert(0, "0");
    // Hours and minutes; the seconds are dropped (a bound of 0 reads "0:").
    return number.substr(0, 2) + ":" + (number.size() > 2 ? number.substr(2, 2) : "");
  };
  // The pattern matches the empty text everywhere: a text without a window
  // is given back without trying it at each character.
  if (text.find("(DateTime >= ") == std::string::npos) return text;
  std::string result = text;
  for (boost::sregex_iterator it(text.begin(), text.end(), window), end; it != end; ++it) {
    const boost::smatch& match = *it;
    if (match[1].length() == 0 || match[2].length() == 0 || match[3].length() == 0) continue;
    const std::string piece = match[1].str();
    const std::size_t at = result.find(piece);
    if (at == std::string::npos) continue;
    result.replace(
        at, piece.size(),
        "Time between " + clock_text(match[2].str()) + " and " + clock_text(match[3].str()));
  }
  return result;
}

std::string condition_display_text(const qv::ExprPtr& condition, std::int64_t folder_id,
                                   const std::string& name,
                                   const WatchlistNameLookup& watchlist_name) {
  if (!condition) return {};
  if (IsNewsCondition(condition)) {
    // ((news part) and term) and instrument part: the instrument part goes
    // when the term is on its left, then the term goes wherever it is, so a
    // condition of the term and an instrument alone shows nothing of either.
    qv::ExprPtr own = condition;
    if (const qv::And* top = as_and(condition); top && IsNewsCondition(top->left()))
      own = top->left();
    std::string text = GetNewsConditionText(display_text(without_news_term(own)));
    if (folder_id == 0) return text;
    return "(" + text + ") and Portfolio = " + (watchlist_name ? watchlist_name(folder_id) : "");
  }
  // A one-instrument condition shows its own part whether or not the
  // instrument's name is known yet (a target alert on a code of a list not
  // loaded); a watchlist's list of codes without a name shows whole.
  if (const qv::And* top = as_and(condition); top && is_instrument_term(top->right()))
    return GetTimeConditionText(display_text(top->left()));
  if (!name.empty()) return GetTimeConditionText(display_text(ExprParser().parse(condition)));
  return GetTimeConditionText(display_text(condition));
}
