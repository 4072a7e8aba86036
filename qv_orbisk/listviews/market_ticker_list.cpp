/*
 * Shows one market's significant trades in a live grid and lets a menu choose market, scope,
 * channel and tests. Attach opens the time-and-sales subscription, on_records copies each delivery
 * into trades_, and trades_ puts the passing ones into model_. The menu, the channel, the options
 * and the saved settings all write to filter_, after which the kept trades are filtered again or
 * the code is attached anew. A changed market or threshold needs the new attach, since the
 * subscription is built from both. Code changes made here go through AttachCode and DetachCode,
 * which CMarketTickerPanel redirects to itself.
 */
#include "qv_orbisk/listviews/market_ticker_list.h"

#include <algorithm>
#include <cstdio>

#include <wx/menu.h>
#include <wx/sizer.h>

#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/channels/task_watchlist.h"
#include "qv_orbisk/channels/watchlist_channel.h"
#include "qv_orbisk/channels/watchlist_container.h"
#include "qv_orbisk/common/market_settings.h"
#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/common/theme_color_table.h"
#include "qv_orbisk/common/ui/instrument_drop_target.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/listviews/listviews_log.h"
#include "qv_orbisk/listviews/watchlist_control_button.h"
#include "qv_orbisk/session/user_privileges.h"
#include "qv_orbisk/widgets/ui/report_exporter.h"
#include "qv_orbisk/widgets/ui/report_printer.h"

namespace qv2 {

namespace {

constexpr int kRecentlyChangedColor = 16;

// The "Vol" cells: their decimals follow the market of the ticker's latest
// subscription, so that one column serves every market.
class TickerVolumeItem : public widget::CVolumnRecordItem {
 public:
  // The base class is initialised first, so *decimals is read before the pointer is moved into
  // shared_.
  explicit TickerVolumeItem(std::shared_ptr<int> decimals)
      : CVolumnRecordItem(*decimals), shared_(std::move(decimals)) {}
  // The copy shares the same int, so a clone made before a market change still follows it.
  std::unique_ptr<widget::CDyncReportItem> Clone() const override {
    return std::make_unique<TickerVolumeItem>(*this);
  }
  std::string GetCaption() const override { return widget::volume_caption(value_, *shared_); }

