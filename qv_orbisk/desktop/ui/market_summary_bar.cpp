/*
 * Shows two strips of labels: one with an index and its market's figures, the other with gain or
 * loss, cost and proceeds. Instrument and market summary records reach the first strip through two
 * on_records overloads, which write the new values into the labels and gather a bit mask of those
 * that changed. ShowChanged turns the mask into repaints of the affected rectangles, relying on
 * sizes and places measured for one client size; Render uses the same sizes and measures again
 * when they no longer fit. The second strip has no such cache: SetCurrency fills it and repaints
 * it whole.
 */
#include "qv_orbisk/desktop/ui/market_summary_bar.h"

#include <wx/settings.h>

#include "kit/wx/canvas.h"
#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/common/theme_color_table.h"
#include "qv_orbisk/common/ui/auto_font.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/desktop/market_summary.h"
#include "qv_orbisk/portfolio/transaction_statistics.h"
#include "qv_orbisk/session/appearance_manager.h"
#include "qv_orbisk/widgets/label_layout.h"

namespace qv2 {
namespace {

// Every label in the appearance's custom font, bold, centred in the bar.
void UseBarFont(widget::TextLabel& label) {
  // An empty setting and a text that does not parse both fall back to the system's GUI font. Bold
  // is applied afterwards, so it holds for either font.
  std::string description;
  CAppearanceManagerImpl::instance().GetCustomFont(description);
  CAutoFont custom;
  wxFont font = description.empty() || !custom.FromText(description)
                    ? wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT)
                    : custom.Font();
  font.SetWeight(wxFONTWEIGHT_BOLD);
  label.SetFont(font);
  label.vertical_centre = true;
}

// Both bars: a borderless control painted buffered on the button face.
template <class Bar>
bool CreateLabelBar(Bar& bar, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                    const wxSize& size) {
  // With this style the system does not erase the background before painting, so Render has to
  // fill the whole rectangle itself. It is set before the window exists so that the first paint
  // already follows it.
  bar.SetBackgroundStyle(wxBG_STYLE_PAINT);
  // The base class is named because each bar has a Create of its own, and that one calls this
  // function.
  if (!bar.wxControl::Create(parent, id, pos, size, wxBORDER_NONE | wxCLIP_CHILDREN)) return false;
  bar.Bind(wxEVT_PAINT, [&bar](wxPaintEvent&) {
    kit::WindowPaint paint(bar);
    bar.Render(paint.canvas(), wxRect(bar.GetClientSize()));
  });
  // A new width spreads the labels differently, so the whole bar is painted again. Skip lets the
  // other size handlers run too.
  bar.Bind(wxEVT_SIZE, [&bar](wxSizeEvent& event) {
    bar.Refresh(false);
    event.Skip();
  });
  return true;
}

void RenderLabels(kit::Canvas& canvas, const wxRect& rect, widget::LabelContainer& labels) {
  canvas.FillRect(rect, wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
  labels.draw_labels_default(canvas, rect);
}

}  // namespace

// The order of adding must match the label constants, which serve both as positions in labels_ and
// as bit numbers in the change mask. The font loop casts without a check, so a label added here
// must derive from TextLabel.
CMarketSummaryBar::CMarketSummaryBar() {
  AddLabel(std::make_shared<widget::TextLabel>(OptionManagerImpl::instance().GetIndexName() + ":"));
  AddLabel(std::make_shared<widget::ArrowChangeLabel>(2));
  AddLabel(std::make_shared<widget::PercentageArrowChangeLabel>(2));
  for (const char* caption : {"Val:", "Vol:", "G:", "L:", "U:"})
    AddLabel(std::make_shared<widget::TextLabel>(caption));
  for (const widget::LabelPtr& label : labels_) UseBarFont(static_cast<widget::TextLabel&>(*label));
  refresh();
  // Comes last because a notice from the manager leads to on_market_index_changed, which needs the
  // labels in place.
  OptionManagerImpl::instance().attach(this);
}

CMarketSummaryBar::~CMarketSummaryBar() {
  OptionManagerImpl::instance().detach(this);
  if (summary_subscribed_) CDataMediator::instance().unsubscribe_market_summary(*this);
}

bool CMarketSummaryBar::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                               const wxSize& size) {
  return CreateLabelBar(*this, parent, id, pos, size);
}

// One code feeds two subscriptions: the adapter follows the instrument, and the mediator follows
// the summary of the market that the code belongs to. The flag tells the destructor whether there
// is a summary subscription to end.
void CMarketSummaryBar::attach(const std::string& code) {
  CodeObserverAdapter<InstrumentMonitor>::attach(code);
  summary_subscribed_ = CDataMediator::instance().subscribe_market_summary(
      qv::market_of_instrument(code), *this);
}

void CMarketSummaryBar::detach() {
  CodeObserverAdapter<InstrumentMonitor>::detach();
  CDataMediator::instance().unsubscribe_market_summary(*this);
  summary_subscribed_ = false;
}

