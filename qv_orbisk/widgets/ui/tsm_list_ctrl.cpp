/*
 * Shows the day's trades of one instrument as a grid of price levels with a "Total" row. Attaching
 * a code works out its decimals, rebuilds the columns and, if the user may view the market,
 * subscribes its trades. Each delivery goes through on_records into matrix_, which updates model_,
 * and the grid listens to model_ for its rows. The mark and the column widths are settled at
 * display time: NotifyItemMetrics tints the marked row and the paint tick widens columns to their
 * totals.
 */
#include "qv_orbisk/widgets/ui/tsm_list_ctrl.h"

#include <cmath>

#include <wx/dcclient.h>
#include <wx/menu.h>

#include "kit/prop_exchange.h"
#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/datacache/instrument.h"
#include "qv_orbisk/datacache/instrument_engine.h"
#include "qv_orbisk/session/user_privileges.h"
#include "qv_orbisk/widgets/ui/header_menu_popup.h"
#include "qv_orbisk/widgets/ui/report_exporter.h"
#include "qv_orbisk/widgets/ui/report_printer.h"

namespace widget {

CTSMListCtrl::CTSMListCtrl() : ReportCtrl("TSMList") {}

CTSMListCtrl::~CTSMListCtrl() {
  // The probe goes first because its callbacks capture this and read batches_ and model_. The
  // model must also forget this listener before the control is gone.
  probe_ = qv2::RoadProbeRegistration();
  model_.remove_listener(this);
}

bool CTSMListCtrl::OnInitControl() {
  title_ = LoadTitle(kTitleResource, "Trade Summary Matrix");
  SetupColumns();
  // The columns keep their own widths (the saved "HScrollBar" setting, off
  // unless the user fits them, decides from the first load on): squeezed
  // into a pane they would cut their captions.
  model_.add_listener(this);
  // The attach(code) of this class hides the inherited overloads, so the base is named. The casts
  // pick the listener meant, since this converts to both types.
  ReportCtrlBase::attach(static_cast<ReportCellEventListener*>(this));
  ReportCtrlBase::attach(static_cast<ReportMouseListener*>(this));
  SetKeepFocusedRow(false);
  ShowSummaryRow(true);
  // The column sums come from the levels themselves: adding up every row's
  // cells again for each batch would cost the grid more than the batch.
  AddSummaryRow(
      "Total", [this](std::vector<CellValue>& cells) { matrix_.SummaryValues(cells); }, 0);
  SetPaintTickHandler([this] { WidenToTotals(); });
  return true;
}

void CTSMListCtrl::SetupColumns() {
  // The columns carry the code's decimals; the layout the user chose stays.
  RebuildColumns(
      [this] { TradeMatrix::AddColumns(*this, price_decimals_, volume_decimals_, market_); });
}

void CTSMListCtrl::attach(const std::string& code) {
  market_ = static_cast<int>(qv::market_of_instrument(code));
  const Instrument instrument = CDataMediator::instance().instrument_engine().get_instrument(code);
  const double scale = price_scale(instrument);
  // The decimals are the power of ten in the scale: 1000 gives 3 and 100 gives 2. A scale below 1
  // gives 0, which also keeps zero and negative values away from log10.
  price_decimals_ = scale >= 1 ? static_cast<int>(std::floor(std::log10(scale))) : 0;
  volume_decimals_ = UserPrivileges::GetDepthMode(market_, instrument.board_lot);
  SetupColumns();
  batches_ = 0;
  shown_code_ = code;
  // Without the right to view the market nothing is subscribed, so no trades arrive from the cache
  // through this attach.
  if (UserPrivileges::instance().CanViewMarket(market_)) {
    MonitorSubscription<TimeSalesMonitor>::subscribe(code, monitor());
    probe_ = qv2::AddRoadProbe({"time-sales-matrix",
                                [this] {
                                  // Ready once at least two deliveries are folded in, two prices
                                  // have rows and the grid has no repaint waiting. Without a
                                  // control the answer is no.
                                  const kit::ReportControl* c = GetControl();
                                  return c && batches_ > 1 && model_.row_count() > 1 &&
                                         !c->IsRepaintPending();
                                },
                                [this] {
                                  return "trade summary matrix " + shown_code_ + ": " +
                                         std::to_string(model_.row_count()) + " prices";
                                },
                                GetControl()});
  }
  Reset();
}

void CTSMListCtrl::Reset() { matrix_.Reset(model_); }

void CTSMListCtrl::WidenToTotals() {
  kit::ReportControl* c = GetControl();
  const int rows = c ? c->GetRowCount() : 0;
  // The "Total" row is the last one, with its group row just above: four prices make six rows, the
  // group row at 4 and the totals at 5. Without a control rows is 0, so this returns before c is
  // used.
  if (rows < 2 || !c->IsGroupRow(rows - 2)) return;
  const kit::ReportRecord* total = c->GetRowRecord(rows - 1);
  if (!total) return;
  for (int item = 0; item < TradeMatrix::kColumnCount; ++item) {
    const std::string text = total->GetCaption(item);
    if (text.size() <= fitted_lengths_[static_cast<std::size_t>(item)]) continue;
    // Noted even if the column turns out wide enough, so the text is measured once per length:
    // after "710.0" a total of "980.0" is passed over and "1,020.0" is measured. A column the user
    // narrows therefore stays so until its total grows longer.
    fitted_lengths_[static_cast<std::size_t>(item)] = text.size();
    // The text with a cell's indents on both sides, as a best fit measures.
    wxClientDC dc(c->GetBody());
    dc.SetFont(c->GetGridFont());
    // Text is measured in pixels but column widths are compared in DIPs. At a scale of 1.5 a text
    // of 60 pixels plus 12 for the indents makes 72, which is 48 DIPs.
    const int needed = c->ToDIP(dc.GetTextExtent(wxString::FromUTF8(text)).x + c->FromDIP(8));
    const kit::ReportColumnInfo* column = c->FindColumn(item);
    if (column && column->width < needed) c->SetColumnWidth(item, needed);
  }
}

void CTSMListCtrl::on_records(TimeSalesMonitor::const_iterator first,
                              TimeSalesMonitor::const_iterator last, int kind) {
  // Updates and deletions change neither the levels nor the batch count; what was folded in for a
  // trade stays as it was.
  if (kind == TradeMatrix::kUpdated || kind == TradeMatrix::kDeleted) return;
  matrix_.OnData(first, last, kind, model_);
  ++batches_;
}

void CTSMListCtrl::NotifyItemMetrics(int record, int column, int child,
                                     ReportItemMetrics& metrics) {
  // Negative records have no row in the model and are never looked up. The column is not asked, so
  // the whole row gets the tint, and it is set before the base class has its turn with the
  // metrics.
  if (record >= 0 && matrix_.IsMarked(model_, record)) {
    metrics.has_background = true;
    metrics.background = get_theme_color(15);
  }
  ReportCtrl::NotifyItemMetrics(record, column, child, metrics);
}

void CTSMListCtrl::DoPropExchange(kit::PropExchange& px, int mode) {
  ReportCtrl::DoPropExchange(px, mode);
  int mark = matrix_.mark_mode();
  px.Exchange("Highlight", mark, TradeMatrix::kMarkLastDone);
  // The exchange works on a copy, which goes back through the setter only when loading; saving
  // leaves the matrix untouched.
  if (px.IsLoading()) matrix_.set_mark_mode(mark);
}

std::vector<MenuEntry> CTSMListCtrl::ContextMenu() const {
  std::vector<MenuEntry> menu(4);
  menu[0].id = kExport;
  menu[0].text = "&Export...";
  menu[1].id = kPrint;
  menu[1].text = "&Print...";
  // menu[2] stays a separator: the marks are a group of their own.
  menu[3].text = "Mark...";
  // The mark modes serve as command ids too, so OnCommand can pass the id straight to
  // set_mark_mode. They must stay distinct from kExport and kPrint.
  for (const auto& [id, text] : {std::pair{TradeMatrix::kMarkLastDone, "Last Done Price"},
                                 std::pair{TradeMatrix::kMarkSignificant, "Significant Volume"}}) {
    MenuEntry e;
    e.id = id;
    e.text = text;
    e.checkable = true;
    e.checked = matrix_.mark_mode() == id;
    menu[3].submenu.push_back(std::move(e));
  }
  return menu;
}

void CTSMListCtrl::on_cell_right_click(int, int) {
  kit::ReportControl* c = GetControl();
  // wxID_NONE stands both for a missing control and for a menu closed without a choice.
  const int chosen = c ? ChooseFromPopupMenu(*c, ContextMenu()) : wxID_NONE;
  if (chosen != wxID_NONE) OnCommand(chosen);
}

void CTSMListCtrl::OnCommand(int id) {
  if (!GetControl()) return;
  if (id == kExport) {
    CReportCtrlExporter exporter(*this);
    if (file_chooser_) exporter.SetFileChooser(file_chooser_);
    exporter.ExportCsv(title_, false);
  } else if (id == kPrint) {
    CReportCtrlPrinter printer(*this);
    printer.Print(title_);
  } else if (id == TradeMatrix::kMarkLastDone || id == TradeMatrix::kMarkSignificant) {
    matrix_.set_mark_mode(id);
    // The tint is worked out in NotifyItemMetrics, and changing the mode alone changes no row, so
    // the grid has to be told to ask again.
    RefreshItemValues();
  }
}

void CTSMListCtrl::on_left_button_up(unsigned, CellPoint point) {
  if (IsPointOffRows(point)) Populate();
}

}  // namespace widget
