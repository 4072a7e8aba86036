// The mini chart: a tiny intraday close line of one instrument, fed by its
// trades and folded into one-minute bars, yellow on dark grey. The line is a
// label (CMiniChartLabel), so it can also stand in a label row; the window
// (CMiniChartCtrl) receives the trades; qv2::CQvMiniChartCtrl follows the
// market index chosen for the summary bar.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/control.h>

#include "kit/wx/default_attributes.h"
#include "qv_orbisk/common/monitor_observer_adapter.h"
#include "qv_orbisk/datacache/time_sales_group.h"
#include "qv_orbisk/session/user_options.h"
#include "qv_orbisk/widgets/chart_data_provider.h"
#include "qv_orbisk/widgets/ui/labels.h"

namespace kit {
class OffscreenImage;
}

namespace widget {

class CMiniChartLabel : public LabelBase {
 public:
  // RGB(255, 255, 0) as 0x00BBGGRR.
  static constexpr std::uint32_t kLineColor = 0x0000FFFF;

  explicit CMiniChartLabel(std::shared_ptr<CChartDataProvider> series);
  // Draws the close line; the size is the rectangle's, whatever is drawn.
  wxSize paint(kit::Canvas& canvas, const wxRect& rect) override;

 private:
  std::shared_ptr<CChartDataProvider> series_;
  std::uint32_t line_color_ = kLineColor;
  std::vector<ChartPoint> points_;
};

class CMiniChartCtrl : public kit::CachedDefaultAttributes<wxControl>, public TimeSalesMonitor {
 public:
  // RGB(80, 80, 80).
  static constexpr std::uint32_t kBackground = 0x00505050;

  CMiniChartCtrl();
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = 0);

  // New trades (kind 0) and a complete set (3) go into the bars, market-order
  // trades (type 3) left out; an update or a removal of one trade (1, 2)
  // changes nothing. A complete set that still holds the newest trade shown
  // (the store's window moving on: its oldest went, new ones came) adds only
  // the trades after it, and the trades that left the store stay in the
  // bars; any other complete set starts the series afresh.
  void on_records(const_iterator first, const_iterator last, int kind) override;

  // The picture: the background, then the line over the whole rectangle.
  void Render(kit::Canvas& canvas, const wxRect& rect);
  const CChartDataProvider& series() const { return *series_; }
  // How often the window asked to be repainted.
  int repaint_requests() const { return repaint_requests_; }

 private:
  void OnPaint(wxPaintEvent& event);

  std::shared_ptr<CChartDataProvider> series_;
  // The newest trade in the series (its id and code), if any.
  std::optional<std::int64_t> newest_id_;
  std::string newest_code_;
  std::shared_ptr<CMiniChartLabel> label_;
  int repaint_requests_ = 0;
};

}  // namespace widget

// The mini chart subscribes the instrument's trades of every tick.
template <>
struct MonitorSubscription<widget::CMiniChartCtrl> {
  static void subscribe(const std::string& code, widget::CMiniChartCtrl& monitor);
  static void unsubscribe(widget::CMiniChartCtrl& monitor);
};

namespace qv2 {

// The mini chart of the main frame's toolbar: it shows the index chosen for
// the market summary bar and switches whenever that option changes.
class CQvMiniChartCtrl : public CodeObserverAdapter<widget::CMiniChartCtrl>,
                         public CMarketIndexListener {
 public:
  CQvMiniChartCtrl();
  ~CQvMiniChartCtrl() override;
  void on_market_index_changed() override;
};

}  // namespace qv2
