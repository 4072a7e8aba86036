/*
 * Feeds delivered instrument records into the quote items that other programs read. Adding a
 * market suspends the server's callbacks and subscribes a listener; a delivery passes from the
 * listener through the table to the items, and callbacks resume once no market waits. A one-shot
 * timer shared by the waiting markets resumes them when deliveries stay out. The listeners and the
 * timer hold plain references to the table, so they must not call it after it is gone.
 */
#include "qv_orbisk/dde/dde_item_table.h"

#include <ctime>

#include <wx/timer.h>

#include "kit/settings_store.h"
#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/datacache/market_time.h"
#include "qv_orbisk/session/user_privileges.h"

namespace {

// Field-table positions the writer treats apart.
constexpr std::size_t kCodeField = 0;
constexpr std::size_t kUpdatedTimeField = 20;
// These two are field ids, compared with field_id, while the two constants above are indexes into
// the field table.
constexpr int kPreSessionPriceId = 90;
constexpr int kPreSessionVolumeId = 91;

// "%H:%M:%S %d/%m/%y" of a market time; empty for no time (1980 or before)
// or one that does not convert.
std::string UpdatedTimeText(std::int64_t time) {
  std::tm parts{};
  // tm_year counts from 1900, so 80 gives 1980 and an empty text, while 81 is the first year
  // shown.
  if (!data_module::market_calendar(time, parts) || parts.tm_year + 1900 <= 1980) return {};
  char buffer[128];
  const std::size_t n = std::strftime(buffer, sizeof(buffer), "%H:%M:%S %d/%m/%y", &parts);
  return std::string(buffer, n);
}

// A change of 2 on a previous close of 50 gives 4; a zero close gives 0 instead of a division by
// zero.
double PercentChange(const Instrument& r) {
  return is_zero(r.prev_close) ? 0.0 : r.change / r.prev_close * 100;
}

// The number of the field-table entry, for the number fields.
double NumberOf(const Instrument& r, int field_id) {
  switch (field_id) {
    case 41: return r.last_price;
    case 42: return r.last_volume;
    case 44: return r.open_price;
    case 82: return r.high_price;
    case 83: return r.low_price;
    case 47: return r.prev_close;
    case 74: return r.bid_price;
    case 76: return r.ask_price;
    case 75: return r.bid_size;
    case 77: return r.ask_size;
    case 70: return r.change;
    case 71: return PercentChange(r);
    case 80: return r.turnover;
    case 81: return r.volume;
    case 90: return r.pre_session_price;
    case 91: return r.pre_session_volume;
    case 95: return r.open_interest;
    case 96: return r.settlement_price;
    default: return 0;
  }
}

// The text of a text field; null for the number fields.
const std::string* TextOf(const Instrument& r, int field_id) {
  // The pointer refers into the record itself, so it is valid only as long as the record is.
  switch (field_id) {
    case 32: return &r.short_name;
    case 31: return &r.full_name;
    case 36: return &r.type;
    case 33: return &r.status;
    case 34: return &r.currency;
    default: return nullptr;
  }
}

}  // namespace

namespace DDEFacade {

void DdeMonitorListener::on_data(const_iterator first, const_iterator last, int kind) {
  // A delete leaves the item with its last values and does not end the market's wait.
  if (kind == data_module::kRecordDeleted) return;
  table_.on_market_data(market_, first, last);
}

}  // namespace DDEFacade

// Resumes the callbacks once the time-out passes.
class DdeItemTable::Timeout : public wxTimer {
 public:
  explicit Timeout(DdeItemTable& owner) : owner_(owner) {}
  void Notify() override { owner_.OnTimeout(); }

 private:
  DdeItemTable& owner_;
};

std::chrono::milliseconds DdeItemTable::DeliveryTimeoutSetting() {
  int seconds = kDefaultTimeoutSeconds;
  try {
    auto px = kit::ApplicationSettings().OpenSection(kSection, true);
    px->Exchange(kTimeoutKey, seconds, kDefaultTimeoutSeconds);
  } catch (...) {
    // No settings store (a tool, a test): the default.
  }
  // Covers a stored zero or negative value; the result converts to milliseconds, so 10 becomes
  // 10000.
  if (seconds <= 0) seconds = kDefaultTimeoutSeconds;
  return std::chrono::seconds(seconds);
}

