// The news grid: the news list's rows on a report grid, fed by the news
// group of the data cache from the moment the window exists until it goes.
// Items younger than five minutes by the market clock are tinted; a double
// click, Enter or Space opens the item's portal page (one news window for the
// process); a right click asks the owner for its toolbar menu.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "qv_orbisk/datacache/market_clock.h"
#include "qv_orbisk/datacache/news_group.h"
#include "qv_orbisk/widgets/news_list.h"
#include "qv_orbisk/widgets/ui/report_ctrl.h"

namespace widget {

class CNewsListCtrl : public ReportCtrl, public ReportCellEventListener, public NewsMonitor {
 public:
  static constexpr const char* kSettingsName = "NewsHeadlineList";
  static constexpr auto kRefreshPeriod = std::chrono::milliseconds(20000);
  // The string resource holding the key the list subscribes under.
  static constexpr int kSubscriptionKeyString = 1080;

  CNewsListCtrl();
  ~CNewsListCtrl() override;

  // Columns, sort (newest first), timer and the news subscription.
  bool OnInitControl() override;

  NewsList& News() { return news_; }
  const ReportDataModel& GetModel() const { return model_; }
  bool IsSubscribed() const { return subscribed_; }

  // The news group's deliveries.
  void on_records(const_iterator first, const_iterator last, int kind) override {
    news_.OnNews(first, last, kind);
  }

  void on_cell_right_click(int row, int column) override;
  void on_cell_double_click(int row, int column) override { OpenNewsItem(row, column); }
  void on_row_enter(int row) override { OpenNewsItem(row, 0); }
  // Opens the item the row shows; false for a row the grid does not hold or
  // a page that did not open.
  bool OpenNewsItem(int row, int column);

  // What a right click does (the frame shows its toolbar menu).
  void SetToolbarMenuHandler(std::function<void()> handler) { toolbar_menu_ = std::move(handler); }
  // The clock the freshness tint reads (tests give a fixed one).
  void SetMarketClock(MarketTimerImpl::Clock clock);

  // The market clock's time now, in the home market's time as the items' times.
  static std::int64_t NewsClockNow(const MarketTimerImpl& clock);
  // That time of the list's own clock.
  std::int64_t MarketNow() const { return NewsClockNow(*clock_); }
  // The freshness tint; no metrics listener is told.
  void NotifyItemMetrics(int record_index, int column_item_index, int child_index,
                         ReportItemMetrics& metrics) override;

 private:
  ReportDataModel model_{NewsList::kCellCount};
  NewsList news_{model_};
  std::unique_ptr<MarketTimerImpl> clock_;
  std::function<void()> toolbar_menu_;
  bool subscribed_ = false;
};

}  // namespace widget
