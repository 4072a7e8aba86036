#include "qv_orbisk/alerts/alert_condition_text.h"

#include <boost/regex.hpp>

#include "lib_qv_protocol/query/expr_display_string_converter.h"
#include "lib_qv_protocol/query/expr_xml_converter.h"
#include "lib_qv_protocol/wire/visitor.h"

namespace {

constexpr int kDomainTypeField = 14;
constexpr int kNewsDomain = 6;

std::string display_text(const qv::ExprPtr& expr) {
  return qv::ExprDisplayStringConverter().convert(expr);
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
  if (!condition) return false;
  // The term's XML text is a piece of the condition's XML text exactly when
  // the term is a subtree of it (elements nest, nothing else is written).
  static const std::string term_xml = qv::expr_to_xml(news_domain_term());
  return qv::expr_to_xml(condition).find(term_xml) != std::string::npos;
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
    // ((news part) and term) and instrument part: the first parse strips
    // the instrument part, the second the news-domain term.
    qv::ExprPtr own = ExprParser().parse(condition);
    if (IsNewsCondition(own)) own = ExprParser().parse(own);
    std::string text = GetNewsConditionText(display_text(own));
    if (folder_id == 0) return text;
    return "(" + text + ") and Portfolio = " + (watchlist_name ? watchlist_name(folder_id) : "");
  }
  if (!name.empty()) return GetTimeConditionText(display_text(ExprParser().parse(condition)));
  return GetTimeConditionText(display_text(condition));
}
