#pragma once
// The one front object of the data cache: windows hand it a monitor and a
// key, it picks the engine of that kind. It drives what concerns every
// engine: the one-second refresh tick (which serves newly attached monitors)
// and the connection status (7 restarts the groups that went offline, 0 only
// marks everything offline; monitors stay attached across a reconnection).
// It lives on the user-interface thread.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/common/monitor_observer_adapter.h"
#include "qv_orbisk/datacache/account_monitors.h"
#include "qv_orbisk/datacache/instrument_engine.h"
#include "qv_orbisk/datacache/instrument_group_monitors.h"
#include "qv_orbisk/datacache/instrument_query_group.h"
#include "qv_orbisk/datacache/market_depth_group.h"
#include "qv_orbisk/datacache/news_group.h"
#include "qv_orbisk/datacache/quote_movement_group.h"
#include "qv_orbisk/datacache/reference_groups.h"
#include "qv_orbisk/datacache/time_sales_group.h"
#include "qv_orbisk/session/connect_status_manager.h"

namespace data_module {

// Starts a repeating tick on the calling (user-interface) thread; the tick
// runs until the returned handle is released. The program's shell gives a
// window timer; tests call on_timer() themselves.
using TickStarter = std::function<std::shared_ptr<void>(std::chrono::milliseconds period,
                                                        std::function<void()> tick)>;

}  // namespace data_module

class CDataMediator : public ConnectionStatusObserver {
 public:
  static constexpr std::chrono::milliseconds kTickPeriod{1000};

  // The one mediator, made on the first call with the installed tick
  // starter; a construction that throws leaves no instance. It hands the
  // instrument types to the session's privileges.
  static CDataMediator& instance();
  // The tick starter that instance() gives the mediator (before its first call).
  static void set_tick_starter(data_module::TickStarter starter);

  // Without a starter there is no tick of its own: on_timer() is called.
  explicit CDataMediator(const data_module::TickStarter& starter = {});
  ~CDataMediator() override;
  CDataMediator(const CDataMediator&) = delete;
  CDataMediator& operator=(const CDataMediator&) = delete;

  bool subscribe_instrument(const std::string& code, InstrumentMonitor& monitor);
  void unsubscribe_instrument(InstrumentMonitor& monitor);

  data_module::InstrumentEngine& instrument_engine() noexcept { return instrument_engine_; }

  // Market data: trades, order books, quote movements, news and ranked lists.
  bool subscribe_time_sales(const data_module::TimeSalesSubscription& key,
                            TimeSalesMonitor& monitor);
  void unsubscribe_time_sales(TimeSalesMonitor& monitor);
  bool subscribe_market_depth(const std::string& code, MarketDepthMonitor& monitor);
  void unsubscribe_market_depth(MarketDepthMonitor& monitor);
  bool subscribe_quote_movement(const std::string& code, QuoteMovementMonitor& monitor);
  void unsubscribe_quote_movement(QuoteMovementMonitor& monitor);
  bool subscribe_news(const std::string& key, NewsMonitor& monitor);
  void unsubscribe_news(NewsMonitor& monitor);
  bool subscribe_instrument_query(const data_module::InstrumentQuerySubscription& key,
                                  InstrumentQueryMonitor& monitor);
  void unsubscribe_instrument_query(InstrumentQueryMonitor& monitor);
  data_module::TimeSalesEngine& time_sales_engine() noexcept { return time_sales_engine_; }
  data_module::MarketDepthEngine& market_depth_engine() noexcept { return market_depth_engine_; }
  data_module::QuoteMovementEngine& quote_movement_engine() noexcept {
    return quote_movement_engine_;
  }
  data_module::NewsEngine& news_engine() noexcept { return news_engine_; }
  data_module::InstrumentQueryEngine& instrument_query_engine() noexcept {
    return instrument_query_engine_;
  }

  // The user's own rows: alerts, their history (key "ALL" or an alert's
  // id), transactions and transaction groups (key: the subscriber's filter).
  bool subscribe_alert(const data_module::SingletonSubscription& key, AlertMonitor& monitor);
  void unsubscribe_alert(AlertMonitor& monitor);
  bool subscribe_alert_history(const std::string& key, AlertHistoryMonitor& monitor);
  void unsubscribe_alert_history(AlertHistoryMonitor& monitor);
  bool subscribe_transaction(const data_module::TransactionSubscription& key,
                             TransactionMonitor& monitor);
  void unsubscribe_transaction(TransactionMonitor& monitor);
  bool subscribe_transaction_grp(const data_module::TransactionSubscription& key,
                                 TransactionGrpMonitor& monitor);
  void unsubscribe_transaction_grp(TransactionGrpMonitor& monitor);
  data_module::AlertEngine& alert_engine() noexcept { return alert_engine_; }
  data_module::AlertHistoryEngine& alert_history_engine() noexcept { return alert_history_engine_; }
  data_module::TransactionEngine& transaction_engine() noexcept { return transaction_engine_; }
  data_module::TransactionGrpEngine& transaction_grp_engine() noexcept {
    return transaction_grp_engine_;
  }

