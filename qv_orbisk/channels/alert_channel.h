// The channel of the user's alerts: its entries are the alert ids as signed
// decimal texts, sorted as texts (so "10" comes before "9").
#pragma once

#include <cstdint>
#include <string>

#include "qv_orbisk/channels/monitor_channel.h"

namespace qv::channels {

// The entry text of an alert id.
std::string alert_entry(std::int64_t id);

class AlertChannel : public MonitorChannel<AlertMonitor> {
 public:
  AlertChannel(std::string code, std::string caption);

  int get_kind() const override { return kAlertKind; }
  data_module::SingletonSubscription make_request() const override { return {}; }

  // A changed alert (kind 1) is ignored. Otherwise deletions erase their id,
  // a complete set rebuilds the list, new alerts add theirs; the channel
  // becomes ready and the listeners hear of the list when it differs.
  void on_records(record_iterator first, record_iterator last, int kind) override;
};

}  // namespace qv::channels