// Deletions, and batches of any size but one, leave the bar as it is. Each setter reports whether
// its label changed, and that sets the label's bit: an index going from 3456.781 to 3456.784 gives
// the same two-decimal text, so its bit stays clear.
void CMarketSummaryBar::on_records(InstrumentMonitor::const_iterator first,
                                   InstrumentMonitor::const_iterator last, int kind) {
  if (kind == data_module::kRecordDeleted || std::distance(first, last) != 1) return;
  unsigned changed = SetValueText(kIndex, format_number(first->last_price, 2)) ? 1u << kIndex : 0;
  if (SetChangeValue(kChange, first->change)) changed |= 1u << kChange;
  if (SetChangeValue(kPercent, index_change_percent(first->change, first->prev_close)))
    changed |= 1u << kPercent;
  ShowChanged(changed);
}

void CMarketSummaryBar::on_records(MarketSummaryMonitor::const_iterator first,
                                   MarketSummaryMonitor::const_iterator last, int kind) {
  if (kind == data_module::kRecordDeleted || std::distance(first, last) != 1) return;
  const MarketSummaryTexts texts = market_summary_texts(*first);
  // The pairs point into texts, which has to live until the loop is done.
  const std::pair<int, const std::string*> figures[] = {{kValue, &texts.value},
                                                        {kVolume, &texts.volume},
                                                        {kGainers, &texts.gainers},
                                                        {kLosers, &texts.losers},
                                                        {kUnchanged, &texts.unchanged}};
  unsigned changed = 0;
  for (const auto& [which, text] : figures) {
    if (SetValueText(which, *text)) changed |= 1u << which;
  }
  ShowChanged(changed);
}

// Under live data most records change no text the bar shows (the value and
// volume are rounded); the bar, and the toolbar and frame under it, are
// painted again only where one does.
bool CMarketSummaryBar::SetValueText(int which, const std::string& text) {
  std::string& shown = label(which).value_text;
  if (shown == text) return false;
  shown = text;
  return true;
}

// Compares the number itself and not a formatted text, so even a tiny difference counts as a
// change.
bool CMarketSummaryBar::SetChangeValue(int which, double value) {
  double& shown = label(which).change_value;
  if (shown == value) return false;
  shown = value;
  return true;
}

void CMarketSummaryBar::on_market_index_changed() {
  label(kIndex).caption = OptionManagerImpl::instance().GetIndexName() + ":";
  attach_code(OptionManagerImpl::instance().GetIndexCode());
  // The caption's width may have changed. An empty list no longer matches labels_ in length, which
  // makes the next ShowChanged or Render measure everything.
  sizes_.clear();
  if (GetHandle()) Refresh(true);
}

// Takes the gainers' and losers' colours from the theme and drops the measured sizes. It asks for
// no repaint, so the new colours appear with the next one.
void CMarketSummaryBar::refresh() {
  label(kGainers).text_color = static_cast<std::int32_t>(get_theme_color(kThemeColorPriceUp));
  label(kLosers).text_color = static_cast<std::int32_t>(get_theme_color(kThemeColorPriceDown));
  sizes_.clear();
}

// The order matters: Places works from sizes_ and measured_for_, so both must be set before it is
// called.
void CMarketSummaryBar::MeasureAll(wxSize size) {
  measure_labels(labels_, wxRect(size), sizes_);
  measured_for_ = size;
  places_ = Places();
}

std::vector<wxRect> CMarketSummaryBar::Places() const {
  const widget::LabelBox box{0, 0, measured_for_.GetWidth(), measured_for_.GetHeight()};
  const widget::LabelRowLayout layout = widget::lay_out_label_row(sizes_, box, widget::kLabelsJustify);
  // Labels the layout does not draw keep an empty rectangle, which ShowChanged takes as nothing to
  // repaint. The others span the bar's full height.
  std::vector<wxRect> places(labels_.size());
  for (int i = 0; i < layout.drawn(); ++i) {
    const auto k = static_cast<std::size_t>(i);
    places[k] = wxRect(layout.origins[k].x, 0, sizes_[k].width, measured_for_.GetHeight());
  }
  return places;
}

void CMarketSummaryBar::ShowChanged(unsigned changed) {
  // Without a window the labels already hold their new values, and the first paint shows them.
  if (!changed || !GetHandle()) return;
  const wxSize size = GetClientSize();
  // With sizes missing or made for another client size there are no usable old places to compare
  // with, so everything is measured and painted.
  if (sizes_.size() != labels_.size() || measured_for_ != size) {
    MeasureAll(size);
    Refresh(false);
    return;
  }
  widget::LabelList remeasured;
  for (std::size_t i = 0; i < labels_.size(); ++i) {
    if (changed & (1u << i)) remeasured.push_back(labels_[i]);
  }
  std::vector<widget::LabelExtent> measured;
  measure_labels(remeasured, wxRect(size), measured);
  // The new extents lie packed in label order, and k steps only on a set bit. With bits 1 and 3
  // set, measured[0] goes to sizes_[1] and measured[1] to sizes_[3].
  for (std::size_t i = 0, k = 0; i < labels_.size(); ++i) {
    if (changed & (1u << i)) sizes_[i] = measured[k++];
  }
  // All places are worked out again, since one label's new width can shift its unchanged
  // neighbours.
  std::vector<wxRect> places = Places();
  // A label's old and new places: what it showed goes, what it shows comes;
  // the gaps between the labels stay background.
  for (std::size_t i = 0; i < places.size(); ++i) {
    const wxRect& before = places_[i];
    const wxRect& after = places[i];
    // A label is skipped only if it neither changed nor moved. One that changed but stayed put is
    // refreshed once, through its old rectangle.
    if (!(changed & (1u << i)) && before == after) continue;
    if (!before.IsEmpty()) RefreshRect(before, false);
    if (!after.IsEmpty() && after != before) RefreshRect(after, false);
  }
  // Stored only after the loop, which needs the old places until its end.
  places_ = std::move(places);
}

