// The channels of ranked instrument lists: built-in top lists, index and
// commodity groups, corporate-action lists, fundamental screens and the
// market scanner's query. Their entries are the codes in the order of the
// positions the server gives them.
#pragma once

#include <string>
#include <vector>

#include "lib_qv_protocol/query/expr.h"
#include "qv_orbisk/channels/monitor_channel.h"

namespace qv::channels {

// Positions at or past this cap are dropped (setting "Channels"/"MaxListPositions").
inline constexpr int kDefaultListPositionCap = 10000;

class InstrumentChannel : public MonitorChannel<InstrumentQueryMonitor> {
 public:
  InstrumentChannel(std::string code, std::string caption, std::string description = {});

  int get_kind() const override { return kInstrumentListKind; }
  data_module::InstrumentQuerySubscription make_request() const override;

  // Deletions erase the first entry of their code; a complete set rebuilds
  // the list; new and updated records put their code at their position
  // (the list grows with empty texts up to it) or, without one, append it
  // when it is missing. Positions at or past position_cap() are dropped and
  // logged. Every delivery makes the channel ready and tells the listeners.
  void on_records(record_iterator first, record_iterator last, int kind) override;

  // The first position a server record may not take.
  virtual int position_cap() const { return position_cap_; }

 private:
  int position_cap_;
};

class IndexChannel : public InstrumentChannel {
 public:
  IndexChannel(std::string code, std::string caption);
  int get_kind() const override { return kIndexKind; }
  data_module::InstrumentQuerySubscription make_request() const override;
};

class RemarkChannel : public InstrumentChannel {
 public:
  RemarkChannel(std::string code, std::string caption);
  data_module::InstrumentQuerySubscription make_request() const override;
};

class FundamentalChannel : public InstrumentChannel {
 public:
  FundamentalChannel(std::string code, std::string caption, std::string description = {});
  data_module::InstrumentQuerySubscription make_request() const override;
};

class MarketScannerChannel : public InstrumentChannel {
 public:
  MarketScannerChannel(std::string code, std::string caption, std::string description = {});
  int get_kind() const override { return kScannerKind; }
  data_module::InstrumentQuerySubscription make_request() const override;

  // Runs a scan: stores the query and subscribes under it at once, also
  // without listeners; a waiting channel becomes ready (its queued
  // operations run), an idle one stays idle.
  void set_query(qv::ExprPtr where_expr, std::vector<qv::ExprPtr> order_by, int row_limit);

  // The scan's row limit where it has one.
  int position_cap() const override;

  const qv::ExprPtr& where_expr() const noexcept { return where_expr_; }
  const std::vector<qv::ExprPtr>& order_by() const noexcept { return order_by_; }
  int row_limit() const noexcept { return row_limit_; }

 private:
  qv::ExprPtr where_expr_;
  std::vector<qv::ExprPtr> order_by_;
  int row_limit_ = 10;
};

}  // namespace qv::channels
