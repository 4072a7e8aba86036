// The Intraday Market Ticker: a grid of one market's significant trades,
// newest first, with one time-and-sales subscription whose server filter
// selects married deals and large trades. Every delivered trade is kept, so
// switching a criterion, the scope ("All Counters", "All Stocks", "All
// Warrants") within the same subscription, or a channel's contents only
// re-filters. Trades younger than 32 seconds by the market's clock are
// tinted. Its right-click menu holds the export, print, criteria, market,
// scope and channel choices and "Add to Portfolio".
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/panel.h>

#include "qv_orbisk/channels/channel_object.h"
#include "qv_orbisk/common/background_task.h"
#include "qv_orbisk/common/ui/road_probe.h"
#include "qv_orbisk/datacache/market_clock.h"
#include "qv_orbisk/datacache/time_sales_group.h"
#include "qv_orbisk/listviews/channel_control_button.h"
#include "qv_orbisk/listviews/market_ticker.h"
#include "qv_orbisk/panels/ui/wnd_panel.h"
#include "qv_orbisk/widgets/ui/report_ctrl.h"

class wxMenu;

namespace qv2 {

class CMarketTickerListCtrl : public widget::ReportCtrl,
                              public TimeSalesMonitor,
                              public widget::ReportCellEventListener,
                              public widget::ReportMouseListener,
                              public qv::channels::ChannelListener,
                              public CMarketTickerListener,
                              public CAsyncRunner {
 public:
  static constexpr const char* kSettingsName = "MarketTickerCtrl";
  static constexpr auto kRefreshPeriod = std::chrono::milliseconds(16000);
  static constexpr std::int64_t kRecentSeconds = 32;
  enum Command : int {
    kExport = 40000,
    kPrint = 40001,
    kMarriedDeals = 40002,
    kSignificantValue = 40003,
    kSignificantVolume = 40004,
    kMinimumPrice = 40005,
    kMaximumPrice = 40006,
    kFirstMarket = 40007,
    kSecondMarket = 40008,
    kAllCountersCommand = 40009,
    kAllStocksCommand = 40010,
    kAllWarrantsCommand = 40011,
    kChannelBase = 42000,
    kPortfolioBase = 43000,
    kAddToPortfolioBase = 44000,
  };

  // The toolkit's menu ids stop below 32767: a menu entry's id is its
  // command less this.
  static constexpr int kMenuIdOffset = 20000;
  static constexpr int MenuId(int command) { return command - kMenuIdOffset; }

  // The right-click menu and what its choices need; the channel button
  // goes before the menu it fills.
  struct Menu {
    std::unique_ptr<wxMenu> menu;
    CChannelControlButton::ChannelList channels;
    std::unique_ptr<CChannelControlButton> channel_button;
  };

  CMarketTickerListCtrl();
  ~CMarketTickerListCtrl() override;

  bool OnInitControl() override;
  void Populate() override;

  // The observer part: the panel that holds the ticker attaches it through
  // these hooks, so that what it stores as its code is the ticker's scope.
  using AttachHook = std::function<void(const std::string& code)>;
  using DetachHook = std::function<void()>;
  void SetCodeHooks(AttachHook attach, DetachHook detach);
  void AttachCode(const std::string& code);
  void DetachCode();
  // What the hooks arrive at: an empty code, or the code attached now, is
  // ignored; another first detaches.
  void Attach(const std::string& code);
  void Detach();
  bool IsAttached() const { return attached_; }
  int SubscriptionCount() const { return subscriptions_; }
  const data_module::TimeSalesSubscription& GetSubscription() const { return subscription_; }

  void on_records(const_iterator first, const_iterator last, int kind) override;

  bool PassesFilter(const MarketTickerTrade& trade) const { return filter_.PassesFilter(trade); }
  void Refilter() { trades_.Refilter(); }
  bool SetChannel(const qv::channels::ChannelPtr& channel);

  void on_contents_changed(const qv::channels::CodeList& codes) override;
  void on_settings_changed() override;

  void on_cell_right_click(int row, int column) override;
  void on_cell_double_click(int row, int column) override;
  void on_row_enter(int row) override { on_cell_double_click(row, -1); }
  void on_left_button_down(unsigned flags, widget::CellPoint point) override;

  void NotifyItemMetrics(int record_index, int column_item_index, int child_index,
                         widget::ReportItemMetrics& metrics) override;

  std::unique_ptr<Menu> MakeMenu();
  // A chosen command (not a menu id); `row` is the clicked row (-1 for none).
  void OnMenuCommand(int command, int row, const CChannelControlButton::ChannelList& channels);

  // Section "MarketTickerCtrl": the grid, the five switches, the market and
  // the channel.
  void DoPropExchange(kit::PropExchange& px, int mode) override;

  int GetSelectedMarket() const { return market_; }
  const std::string& GetScope() const { return filter_.scope; }
  const MarketTickerSwitches& GetSwitches() const { return filter_.switches; }
  const MarketTickerThresholds& GetThresholds() const { return filter_.thresholds; }
  std::int64_t GetMarketUnit() const { return filter_.market_unit; }
  int GetVolumeDecimals() const { return *volume_decimals_; }
  const std::deque<MarketTickerTrade>& GetKeptTrades() const { return trades_.Kept(); }
  const widget::ReportDataModel& GetModel() const { return model_; }
  const qv::channels::ChannelPtr& GetChannel() const { return channel_; }
  // The clock of the tint (tests give a fixed one).
  void SetMarketClock(MarketTimerImpl::Clock clock);

 protected:
  void OnTaskDone(std::unique_ptr<CTaskTemplate> task) override;

 private:
  void SetupColumns();
  void ReleaseChannel();
  void ListenToChannel();
  void RestoreChannel(const std::string& code);
  std::string ShortNameOfMarket(int market) const;

  widget::ReportDataModel model_{kTickerCellCount};
  MarketTickerFilter filter_;
  MarketTickerTrades trades_{model_, filter_};
  std::shared_ptr<int> volume_decimals_ = std::make_shared<int>(-1);
  int market_ = 0;
  qv::channels::ChannelPtr channel_;
  std::unique_ptr<MarketTimerImpl> clock_;
  AttachHook attach_hook_;
  DetachHook detach_hook_;
  bool attached_ = false;
  bool subscribed_ = false;
  std::string attached_code_;
  int subscriptions_ = 0;
  data_module::TimeSalesSubscription subscription_;
  std::vector<MarketTickerTrade> batch_;  // reused per delivery
  qv2::RoadProbeRegistration probe_;
};

// The ticker as a panel's window.
class CMarketTickerWnd : public wxPanel {
 public:
  static constexpr PanelLinkRole kLinkRole = PanelLinkRole::kObserver;

  CMarketTickerWnd() = default;
  ~CMarketTickerWnd() override;
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);

  CMarketTickerListCtrl& GetTicker() { return ticker_; }
  void show_code(const std::string& code) { ticker_.Attach(code); }
  void clear_code() { ticker_.Detach(); }
  void DoPropExchange(kit::PropExchange& px, int mode) { ticker_.DoPropExchange(px, mode); }

 private:
  CMarketTickerListCtrl ticker_;
};

// The panel of type 29: the ticker's own scope choices go through the
// panel, which keeps the scope as its code.
class CMarketTickerPanel : public CWndPanel<CMarketTickerWnd> {
 public:
  using CWndPanel<CMarketTickerWnd>::CWndPanel;

 protected:
  void on_window_created(CMarketTickerWnd& window) override;
};

}  // namespace qv2
