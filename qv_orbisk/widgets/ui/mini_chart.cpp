/*
 * Turns a stream of trades into a small close line. on_records puts the trades into a series that
 * the control shares with its label, and painting fills the background and lets the label read the
 * series afresh. The control remembers the last trade it handled, so a repeated complete set adds
 * only what is new. The index variant changes its instrument through attach_code when the option
 * changes.
 */
#include "qv_orbisk/widgets/ui/mini_chart.h"

#include <iterator>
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

// Bars of 60 seconds. series_ is declared before label_, so it exists when the label takes its
// share.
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

void CMiniChartCtrl::on_records(const_iterator first, const_iterator last, int kind) {
  if (kind == data_module::kRecordUpdated || kind == data_module::kRecordDeleted) return;
  if (kind == data_module::kCompleteSet) {
    const auto after = newest_id_ ? data_module::trades_after_applied(first, last, *newest_id_)
                                  : std::nullopt;
    // The id alone is not enough, since another instrument may use the same one. If trade 5 was
    // the last handled and the set holds 3 to 7, only 6 and 7 are added.
    if (after && std::prev(*after)->code == newest_code_) {
      // The same set again, or one that only lost its oldest: nothing to show.
      if (*after == last) return;
      first = *after;
    } else {
      series_->clear();
      // newest_code_ can stay as it is, because it is read only when newest_id_ is set.
      newest_id_.reset();
    }
  }
  for (auto it = first; it != last; ++it) {
    if (it->type == kMarketOrderTrade) continue;
    // Trade times are kept in the market's own wall-clock time (see
    // qv_orbisk/datacache/market_time.h): read as they stand, so that the
    // bars fall on the market's minutes whatever zone this computer is in.
    const double price = it->priced() ? it->price : std::numeric_limits<double>::quiet_NaN();
    // One trade serves as open, high, low and close. A missing price goes in as NaN, since 0 would
    // pull the bar's low and the line down.
    series_->add_tick({ole_time_of_seconds(it->time), price, price, price, price, it->volume});
  }
  if (first != last) {
    // The last trade is remembered even if it was a market order left out of the bars, so this
    // marks what was handled, not what was drawn.
    newest_id_ = std::prev(last)->id;
    newest_code_ = std::prev(last)->code;
  }
  ++repaint_requests_;
  // Trades may arrive before Create; the series then fills without a window to refresh.
  if (GetHandle()) Refresh(true);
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

// The manager was given this object's pointer, which must not outlive it there.
CQvMiniChartCtrl::~CQvMiniChartCtrl() { OptionManagerImpl::instance().detach(this); }

void CQvMiniChartCtrl::on_market_index_changed() {
  // The old index's bars go when the new one's complete set arrives, as on_records finds another
  // code in it.
  attach_code(OptionManagerImpl::instance().GetIndexCode());
}

}  // namespace qv2
