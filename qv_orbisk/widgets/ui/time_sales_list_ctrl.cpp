/*
 * Shows the trades of one instrument in a report, with up to two summary bars in a strip.
 * Attaching a code sets up the book, then subscribes to the trades and, if its bar is on, the
 * statistics. Incoming records go through the book, which decides whether the rows must be filled
 * again or only the strip redrawn; statistics touch only the strip. The book also supplies cell
 * metrics and the boxes the bars are drawn from. Menu commands and stored settings change the same
 * few flags, which are then applied to the control and the subscription.
 */
#include "qv_orbisk/widgets/ui/time_sales_list_ctrl.h"

#include <cmath>

#include <wx/menu.h>

#include "kit/prop_exchange.h"
#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/datacache/instrument.h"
#include "qv_orbisk/datacache/instrument_engine.h"
#include "qv_orbisk/session/user_options.h"
#include "qv_orbisk/session/user_privileges.h"
#include "qv_orbisk/widgets/ui/header_menu_popup.h"
#include "qv_orbisk/widgets/ui/report_exporter.h"
#include "qv_orbisk/widgets/ui/report_printer.h"

namespace widget {

namespace {

constexpr int kStatisticFields[] = {82, 83, 70, 47};  // high, low, change, reference

MenuEntry Separator() { return MenuEntry{}; }

}  // namespace

// The bars start from the user's options, and settings loaded in DoPropExchange may replace the
// two show flags. The threshold menu reads and writes the book through callbacks, so the book
// stays the one place that holds the threshold; the control is checked there because the menu can
// exist before it.
CTimeSalesListCtrl::CTimeSalesListCtrl()
    : ReportCtrl("TimeSalesList"),
      summary_bar_(OptionManagerImpl::instance().IsEnableTSSummaryBar()),
      statistic_bar_(OptionManagerImpl::instance().IsEnableTSStatisticBar()),
      coloured_bars_(OptionManagerImpl::instance().IsEnableTSBkgndCol()),
      threshold_menu_(
          kFirstMark, kGreaterThan, [this] { return book_.threshold(); },
          [this](int threshold) {
            book_.set_threshold(threshold);
            if (kit::ReportControl* c = GetControl()) c->RedrawControl();
          }) {}

CTimeSalesListCtrl::~CTimeSalesListCtrl() {
  // Both the probe and the strip painter hold a pointer to this list, so they are dropped before
  // its members go.
  probe_ = qv2::RoadProbeRegistration();
  if (kit::ReportControl* c = GetControl()) c->strip_painter = nullptr;
}

bool CTimeSalesListCtrl::OnInitControl() {
  kit::ReportControl& c = *GetControl();
  c.SetLabel(kTitle);
  TimeSalesBook::AddColumns(*this);
  ReportCtrlBase::attach(static_cast<ReportCellEventListener*>(this));
  ReportCtrlBase::attach(static_cast<ReportMouseListener*>(this));
  StartRefreshTimer(std::chrono::milliseconds(10000));
  // The columns must have been added by now, since this captures their layout and the next line
  // loads a view over it.
  CaptureColumnLayout();
  LoadTemplateView(0, true);
  SetKeepFocusedRow(auto_scroll_);
  SetKeepSelection(false);
  c.strip_painter = [this](kit::Canvas& canvas, const wxRect& strip) { DrawBars(canvas, strip); };
  // A click on Date ascending sorts the trades of one day by their running
  // total too, so that trades of the same second keep their order.
  c.on_sort_changed = [this] {
    kit::ReportControl& control = *GetControl();
    std::vector<kit::ReportSortKey> sort = control.GetSortOrder();
    const kit::ReportColumnInfo* first = control.GetColumn(0);
    auto has = [&](int item) {
      return std::find_if(sort.begin(), sort.end(),
                          [item](const kit::ReportSortKey& k) { return k.item == item; });
    };
    // With the first column ascending and no running total in the order, {first} becomes {first,
    // total}. If the total is already a key, whatever its direction, nothing is added, so it can't
    // appear twice.
    if (first && has(first->item) != sort.end() && has(first->item)->ascending &&
        has(TimeSalesBook::kTotal) == sort.end()) {
      sort.push_back({TimeSalesBook::kTotal, true});
      control.SetSortOrder(std::move(sort));
    }
    // The rows are filled again after any sort change, not only when the second key was added.
    Populate();
  };
  return true;
}

// The steps build on each other: the book learns the instrument's units before trades are
// subscribed, and shown_code_ is set before QueryStatistic and AddProbe use it. The batch count
// goes back to 0, so data of the instrument shown before doesn't count as this one's.
void CTimeSalesListCtrl::attach(const std::string& code) {
  book_.clear_sub_trades();
  const int market = static_cast<int>(qv::market_of_instrument(code));
  batches_ = 0;
  if (!UserPrivileges::instance().CanAccessMarket(market)) {
    // Without the right the list stays empty and asks for nothing.
    CDataMediator::instance().unsubscribe_time_sales(monitor());
    GetWindowBackend().RemoveAllRecords();
    book_.Reset();
    Populate();
    return;
  }
  shown_code_ = code;
  const Instrument instrument = CDataMediator::instance().instrument_engine().get_instrument(code);
  const double scale = price_scale(instrument);
  // The decimals are the whole powers of ten in the scale: 100 gives 2, and 250 also gives 2. A
  // scale below 1 would give a negative logarithm or none at all, so it counts as no decimals.
  const int price_decimals = scale >= 1 ? static_cast<int>(std::floor(std::log10(scale))) : 0;
  book_.SetInstrument(market, instrument.lot_unit, price_decimals,
                      UserPrivileges::GetDepthMode(market, instrument.board_lot));
  MonitorSubscription<TimeSalesMonitor>::subscribe(code, monitor());
  QueryStatistic();
  AddProbe();
}

// With the code empty, switching the statistic bar on later cancels instead of subscribing for an
// instrument no longer shown.
void CTimeSalesListCtrl::detach() {
  statistic_.Cancel();
  shown_code_.clear();
}

void CTimeSalesListCtrl::AddProbe() {
  if (!GetControl()) return;
  // The first function says whether the list is ready, the second describes it. Ready needs a
  // batch of trades, rows and a visible strip, and then a trade opened up.
  probe_ = qv2::AddRoadProbe({"time-sales",
                              [this] {
                                kit::ReportControl* c = GetControl();
                                if (!c || batches_ == 0 || c->GetRowCount() == 0 ||
                                    c->GetStripHeight() == 0) {
                                  return false;
                                }
                                // The run shows a trade opened up to its sub-trades, as a user
                                // would click one open.
                                for (int r = 0; r < c->GetRecordCount(); ++r) {
                                  kit::ReportRecord& record = c->GetRecord(r);
                                  if (!record.HasChildren()) continue;
                                  // Expanding asks for a repaint, so the probe normally answers
                                  // false on this call and true on a later one, when the open
                                  // trade has been drawn. Only the first record with children is
                                  // opened; if none has any, the list is not ready.
                                  if (!record.IsExpanded()) c->Expand(record, true);
                                  return !c->IsRepaintPending();
                                }
                                return false;
                              },
                              [this] {
                                const kit::ReportControl* c = GetControl();
                                return "time and sales " + shown_code_ + ": " +
                                       std::to_string(c ? c->GetRecordCount() : 0) + " rows";
                              },
                              GetControl()});
}

// Brings the subscription in line with the bar flag and the shown code. It can be called after any
// change to either, as it subscribes only when both are there and cancels otherwise; the strip is
// refreshed in both cases.
void CTimeSalesListCtrl::QueryStatistic() {
  if (statistic_bar_ && !shown_code_.empty()) {
    statistic_.Subscribe(shown_code_, kStatisticFields);
  } else {
    statistic_.Cancel();
  }
  UpdateStrip();
}

// Only numbers get through ReadFields, so a field that arrives as other text leaves the book's
// value as it was.
void CTimeSalesListCtrl::OnStatisticResult(const qv::AsyncQueryResult& result) {
  StatisticSubscription::ReadFields(
      result, [this](int field, double value) { book_.SetStatisticField(field, value); });
  UpdateStrip();
}

void CTimeSalesListCtrl::on_records(TimeSalesMonitor::const_iterator first,
                                    TimeSalesMonitor::const_iterator last, int kind) {
  // False from the book means that the rows can stay as they are; the totals may still have
  // changed, so the strip is redrawn.
  if (!book_.OnData(first, last, kind, GetWindowBackend())) {
    UpdateStrip();
    return;
  }
  // Only the kBatch kind counts, which is what the probe waits for; other kinds still fill the
  // rows.
  if (kind == TimeSalesBook::kBatch) ++batches_;
  OnColumnsChanged();
  Populate();
}

void CTimeSalesListCtrl::Populate() {
  kit::ReportControl* c = GetControl();
  // With auto scroll no row keeps the focus, so the newest trade shows on top.
  if (c && auto_scroll_) c->SetFocusedRow(-1);
  ReportCtrl::Populate();
  UpdateStrip();
}

void CTimeSalesListCtrl::OnColumnsChanged() {
  // The expanders sit in the first column shown, whichever it is.
  if (kit::ReportControl* c = GetControl()) c->SetTreeColumn(-1);
}

// The strip has one bar for each flag that is on, but none until there is volume: with both on it
// is 2 bars, and with a cumulative volume of 0 it is none.
void CTimeSalesListCtrl::UpdateStrip() {
  kit::ReportControl* c = GetControl();
  if (!c) return;
  const int bars = book_.cumulative_volume() > 0 ? int(summary_bar_) + int(statistic_bar_) : 0;
  c->SetStripBars(bars);
  c->RedrawStrip();
}

void CTimeSalesListCtrl::DrawBars(kit::Canvas& canvas, const wxRect& strip) {
  kit::ReportControl* c = GetControl();
  if (!c || book_.cumulative_volume() <= 0) return;
  const double scale = c->GetDPIScaleFactor();
  const wxFont& font = c->GetGridFont();
  canvas.SetFont(font, *wxBLACK);
  auto width = [&canvas](const std::string& text) { return canvas.TextExtent(text).GetWidth(); };
  // Adding 0.5 rounds to the nearest pixel: at a scale of 1.33 the least width is 26.6, which
  // becomes 27.
  const int least = static_cast<int>(20 * scale + 0.5);
  const wxColour frame = c->GetColours().grid_line;
  const int shown = int(summary_bar_) + int(statistic_bar_);
  // This check also guards the division below, since both bars may be off when a paint arrives.
  if (shown == 0) return;
  // Whole-number division: a strip 41 high with two bars gives 20 each and leaves one row over.
  const int height = strip.height / shown;
  int y = strip.y;
  // Draws one bar from left to right, then moves y down for the next, so the order of the calls
  // decides which bar is on top.
  auto draw = [&](const std::vector<TimeSalesBook::Box>& boxes) {
    int x = strip.x;
    for (const TimeSalesBook::Box& box : boxes) {
      kit::DrawStripCell(canvas, wxRect(x, y, box.width, height), box.text,
                         ThemeColour(get_theme_color(box.text_color)),
                         ThemeColour(get_theme_color(box.background_color)), frame, font, scale);
      x += box.width;
    }
    y += height;
  };
  if (summary_bar_) draw(book_.TradeSummaryBoxes(strip.width, width, least, coloured_bars_));
  if (statistic_bar_) {
    // Values that have not come yet are asked again, at most ten times in
    // the list's life; the query is posted, so painting never sends one.
    if (!retry_posted_ && book_.TakeStatisticRetry()) {
      retry_posted_ = true;
      c->CallAfter([this] {
        // Cleared before the query, so that a paint following it may ask again if the values are
        // still missing.
        retry_posted_ = false;
        QueryStatistic();
      });
    }
    draw(book_.StatisticBoxes(strip.width, width, least));
  }
  // The strip's frame in the grid colour.
  canvas.FillRect(wxRect(strip.x, strip.GetBottom(), strip.width, 1), frame);
  canvas.FillRect(wxRect(strip.GetRight(), strip.y, 1, strip.height), frame);
}

void CTimeSalesListCtrl::NotifyItemMetrics(int record, int column, int child,
                                           ReportItemMetrics& metrics) {
  const int market = book_.market();
  std::int64_t now = 0;
  // A clock set from outside takes the place of the market timer, which is created only when first
  // needed and then kept for later cells.
  if (now_) {
    now = now_(market);
  } else {
    if (!timer_) timer_ = std::make_unique<MarketTimerImpl>();
    now = timer_->GetMarketNow(market);
  }
  // The book fills the metrics before the base class sees them, so the base works on the finished
  // values.
  book_.ItemMetrics(GetWindowBackend(), record, column, child, now, metrics);
  ReportCtrl::NotifyItemMetrics(record, column, child, metrics);
}

// Runs for both saving and loading. The flags are exchanged in place, while the threshold passes
// through a local because the book holds it. Saving ends at the IsLoading check; a load goes on to
// put the values into effect, and QueryStatistic then starts or stops the subscription to match
// the bar flag just read.
void CTimeSalesListCtrl::DoPropExchange(kit::PropExchange& px, int mode) {
  ReportCtrl::DoPropExchange(px, mode);
  int threshold = book_.threshold();
  px.Exchange("HighlightThreshold", threshold, TimeSalesBook::kDefaultThreshold);
  px.Exchange("TradeSummaryBar", summary_bar_, true);
  px.Exchange("TradeStatisticBar", statistic_bar_, false);
  px.Exchange("AutoScroll", auto_scroll_, true);
  if (!px.IsLoading()) return;
  book_.set_threshold(threshold);
  SetKeepFocusedRow(auto_scroll_);
  QueryStatistic();
  if (kit::ReportControl* c = GetControl()) c->RedrawControl();
}

// Built anew for each click, so the check marks and the threshold captions show the current state.
// The export entry becomes a submenu only when the book has sub-trades to break down; its own id
// is 0, and the choices below it carry the commands.
std::vector<MenuEntry> CTimeSalesListCtrl::ContextMenu() const {
  std::vector<MenuEntry> menu;
  if (book_.has_sub_trades()) {
    MenuEntry exporting = MenuItem(0, "&Export...");
    exporting.submenu = {MenuItem(kExport, "Without trades break down..."),
                         MenuItem(kExportBreakDown, "With trades break down...")};
    menu.push_back(std::move(exporting));
  } else {
    menu.push_back(MenuItem(kExport, "&Export..."));
  }
  menu.push_back(MenuItem(kPrint, "&Print..."));
  menu.push_back(Separator());
  menu.push_back(MenuItem(kSummaryBar, "&Time && Sales Summary", true, summary_bar_));
  menu.push_back(MenuItem(kStatisticBar, "&Statistic Summary", true, statistic_bar_));
  menu.push_back(Separator());
  menu.push_back(MenuItem(kAutoScroll, "&Auto scroll", true, auto_scroll_));
  menu.push_back(threshold_menu_.Entry(book_.volume_unit()));
  return menu;
}

void CTimeSalesListCtrl::on_cell_right_click(int, int) {
  kit::ReportControl* c = GetControl();
  // A missing control gives the same wxID_NONE that the check below treats as nothing chosen.
  const int chosen = c ? ChooseFromPopupMenu(*c, ContextMenu()) : wxID_NONE;
  if (chosen != wxID_NONE) OnCommand(chosen);
}

void CTimeSalesListCtrl::OnCommand(int id) {
  kit::ReportControl* c = GetControl();
  if (!c) return;
  switch (id) {
    case kExport:
    case kExportBreakDown: {
      CReportCtrlExporter exporter(*this);
      if (file_chooser_) exporter.SetFileChooser(file_chooser_);
      // One case serves both export commands, and the flag tells them apart: true writes the
      // sub-trades too.
      exporter.ExportCsv(kTitle, id == kExportBreakDown);
      return;
    }
    case kPrint: {
      CReportCtrlPrinter printer(*this);
      printer.Print(kTitle);
      return;
    }
    case kSummaryBar:
      summary_bar_ = !summary_bar_;
      // The summary bar needs no query of its own, but this call ends in UpdateStrip, which gives
      // the strip its new number of bars.
      QueryStatistic();
      return;
    case kStatisticBar:
      statistic_bar_ = !statistic_bar_;
      QueryStatistic();
      return;
    case kAutoScroll:
      auto_scroll_ = !auto_scroll_;
      SetKeepFocusedRow(auto_scroll_);
      // Switching it on drops the selection and jumps to the first row; switching it off leaves
      // the view where the user has it.
      if (auto_scroll_) {
        c->ClearSelection();
        c->SetTopRow(0);
      }
      return;
    default:
      // The remaining ids belong to the threshold menu. Its answer is not needed, since an id it
      // doesn't know has no one else to go to.
      threshold_menu_.OnCommand(id, c);
      return;
  }
}

// Takes typed text the same way the popup does, without opening one.
bool CTimeSalesListCtrl::AcceptThreshold(const std::string& text, std::string& note) {
  return threshold_menu_.Accept(text, note);
}

void CTimeSalesListCtrl::on_left_button_up(unsigned, CellPoint point) {
  // A button released off the rows may have ended a change to the columns, so the expanders are
  // put back in the first one shown.
  if (IsPointOffRows(point)) OnColumnsChanged();
}

}  // namespace widget