// Puts sample values into the live labels, measures them and then restores the real ones. The
// extents go to a local list, so the cached sizes_ still describe what is on screen. The copies in
// kept must stand in the order of the constants, as the restoring loop uses these as indexes.
int CMarketSummaryBar::PreferredWidth() {
  // Measured with figures as wide as a busy market gives, then the bar's own.
  const widget::TextLabel kept[] = {label(kIndex), label(kChange), label(kPercent), label(kValue),
                                    label(kVolume), label(kGainers), label(kLosers),
                                    label(kUnchanged)};
  label(kIndex).value_text = "99,999.99";
  label(kChange).change_value = -999.99;
  label(kPercent).change_value = -99.99;
  label(kValue).value_text = "999.9B";
  label(kVolume).value_text = "99999.9M";
  for (const int count : {kGainers, kLosers, kUnchanged}) label(count).value_text = "9999";
  std::vector<widget::LabelExtent> sizes;
  measure_labels(labels_, wxRect(0, 0, 4000, 20), sizes);
  for (int i = kIndex; i <= kUnchanged; ++i) {
    label(i).value_text = kept[i].value_text;
    label(i).change_value = kept[i].change_value;
  }
  // The labels with the layout's least gap between them.
  int width = 0;
  // The gap is added for the last label as well, so eight labels add 64 to the sum of their
  // widths.
  for (const widget::LabelExtent& size : sizes) width += size.width + 8;
  return width;
}

// Measuring here also renews places_, so the next ShowChanged compares with what this paint put on
// the bar.
void CMarketSummaryBar::Render(kit::Canvas& canvas, const wxRect& rect) {
  // The sizes measured when the figures changed serve the paint.
  if (sizes_.size() != labels_.size() || measured_for_ != rect.GetSize()) MeasureAll(rect.GetSize());
  canvas.FillRect(rect, wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
  draw_measured(canvas, rect, labels_, sizes_, widget::kLabelsJustify);
}

// ---- The gain/loss strip ------------------------------------------------------

CPorfitLostSimpleControl::CPorfitLostSimpleControl() {
  // The captions naming SGD are starting texts; SetCurrency replaces all three.
  auto gain = std::make_shared<widget::ChangeLabel>("Gain/Loss(SGD):");
  gain->precision = 2;
  AddLabel(gain);
  AddLabel(std::make_shared<widget::TextLabel>("Cost(SGD):"));
  AddLabel(std::make_shared<widget::TextLabel>("Proceeds(SGD):"));
  for (const widget::LabelPtr& label : labels_) UseBarFont(static_cast<widget::TextLabel&>(*label));
}

bool CPorfitLostSimpleControl::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                      const wxSize& size) {
  return CreateLabelBar(*this, parent, id, pos, size);
}

// Combines open and realised positions over the whole time range, by the algorithm chosen in the
// options. Captions come with the figures, so both change together. Cost and proceeds are shown
// without decimals, and a missing rate is passed along from either group.
void CPorfitLostSimpleControl::SetCurrency(TransactionStatistics& statistics,
                                           const std::string& currency) {
  const TimeRange whole = make_whole_time_range();
  // Copied at once: each read may compute again and move the other.
  const StatisticsGroup open = statistics.GetOpenPosition(whole);
  const StatisticsGroup realised = statistics.GetRealized(whole);
  const GainLossFigures figures = gain_loss_figures(
      OptionManagerImpl::instance().GetPorfolioBarAlgo(),
      {open.cost, open.value, open.gain, open.rate_missing},
      {realised.cost, realised.value, realised.gain, realised.rate_missing}, currency);
  label(kGainLoss).caption = figures.gain_caption;
  label(kGainLoss).change_value = figures.gain;
  label(kCost).caption = figures.cost_caption;
  label(kCost).value_text = format_number(figures.cost, 0);
  label(kProceeds).caption = figures.proceeds_caption;
  // Unconverted proceeds are unknown, never a one-to-one or zero figure.
  label(kProceeds).value_text = figures.unconverted ? "-" : format_number(figures.proceeds, 0);
  if (GetHandle()) Refresh(true);
}

void CPorfitLostSimpleControl::Render(kit::Canvas& canvas, const wxRect& rect) {
  RenderLabels(canvas, rect, *this);
}

}  // namespace qv2