DdeItemTable::DdeItemTable(DdeItemHost& server, CDataMediator& mediator, UserPrivileges& rights,
                           std::chrono::milliseconds delivery_timeout)
    : server_(server), mediator_(mediator), rights_(rights), delivery_timeout_(delivery_timeout) {
  build_dde_item_table(fields_);
}

DdeItemTable::~DdeItemTable() {
  if (timeout_) timeout_->Stop();
  // Each listener refers back to this table, so the mediator must still exist here to let go of
  // them.
  for (const auto& listener : listeners_) mediator_.unsubscribe_market_instrument(*listener);
}

void DdeItemTable::add_market_listener(qv::Market market) {
  auto listener = std::make_shared<DDEFacade::DdeMonitorListener>(*this, market);
  for (const auto& existing : listeners_) {
    if (existing->market() == market) return;
  }
  // Checked before callbacks are suspended, so a refused market leaves the service as it was and
  // can be added again later.
  if (!rights_.CanViewMarket(market)) return;
  // Clients wait until the market's instruments are items.
  server_.EnableCallbacks(false);
  // Entered before subscribing, so that a delivery arriving during the subscribe call already
  // finds the wait to end.
  waiting_.insert(market);
  if (!timeout_) timeout_ = std::make_unique<Timeout>(*this);
  // Starting a running timer restarts it: with 10 seconds, a market added 6 seconds after another
  // moves the release for both to 16.
  timeout_->StartOnce(static_cast<int>(delivery_timeout_.count()));
  mediator_.subscribe_market_instrument(market, *listener);
  listeners_.push_back(std::move(listener));
}

void DdeItemTable::on_market_data(qv::Market market, MarketInstrumentMonitor::const_iterator first,
                                  MarketInstrumentMonitor::const_iterator last) {
  // The items are written before callbacks can resume, so that waiting clients find them.
  update_items(first, last);
  // Any delivery of the market ends its wait, an empty one too.
  if (waiting_.erase(market) > 0) ResumeWhenNoneWaits();
}

void DdeItemTable::ResumeWhenNoneWaits() {
  if (!waiting_.empty()) return;
  if (timeout_) timeout_->Stop();
  server_.EnableCallbacks(true);
}

void DdeItemTable::OnTimeout() {
  // A market that never delivers must not freeze the service.
  waiting_.clear();
  ResumeWhenNoneWaits();
}

void DdeItemTable::update_items(MarketInstrumentMonitor::const_iterator first,
                                MarketInstrumentMonitor::const_iterator last) {
  for (auto it = first; it != last; ++it) update_item(*it);
}

void DdeItemTable::update_item(const Instrument& record) {
  CQvDDEItem* item = nullptr;
  qv::Market market = qv::UNKNOWN_MARKET;
  if (const auto found = items_by_code_.find(record.code); found != items_by_code_.end()) {
    item = found->second.item;
    market = found->second.market;
  } else {
    market = qv::market_of_instrument(record.code);
    item = server_.FindItem(qv::market_code(market), qv::strip_market_suffix(record.code));
    // Nothing is remembered for such a code, so its next record looks again and finds a topic
    // created meanwhile.
    if (item == nullptr) return;  // no topic for its market
    // The bare pointer is reused for later records without another look-up, so the item must stay
    // at its address as long as this table uses it.
    items_by_code_.emplace(record.code, KnownItem{item, market});
    item->Field(kCodeField).SetText(qv::strip_market_suffix(record.code));
  }
  const bool pre_session = rights_.HasBasicMarketAccess(market);
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    const int id = fields_[i].field_id;
    if (i == kCodeField) continue;  // written with the item, never changes
    if (i == kUpdatedTimeField) {
      // Comparing the raw time avoids formatting a text when it has not changed.
      if (item->written_time != record.updated_time) {
        item->written_time = record.updated_time;
        item->Field(i).SetText(UpdatedTimeText(record.updated_time));
      }
      continue;
    }
    // Without the right the field is left untouched, not cleared; the right is asked anew for each
    // record.
    if ((id == kPreSessionPriceId || id == kPreSessionVolumeId) && !pre_session) continue;
    if (const std::string* text = TextOf(record, id)) {
      item->Field(i).SetText(*text);
    } else {
      // An id that neither TextOf nor NumberOf knows is written as 0.
      item->Field(i).SetNumber(NumberOf(record, id));
    }
  }
}
