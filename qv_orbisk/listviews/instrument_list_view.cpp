/*
 * Builds the instrument list views: their columns, default layouts and row cells, and the
 * reactions to commands and clicks. A new list of codes enters through on_contents_changed, which
 * stamps the scan time before the base class updates the rows; later each row observer calls
 * OnRowDataUpdated, which writes its cells to the rows of that code. Orders, menus and
 * announcements go out through one shared set of hooks, with a built-in manager behind some of
 * them. Open views also stand in a shared list, so that a change of brokers can reach their Trade
 * columns.
 */
#include "qv_orbisk/listviews/instrument_list_view.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string_view>
#include <typeinfo>
#include <vector>

#include <wx/aui/aui.h>
#include <wx/stattext.h>

#include "kit/wx/command_bars.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/common/market_settings.h"
#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/common/ui/instrument_drop_target.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/datacache/field_conversions.h"
#include "qv_orbisk/datacache/market_clock.h"
#include "qv_orbisk/datacache/market_time.h"
#include "qv_orbisk/listviews/alert_list_view.h"
#include "qv_orbisk/listviews/channel_chart_view.h"
#include "qv_orbisk/listviews/derivative_list_view.h"
#include "qv_orbisk/listviews/index_list_view.h"
#include "qv_orbisk/listviews/peloria_list_view.h"
#include "qv_orbisk/panels/singleton.h"
#include "qv_orbisk/portfolio/broker_manager.h"
#include "qv_orbisk/session/user_privileges.h"
#include "qv_orbisk/trading/trade_system_manager.h"
#include "qv_orbisk/widgets/report_items.h"