 private:
  std::shared_ptr<int> shared_;
};

// The format must hold exactly one %s. Text beyond 127 characters is cut off.
std::string format_text(const char* format, const std::string& value) {
  char text[128];
  std::snprintf(text, sizeof text, format, value.c_str());
  return text;
}

std::string type_of_code(const std::string& code) {
  return CDataMediator::instance().instrument_engine().get_instrument(code).type;
}

}  // namespace

// Market 1 is the start only for market profile 1; other profiles start with market 0. The
// thresholds are read before the listener is attached, so the filter is complete when the first
// options change arrives.
CMarketTickerListCtrl::CMarketTickerListCtrl()
    : ReportCtrl(kSettingsName), filter_(&type_of_code), clock_(std::make_unique<MarketTimerImpl>()) {
  market_ = UserPrivileges::instance().GetMarketProfile() == 1 ? 1 : 0;
  filter_.thresholds = MarketTickerThresholds::FromOptions();
  CMarketTickerListener* listener = this;
  MarketTickerInstance::instance().attach(listener);
}

// The probe's callbacks capture this and read model_ and trades_, so they go first. The channel,
// the data mediator and the model are then told to forget this object while its members still
// exist.
CMarketTickerListCtrl::~CMarketTickerListCtrl() {
  probe_ = {};
  ReleaseChannel();
  RenewToken();
  if (subscribed_) CDataMediator::instance().unsubscribe_time_sales(*this);
  model_.remove_listener(this);
}

bool CMarketTickerListCtrl::OnInitControl() {
  if (kit::ReportControl* control = GetControl()) control->SetLabel("Intraday Market Ticker");
  SetupColumns();
  model_.add_listener(this);
  // The class converts to both listener types, so typed pointers pick the attach overload that is
  // meant.
  widget::ReportCellEventListener* cells = this;
  widget::ReportMouseListener* mouse = this;
  attach(cells);
  attach(mouse);
  StartRefreshTimer(kRefreshPeriod);
  SetKeepFocusedRow(true);
  SetKeepSelection(false);
  probe_ = qv2::AddRoadProbe(
      {"market-ticker", [this] { return model_.row_count() > 0; },
       [this] {
         return "market ticker " + filter_.scope + " (" + MarketTickerCode(market_) +
                "): " + std::to_string(model_.row_count()) + " trades shown, " +
                std::to_string(trades_.Kept().size()) + " kept";
       },
       GetControl()});
  return true;
}

// "Time" and "Name" are a little wider than 55 and 70 pixels, which would cut
// the seconds and the longer short names off.
void CMarketTickerListCtrl::SetupColumns() {
  using widget::ReportColumn;
  AddColumn(ReportColumn(std::make_unique<widget::CTimeRecordItem>("%H:%M:%S"), kTickerTime,
                         "Time", 64),
            widget::kAlignLeft, false);
  AddColumn(ReportColumn(std::make_unique<widget::CTextRecordItem>(), kTickerCode, "Code", 40, true,
                         -1, false, false),
            widget::kAlignLeft, false);
  AddColumn(ReportColumn(std::make_unique<widget::CTextRecordItem>(), kTickerName, "Name", 90),
            widget::kAlignLeft, false);
  AddColumn(ReportColumn(std::make_unique<widget::CQuoteActionRecordItem>(), kTickerType, "Type",
                         30),
            widget::kAlignCenter, false);
  AddColumn(ReportColumn(std::make_unique<widget::CPriceRecordItem>(3), kTickerPrice, "Price", 50),
            widget::kAlignRight, false);
  // The column gets volume_decimals_ itself, not its value: Attach writes a new number there and
  // the cells pick it up without the column being rebuilt.
  AddColumn(ReportColumn(std::make_unique<TickerVolumeItem>(volume_decimals_), kTickerVolume, "Vol",
                         45),
            widget::kAlignRight, false);
  if (kit::ReportControl* control = GetControl()) control->SetSortOrder({{kTickerTime, false}});
  // Captured before LoadTemplateView, so the captured layout is the columns built above and not a
  // loaded template's.
  CaptureColumnLayout();
  LoadTemplateView(0, false);
}

void CMarketTickerListCtrl::Populate() {
  // No focused row: every repopulation shows the newest trade on top.
  if (GetControl()) GetWindowBackend().SetFocusedRowPosition(-1);
  ReportCtrl::Populate();
}

// Set both hooks or neither: with one alone, attaching and detaching would take different paths.
void CMarketTickerListCtrl::SetCodeHooks(AttachHook attach, DetachHook detach) {
  attach_hook_ = std::move(attach);
  detach_hook_ = std::move(detach);
}

// A set hook replaces Attach here, so Attach then runs only if the hook's owner calls it.
void CMarketTickerListCtrl::AttachCode(const std::string& code) {
  if (attach_hook_)
    attach_hook_(code);
  else
    Attach(code);
}

void CMarketTickerListCtrl::DetachCode() {
  if (detach_hook_)
    detach_hook_();
  else
    Detach();
}

// The code stands for a scope; what is subscribed to depends on market_. An empty code, or the one
// already attached, changes nothing, so a caller that needs a new subscription for the same code
// must detach first.
void CMarketTickerListCtrl::Attach(const std::string& code) {
  if (code.empty() || (attached_ && code == attached_code_)) return;
  if (attached_) Detach();
  attached_ = true;
  attached_code_ = code;
  // An "All" scope ends any channel's hold on the filter. For a channel's code nothing is done
  // here, because SetChannel has already set channel_ and the scope.
  if (IsAllScope(code)) {
    ReleaseChannel();
    filter_.scope = code;
  }
  // Trades of the former subscription go, and so do the channel's codes. A channel that stays in
  // force must be listened to again after this call to restore them.
  trades_.Clear();
  filter_.channel_codes.clear();
  const MarketInfo market = MarketSettings::instance().find_market(market_);
  // At least 1: with a unit of 0 the volume bound would be 0 shares, and every trade would pass
  // the volume test.
  filter_.market_unit = std::max(1, market.get_unit());
  *volume_decimals_ =
      UserPrivileges::GetDepthMode(market_, static_cast<double>(filter_.market_unit));
  // Without access to the market the code stays attached but subscribed_ stays false, so a later
  // Detach has nothing to unsubscribe.
  if (!UserPrivileges::instance().CanAccessMarket(market_)) return;
  if (GetControl()) RefreshItemValues();
  subscription_ = data_module::TimeSalesSubscription(MarketTickerCode(market_), DataCycle{0, 1},
                                                     {}, {});
  // Unit, decimals and filter are ready before the subscription starts, because on_records filters
  // and builds rows with them.
  subscription_.filter = MarketTickerServerFilter(filter_.thresholds, filter_.market_unit);
  subscribed_ = CDataMediator::instance().subscribe_time_sales(subscription_, *this);
  ++subscriptions_;
}

// Leaves the rows, filter_.scope and channel_ as they are, so that a caller can attach the same
// scope again; the next Attach clears the rows.
void CMarketTickerListCtrl::Detach() {
  if (subscribed_) CDataMediator::instance().unsubscribe_time_sales(*this);
  subscribed_ = false;
  attached_ = false;
  attached_code_.clear();
}

void CMarketTickerListCtrl::on_records(const_iterator first, const_iterator last, int kind) {
  // Updates and deletions are ignored: a trade stays as it first arrived until the whole set is
  // replaced.
  if (kind == data_module::kRecordUpdated || kind == data_module::kRecordDeleted) return;
  // A complete set stands for everything delivered before, so adding it to the kept trades would
  // show them twice.
  if (kind == data_module::kCompleteSet) trades_.Clear();
  batch_.clear();
  const auto& instruments = CDataMediator::instance().instrument_engine();
  for (auto it = first; it != last; ++it) {
    MarketTickerTrade trade;
    trade.code = it->code;
    trade.type = it->type;
    trade.price = it->price;
    trade.volume = it->volume;
    trade.time = it->time;
    // The name and type are looked up once per trade and stored with it, so filtering and building
    // rows later need not ask again for a known instrument.
    const Instrument instrument = instruments.get_instrument(it->code);
    trade.name = instrument.short_name;
    trade.type_code = instrument.type;
    batch_.push_back(std::move(trade));
  }
  trades_.Add(batch_);
}

// A null channel returns false and leaves the present scope in force, which RestoreChannel relies
// on. Otherwise the order matters: the old channel is released before channel_ is overwritten, and
// listening comes after AttachCode, since Attach empties the channel codes that listening fills.
bool CMarketTickerListCtrl::SetChannel(const qv::channels::ChannelPtr& channel) {
  if (!channel) return false;
  ReleaseChannel();
  channel_ = channel;
  filter_.scope = channel->code();
  AttachCode(filter_.scope);
  ListenToChannel();
  return true;
}

void CMarketTickerListCtrl::ListenToChannel() {
  // The channel answers at once with its codes.
  if (auto subscribable = std::dynamic_pointer_cast<qv::channels::SubscribableChannel>(channel_)) {
    qv::channels::ChannelListener* listener = this;
    subscribable->attach(listener);
  }
}

// Does nothing without a channel, as the cast of a null pointer is null. The scope and the channel
// codes are left for the caller to replace.
void CMarketTickerListCtrl::ReleaseChannel() {
  if (auto subscribable = std::dynamic_pointer_cast<qv::channels::SubscribableChannel>(channel_)) {
    qv::channels::ChannelListener* listener = this;
    subscribable->detach(listener);
  }
  channel_.reset();
}

// An empty list lifts the restriction, since PassesFilter checks channel codes only when there are
// some.
void CMarketTickerListCtrl::on_contents_changed(const qv::channels::CodeList& codes) {
  filter_.channel_codes = codes;
  Refilter();
}

// The thresholds are part of the server filter, so filtering the kept trades again would not do: a
// lowered bound needs trades the server held back. Detaching first is required, because Attach
// ignores a code that is already attached.
void CMarketTickerListCtrl::on_settings_changed() {
  filter_.thresholds = MarketTickerThresholds::FromOptions();
  const std::string scope = filter_.scope;
  DetachCode();
  AttachCode(scope);
  // Attach has emptied the channel codes; listening again brings them back. After an "All" scope
  // channel_ is null and this is skipped.
  if (channel_) ListenToChannel();
}

// The menu object lives until the command has run, because OnMenuCommand reads the channel list it
// owns.
void CMarketTickerListCtrl::on_cell_right_click(int row, int /*column*/) {
  std::unique_ptr<Menu> menu = MakeMenu();
  kit::ReportControl* control = GetControl();
  if (!control || !menu) return;
  const int chosen = control->GetPopupMenuSelectionFromUser(*menu->menu);
  // Adding the offset turns the menu's id back into the command number that OnMenuCommand
  // compares.
  if (chosen != wxID_NONE) OnMenuCommand(chosen + kMenuIdOffset, row, menu->channels);
}

void CMarketTickerListCtrl::on_cell_double_click(int row, int /*column*/) {
  // The sign is tested before the cast, which would turn -1 into a huge index.
  if (row < 0 || static_cast<std::size_t>(row) >= model_.row_count()) return;
  const std::string code = widget::cell_value_as_text(model_.get_row(row)[kTickerCode]);
  qv::channels::CChannelManager::instance().attach_code(code);
}

void CMarketTickerListCtrl::on_left_button_down(unsigned /*flags*/, widget::CellPoint point) {
  const int row = HitTestRowIndex(point);
  if (row < 0 || static_cast<std::size_t>(row) >= model_.row_count()) return;
  drag_instrument_code(GetControl(), widget::cell_value_as_text(model_.get_row(row)[kTickerCode]));
}

void CMarketTickerListCtrl::SetMarketClock(MarketTimerImpl::Clock clock) {
  clock_ = std::make_unique<MarketTimerImpl>(std::move(clock));
}

// Marks a young trade's row with a background colour. Trade time and clock are both the market's
// local time, so their difference is the age in seconds. At exactly kRecentSeconds the mark is
// gone; a trade stamped ahead of the clock has a negative age and counts as recent.
void CMarketTickerListCtrl::NotifyItemMetrics(int record_index, int /*column_item_index*/,
                                              int /*child_index*/,
                                              widget::ReportItemMetrics& metrics) {
  if (record_index < 0 || static_cast<std::size_t>(record_index) >= model_.row_count()) return;
  const std::int64_t time =
      widget::cell_value_as_time(model_.get_row(record_index)[kTickerTime]).time;
  if (clock_->GetMarketNow(market_) - time >= kRecentSeconds) return;
  metrics.has_background = true;
  metrics.background = get_theme_color(kRecentlyChangedColor);
}

std::string CMarketTickerListCtrl::ShortNameOfMarket(int market) const {
  return MarketSettings::instance().find_market(market).get_short_name();
}

// Builds the menu afresh from the filter's present state, so its check marks and bounds are
// current at each opening. The result owns what the menu needs while it is open. Submenus are made
// with new because AppendSubMenu hands them to their parent.
std::unique_ptr<CMarketTickerListCtrl::Menu> CMarketTickerListCtrl::MakeMenu() {
  auto result = std::make_unique<Menu>();
  result->menu = std::make_unique<wxMenu>();
  wxMenu& menu = *result->menu;
  const MarketTickerSwitches& on = filter_.switches;
  const MarketTickerThresholds& bounds = filter_.thresholds;
  menu.Append(MenuId(kExport), "&Export...");
  menu.Append(MenuId(kPrint), "&Print...");
  menu.AppendSeparator();
  // Market 1 gets no item for married deals, yet the switch keeps its value and still counts in
  // PassesFilter.
  if (market_ == 0) {
    menu.AppendCheckItem(MenuId(kMarriedDeals), "Married Deals")->Check(on.married);
  }
  menu.AppendCheckItem(MenuId(kSignificantValue),
                       wxString::FromUTF8(format_text("Significant Value (>= %s K)",
                                                      format_number(bounds.value, 0))))
      ->Check(on.value);
  // Shown in shares, as the filter compares it: a threshold of 50 with a unit of 100 reads as
  // 5,000.
  menu.AppendCheckItem(
          MenuId(kSignificantVolume),
          wxString::FromUTF8(format_text(
              "Significant Volume (>= %s Shares)",
              format_number(static_cast<double>(filter_.market_unit) * bounds.volume, -1, false,
                            true))))
      ->Check(on.volume);
  const bool minimum = !is_zero(bounds.min_price);
  if (minimum) {
    menu.AppendSeparator();
    menu.AppendCheckItem(MenuId(kMinimumPrice), wxString::FromUTF8(format_text(
                                            "Minimum Price (>= $%s)", format_number(bounds.min_price, 3))))
        ->Check(on.min_price);
  }
  if (!is_zero(bounds.max_price)) {
    // The two price items share one separator, added here only if the minimum price has not added
    // it.
    if (!minimum) menu.AppendSeparator();
    menu.AppendCheckItem(MenuId(kMaximumPrice), wxString::FromUTF8(format_text(
                                            "Maximum Price (<= $%s)", format_number(bounds.max_price, 3))))
        ->Check(on.max_price);
  }
  menu.AppendSeparator();
  auto* markets = new wxMenu();
  markets->AppendCheckItem(MenuId(kFirstMarket), wxString::FromUTF8(ShortNameOfMarket(0)))->Check(market_ == 0);
  markets->AppendCheckItem(MenuId(kSecondMarket), wxString::FromUTF8(ShortNameOfMarket(1)))->Check(market_ == 1);
  menu.AppendSubMenu(markets,
                     wxString::FromUTF8("Market :" + ShortNameOfMarket(market_ != 0 ? 1 : 0)));

  auto* scope = new wxMenu();
  auto* all = new wxMenu();
  all->Append(MenuId(kAllCountersCommand), kAllCounters);
  all->Append(MenuId(kAllStocksCommand), kAllStocks);
  all->Append(MenuId(kAllWarrantsCommand), kAllWarrants);
  scope->AppendSubMenu(all, "All");
  scope->AppendSeparator();
  auto* channels = new wxMenu();
  wxMenuItem* placeholder = channels->Append(wxID_ANY, "(channels)");
  scope->AppendSubMenu(channels, "Channels");
  const MarketInfo market = MarketSettings::instance().find_market(market_);
  const std::string folder = qv::instrument_code_with_market(
      static_cast<qv::Market>(market_), market.get_code());
  // The button keeps a pointer to result->channels. The Menu is on the heap, so that address stays
  // valid when the unique_ptr is returned.
  result->channel_button = std::make_unique<CChannelControlButton>(
      *channels, placeholder, GetControl(), folder, &result->channels, MenuId(kChannelBase));
  result->channel_button->Fill();
  scope->AppendSeparator();
  auto* portfolio = new wxMenu();
  // OnMenuCommand takes the distance from kPortfolioBase as a position in the watchlist container,
  // so the ids must follow the container's order.
  fill_watchlist_menu(*portfolio, MenuId(kPortfolioBase), nullptr, false);
  scope->AppendSubMenu(portfolio, "Portfolio");
  menu.AppendSubMenu(scope, wxString::FromUTF8("Filter: " + filter_.scope));
  menu.AppendSeparator();
  auto* add = new wxMenu();
  fill_watchlist_menu(*add, MenuId(kAddToPortfolioBase), nullptr, true);
  menu.AppendSubMenu(add, "Add to Portfolio");
  return result;
}

// Fixed commands are handled in the switch, numbered ones by range below it. The bases must ascend
// from kChannelBase over kPortfolioBase to kAddToPortfolioBase, each range ending where the next
// begins. The row matters only for adding to a portfolio.
void CMarketTickerListCtrl::OnMenuCommand(int command, int row,
                                          const CChannelControlButton::ChannelList& channels) {
  MarketTickerSwitches& on = filter_.switches;
  switch (command) {
    case kExport: {
      widget::CReportCtrlExporter exporter(*this);
      exporter.ExportCsv("Intraday Market Ticker", false);
      return;
    }
    case kPrint:
      if (GetControl()) widget::CReportCtrlPrinter(*this).Print("Intraday Market Ticker");
      return;
    // The switches are not part of the server filter, so the kept trades already hold what a
    // switch turned on can reveal, and no new subscription is needed.
    case kMarriedDeals: on.married = !on.married; Refilter(); return;
    case kSignificantValue: on.value = !on.value; Refilter(); return;
    case kSignificantVolume: on.volume = !on.volume; Refilter(); return;
    case kMinimumPrice: on.min_price = !on.min_price; Refilter(); return;
    case kMaximumPrice: on.max_price = !on.max_price; Refilter(); return;
    case kFirstMarket:
    case kSecondMarket: {
      const int market = command == kFirstMarket ? 0 : 1;
      if (market == market_) return;
      // Detached before market_ changes: if "All Counters" were still attached, Attach would
      // return at once and the old market's subscription would go on. A channel chosen for the old
      // market is dropped by the new scope.
      DetachCode();
      market_ = market;
      AttachCode(kAllCounters);
      return;
    }
    case kAllCountersCommand:
    case kAllStocksCommand:
    case kAllWarrantsCommand: {
      const char* scope = command == kAllCountersCommand ? kAllCounters
                          : command == kAllStocksCommand ? kAllStocks
                                                         : kAllWarrants;
      // The "All" in force again makes no new subscription: only the filter
      // runs again.
      AttachCode(scope);
      Refilter();
      return;
    }
    default: break;
  }
  if (command >= kChannelBase && command < kPortfolioBase) {
    // The distance from the base is the index: kChannelBase + 2 is the third channel. An index
    // beyond the list is ignored.
    const auto i = static_cast<std::size_t>(command - kChannelBase);
    if (i < channels.size()) SetChannel(channels[i]);
    return;
  }
  const qv::channels::ChannelPtr watchlists =
      qv::channels::ChannelRepository::instance().find_channel(
          qv::channels::kWatchlistContainerCode);
  if (!watchlists) return;
  if (command >= kPortfolioBase && command < kAddToPortfolioBase) {
    const auto i = static_cast<std::size_t>(command - kPortfolioBase);
    if (i < watchlists->size()) SetChannel((*watchlists)[i]);
    return;
  }
  if (command >= kAddToPortfolioBase) {
    const auto i = static_cast<std::size_t>(command - kAddToPortfolioBase);
    // The row comes from the click and is -1 or out of range when no trade was hit; there is then
    // no code to add.
    if (i >= watchlists->size() || row < 0 || static_cast<std::size_t>(row) >= model_.row_count())
      return;
    auto watchlist = std::dynamic_pointer_cast<qv::channels::WatchlistChannel>((*watchlists)[i]);
    if (watchlist)
      qv::channels::add_codes_to_watchlist(
          *watchlist, widget::cell_value_as_text(model_.get_row(row)[kTickerCode]), {});
  }
}

// The same calls load and save. Each switch is its own default, so a missing key keeps the present
// value.
void CMarketTickerListCtrl::DoPropExchange(kit::PropExchange& outer, int mode) {
  std::unique_ptr<kit::PropExchange> px = outer.GetSection(kSettingsName);
  ReportCtrl::DoPropExchange(*px, mode);
  MarketTickerSwitches& on = filter_.switches;
  px->Exchange("ShowMarriedDeals", on.married, on.married);
  px->Exchange("ShowSignificantDeals", on.value, on.value);
  px->Exchange("ShowSignificantDeals2", on.volume, on.volume);
  px->Exchange("ShowSignificantDeals3", on.min_price, on.min_price);
  px->Exchange("ShowSignificantDeals4", on.max_price, on.max_price);
  // Loaded into a copy, so that market_ only ever takes 0 or 1: a stored 5 becomes 0.
  int market = market_;
  px->Exchange("MarketSelected", market, market_);
  if (px->IsLoading()) {
    market_ = market == 1 ? 1 : 0;
    std::string channel;
    px->Exchange("Channel", channel, "");
    // Must follow the market, because attaching the channel subscribes for market_. The Refilter
    // after it applies the loaded switches even if no channel was found.
    RestoreChannel(channel);
    Refilter();
    return;
  }
  // An "All" scope has no channel, so nothing is written under "Channel" for it.
  if (channel_) {
    std::string channel = channel_->code();
    px->Exchange("Channel", channel);
  }
}

void CMarketTickerListCtrl::RestoreChannel(const std::string& code) {
  if (SetChannel(qv::channels::ChannelRepository::instance().find_channel(code))) return;
  if (code.empty()) return;
  // The watchlists may not have arrived yet: the channel is looked up again
  // once they have.
  try {
    Run(std::make_unique<qv::channels::CTaskWatchlist>(std::deque<std::string>{code}));
  } catch (const std::exception& e) {
    // Logged and not passed on, so that loading the other settings still finishes.
    log_listviews_warning(std::string("The ticker cannot wait for its channel: ") + e.what());
  }
}

// Ends the wait begun in RestoreChannel; other tasks are ignored. If the channel is still not
// found, SetChannel returns false and the scope stays as it was.
void CMarketTickerListCtrl::OnTaskDone(std::unique_ptr<CTaskTemplate> task) {
  auto* wait = dynamic_cast<qv::channels::CTaskWatchlist*>(task.get());
  if (!wait || wait->get_codes().empty()) return;
  SetChannel(qv::channels::ChannelRepository::instance().find_channel(wait->get_codes().front()));
}

CMarketTickerWnd::~CMarketTickerWnd() = default;

bool CMarketTickerWnd::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                              const wxSize& size, long style) {
  if (!wxPanel::Create(parent, id, pos, size, style)) return false;
  if (!ticker_.Create(this, wxID_ANY, wxPoint(0, 0), size)) return false;
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  // The grid is the sizer's sole item and takes all the space, so it follows the panel's size.
  sizer->Add(ticker_.GetControl(), 1, wxEXPAND);
  SetSizer(sizer);
  return true;
}

// Menu choices, restored channels and changed options in the ticker now pass through the panel's
// attach_code and detach_code. The hooks capture the panel, so the ticker must not call them once
// the panel is gone.
void CMarketTickerPanel::on_window_created(CMarketTickerWnd& window) {
  window.GetTicker().SetCodeHooks([this](const std::string& code) { attach_code(code); },
                                  [this] { detach_code(); });
}

}  // namespace qv2