  // The reference tables: direct deals, buying-in offers and summaries per
  // market; announcements, the market time stamp and the exchange rates one
  // in all.
  bool subscribe_direct_deal(qv::Market market, DirectDealMonitor& monitor);
  void unsubscribe_direct_deal(DirectDealMonitor& monitor);
  bool subscribe_buy_in(qv::Market market, BuyInMonitor& monitor);
  void unsubscribe_buy_in(BuyInMonitor& monitor);
  bool subscribe_announcement(AnnouncementMonitor& monitor);
  void unsubscribe_announcement(AnnouncementMonitor& monitor);
  bool subscribe_market_timer(MarketTimerMonitor& monitor);
  void unsubscribe_market_timer(MarketTimerMonitor& monitor);
  bool subscribe_currency(CurrencyMonitor& monitor);
  void unsubscribe_currency(CurrencyMonitor& monitor);
  bool subscribe_market_summary(qv::Market market, MarketSummaryMonitor& monitor);
  void unsubscribe_market_summary(MarketSummaryMonitor& monitor);
  data_module::ReferenceEngines& reference_engines() noexcept { return reference_engines_; }

  // Whole markets (one group per market), instrument groups (categories, own
  // and master folders, by key) and the user's broker settings.
  bool subscribe_market_instrument(qv::Market market, MarketInstrumentMonitor& monitor);
  void unsubscribe_market_instrument(MarketInstrumentMonitor& monitor);
  bool subscribe_instrument_group(const data_module::InstrumentGroupSubscription& key,
                                  InstrumentGroupMonitor& monitor);
  void unsubscribe_instrument_group(InstrumentGroupMonitor& monitor);
  bool subscribe_broker_setting(BrokerSettingMonitor& monitor);
  void unsubscribe_broker_setting(BrokerSettingMonitor& monitor);
  data_module::MarketInstrumentEngine& market_instrument_engine() noexcept {
    return market_instrument_engine_;
  }
  data_module::InstrumentGroupEngine& instrument_group_engine() noexcept {
    return instrument_group_engine_;
  }
  data_module::BrokerSettingEngine& broker_setting_engine() noexcept {
    return broker_setting_engine_;
  }

  // The instrument lists of all active markets; false when the load failed.
  bool load_instruments();

  void on_connection_status(int status) override;
  // The refresh tick: every engine, in member order.
  void on_timer();

 private:
  data_module::InstrumentEngine instrument_engine_;
  data_module::TimeSalesEngine time_sales_engine_{&instrument_engine_};
  data_module::MarketDepthEngine market_depth_engine_{&instrument_engine_};
  data_module::QuoteMovementEngine quote_movement_engine_{&instrument_engine_};
  data_module::NewsEngine news_engine_{&instrument_engine_};
  data_module::InstrumentQueryEngine instrument_query_engine_{&instrument_engine_};
  data_module::AlertEngine alert_engine_;
  data_module::AlertHistoryEngine alert_history_engine_;
  data_module::TransactionEngine transaction_engine_;
  data_module::TransactionGrpEngine transaction_grp_engine_;
  data_module::ReferenceEngines reference_engines_;
  data_module::MarketInstrumentEngine market_instrument_engine_;
  data_module::InstrumentGroupEngine instrument_group_engine_;
  data_module::BrokerSettingEngine broker_setting_engine_;
  // Every engine in member order (the order of the tick and the status).
  std::vector<data_module::EngineBase*> engines_;
  std::shared_ptr<void> timer_;
};

// How the monitor adapters of the common folder subscribe instrument monitors.
template <>
struct MonitorSubscription<InstrumentMonitor> {
  static void subscribe(const std::string& code, InstrumentMonitor& monitor) {
    CDataMediator::instance().subscribe_instrument(code, monitor);
  }
  static void unsubscribe(InstrumentMonitor& monitor) {
    CDataMediator::instance().unsubscribe_instrument(monitor);
  }
};

