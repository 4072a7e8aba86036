// The market at a glance on the main frame's toolbar: the chosen index with
// its level, change and percentage, the market's value and volume, and the
// numbers of gainers, losers and unchanged instruments, live. It follows the
// index option (Singapore, Malaysia or Indonesia). Beside it, the gain/loss
// strip of a portfolio: its gain or loss, cost and proceeds in one currency.
#pragma once

#include <wx/control.h>

#include <string>
#include <vector>

#include "kit/wx/default_attributes.h"
#include "qv_orbisk/common/monitor_observer_adapter.h"
#include "qv_orbisk/common/serializable_ui.h"
#include "qv_orbisk/datacache/instrument_engine.h"
#include "qv_orbisk/datacache/reference_groups.h"
#include "qv_orbisk/panels/ui/tooltip_wnd.h"
#include "qv_orbisk/session/user_options.h"
#include "qv_orbisk/widgets/ui/labels.h"

namespace kit {
class Canvas;
}
class TransactionStatistics;

namespace qv2 {

class CMarketSummaryBar : public TooltipWndBase<kit::CachedDefaultAttributes<wxControl>>,
                          public CodeObserverAdapter<InstrumentMonitor>,
                          public widget::LabelContainer,
                          public RefreshableUI,
                          public MarketSummaryMonitor,
                          public CMarketIndexListener {
 public:
  enum Label { kIndex, kChange, kPercent, kValue, kVolume, kGainers, kLosers, kUnchanged };

  CMarketSummaryBar();
  ~CMarketSummaryBar() override;

  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

  // The index's record: level, change and percentage.
  void on_records(InstrumentMonitor::const_iterator first, InstrumentMonitor::const_iterator last,
                  int kind) override;
  // The market's summary: value, volume and the counts.
  void on_records(MarketSummaryMonitor::const_iterator first,
                  MarketSummaryMonitor::const_iterator last, int kind) override;
  void on_market_index_changed() override;
  void refresh() override;

  widget::TextLabel& label(int index) const {
    return static_cast<widget::TextLabel&>(*labels_.at(static_cast<std::size_t>(index)));
  }
  bool summary_subscribed() const { return summary_subscribed_; }
  // The width the labels need in the custom font (the toolbar's size).
  int PreferredWidth();
  void Render(kit::Canvas& canvas, const wxRect& rect);
  // Where each label was last laid out on the bar (an empty rectangle for
  // one that did not fit), the whole height of the bar.
  const std::vector<wxRect>& label_places() const { return places_; }

 protected:
  void attach(const std::string& code) override;
  void detach() override;

 private:
  // Sets a label's figure; whether it changed.
  bool SetValueText(int which, const std::string& text);
  bool SetChangeValue(int which, double value);
  // Measures again the labels of the `changed` bits (one a label) and asks
  // for the areas of those and of every label the new sizes moved: under
  // live data a record changes one or two figures of eight.
  void ShowChanged(unsigned changed);
  // Measures every label for a bar of `size`.
  void MeasureAll(wxSize size);
  // The labels' places by the kept sizes on a bar of the measured size.
  std::vector<wxRect> Places() const;

  bool summary_subscribed_ = false;
  // The labels' sizes, kept between paints, for the bar's size they were
  // measured on; stale when empty.
  std::vector<widget::LabelExtent> sizes_;
  wxSize measured_for_;
  std::vector<wxRect> places_;
};

// A portfolio's gain or loss, cost and proceeds in one currency; the
// portfolio's view hands it the statistics whenever the figures change.
class CPorfitLostSimpleControl : public TooltipWndBase<wxControl>, public widget::LabelContainer {
 public:
  enum Label { kGainLoss, kCost, kProceeds };

  CPorfitLostSimpleControl();

  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

  // Reads the open position and the realised result over the whole history
  // and shows them in `currency` by the option "PorfolioBarAlgo".
  void SetCurrency(TransactionStatistics& statistics, const std::string& currency);

  widget::TextLabel& label(int index) const {
    return static_cast<widget::TextLabel&>(*labels_.at(static_cast<std::size_t>(index)));
  }
  void Render(kit::Canvas& canvas, const wxRect& rect);
};

}  // namespace qv2
