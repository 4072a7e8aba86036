/*
 * Gives the process one access point to its data caches: a subscribe or unsubscribe call goes
 * straight to the engine for that kind of data, and the engine's answer is returned. Connection
 * changes and timer ticks take another path, through engines_, a flat list the constructor fills
 * and the two handlers at the end walk in order. The mediator is built on the first call of
 * instance(). A tick starter has to be installed before that, because it is read only during the
 * building.
 */
#include "qv_orbisk/datacache/data_mediator.h"

#include <mutex>

#include "qv_orbisk/session/user_privileges.h"

namespace {

// A static inside a function is made on first use, so the lock exists even if another file's
// static initialiser installs a starter.
std::mutex& starter_lock() {
  static std::mutex lock;
  return lock;
}

// Callers must hold starter_lock() while they use the reference.
data_module::TickStarter& installed_starter() {
  static data_module::TickStarter starter;
  return starter;
}

}  // namespace

// Has no effect on a mediator that is already built, since its constructor has taken a copy.
void CDataMediator::set_tick_starter(data_module::TickStarter starter) {
  std::lock_guard<std::mutex> guard(starter_lock());
  installed_starter() = std::move(starter);
}

CDataMediator& CDataMediator::instance() {
  // A function-local static: made once under the language's own guard; a
  // construction that throws leaves it unset and a later call tries again.
  static CDataMediator& mediator = []() -> CDataMediator& {
    data_module::TickStarter starter;
    {
      // The lock covers only the copy. The constructor runs the starter, and one that called
      // set_tick_starter with the lock still held would deadlock, as std::mutex is not recursive.
      std::lock_guard<std::mutex> guard(starter_lock());
      starter = installed_starter();
    }
    auto* made = new CDataMediator(starter);  // never deleted: lives until the process ends
    // Captures the new object instead of calling instance(), which would re-enter the
    // initialisation of the static that is still running. The pointer stays valid because the
    // object is never deleted.
    UserPrivileges::instance().SetInstrumentTypeLookup([made](const std::string& code) {
      return made->instrument_engine().get_instrument(code).type;
    });
    return *made;
  }();
  return mediator;
}

CDataMediator::CDataMediator(const data_module::TickStarter& starter)
    : reference_engines_([this](const std::string& code) {
        // Runs each time a parser asks, so the name and the unit are those cached at that moment
        // and not at construction.
        const auto instrument = instrument_engine_.get_instrument(code);
        return data_module::InstrumentBrief{instrument.short_name,
                                            static_cast<double>(instrument.lot_unit)};
      }),
      engines_{&instrument_engine_} {
  // The market-data engines after the instruments they look up, then the
  // user's own rows and the reference tables.
  engines_.insert(engines_.end(), {&time_sales_engine_, &market_depth_engine_,
                                   &quote_movement_engine_, &news_engine_,
                                   &instrument_query_engine_});
  // The list holds addresses of this object's own members, so a copied or moved mediator would
  // point into the old one.
  engines_.insert(engines_.end(), {&alert_engine_, &alert_history_engine_, &transaction_engine_,
                                   &transaction_grp_engine_});
  // Direct deals, buy-ins, currencies and the other reference tables enter the list only here.
  for (auto* engine : reference_engines_.all()) engines_.push_back(engine);
  // An engine missing from the list would still accept monitors but would hear of no connection
  // change and get no refresh.
  engines_.insert(engines_.end(),
                  {&market_instrument_engine_, &instrument_group_engine_, &broker_setting_engine_});
  // Comes last because the callback walks engines_, which has to be complete before a first tick.
  // With an empty starter there is no timer, and on_timer has to be called by other means for the
  // engines to be refreshed.
  if (starter) timer_ = starter(kTickPeriod, [this] { on_timer(); });
}

// The timer goes before the members are destroyed, since its callback uses this object and its
// engines.
CDataMediator::~CDataMediator() { timer_.reset(); }

bool CDataMediator::subscribe_instrument(const std::string& code, InstrumentMonitor& monitor) {
  return instrument_engine_.register_monitor(code, monitor);
}

// The monitor alone identifies what to remove: no unsubscribe call here takes a key.
void CDataMediator::unsubscribe_instrument(InstrumentMonitor& monitor) {
  instrument_engine_.unsubscribe(monitor);
}

bool CDataMediator::subscribe_alert(const data_module::SingletonSubscription& key,
                                    AlertMonitor& monitor) {
  return alert_engine_.register_monitor(key, monitor);
}

void CDataMediator::unsubscribe_alert(AlertMonitor& monitor) { alert_engine_.unsubscribe(monitor); }

bool CDataMediator::subscribe_alert_history(const std::string& key, AlertHistoryMonitor& monitor) {
  return alert_history_engine_.register_monitor(key, monitor);
}

void CDataMediator::unsubscribe_alert_history(AlertHistoryMonitor& monitor) {
  alert_history_engine_.unsubscribe(monitor);
}

bool CDataMediator::subscribe_transaction(const data_module::TransactionSubscription& key,
                                          TransactionMonitor& monitor) {
  return transaction_engine_.register_monitor(key, monitor);
}

void CDataMediator::unsubscribe_transaction(TransactionMonitor& monitor) {
  transaction_engine_.unsubscribe(monitor);
}

bool CDataMediator::subscribe_transaction_grp(const data_module::TransactionSubscription& key,
                                              TransactionGrpMonitor& monitor) {
  return transaction_grp_engine_.register_monitor(key, monitor);
}

void CDataMediator::unsubscribe_transaction_grp(TransactionGrpMonitor& monitor) {
  transaction_grp_engine_.unsubscribe(monitor);
}

