/*
 * Keeps a ranked list of instrument codes in step with the records delivered for it. The channel
 * types share one on_records() and differ mainly in make_request(), which joins the channel's code
 * with the kind of list to ask for. A delivery edits contents_, then moves the state, then tells
 * the listeners. The scanner also carries a query, which it puts into its key, and its row limit
 * bounds the positions on_records() accepts.
 */
#include "qv_orbisk/channels/instrument_channels.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <utility>

namespace qv::channels {
namespace {

// Built on the first call, so it does not depend on the order in which static objects of other
// translation units are set up.
log4cplus::Logger& logger() {
  static log4cplus::Logger instance = log4cplus::Logger::getInstance("qv.channels");
  return instance;
}

data_module::InstrumentQuerySubscription list_key(const std::string& code, int kind) {
  return data_module::InstrumentQuerySubscription(code, kind);
}

}  // namespace

// The setting is read once here, so a later change reaches only channels constructed after it.
InstrumentChannel::InstrumentChannel(std::string code, std::string caption,
                                     std::string description)
    : MonitorChannel(std::move(code), std::move(caption), std::move(description)),
      position_cap_(channel_setting("MaxListPositions", kDefaultListPositionCap)) {}

data_module::InstrumentQuerySubscription InstrumentChannel::make_request() const {
  return list_key(code(), data_module::kMarketList);
}

void InstrumentChannel::on_records(record_iterator first, record_iterator last, int kind) {
  std::size_t dropped = 0;
  switch (kind) {
    case data_module::kRecordDeleted:
      for (auto it = first; it != last; ++it) {
        const auto hit = std::find(contents_.begin(), contents_.end(), it->code);
        // Only the code is matched; the rank of a deleted record is not looked at.
        if (hit != contents_.end()) contents_.erase(hit);
      }
      break;
    case data_module::kCompleteSet:
      contents_.clear();
      // With the list emptied, the records may come in any order: rank 1 "Y" makes ["", "Y"], then
      // rank 0 "X" fills the gap.
      [[fallthrough]];
    case data_module::kNewRecords:
    case data_module::kRecordUpdated: {
      // A server position sizes the list only below the cap, so one stray
      // "Rank" cannot make the list (and every view of it) huge.
      const int cap = position_cap();
      for (auto it = first; it != last; ++it) {
        if (it->rank < 0) {
          if (std::find(contents_.begin(), contents_.end(), it->code) == contents_.end())
            contents_.push_back(it->code);
          continue;
        }
        // Tested before the resize below: with a cap of 4, rank 3 may grow the list to four
        // entries, while rank 4 is only counted.
        if (it->rank >= cap) {
          ++dropped;
          continue;
        }
        const auto position = static_cast<std::size_t>(it->rank);
        if (position >= contents_.size()) contents_.resize(position + 1);
        contents_[position] = it->code;
      }
      break;
    }
    default:
      break;
  }
  if (dropped != 0) {
    LOG4CPLUS_WARN(logger(), "List \"" << code() << "\": " << dropped
                                       << " record(s) at or past position " << position_cap()
                                       << " dropped");
  }
  // Comes after the edits, so that operations queued on a waiting channel find the new list when
  // they run, ahead of the listeners' notice.
  set_state(ready);
  notify_contents_changed(contents_);
}

IndexChannel::IndexChannel(std::string code, std::string caption)
    : InstrumentChannel(std::move(code), std::move(caption)) {}

data_module::InstrumentQuerySubscription IndexChannel::make_request() const {
  return list_key(code(), data_module::kIndexGroupList);
}

RemarkChannel::RemarkChannel(std::string code, std::string caption)
    : InstrumentChannel(std::move(code), std::move(caption)) {}

data_module::InstrumentQuerySubscription RemarkChannel::make_request() const {
  return list_key(code(), data_module::kCorporateActionList);
}

FundamentalChannel::FundamentalChannel(std::string code, std::string caption,
                                       std::string description)
    : InstrumentChannel(std::move(code), std::move(caption), std::move(description)) {}

data_module::InstrumentQuerySubscription FundamentalChannel::make_request() const {
  return list_key(code(), data_module::kFundamentalList);
}

MarketScannerChannel::MarketScannerChannel(std::string code, std::string caption,
                                           std::string description)
    : InstrumentChannel(std::move(code), std::move(caption), std::move(description)) {}

data_module::InstrumentQuerySubscription MarketScannerChannel::make_request() const {
  data_module::InstrumentQuerySubscription key = list_key(code(), data_module::kScannerQuery);
  key.expression = where_expr_;
  key.order = order_by_;
  key.limit = row_limit_;
  return key;
}

void MarketScannerChannel::set_query(qv::ExprPtr where_expr, std::vector<qv::ExprPtr> order_by,
                                     int row_limit) {
  // Stored before subscribing, because make_request() builds the key from these members.
  where_expr_ = std::move(where_expr);
  order_by_ = std::move(order_by);
  row_limit_ = row_limit;
  subscribe_now();
  set_state(ready);
}

int MarketScannerChannel::position_cap() const {
  // Until set_query() is called the limit is 10, so ranks 0 to 9 fit; a limit of zero or less
  // falls back to the cap from the setting.
  return row_limit_ > 0 ? row_limit_ : InstrumentChannel::position_cap();
}

}  // namespace qv::channels
