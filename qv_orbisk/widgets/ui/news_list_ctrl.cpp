#include "qv_orbisk/widgets/ui/news_list_ctrl.h"

#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/common/theme_color_table.h"
#include "lib_qv_protocol/base/market.h"

namespace widget {

namespace {

// The colour role of recent changes.
constexpr int kRecentlyChangedColor = 16;

}  // namespace

std::int64_t CNewsListCtrl::NewsClockNow(const MarketTimerImpl& clock) {
  // Items carry the home market's time, as the news group reads them.
  return clock.GetMarketNow(qv::UNKNOWN_MARKET);
}

CNewsListCtrl::CNewsListCtrl()
    : ReportCtrl(kSettingsName), clock_(std::make_unique<MarketTimerImpl>()) {
  SetKeepFocusedRow(true);
}

CNewsListCtrl::~CNewsListCtrl() {
  if (subscribed_) CDataMediator::instance().unsubscribe_news(*this);
  model_.remove_listener(this);
}

// Source and Time are wider than 100 pixels so that the longest
// source label and the time with its year show whole.
bool CNewsListCtrl::OnInitControl() {
  // A failed subscription leaves the list empty; nothing is reported.
  subscribed_ =
      CDataMediator::instance().subscribe_news(kit::LoadResourceString(kSubscriptionKeyString), *this);
  AddColumn(ReportColumn(std::make_unique<CTextRecordItem>(), NewsList::kSource, "Source", 215),
            kAlignLeft, false);
  AddColumn(ReportColumn(std::make_unique<CTimeRecordItem>("%H:%M:%S %d/%m/%y"), NewsList::kTime,
                         "Time", 130),
            kAlignLeft, false);
  AddColumn(ReportColumn(std::make_unique<CTextRecordItem>(), NewsList::kHeadline, "Headline", 400,
                         true, -1, false),
            kAlignLeft, false);
  AddColumn(ReportColumn(std::make_unique<CTextRecordItem>(), NewsList::kRelated, "Related Stock",
                         150, true, -1, false, false),
            kAlignLeft, false);
  model_.add_listener(this);
  ReportCellEventListener* cells = this;
  attach(cells);
  if (kit::ReportControl* control = GetControl()) {
    control->SetSortOrder({{NewsList::kTime, false}});
    control->SetLabel("News");
  }
  StartRefreshTimer(kRefreshPeriod);
  SetKeepSelection(false);
  CaptureColumnLayout();
  return true;
}

void CNewsListCtrl::on_cell_right_click(int /*row*/, int /*column*/) {
  if (toolbar_menu_) toolbar_menu_();
}

bool CNewsListCtrl::OpenNewsItem(int row, int /*column*/) {
  const std::optional<NewsLink> link = news_.LinkOfRow(row);
  return link && NewsOpener::instance().Open(*link);
}

void CNewsListCtrl::SetMarketClock(MarketTimerImpl::Clock clock) {
  clock_ = std::make_unique<MarketTimerImpl>(std::move(clock));
}

void CNewsListCtrl::NotifyItemMetrics(int record_index, int /*column_item_index*/,
                                      int /*child_index*/, ReportItemMetrics& metrics) {
  if (record_index < 0 || static_cast<std::size_t>(record_index) >= model_.row_count()) return;
  const CTime time = cell_value_as_time(model_.get_row(record_index)[NewsList::kTime]);
  if (!NewsList::IsFresh(NewsClockNow(*clock_), time.time)) return;
  metrics.has_background = true;
  metrics.background = get_theme_color(kRecentlyChangedColor);
}

}  // namespace widget