namespace qv2 {
namespace {

using widget::CellValue;
using widget::ColumnLayout;
using widget::kAlignCenter;
using widget::kAlignLeft;
using widget::kAlignRight;
using L = ListColumnSpec::Listed;

// Returns a maker and not an item: AddListColumns calls it while adding the column, so each report
// gets an item of its own.
std::function<std::unique_ptr<widget::CDyncReportItem>()> Arrow() {
  return [] { return std::make_unique<widget::CArrowItem>(10, 10); };
}
auto Text() { return ColumnItem<widget::CTextRecordItem>(); }
auto FlashPrice(int decimals = 3) { return ColumnItem<widget::CPriceHighlightItem>(decimals); }
auto FlashChange(int decimals) { return ColumnItem<widget::CChangeHighlightItem>(decimals); }
auto FlashVolume() { return ColumnItem<widget::CVolumnHighlightItem>(); }
auto Price(int decimals = 3) { return ColumnItem<widget::CPriceRecordItem>(decimals); }

// The 54 columns in display order.
std::vector<ListColumnSpec> InstrumentColumns() {
  // The maker of the Trade column captures this shared pointer, which keeps the list alive after
  // the function has returned.
  auto icons = std::make_shared<widget::ReportIconList>();
  icons->icons.push_back({16, 16});
  // Every view gets all of these columns. The Listed value decides only whether a view can show
  // the column and offer it in its menu, so a scanner-only column is present but hidden elsewhere.
  // Scan Time is listed in no view; ShowResultTime reads its cell to find the new rows.
  return {
      {kArrowCell, " #Arrow", Arrow(), 12, kAlignCenter, L::kAlways, true, false},
      {kPosCell, "Pos", ColumnItem<widget::CNumberRecordItem>(), 35, kAlignCenter},
      {kNameCell, "Name", Text(), 100, kAlignLeft},
      {kCodeCell, "Code", Text(), 40, kAlignLeft, L::kAlways, false},
      {kRemarksCell, "Rem", Text(), 30, kAlignCenter},
      {kTrendCell, " Trend ", ColumnItem<widget::CTrendRecordItem>(), 80, kAlignCenter, L::kAlways,
       true, false},
      {kBoardLotCell, "BLot", Text(), 55, kAlignRight},
      {kLastCell, "Last Done", FlashPrice(), 55, kAlignRight},
      {kRssVolumeCell, "RSS Vol", FlashVolume(), 55, kAlignRight},
      {kRssValueCell, "RSS Value", FlashPrice(), 55, kAlignRight},
      {kOpenCell, "Open", FlashPrice(), 50, kAlignRight},
      {kPrevCloseCell, "Yesterday Close", FlashPrice(), 80, kAlignRight, L::kAlways, false},
      {kChangeCell, "Change", FlashChange(3), 55, kAlignRight},
      {kChangePercentCell, "% Change", FlashChange(2), 55, kAlignRight},
      {kVolumeCell, "Volume", FlashVolume(), 50, kAlignRight},
      {kBuyVolumeCell, "Buy Vol", FlashVolume(), 50, kAlignRight},
      {kBuyCell, "Buy", FlashPrice(), 50, kAlignRight},
      {kSellCell, "Sell", FlashPrice(), 50, kAlignRight},
      {kSellVolumeCell, "Sell Vol", FlashVolume(), 50, kAlignRight},
      {kHighCell, "High", FlashPrice(), 50, kAlignRight},
      {kLowCell, "Low", FlashPrice(), 50, kAlignRight},
      {kMarketCapCell, "Market Cap (M)", Price(2), 80, kAlignRight},
      {kIssuedSharesCell, "Issued Shares (M)", Price(2), 80, kAlignRight, L::kScannerOnly},
      {kEpsCell, "EPS", Price(), 60, kAlignRight, L::kScannerOnly},
      {kPeCell, "PE", Price(), 60, kAlignRight},
      {kRollingEpsCell, "Rolling EPS", Price(), 60, kAlignRight, L::kScannerOnly},
      {kRollingPeCell, "Rolling PE", Price(), 60, kAlignRight, L::kScannerOnly},
      {kNavCell, "NAV", Price(), 70, kAlignRight, L::kScannerOnly},
      {kPriceNavCell, "Price/NAV", Price(), 70, kAlignRight},
      {kDividendCell, "Dividend", Price(), 70, kAlignRight, L::kScannerOnly},
      {kDividendYieldCell, "Dividend Yield", Price(), 70, kAlignRight},
      {kPriceRevenueCell, "Price/Revenue", Price(), 70, kAlignRight, L::kScannerOnly},
      {kRevenueGrowthCell, "Revenue Growth", Price(), 70, kAlignRight, L::kScannerOnly},
      {kNetMarginCell, "Net Earning Margin", Price(), 70, kAlignRight, L::kScannerOnly},
      {kNetGrowthCell, "Net Earning Growth", Price(), 70, kAlignRight, L::kScannerOnly},
      {kRoaCell, "ROA", Price(), 70, kAlignRight, L::kScannerOnly},
      {kRoeCell, "ROE", Price(), 70, kAlignRight, L::kScannerOnly},
      {kCurrentRatioCell, "Current Ratio", Price(), 70, kAlignRight, L::kScannerOnly},
      {kPriceCashCell, "Price/Cash Value", Price(), 70, kAlignRight, L::kScannerOnly},
      {kCashNavCell, "Cash Value/NAV", Price(), 70, kAlignRight, L::kScannerOnly},
      {kBeta75Cell, "Beta (75 days)", Price(), 70, kAlignRight, L::kScannerOnly},
      {kBeta500Cell, "Beta (500 days)", Price(), 70, kAlignRight, L::kScannerOnly},
      {kExpiryCell, "Expiry Date", ColumnItem<widget::CTimeRecordItem>(std::string("%d/%m/%y")),
       120, kAlignCenter, L::kWarrantOrScanner, true, true, true},
      {kExercisePriceCell, "Exercise Price", Price(), 80, kAlignRight, L::kWarrantOrScanner},
      {kGearingCell, "Gearing", Price(), 70, kAlignRight, L::kWarrantOrScanner},
      {kHigh52Cell, "High, 52 Wks", FlashPrice(), 70, kAlignRight},
      {kHighRatioCell, "High Ratio, (Price/52 Wks)", Price(), 70, kAlignRight},
      {kLow52Cell, "Low, 52 Wks", FlashPrice(), 70, kAlignRight},
      {kLowRatioCell, "Low Ratio, (Price/52 Wks)", Price(), 70, kAlignRight},
      {kTradeCell, "Trade", [icons] { return std::make_unique<widget::CIconRecordItem>(icons, 0); },
       20, kAlignCenter, L::kFeaturedBroker, true, false},
      {kLastTradedCell, "Last Traded Time", Text(), 120, kAlignCenter},
      {kTurnoverCell, "Turnover", Price(0), 80, kAlignRight},
      {kPreSessionCell, "Pre-Session", ColumnItem<widget::CPriceVolumeHightlightItem>(), 100,
       kAlignRight},
      {kScanTimeCell, "Scan Time", ColumnItem<widget::CTimeRecordItem>(std::string("%H:%M:%S")), 80,
       kAlignRight, L::kNever, false},
  };
}

// The instrument view's layout; `sort_name` sorts by "Name", else by "Pos".
ColumnLayout BaseLayout(bool featured_broker, bool sort_name) {
  // Each entry holds width, cell and sort mark, where -1 marks the column the list is sorted by
  // and 0 the others. Exactly one of Pos and Name gets the -1.
  ColumnLayout layout = {
      {12, kArrowCell, 0},
      {35, kPosCell, sort_name ? 0 : -1},
      {100, kNameCell, sort_name ? -1 : 0},
      {30, kRemarksCell, 0},
      {80, kTrendCell, 0},
      {100, kPreSessionCell, 0},
      {45, kBoardLotCell, 0},
      {55, kLastCell, 0},
      {55, kChangeCell, 0},
      {55, kChangePercentCell, 0},
      {60, kVolumeCell, 0},
      {50, kBuyVolumeCell, 0},
      {50, kBuyCell, 0},
      {50, kSellCell, 0},
      {50, kSellVolumeCell, 0},
      {50, kHighCell, 0},
      {50, kLowCell, 0},
  };
  // Trade belongs between Low and Last Traded Time, so the layout is put together in two parts
  // with this optional entry in the middle.
  if (featured_broker) layout.push_back({20, kTradeCell, 0});
  const ColumnLayout rest = {
      {120, kLastTradedCell, 0}, {55, kOpenCell, 0},      {80, kMarketCapCell, 0},
      {50, kPeCell, 0},          {70, kPriceNavCell, 0},  {70, kDividendYieldCell, 0},
      {70, kHigh52Cell, 0},      {70, kHighRatioCell, 0}, {70, kLow52Cell, 0},
      {70, kLowRatioCell, 0},
  };
  layout.insert(layout.end(), rest.begin(), rest.end());
  return layout;
}

}  // namespace

// One set for the whole process, created on first use. Each hook may be empty, so callers here
// test it first and then either fall back to a manager or do nothing.
InstrumentViewHooks& GetInstrumentViewHooks() {
  static InstrumentViewHooks hooks;
  return hooks;
}

void RelayCodeOfRow(CChannelListView& view, int row) {
  CodeDeque codes = view.GetCodesOfRows({row});
  // Calling front() on an empty deque is undefined, so a row without a code has to end here.
  if (codes.empty()) return;
  // The linked stock frames and panels switch to the instrument.
  qv::channels::CChannelManager::instance().attach_code(codes.front());
}

// Opens a new order from the cells of one row. The caller names the cells, as list views differ in
// where they keep code, price and quantity. Without a code or price cell nothing happens, while a
// missing quantity cell stands for a quantity of 1.
void StartTradeFromRow(CChannelListView& view, int row, int code_cell, int price_cell,
                       int quantity_cell, const std::string& side) {
  if (row < 0 || static_cast<std::size_t>(row) >= view.GetModel().row_count()) return;
  const CChannelListView::Row& cells = view.GetModel().get_row(static_cast<std::size_t>(row));
  // Gives null for an index outside the row, so a caller whose view has no such cell can pass -1.
  const auto cell = [&cells](int index) -> const widget::CellValue* {
    return index >= 0 && static_cast<std::size_t>(index) < cells.size()
               ? &cells[static_cast<std::size_t>(index)]
               : nullptr;
  };
  const widget::CellValue* code_value = cell(code_cell);
  const widget::CellValue* price_value = cell(price_cell);
  if (!code_value || !price_value) return;
  const std::string code = widget::cell_value_as_text(*code_value);
  // Continuous contracts are not traded.
  if (code.empty() || code.find("-CC") != std::string::npos) return;
  // The right is asked for the market of this one code, so in a mixed list some rows may start an
  // order and others not.
  if (!UserPrivileges::instance().HasTradePrivilege(qv::market_of_instrument(code))) return;
  const widget::CellValue* quantity_value = cell(quantity_cell);
  const double quantity = quantity_value ? widget::cell_value_as_double(*quantity_value) : 1.0;
  double price = widget::cell_value_as_double(*price_value);
  // Neither marker is a price: the order starts without one.
  if (is_zero(price - widget::kNoPriceMarker) || is_zero(price - widget::kMarketOrderPrice))
    price = 0;
  // A hook takes the place of the dialog: it gets the same code, side, price and quantity, and the
  // trade system is not asked.
  if (const auto& hook = GetInstrumentViewHooks().new_order) {
    hook(code, side, price, quantity);
    return;
  }
  trading::CTradeSystemManager::instance().ShowNewOrderDialog(code, side, price, quantity, 1);
}

// Any id from kInstrumentCommands counts as handled, even with no focused row or no hook, so that
// OnCommand does not pass it on to the base class. Without a focused row the hook receives an
// empty list and must cope with it.
bool RelayInstrumentCommand(CChannelListView& view, int id) {
  if (std::find(std::begin(kInstrumentCommands), std::end(kInstrumentCommands), id) ==
      std::end(kInstrumentCommands))
    return false;
  CodeDeque codes;
  if (std::string code = view.GetFocusedCode(); !code.empty()) codes.push_back(std::move(code));
  if (const auto& hook = GetInstrumentViewHooks().execute_command) hook(id, codes);
  return true;
}

int FeaturedBrokerCount() {
  const auto& hook = GetInstrumentViewHooks().featured_brokers;
  return hook ? hook() : BrokerManager::GetInstance().CountFeaturedBrokers();
}

// The clicked row only decides whether there is a menu at all. The codes handed over are those of
// the whole selection, which can be more than the row under the mouse.
void ShowInstrumentMenu(CChannelListView& view, int row) {
  if (view.GetCodesOfRows({row}).empty()) return;
  CodeDeque codes = view.GetCodesOfRows(view.GetReport().GetSelectedRowIndices());
  if (const auto& hook = GetInstrumentViewHooks().context_menu) hook(view, codes);
}

// Columns that are not listed are added as well, hidden and kept out of the menu. They can then
// still be found by their cell index and switched on later, as UpdateTradeColumn does. A listed
// column may also start hidden, when its own `visible` is false; the user can then pick it from
// the menu.
void AddListColumns(widget::ReportCtrl& report, const std::vector<ListColumnSpec>& columns,
                    const std::function<bool(ListColumnSpec::Listed)>& listed) {
  for (const ListColumnSpec& spec : columns) {
    const bool in_menu = listed(spec.listed);
    report.AddColumn(
        widget::ReportColumn(spec.item(), spec.cell, spec.caption, spec.width, spec.auto_size, -1,
                             spec.sortable, in_menu && spec.visible, in_menu),
        spec.alignment, spec.summary);
  }
}

// Shows the column under the given name, or hides it and takes it out of the menu when `name` is
// null. The change is made by adding an altered copy under the same item, which replaces the
// column. An unknown item is left alone.
void NameResultColumn(kit::ReportControl& control, int item, const std::string* name) {
  const kit::ReportColumnInfo* info = control.FindColumn(item);
  if (!info) return;
  kit::ReportColumnInfo column = *info;
  if (name) column.caption = *name;
  column.in_menu = name != nullptr;
  column.visible = name != nullptr;
  // The new caption has to be in the control before GetCaptionWidth can measure it, so a column
  // that turns out too narrow is added a second time with its new width.
  control.AddColumn(column);
  // Replacing a column keeps its width, which may be less than the name's.
  if (name && column.width < control.GetCaptionWidth(item)) {
    column.width = control.GetCaptionWidth(item);
    control.AddColumn(std::move(column));
  }
}

// Without a resource bundle or a valid picture the report keeps the icons it has.
void LoadTradeIcon(widget::ReportCtrl& report) {
  if (auto bundle = kit::ResourceBundle::Current()) {
    const wxImage trade = bundle->Picture(CInstrumentListViewBase::kTradeIcon);
    if (trade.IsOk()) report.SetIcons({wxBitmap(trade)});
  }
}

// The labels are made by the callback while AddToolBar builds the bar, so the callback must be set
// first. It also stores the two label pointers that are filled in later. Since it captures `this`,
// the object has to live as long as the command bars may call it.
bool ChannelDescriptionBar::Create(CChannelFrame& frame) {
  kit::CommandBars* bars = frame.GetCommandBars();
  if (!bars) return false;
  bars->SetCreateControl([this](wxAuiToolBar& bar, const kit::ToolBarItem& item) -> wxControl* {
    // Null means that this item gets no control from here.
    if (item.id != kResultTimeLabel && item.id != kDescriptionLabel) return nullptr;
    auto* label = new wxStaticText(&bar, item.id, wxEmptyString);
    (item.id == kResultTimeLabel ? result_label_ : description_label_) = label;
    return label;
  });
  if (!bars->AddToolBar(kBar, kBar, "Description")) return false;
  wxAuiManager& aui = frame.pane_manager().GetAuiManager();
  // The bar starts out hidden. ShowDescription brings it up once a channel with a description is
  // attached.
  aui.GetPane(kit::CommandBars::PaneName(kBar)).Hide();
  aui.Update();
  return true;
}

void ChannelDescriptionBar::ShowDescription(CChannelFrame& frame) {
  auto channel = frame.GetChannel();
  kit::CommandBars* bars = frame.GetCommandBars();
  if (!channel || !bars || !bars->GetToolBar(kBar)) return;
  wxAuiManager& aui = frame.pane_manager().GetAuiManager();
  wxAuiPaneInfo& pane = aui.GetPane(kit::CommandBars::PaneName(kBar));
  // A channel without a description never shows the bar.
  const bool show = !channel->description().empty();
  if (show && description_label_)
    description_label_->SetLabel(wxString::FromUTF8(channel->description()));
  // Update() lays out the whole frame, so it is called only when the bar changes between hidden
  // and shown, not for each new text.
  if (pane.IsOk() && pane.IsShown() != show) {
    pane.Show(show);
    aui.Update();
  }
}

// A press on a row arms the drag, the first mouse move starts it, and a release before that
// disarms it. The code is stored and not the row index, so the right instrument is dragged even if
// rows move in between. Clearing first means that a press outside the rows disarms as well.
void CodeDragStarter::on_left_button_down(unsigned /*flags*/, widget::CellPoint point) {
  armed_.clear();
  const int row = view_.GetReport().HitTestRowIndex(point);
  if (row < 0 || static_cast<std::size_t>(row) >= view_.GetModel().row_count()) return;
  armed_ = widget::cell_value_as_text(view_.GetModel().get_row(
      static_cast<std::size_t>(row))[static_cast<std::size_t>(code_cell_)]);
}

void CodeDragStarter::on_left_button_up(unsigned /*flags*/, widget::CellPoint /*point*/) {
  armed_.clear();
}

void CodeDragStarter::on_mouse_move(unsigned /*flags*/, widget::CellPoint /*point*/) {
  if (armed_.empty()) return;
  // `armed_` is emptied before the drag begins, so a mouse move handled during the drag finds
  // nothing to start again. The clear() is needed because a moved-from string has no guaranteed
  // content.
  const std::string code = std::move(armed_);
  armed_.clear();
  if (kit::ReportControl* control = view_.GetReport().GetControl())
    drag_instrument_code(control, code);
}

namespace {

// The open instrument views, for the brokers' changes.
std::vector<CInstrumentListViewBase*>& open_views() {
  // These pointers own nothing. A view enters in its constructor and leaves in its destructor,
  // which keeps the list free of dead views.
  static std::vector<CInstrumentListViewBase*> views;
  return views;
}

}  // namespace

// Meant for a change in the number of featured brokers. Views whose column already agrees with
// that number are left untouched, so an extra call does no harm.
void UpdateTradeColumns() {
  for (CInstrumentListViewBase* view : open_views()) view->UpdateTradeColumn();
}

CInstrumentListViewBase::CInstrumentListViewBase(kit::MdiTabHost& host, std::string settings_name)
    : CChannelListView(host, std::move(settings_name), kInstCellCount, kCodeCell) {
  open_views().push_back(this);
  // `command` is captured by value because the loop is long over when the event arrives.
  for (int command : kInstrumentCommands) {
    // Without a focused row the state is left as it is.
    Bind(
        wxEVT_UPDATE_UI,
        [this, command](wxUpdateUIEvent& event) {
          // With `true` as the current state, a command that has no rule of its own is enabled as
          // soon as a row has the focus.
          if (!GetFocusedCode().empty()) event.Enable(IsInstrumentCommandEnabled(command, true));
        },
        command);
  }
}

// `drag_` is a member and is destroyed right after this body, while the report belongs to the base
// class and lives a little longer. The report must therefore let go of the listener here, or it
// would be left with a pointer to a dead object.
CInstrumentListViewBase::~CInstrumentListViewBase() {
  std::erase(open_views(), this);
  GetReport().detach(static_cast<widget::ReportMouseListener*>(&drag_));
}

// The layout refers to columns by their cell index, so all columns are added before it is applied.
// `mode` affects only which of them are listed. The base class's own setup runs last, on a report
// that already has its columns and layout.
void CInstrumentListViewBase::SetupColumns(int mode) {
  widget::ReportCtrl& report = GetReport();
  const bool featured = FeaturedBrokerCount() > 0;
  LoadTradeIcon(report);
  if (kit::ReportControl* control = report.GetControl()) control->SetFitIntoView(false);
  AddListColumns(report, InstrumentColumns(), [&](L listed) {
    switch (listed) {
      case L::kAlways:
        return true;
      case L::kScannerOnly:
        return mode == kScannerMode;
      case L::kWarrantOrScanner:
        return mode == kWarrantMode || mode == kScannerMode;
      case L::kFeaturedBroker:
        return featured;
      default:
        return false;
    }
  });
  ColumnLayout layout;
  // The top and warrant lists supply their own version of this, which is how one setup routine
  // ends in three different layouts.
  GetDefaultColumnLayout(layout);
  report.ApplyColumnLayout(layout, /*defaults=*/true);
  report.CaptureColumnLayout();
  report.StartRefreshTimer(kRefreshPeriod);
  report.attach(static_cast<widget::ReportMouseListener*>(&drag_));
  CChannelListView::SetupReport();
}

// The menu flag tells which state the column is in. When it already matches, nothing is touched,
// so a user who has hidden the Trade column does not get it back when, say, the broker count goes
// from 2 to 3. Only a change between none and some adds or removes it.
void CInstrumentListViewBase::UpdateTradeColumn() {
  kit::ReportControl* control = GetReport().GetControl();
  const kit::ReportColumnInfo* info = control ? control->FindColumn(kTradeCell) : nullptr;
  const bool featured = FeaturedBrokerCount() > 0;
  if (!info || info->in_menu == featured) return;
  kit::ReportColumnInfo column = *info;
  column.in_menu = featured;
  control->AddColumn(std::move(column));
  control->SetColumnVisible(kTradeCell, featured);
}

ColumnLayout CInstrumentListViewBase::InstrumentLayout(bool featured_broker) {
  return BaseLayout(featured_broker, true);
}

ColumnLayout CInstrumentListViewBase::TopLayout(bool featured_broker) {
  return BaseLayout(featured_broker, false);
}

// Takes the layout sorted by name, drops the three company ratios and puts exercise price and
// expiry date directly after the market cap.
ColumnLayout CInstrumentListViewBase::WarrantLayout(bool featured_broker) {
  ColumnLayout layout = BaseLayout(featured_broker, true);
  std::erase_if(layout, [](const widget::ColumnLayoutEntry& entry) {
    return entry.item_index == kPeCell || entry.item_index == kPriceNavCell ||
           entry.item_index == kDividendYieldCell;
  });
  // BaseLayout includes the market cap in every case, so the search succeeds and `at + 1` is a
  // valid place to insert. If that entry were ever taken out of the base layout, this would step
  // past the end. The search also has to follow the erase, which invalidates iterators.
  auto at = std::find_if(layout.begin(), layout.end(), [](const widget::ColumnLayoutEntry& e) {
    return e.item_index == kMarketCapCell;
  });
  layout.insert(at + 1, {{80, kExercisePriceCell, 0}, {80, kExpiryCell, 0}});
  return layout;
}

void CInstrumentListViewBase::GetDefaultColumnLayout(ColumnLayout& layout) {
  layout = InstrumentLayout(FeaturedBrokerCount() > 0);
}

void CTopInstrumentListView::GetDefaultColumnLayout(ColumnLayout& layout) {
  layout = TopLayout(FeaturedBrokerCount() > 0);
}

void CTopWarrantListView::GetDefaultColumnLayout(ColumnLayout& layout) {
  layout = WarrantLayout(FeaturedBrokerCount() > 0);
}

void CInstrumentListView::SetupReport() { SetupColumns(kInstrumentMode); }
// Has the same columns as the instrument list, but its default layout is sorted by Pos instead of
// Name, so the order of the channel's codes is kept.
void CTopInstrumentListView::SetupReport() { SetupColumns(kInstrumentMode); }
void CTopWarrantListView::SetupReport() { SetupColumns(kWarrantMode); }

// Starts from empty cells, so nothing of an earlier row can remain. The name comes from the
// instrument engine at this moment, which means that a code removed and added again picks up a
// name changed in between. Prices wait for the first record, and the position is filled in by the
// renumbering.
void CInstrumentListViewBase::BuildRowValues(Row& row, const std::string& code) {
  row.assign(kInstCellCount, CellValue());
  row[kCodeCell] = code;
  row[kNameCell] = CDataMediator::instance().instrument_engine().find_instrument(code).short_name;
  row[kScanTimeCell] = widget::CTime(scan_time_);
  UpdateDerivedCells(row);
}

// The observer starts from the cells of the new row and passes its cells by reference to
// OnRowDataUpdated when data comes in. The callback holds `this`, so it must not run after the
// view is gone.
std::unique_ptr<AttachableObserver> CInstrumentListViewBase::CreateRowObserver(
    const std::string& /*code*/, const Row& cells) {
  return std::make_unique<InstRowObserver>(
      [this](const std::string& row_code, Row& row_cells) {
        OnRowDataUpdated(row_code, row_cells);
      },
      cells);
}

// Lets the observer of a returning code go on with the cells of its new row; false tells the
// caller that it cannot be reused. The typeid test demands the exact class, where a dynamic_cast
// would also let a derived observer through.
bool CInstrumentListViewBase::RestartRowObserver(AttachableObserver& observer,
                                                 const std::string& /*code*/, const Row& cells) {
  // Only an observer this view made: a derived view's own kind starts anew.
  if (typeid(observer) != typeid(InstRowObserver)) return false;
  static_cast<InstRowObserver&>(observer).Restart(cells);
  return true;
}

// Brings one observer's cells to each row that shows the code. `cells` is used again for every
// row, so what belongs to a single row has to be set anew each time round: with A.SI in rows 0 and
// 2, the position goes out first as 1 and then as 3.
void CInstrumentListViewBase::OnRowDataUpdated(const std::string& code, Row& cells) {
  // The index is built again when rows moved; a lookup never scans the rows.
  for (std::size_t i : RowsOfCode(code)) {
    const Row& current = GetModel().get_row(i);
    cells[kPosCell] = current[kPosCell];
    UpdateDerivedCells(cells);
    // `current` refers to the row in the model, which still holds the values from before this
    // record. The trend compares the two, so it has to be worked out before WriteObservedRow
    // replaces them.
    UpdateTrend(current, cells);
    WriteObservedRow(i, cells);
  }
}

void CInstrumentListViewBase::RenumberRows() { RenumberModelRows(GetModel(), kPosCell); }

void CInstrumentListViewBase::ClearTrends() { ClearModelTrends(GetModel(), kTrendCell, scratch_); }

// `current` is handed back when no row has the focus or the command has no rule here. The rights
// are checked for the market of the focused code alone, even when several rows are selected.
bool CInstrumentListViewBase::IsInstrumentCommandEnabled(int command, bool current) const {
  const std::string code = GetFocusedCode();
  if (code.empty()) return current;
  const int market = qv::market_of_instrument(code);
  const UserPrivileges& rights = UserPrivileges::instance();
  switch (command) {
    case 3043:
      return true;
    // Access to a market and viewing it are two separate rights. This command asks for the first,
    // the group further down for the second.
    case 3056:
      return rights.CanAccessMarket(market);
    case 3062:
      return rights.HasCustomScriptPrivilege();
    case 3076:
      return UserPrivileges::IsCoreOrType7(market);
    case 3057:
    case 3058:
    case 3059:
    case 3060:
    case 3061:
    case 3064:
    case 3078:
      return rights.CanViewMarket(market);
    default:
      return current;
  }
}

bool CInstrumentListViewBase::OnCommand(int id) {
  if (id == kClearTrendsCommand) {
    ClearTrends();
    return true;
  }
  // The first one to return true ends the chain, so the base class sees only ids that are not
  // instrument commands.
  return RelayInstrumentCommand(*this, id) || CChannelListView::OnCommand(id);
}

void CInstrumentListViewBase::on_cell_click(int row, int column) {
  if (column != kTradeCell) return;
  CodeDeque codes = GetCodesOfRows({row});
  if (codes.empty()) return;
  if (const auto& hook = GetInstrumentViewHooks().open_broker_page) hook(codes.front());
}

void CInstrumentListViewBase::on_cell_right_click(int row, int /*column*/) {
  ShowInstrumentMenu(*this, row);
}

void CInstrumentListViewBase::on_cell_double_click(int row, int /*column*/) {
  RelayCodeOfRow(*this, row);
}

// The scan time of a list and the later check of its age both come from this function. They have
// to share one clock, because ShowResultTime subtracts one from the other.
std::int64_t ScanClockNow() {
  if (const auto& hook = GetInstrumentViewHooks().market_now) return hook();
  // A clock of its own would read the machine's time until the server's
  // next stamp came, so that a first list got another time than the next.
  // The home market's time, as the status bar's clock and the server's
  // result times ("Result last updated") are shown.
  return qv::get_instance<MarketTimerImpl>().GetMarketNow(qv::SI);
}

// Brings both accepted forms to 14 digits before parsing: "2026-12-17 01:30:00" becomes
// "20261217013000". The result is 0 for everything else, including an empty text, and callers take
// 0 as no time.
std::int64_t CInstrumentListViewBase::ParseResultTime(const std::string& text) {
  // The server writes the time stamp of its wire ("%Y%m%d%H%M%S"), or the
  // same fields as "YYYY-MM-DD HH:MM:SS"; no other form is guessed at.
  static constexpr std::string_view kSpaced = "dddd-dd-dd dd:dd:dd";
  std::string stamp;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (text.size() == 14 && std::all_of(text.begin(), text.end(), digit)) {
    stamp = text;
  } else if (text.size() == kSpaced.size()) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      // A 'd' in the pattern stands for one digit, and any other character must match exactly.
      // Separators are checked here but not copied into the stamp.
      if (kSpaced[i] == 'd' ? !digit(text[i]) : text[i] != kSpaced[i]) return 0;
      if (kSpaced[i] == 'd') stamp.push_back(text[i]);
    }
  } else {
    return 0;
  }
  try {
    return data_module::parse_time_string(stamp);
  } catch (const std::exception&) {
    return 0;  // fields out of range
  }
}

