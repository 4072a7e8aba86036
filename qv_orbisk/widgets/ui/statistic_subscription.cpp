/*
 * Builds a query for the chosen fields of one instrument code and passes each answer to the
 * owner's callback. Subscribe and Select share Ask, but only a subscription's query is kept,
 * because Cancel needs it. ReadFields separately turns a result into field and number pairs.
 */
#include "qv_orbisk/widgets/ui/statistic_subscription.h"

#include <variant>
#include <vector>

#include "lib_qv_protocol/base/market.h"
#include "lib_qv_protocol/query/expr.h"
#include "qv_orbisk/common/number_format.h"

namespace widget {

namespace {

constexpr int kInstCodeField = 30;
constexpr int kInstrumentDomain = 0;

}  // namespace

StatisticSubscription::StatisticSubscription(Callback on_result)
    : on_result_(std::move(on_result)) {}

StatisticSubscription::~StatisticSubscription() { Cancel(); }

void StatisticSubscription::Subscribe(const std::string& code, std::span<const int> fields) {
  // Only one query is kept; without this, Ask would overwrite the running one and it could no
  // longer be cancelled.
  Cancel();
  Ask(code, fields, true);
}

void StatisticSubscription::Select(const std::string& code, std::span<const int> fields) {
  Ask(code, fields, false);
}

void StatisticSubscription::Ask(const std::string& code, std::span<const int> fields,
                                bool subscribe) {
  qv::Query asked(qv::market_of_instrument(code));
  std::vector<qv::FieldID> ids;
  ids.reserve(fields.size());
  for (int f : fields) ids.push_back(qv::FieldID(f));
  (subscribe ? asked.subscribe(ids) : asked.select(ids))
      .domain(kInstrumentDomain)
      .where(qv::make_field_expr(kInstCodeField) == qv::make_string_expr(code));
  query(asked, [this](qv::AsyncQueryResult result) {
    if (on_result_) on_result_(result);
  });
  ++queries_;
  if (subscribe) {
    // Moved only after query() has used it.
    subscription_ = std::move(asked);
    subscribed_ = true;
  }
}

// The kept query is turned into its own cancellation and sent. Clearing the flag makes a second
// call, such as the destructor's, do nothing.
void StatisticSubscription::Cancel() {
  if (!subscribed_) return;
  subscribed_ = false;
  subscription_.unsubscribe();
  send(subscription_);
}

void StatisticSubscription::ReadFields(const qv::AsyncQueryResult& result, const FieldSink& sink) {
  if (!result.records) return;
  for (const qv::Records::Record& record : *result.records) {
    for (const auto& [field, value] : record.fields) {
      double number = 0;
      if (const auto* text = std::get_if<std::string>(&value)) {
        // A text must be a number as a whole: "high" is no 0.
        if (!parse_number(*text, number)) continue;
      } else {
        number = qv::field_value_to_double(value);
      }
      sink(static_cast<int>(field), number);
    }
  }
}

}  // namespace widget
