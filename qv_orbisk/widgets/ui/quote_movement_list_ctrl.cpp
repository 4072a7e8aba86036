/*
 * Shows the quote movements of one instrument as a report list. Incoming records go through the
 * book, which fills the model behind the rows and sets the look of the cells. attach() points the
 * list at an instrument: it works out units and decimals, subscribes or unsubscribes by the user's
 * rights, and empties the old state. The control can be absent, so code that uses it checks for
 * null first.
 */
#include "qv_orbisk/widgets/ui/quote_movement_list_ctrl.h"

#include <cmath>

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

namespace {}  // namespace

// The menu gets callbacks and no threshold value, so the book holds the number and a new choice
// redraws the list at once.
CQuoteMovementListCtrl::CQuoteMovementListCtrl()
    : ReportCtrl("QuoteMovementList"),
      show_all_(OptionManagerImpl::instance().IsShowAllQuotemovement()),
      threshold_menu_(
          kFirstMark, kGreaterThan, [this] { return book_.threshold(); },
          [this](int threshold) {
            book_.set_threshold(threshold);
            if (kit::ReportControl* c = GetControl()) c->RedrawControl();
          }) {
  // No instrument is known yet: -1 fills the market's place until attach() sets a real one.
  book_.SetInstrument(-1, price_decimals_, volume_decimals_, show_all_);
}

CQuoteMovementListCtrl::~CQuoteMovementListCtrl() {
  // The probe's callbacks capture this list and read its members, so the registration is dropped
  // before those members are destroyed.
  probe_ = qv2::RoadProbeRegistration();
  model_.remove_listener(this);
}

bool CQuoteMovementListCtrl::OnInitControl() {
  title_ = LoadTitle(kTitleResource, "Quote Movement");
  SetupColumns();
  model_.add_listener(this);
  ReportCtrlBase::attach(static_cast<ReportCellEventListener*>(this));
  SetKeepFocusedRow(auto_scroll_);
  SetKeepSelection(false);
  return true;
}

void CQuoteMovementListCtrl::SetupColumns() {
  // The columns carry the code's decimals; the layout the user chose stays.
  RebuildColumns(
      [this] { QuoteMovementBook::AddColumns(*this, price_decimals_, volume_decimals_); });
}

void CQuoteMovementListCtrl::attach(const std::string& code) {
  const int market = static_cast<int>(qv::market_of_instrument(code));
  const Instrument instrument = CDataMediator::instance().instrument_engine().get_instrument(code);
  // A lot unit of zero or less counts as 1.
  volume_unit_ = instrument.lot_unit < 1 ? 1 : instrument.lot_unit;
  volume_decimals_ = UserPrivileges::GetDepthMode(market, instrument.board_lot);
  const double scale = price_scale(instrument);
  // The power of ten in the scale is the number of decimals: 1000 gives 3 and 1 gives 0. The check
  // for at least 1 also keeps zero away from the logarithm.
  price_decimals_ = scale >= 1 ? static_cast<int>(std::floor(std::log10(scale))) : 0;
  book_.SetInstrument(market, price_decimals_, volume_decimals_, show_all_);
  shown_code_ = code;
  batches_ = 0;
  if (UserPrivileges::instance().CanViewMarket(market)) {
    MonitorSubscription<QuoteMovementMonitor>::subscribe(code, monitor());
  } else {
    // Without the right to view this market the earlier subscription must end too, or records of
    // the previous instrument would keep arriving.
    MonitorSubscription<QuoteMovementMonitor>::unsubscribe(monitor());
  }
  SetupColumns();
  book_.Reset(model_);
  if (GetControl()) {
    // Replaces the probe of the previous instrument. It reports ready after at least two batches,
    // with at least two rows and no repaint pending; the count was set to 0 above, so earlier
    // batches do not help.
    probe_ = qv2::AddRoadProbe({"quote-movement",
                                [this] {
                                  const kit::ReportControl* c = GetControl();
                                  return c && batches_ > 1 && model_.row_count() > 1 &&
                                         !c->IsRepaintPending();
                                },
                                [this] {
                                  return "quote movement " + shown_code_ + ": " +
                                         std::to_string(model_.row_count()) + " rows";
                                },
                                GetControl()});
  }
}