std::int64_t CInstrumentListViewBase::ResultMarketTime(const std::string& text) {
  const std::int64_t utc = ParseResultTime(text);
  // 0 is passed through unconverted. Moved to the market's clock it could become an
  // ordinary-looking time, and the test for 0 in ShowResultTime would miss it.
  return utc == 0 ? 0 : MarketTimerImpl::MarketTimeAt(utc, qv::SI);
}

int CInstrumentListViewBase::pre_install_panes() {
  if (CChannelListView::pre_install_panes() != 1) return 0;
  // A failure here does not stop the window from opening. ShowDescription looks for the bar and
  // ShowResultTime for the label, and both return quietly when it is not there.
  description_.Create(*this);
  return 1;
}

// The base class attaches first because ShowDescription reads the description from the channel the
// view then has.
void CInstrumentListViewBase::attach(const std::string& code) {
  CChannelListView::attach(code);
  description_.ShowDescription(*this);
  ShowVolumeTooltips(code);
}

void CInstrumentListViewBase::ShowVolumeTooltips(const std::string& channel_code) {
  const int unit =
      MarketSettings::instance().find_market(qv::market_of_instrument(channel_code)).get_unit();
  // A unit of 1000 reads as thousands and one of 100 as hundreds. For any other unit there is no
  // tip, and the columns keep the tooltip they have.
  const char* tip = unit == 1000 ? "Volume ('000)" : unit == 100 ? "Volume ('00)" : nullptr;
  kit::ReportControl* control = GetReport().GetControl();
  if (!tip || !control) return;
  for (int cell : {kVolumeCell, kBuyVolumeCell, kSellVolumeCell}) {
    const kit::ReportColumnInfo* info = control->FindColumn(cell);
    // Skips columns that already carry this tip, so attaching another channel with the same unit
    // does not replace three columns for nothing.
    if (!info || info->tooltip == tip) continue;
    kit::ReportColumnInfo copy = *info;
    copy.tooltip = tip;
    control->AddColumn(std::move(copy));
  }
}

