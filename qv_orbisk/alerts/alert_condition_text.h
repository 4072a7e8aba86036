#pragma once
// How an alert condition reads to a person. A condition is an expression
// tree; the alert list, the trigger pop-up, the alert history and the
// duplicate warning show it as one line: the parts shown elsewhere (the
// instrument, the news-domain marker) are stripped, and news sources,
// keyword tests and time windows are rewritten into words, e.g.
//   (Price Done >= 1.5) and (Time between 09:30 and 12:00)
//   ((News = SGXNet) or (News = Bursa Link)) and ("gold" in Headline and Body)

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "lib_qv_protocol/query/expr.h"
#include "lib_qv_protocol/wire/visitor.h"

// The term the news editor ands into every news condition: DomainType (14)
// equal to 6, the news domain. Its presence marks a news condition.
const qv::ExprPtr& news_domain_term();

// The values of the news field "Type" (106) the news sources are compared
// with; "bursa_link" is the fifth.
inline constexpr std::array<std::string_view, 4> news_source_keys{"sgxnet", "qv_express", "stbt",
                                                                  "trading_central"};

// Takes the own part of an alert condition: the left operand of a top-level
// "and" (one-instrument, watchlist and news conditions all put what the
// user chose on the left). A condition of any other shape can only come
// from a record the server delivers; it is its own part, whole.
class ExprParser : public BaseVisitor, public Visitor<qv::And> {
 public:
  // The own part; an empty handle for an empty handle.
  qv::ExprPtr parse(const qv::ExprPtr& expr);
  void visit(qv::And& node) override;

 private:
  qv::ExprPtr result_;
};

// Whether the condition holds the news-domain term anywhere in its tree.
bool IsNewsCondition(const qv::ExprPtr& condition);

// The news sources and keyword tests of a display text in words.
std::string GetNewsConditionText(const std::string& text);

// "(DateTime >= 93000) and (DateTime <= 160000)" as "Time between 09:30 and 16:00".
std::string GetTimeConditionText(const std::string& text);

// The name of the watchlist with an id; empty when there is none.
using WatchlistNameLookup = std::function<std::string(std::int64_t folder_id)>;

// The one line of an alert's condition. `name` is the short name of the
// alert's instrument (empty for an alert without one); a news alert on a
// watchlist (folder id not 0) ends with ") and Portfolio = " and the
// watchlist's name.
std::string condition_display_text(const qv::ExprPtr& condition, std::int64_t folder_id,
                                   const std::string& name,
                                   const WatchlistNameLookup& watchlist_name);