void CQuoteMovementListCtrl::on_records(QuoteMovementMonitor::const_iterator first,
                                        QuoteMovementMonitor::const_iterator last, int kind) {
  book_.OnData(first, last, kind, model_);
  // Records of other kinds reach the book as well but do not count as batches for the probe.
  if (kind == QuoteMovementBook::kBatch || kind == QuoteMovementBook::kComplete) ++batches_;
}

void CQuoteMovementListCtrl::Populate() {
  kit::ReportControl* c = GetControl();
  // With auto scroll no row keeps the focus, so the newest rows stay in view.
  if (c && auto_scroll_) c->SetFocusedRow(-1);
  ReportCtrl::Populate();
}

void CQuoteMovementListCtrl::NotifyItemMetrics(int record, int column, int child,
                                               ReportItemMetrics& metrics) {
  // The book writes first, and the base class then works on the same metrics.
  book_.ItemMetrics(model_, record, column, metrics);
  ReportCtrl::NotifyItemMetrics(record, column, child, metrics);
}

void CQuoteMovementListCtrl::DoPropExchange(kit::PropExchange& px, int mode) {
  ReportCtrl::DoPropExchange(px, mode);
  // Starts from the current value so that saving writes it; on loading, the default is passed
  // along for the exchange.
  int threshold = book_.threshold();
  px.Exchange("HighlightThreshold", threshold, QuoteMovementBook::kDefaultThreshold);
  if (!px.IsLoading()) return;
  book_.set_threshold(threshold);
  if (kit::ReportControl* c = GetControl()) c->RedrawControl();
}

std::vector<MenuEntry> CQuoteMovementListCtrl::ContextMenu() const {
  std::vector<MenuEntry> menu;
  menu.push_back(MenuItem(kExport, "&Export..."));
  menu.push_back(MenuItem(kPrint, "&Print..."));
  menu.push_back(MenuEntry{});
  menu.push_back(MenuItem(kAutoScroll, "&Auto scroll", true, auto_scroll_));
  menu.push_back(threshold_menu_.Entry(volume_unit_));
  return menu;
}

void CQuoteMovementListCtrl::on_cell_right_click(int, int) {
  kit::ReportControl* c = GetControl();
  // Having no control is treated like choosing nothing.
  const int chosen = c ? ChooseFromPopupMenu(*c, ContextMenu()) : wxID_NONE;
  if (chosen != wxID_NONE) OnCommand(chosen);
}

void CQuoteMovementListCtrl::OnCommand(int id) {
  kit::ReportControl* c = GetControl();
  if (!c) return;
  switch (id) {
    case kExport: {
      CReportCtrlExporter exporter(*this);
      exporter.ExportCsv(title_, false);
      return;
    }
    case kPrint: {
      CReportCtrlPrinter printer(*this);
      printer.Print(title_);
      return;
    }
    case kAutoScroll:
      auto_scroll_ = !auto_scroll_;
      SetKeepFocusedRow(auto_scroll_);
      // Switching on also drops focus and selection and jumps to the top row; switching off leaves
      // the view where it is.
      if (auto_scroll_) {
        c->SetFocusedRow(-1);
        c->ClearSelection();
        c->SetTopRow(0);
      }
      return;
    default:
      // Any other id is left to the threshold menu, which also gets the control.
      threshold_menu_.OnCommand(id, c);
      return;
  }
}

bool CQuoteMovementListCtrl::AcceptThreshold(const std::string& text, std::string& note) {
  return threshold_menu_.Accept(text, note);
}

}  // namespace widget