// The order matters. The scan time is set first because BuildRowValues puts it into every row the
// base class creates, and ShowResultTime then recognises new rows by it. `first_contents_` is
// cleared last, since ShowResultTime still needs it to stay silent for the first list.
void CInstrumentListViewBase::on_contents_changed(const qv::channels::CodeList& codes) {
  scan_time_ = ScanClockNow();
  CChannelListView::on_contents_changed(codes);
  ShowResultTime();
  first_contents_ = false;
}

// Writes the time of the channel's result into the description bar, then passes the codes that are
// new in this list to the new_results hook. A channel without a result time hides the label and
// announces nothing.
void CInstrumentListViewBase::ShowResultTime() {
  auto channel = GetChannel();
  wxControl* result_label = description_.ResultLabel();
  if (!channel || !result_label) return;
  wxAuiManager& aui = pane_manager().GetAuiManager();
  const std::string& text = channel->extra_text();
  if (text.empty()) {
    result_label->Hide();
    return;
  }
  // The server writes the result's time in UTC; shown and aged in the home
  // market's time, the clock of the list's scan times.
  const std::int64_t result_time = ResultMarketTime(text);
  const std::string caption =
      "Result last updated: " + data_module::format_market_time(result_time, "%d-%m-%y %H:%M:%S");
  result_label->SetLabel(wxString::FromUTF8(caption));
  result_label->Show();
  aui.Update();
  // New rows of a fresh result are announced, never on the first contents
  // and never for end-of-day data.
  if (first_contents_ || result_time == 0 || scan_time_ - result_time >= kFreshResultSeconds ||
      IsEndOfDayMarket(channel->code()) || GetRowCount() == 0)
    return;
  CodeDeque fresh;
  // The clock is read a second time, so if updating the list took kNewRowSeconds or longer, its
  // rows no longer count as new and nothing is announced.
  const std::int64_t now = ScanClockNow();
  for (const Row& row : GetModel().rows()) {
    if (widget::cell_value_as_time(row[kScanTimeCell]).GetTime() == scan_time_ &&
        now - scan_time_ < kNewRowSeconds)
      fresh.push_back(widget::cell_value_as_text(row[kCodeCell]));
  }
  if (fresh.empty()) return;
  if (const auto& hook = GetInstrumentViewHooks().new_results) hook(channel->code(), fresh);
}

