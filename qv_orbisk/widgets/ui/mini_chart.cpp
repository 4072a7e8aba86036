#include "qv_orbisk/widgets/ui/mini_chart.h"


#include <limits>

#include "kit/wx/canvas.h"
#include "qv_orbisk/common/ui/theme_colors.h"
#include "qv_orbisk/datacache/data_mediator.h"

namespace widget {
namespace {

// The trade type of market orders, shown "M" in the trade lists.
constexpr std::int32_t kMarketOrderTrade = 3;

}  // namespace

CMiniChartLabel::CMiniChartLabel(std::shared_ptr<CChartDataProvider> series)
    : series_(std::move(series)) {}

wxSize CMiniChartLabel::paint(kit::Canvas& canvas, const wxRect& rect) {
  close_line_points(*series_, rect.GetLeft(), rect.GetTop(), rect.GetWidth(), rect.GetHeight(),
                    points_);
  if (!points_.empty()) {
    std::vector<wxPoint> line;
    line.reserve(points_.size());
    for (const ChartPoint& p : points_) line.emplace_back(p.x, p.y);
    canvas.SetPen(colorref_to_colour(line_color_), 1);
    canvas.Polyline(line);
  }
  return rect.GetSize();
}

CMiniChartCtrl::CMiniChartCtrl()
    : series_(std::make_shared<CChartDataProvider>(60)),
      label_(std::make_shared<CMiniChartLabel>(series_)) {}

bool CMiniChartCtrl::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                            const wxSize& size, long style) {
  if (!wxControl::Create(parent, id, pos, size, style | wxBORDER_NONE)) return false;
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CMiniChartCtrl::OnPaint, this);
  return true;
}

void CMiniChartCtrl::Fold(const data_module::TimeSalesRecord& trade) {
  if (ticked_.size() == CChartDataProvider::kTickLimit) {
    ticked_.pop_front();
    trimmed_ = true;
  }
  ticked_.push_back(trade.type != kMarketOrderTrade);
  if (trade.type == kMarketOrderTrade) return;
  // Trade times are kept in the market's own wall-clock time (see
  // qv_orbisk/datacache/market_time.h): read as they stand, so that the
  // bars fall on the market's minutes whatever zone this computer is in.
  const double price = trade.priced() ? trade.price : std::numeric_limits<double>::quiet_NaN();
  series_->add_tick({ole_time_of_seconds(trade.time), price, price, price, price, trade.volume});
}

void CMiniChartCtrl::Repaint() {
  ++repaint_requests_;
  if (GetHandle()) Refresh(true);
}

void CMiniChartCtrl::on_records(const_iterator first, const_iterator last, int kind) {
  if (kind == data_module::kRecordUpdated || kind == data_module::kRecordDeleted) return;
  if (kind == data_module::kCompleteSet) {
    series_->clear();
    ticked_.clear();
    trimmed_ = false;
  }
  for (auto it = first; it != last; ++it) Fold(*it);
  Repaint();
}

void CMiniChartCtrl::on_oldest_dropped(const_iterator first, const_iterator last,
                                       std::size_t dropped) {
  const auto count = static_cast<std::size_t>(last - first);
  // A series that lost trades to its limit no longer lines up with the set.
  if (trimmed_ || dropped > ticked_.size() || count < ticked_.size() - dropped) {
    on_records(first, last, data_module::kCompleteSet);
    return;
  }
  std::size_t ticks = 0;
  for (std::size_t i = 0; i < dropped; ++i) ticks += ticked_[i] ? 1 : 0;
  ticked_.erase(ticked_.begin(), ticked_.begin() + static_cast<std::ptrdiff_t>(dropped));
  series_->drop_oldest_ticks(ticks);
  for (auto it = first + static_cast<std::ptrdiff_t>(ticked_.size()); it != last; ++it) Fold(*it);
  Repaint();
}

void CMiniChartCtrl::Render(kit::Canvas& canvas, const wxRect& rect) {
  canvas.FillRect(rect, colorref_to_colour(kBackground));
  label_->paint(canvas, rect);
}

void CMiniChartCtrl::OnPaint(wxPaintEvent&) {
  kit::WindowPaint paint(*this);
  Render(paint.canvas(), wxRect(GetClientSize()));
}

}  // namespace widget

void MonitorSubscription<widget::CMiniChartCtrl>::subscribe(const std::string& code,
                                                            widget::CMiniChartCtrl& monitor) {
  CDataMediator::instance().subscribe_time_sales(
      data_module::TimeSalesSubscription(code, DataCycle{TICK, 1}, {}, {}), monitor);
}

void MonitorSubscription<widget::CMiniChartCtrl>::unsubscribe(widget::CMiniChartCtrl& monitor) {
  CDataMediator::instance().unsubscribe_time_sales(monitor);
}

namespace qv2 {

CQvMiniChartCtrl::CQvMiniChartCtrl() { OptionManagerImpl::instance().attach(this); }

CQvMiniChartCtrl::~CQvMiniChartCtrl() { OptionManagerImpl::instance().detach(this); }

void CQvMiniChartCtrl::on_market_index_changed() {
  attach_code(OptionManagerImpl::instance().GetIndexCode());
}

}  // namespace qv2