// How the code adapters subscribe time-and-sales monitors: the day's trades of
// the code, tick by tick, without a filter.
template <>
struct MonitorSubscription<TimeSalesMonitor> {
  static void subscribe(const std::string& code, TimeSalesMonitor& monitor) {
    CDataMediator::instance().subscribe_time_sales(
        data_module::TimeSalesSubscription(code, DataCycle{TICK, 1}, {}, {}), monitor);
  }
  static void unsubscribe(TimeSalesMonitor& monitor) {
    CDataMediator::instance().unsubscribe_time_sales(monitor);
  }
};

// How the code adapters subscribe the order book and the quote movements of
// a code.
template <>
struct MonitorSubscription<MarketDepthMonitor> {
  static void subscribe(const std::string& code, MarketDepthMonitor& monitor) {
    CDataMediator::instance().subscribe_market_depth(code, monitor);
  }
  static void unsubscribe(MarketDepthMonitor& monitor) {
    CDataMediator::instance().unsubscribe_market_depth(monitor);
  }
};
template <>
struct MonitorSubscription<QuoteMovementMonitor> {
  static void subscribe(const std::string& code, QuoteMovementMonitor& monitor) {
    CDataMediator::instance().subscribe_quote_movement(code, monitor);
  }
  static void unsubscribe(QuoteMovementMonitor& monitor) {
    CDataMediator::instance().unsubscribe_quote_movement(monitor);
  }
};

// How the singleton and code adapters subscribe alert and alert-history monitors.
template <>
struct MonitorSubscription<AlertMonitor> {
  static void subscribe(AlertMonitor& monitor) {
    CDataMediator::instance().subscribe_alert({}, monitor);
  }
  static void unsubscribe(AlertMonitor& monitor) {
    CDataMediator::instance().unsubscribe_alert(monitor);
  }
};

template <>
struct MonitorSubscription<AlertHistoryMonitor> {
  static void subscribe(const std::string& key, AlertHistoryMonitor& monitor) {
    CDataMediator::instance().subscribe_alert_history(key, monitor);
  }
  static void unsubscribe(AlertHistoryMonitor& monitor) {
    CDataMediator::instance().unsubscribe_alert_history(monitor);
  }
};

// How the monitor adapters subscribe the reference monitors: by the market of
// the code they are given, or one per user.
template <>
struct MonitorSubscription<DirectDealMonitor> {
  static void subscribe(qv::Market market, DirectDealMonitor& monitor) {
    CDataMediator::instance().subscribe_direct_deal(market, monitor);
  }
  static void unsubscribe(DirectDealMonitor& monitor) {
    CDataMediator::instance().unsubscribe_direct_deal(monitor);
  }
};
template <>
struct MonitorSubscription<BuyInMonitor> {
  static void subscribe(qv::Market market, BuyInMonitor& monitor) {
    CDataMediator::instance().subscribe_buy_in(market, monitor);
  }
  static void unsubscribe(BuyInMonitor& monitor) {
    CDataMediator::instance().unsubscribe_buy_in(monitor);
  }
};
template <>
struct MonitorSubscription<MarketSummaryMonitor> {
  static void subscribe(qv::Market market, MarketSummaryMonitor& monitor) {
    CDataMediator::instance().subscribe_market_summary(market, monitor);
  }
  static void unsubscribe(MarketSummaryMonitor& monitor) {
    CDataMediator::instance().unsubscribe_market_summary(monitor);
  }
};
template <>
struct MonitorSubscription<AnnouncementMonitor> {
  static void subscribe(AnnouncementMonitor& monitor) {
    CDataMediator::instance().subscribe_announcement(monitor);
  }
  static void unsubscribe(AnnouncementMonitor& monitor) {
    CDataMediator::instance().unsubscribe_announcement(monitor);
  }
};
template <>
struct MonitorSubscription<MarketTimerMonitor> {
  static void subscribe(MarketTimerMonitor& monitor) {
    CDataMediator::instance().subscribe_market_timer(monitor);
  }
  static void unsubscribe(MarketTimerMonitor& monitor) {
    CDataMediator::instance().unsubscribe_market_timer(monitor);
  }
};
template <>
struct MonitorSubscription<CurrencyMonitor> {
  static void subscribe(CurrencyMonitor& monitor) {
    CDataMediator::instance().subscribe_currency(monitor);
  }
  static void unsubscribe(CurrencyMonitor& monitor) {
    CDataMediator::instance().unsubscribe_currency(monitor);
  }
};