namespace {

// Makes a factory for one view class. It returns null without a host or when the window cannot be
// created, so the caller has to check the result.
template <class View>
qv::channels::ChannelViewFactory Factory() {
  return [](kit::MdiTabHost* host, int /*resource_id*/) -> qv::channels::ChannelFrame* {
    if (!host) return nullptr;
    auto* view = new View(*host);
    if (view->CreateFrame()) return view;
    // wxWidgets windows are disposed of with Destroy() and not with delete, also when creating
    // them has failed.
    view->Destroy();
    return nullptr;
  };
}

}  // namespace

// Ties each kind of channel view to the class that shows it. The factories carry no state and
// create nothing yet; a view comes into being only when its factory is called with a host. A new
// kind of view needs a line here as well as its class.
void RegisterChannelViews(qv::channels::CChannelManager& manager) {
  using qv::channels::ChannelView;
  manager.RegisterViewFactory(ChannelView::kInstrumentList, Factory<CInstrumentListView>());
  manager.RegisterViewFactory(ChannelView::kTopInstrumentList, Factory<CTopInstrumentListView>());
  manager.RegisterViewFactory(ChannelView::kTopWarrantList, Factory<CTopWarrantListView>());
  manager.RegisterViewFactory(ChannelView::kIndexList, Factory<CIndexListView>());
  manager.RegisterViewFactory(ChannelView::kDerivativeFutureList,
                              Factory<CDerivativeFutureListView>());
  manager.RegisterViewFactory(ChannelView::kDerivativeOptionList,
                              Factory<CDerivativeOptionListView>());
  manager.RegisterViewFactory(ChannelView::kDerivativeForexList,
                              Factory<CDerivativeForexListView>());
  manager.RegisterViewFactory(ChannelView::kChartChannel, Factory<CChannelChartView>());
  manager.RegisterViewFactory(ChannelView::kAlertList, Factory<CAlertListView>());
  manager.RegisterViewFactory(ChannelView::kPeloriaList, Factory<CPeloriaListView>());
}

}  // namespace qv2
