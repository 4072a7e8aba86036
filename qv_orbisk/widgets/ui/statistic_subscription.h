// The instrument fields a live list shows beside its rows (the session's
// high and low, the change, the previous close, the pre-session price ...),
// asked of the server in domain 0 by the instrument's code: subscribed, so
// that every change comes after the first values, or selected once. Results
// reach the owner's callback on the thread that asked, never after this
// object is gone; a subscription still running when it goes is cancelled.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "qv_orbisk/datacache/query_pump.h"

namespace widget {

class StatisticSubscription : private data_module::QVQueryCallback {
 public:
  using Callback = std::function<void(const qv::AsyncQueryResult& result)>;
  // Hears each number of a result's records: (field, value).
  using FieldSink = std::function<void(int field, double value)>;

  explicit StatisticSubscription(Callback on_result);
  ~StatisticSubscription() override;
  StatisticSubscription(const StatisticSubscription&) = delete;
  StatisticSubscription& operator=(const StatisticSubscription&) = delete;

  // Cancels the subscription that runs, then subscribes the fields of the
  // code (in its market).
  void Subscribe(const std::string& code, std::span<const int> fields);
  // Asks for the fields once; a subscription that runs keeps running.
  void Select(const std::string& code, std::span<const int> fields);
  // Ends the subscription; nothing when none runs.
  void Cancel();

  bool IsSubscribed() const { return subscribed_; }
  // Subscriptions and selections asked so far.
  int GetQueryCount() const { return queries_; }

  // Hands every field of the result's records to the sink, in their order;
  // a value that is no number is left out, so its statistic stays as it was.
  static void ReadFields(const qv::AsyncQueryResult& result, const FieldSink& sink);

 private:
  void Ask(const std::string& code, std::span<const int> fields, bool subscribe);

  Callback on_result_;
  qv::Query subscription_{qv::ALL_MARKETS};
  bool subscribed_ = false;
  int queries_ = 0;
};

}  // namespace widget
