#pragma once
// The quote service's table: the field table (what every item offers) and
// one market-instrument monitor per market a client connected to, which
// writes each delivered instrument into its item. While a newly subscribed
// market has not delivered its instruments yet, the service holds back what
// clients send, so that they are not answered from items that do not exist
// yet; a market that never delivers releases them after a time-out.

#include <chrono>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/datacache/instrument_group_monitors.h"
#include "qv_orbisk/dde/qv_dde_item.h"

class CDataMediator;
class DdeItemTable;
class UserPrivileges;
class wxTimer;

namespace DDEFacade {

// The monitor of every instrument of one market.
class DdeMonitorListener : public MarketInstrumentMonitor {
 public:
  DdeMonitorListener(DdeItemTable& table, qv::Market market) : table_(table), market_(market) {}
  qv::Market market() const { return market_; }

  void on_records(const_iterator first, const_iterator last, int kind) override {
    on_data(first, last, kind);
  }
  // Deletes are ignored; everything else is written into the items.
  void on_data(const_iterator first, const_iterator last, int kind);

 private:
  DdeItemTable& table_;
  qv::Market market_;
};

}  // namespace DDEFacade

class DdeItemTable {
 public:
  // The setting of the time-out: seconds in section "DDE", key
  // "FirstDeliveryTimeout"; 10 when unset or not positive.
  static constexpr const char* kSection = "DDE";
  static constexpr const char* kTimeoutKey = "FirstDeliveryTimeout";
  static constexpr int kDefaultTimeoutSeconds = 10;
  static std::chrono::milliseconds DeliveryTimeoutSetting();

  DdeItemTable(DdeItemHost& server, CDataMediator& mediator, UserPrivileges& rights,
               std::chrono::milliseconds delivery_timeout);
  ~DdeItemTable();
  DdeItemTable(const DdeItemTable&) = delete;
  DdeItemTable& operator=(const DdeItemTable&) = delete;

  const std::vector<DdeFieldInfo>& fields() const { return fields_; }

  // Subscribes the market's instruments, once per market and only when the
  // user may view it; until the market delivers, callbacks are suspended.
  void add_market_listener(qv::Market market);
  std::size_t listener_count() const { return listeners_.size(); }
  // Markets subscribed whose first delivery has not come.
  std::size_t waiting_markets() const { return waiting_.size(); }

  // Writes the records into the items of their markets' topics (creating the
  // items); a record whose market has no topic is skipped. Only values that
  // changed are written and advised.
  void update_items(MarketInstrumentMonitor::const_iterator first,
                    MarketInstrumentMonitor::const_iterator last);
  void update_item(const Instrument& record);

  // The market's delivery: its first one ends its wait.
  void on_market_data(qv::Market market, MarketInstrumentMonitor::const_iterator first,
                      MarketInstrumentMonitor::const_iterator last);

 private:
  class Timeout;
  void ResumeWhenNoneWaits();
  void OnTimeout();

  DdeItemHost& server_;
  CDataMediator& mediator_;
  UserPrivileges& rights_;
  std::chrono::milliseconds delivery_timeout_;
  std::vector<DdeFieldInfo> fields_;
  std::deque<std::shared_ptr<DDEFacade::DdeMonitorListener>> listeners_;
  std::set<int> waiting_;
  std::unique_ptr<Timeout> timeout_;
  // Items by the instrument's full code, with its market, so that an update
  // finds its item without building names.
  struct KnownItem {
    CQvDDEItem* item;
    qv::Market market;
  };
  std::unordered_map<std::string, KnownItem> items_by_code_;
};