bool CDataMediator::subscribe_direct_deal(qv::Market market, DirectDealMonitor& monitor) {
  return reference_engines_.direct_deal.register_monitor(market, monitor);
}
void CDataMediator::unsubscribe_direct_deal(DirectDealMonitor& monitor) {
  reference_engines_.direct_deal.unsubscribe(monitor);
}
bool CDataMediator::subscribe_buy_in(qv::Market market, BuyInMonitor& monitor) {
  return reference_engines_.buy_in.register_monitor(market, monitor);
}
void CDataMediator::unsubscribe_buy_in(BuyInMonitor& monitor) {
  reference_engines_.buy_in.unsubscribe(monitor);
}
// There is no market or code to choose by, so an empty key is passed. The market timer, currencies
// and broker settings do the same.
bool CDataMediator::subscribe_announcement(AnnouncementMonitor& monitor) {
  return reference_engines_.announcement.register_monitor({}, monitor);
}
void CDataMediator::unsubscribe_announcement(AnnouncementMonitor& monitor) {
  reference_engines_.announcement.unsubscribe(monitor);
}
bool CDataMediator::subscribe_market_timer(MarketTimerMonitor& monitor) {
  return reference_engines_.market_time.register_monitor({}, monitor);
}
void CDataMediator::unsubscribe_market_timer(MarketTimerMonitor& monitor) {
  reference_engines_.market_time.unsubscribe(monitor);
}
bool CDataMediator::subscribe_currency(CurrencyMonitor& monitor) {
  return reference_engines_.currency.register_monitor({}, monitor);
}
void CDataMediator::unsubscribe_currency(CurrencyMonitor& monitor) {
  reference_engines_.currency.unsubscribe(monitor);
}
bool CDataMediator::subscribe_market_summary(qv::Market market, MarketSummaryMonitor& monitor) {
  return reference_engines_.market_summary.register_monitor(market, monitor);
}
void CDataMediator::unsubscribe_market_summary(MarketSummaryMonitor& monitor) {
  reference_engines_.market_summary.unsubscribe(monitor);
}

// This engine, like those for instrument groups and broker settings, is held directly and not in
// reference_engines_, which is why the constructor lists the three by hand.
bool CDataMediator::subscribe_market_instrument(qv::Market market,
                                                MarketInstrumentMonitor& monitor) {
  return market_instrument_engine_.register_monitor(market, monitor);
}
void CDataMediator::unsubscribe_market_instrument(MarketInstrumentMonitor& monitor) {
  market_instrument_engine_.unsubscribe(monitor);
}
bool CDataMediator::subscribe_instrument_group(const data_module::InstrumentGroupSubscription& key,
                                               InstrumentGroupMonitor& monitor) {
  return instrument_group_engine_.register_monitor(key, monitor);
}
void CDataMediator::unsubscribe_instrument_group(InstrumentGroupMonitor& monitor) {
  instrument_group_engine_.unsubscribe(monitor);
}
bool CDataMediator::subscribe_broker_setting(BrokerSettingMonitor& monitor) {
  return broker_setting_engine_.register_monitor({}, monitor);
}
void CDataMediator::unsubscribe_broker_setting(BrokerSettingMonitor& monitor) {
  broker_setting_engine_.unsubscribe(monitor);
}

bool CDataMediator::subscribe_time_sales(const data_module::TimeSalesSubscription& key,
                                         TimeSalesMonitor& monitor) {
  return time_sales_engine_.register_monitor(key, monitor);
}

void CDataMediator::unsubscribe_time_sales(TimeSalesMonitor& monitor) {
  time_sales_engine_.unsubscribe(monitor);
}

bool CDataMediator::subscribe_market_depth(const std::string& code, MarketDepthMonitor& monitor) {
  return market_depth_engine_.register_monitor(code, monitor);
}

void CDataMediator::unsubscribe_market_depth(MarketDepthMonitor& monitor) {
  market_depth_engine_.unsubscribe(monitor);
}

bool CDataMediator::subscribe_quote_movement(const std::string& code,
                                             QuoteMovementMonitor& monitor) {
  return quote_movement_engine_.register_monitor(code, monitor);
}

void CDataMediator::unsubscribe_quote_movement(QuoteMovementMonitor& monitor) {
  quote_movement_engine_.unsubscribe(monitor);
}

bool CDataMediator::subscribe_news(const std::string& key, NewsMonitor& monitor) {
  return news_engine_.register_monitor(key, monitor);
}

void CDataMediator::unsubscribe_news(NewsMonitor& monitor) { news_engine_.unsubscribe(monitor); }

bool CDataMediator::subscribe_instrument_query(const data_module::InstrumentQuerySubscription& key,
                                               InstrumentQueryMonitor& monitor) {
  return instrument_query_engine_.register_monitor(key, monitor);
}

void CDataMediator::unsubscribe_instrument_query(InstrumentQueryMonitor& monitor) {
  instrument_query_engine_.unsubscribe(monitor);
}

bool CDataMediator::load_instruments() { return instrument_engine_.load_all_markets(); }

// Acts on two statuses only; any other value, such as a step between them, is ignored.
void CDataMediator::on_connection_status(int status) {
  if (status == CConnectStatusManager::kLoggedIn) {
    // The instrument engine stands first in the list, so it hears of the login before the engines
    // that look instruments up.
    for (auto* engine : engines_) engine->on_status_connected();
  } else if (status == CConnectStatusManager::kDisconnected) {
    for (auto* engine : engines_) engine->on_status_disconnected();
  }
}

// Refreshes the engines one after another inside the timer's callback, so a slow refresh delays
// those behind it. The connection state is not checked here, so ticks reach the engines while
// disconnected as well.
void CDataMediator::on_timer() {
  for (auto* engine : engines_) engine->refresh();
}
