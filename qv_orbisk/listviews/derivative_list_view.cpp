/*
 * Shows the derivatives contracts of a channel as a live grid and turns clicks on it into orders.
 * A row is first built from the cached instrument, which supplies names, dates and family; prices
 * come later, when the row's observer writes a record into its own copy of the cells. The view
 * then adds what the record does not hold (position, arrow, pre-session change, trend) and writes
 * the copy into the model rows of that code. Setup has a fixed order: columns, default layout, the
 * base class's setup, then groups and sort keys. Clicks and commands are handed on to helpers
 * shared with other instrument lists.
 */
#include "qv_orbisk/listviews/derivative_list_view.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/datacache/data_mediator.h"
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
using V = CDerivativeListView;
using Row = widget::ReportDataModel::Row;

// A price the contract left at zero after it traded is a real zero.
double TradedPrice(double price, bool traded) {
  // The marker stands for a real zero, whatever its name suggests. With volume 0 a last price of 0
  // stays 0 and shows as "-"; with volume 3 it becomes the marker and shows as "0.0000".
  return traded && is_zero(price) ? widget::kNoPriceMarker : price;
}

// A quote with a size but no price shows the price as 0.
double QuotePrice(double price, double size) {
  // The size decides here, not the volume, because a quote can stand before the first trade. Size
  // 10 with price 0 gives the marker, size 0 with price 0 stays 0, and a non-zero price passes
  // through.
  return !is_zero(size) && is_zero(price) ? widget::kNoPriceMarker : price;
}

// Writes only what differs, so that a text cell keeps its storage and an
// unchanged cell is never touched.
template <class T>
void Set(CellValue& cell, const T& value) {
  // The argument's type picks the kind of value the cell will hold, which is why callers spell out
  // std::int64_t{0}. A cell holding another kind, such as the number 0 of a new row, gives null
  // here and is overwritten.
  if (const T* held = std::get_if<T>(&cell); held && *held == value) return;
  cell = value;
}
// A pre-session cell is the same while its price and volume are; its third
// value is the view's.
void Set(CellValue& cell, const widget::PriceVolumeInfo& value) {
  // This overload wins over the template for pre-session values. Comparing the third value too
  // would rewrite the cell on each record, since the observer's struct does not receive what the
  // view derived.
  const auto* held = std::get_if<widget::PriceVolumeInfo>(&cell);
  if (held && held->price == value.price && held->volume == value.volume) return;
  cell = value;
}

// The 29 columns in the order they are added and shown.
std::vector<ListColumnSpec> DerivativeColumns(int decimals) {
  // The icon list is shared, because the "Trade" column's lambda is called after this function has
  // returned and must still find it.
  auto icons = std::make_shared<widget::ReportIconList>();
  icons->icons.push_back({16, 16});
  auto text = ColumnItem<widget::CTextRecordItem>();
  auto price = ColumnItem<widget::CPriceHighlightItem>(decimals);
  auto change = ColumnItem<widget::CChangeHighlightItem>(decimals);
  auto volume = ColumnItem<widget::CVolumnHighlightItem>();
  // L::kNever makes the test in SetupReport answer false, so these three stay out of the column
  // menu. Their cells are filled by BuildRowValues all the same.
  ListColumnSpec fixed_board{V::kBoard, "Board", text, 0, kAlignCenter, L::kNever, false, false};
  fixed_board.auto_size = false;
  ListColumnSpec fixed_sector = fixed_board;
  fixed_sector.cell = V::kSector;
  fixed_sector.caption = "Sector";
  ListColumnSpec fixed_name = fixed_board;
  fixed_name.cell = V::kFullName;
  fixed_name.caption = "Full Name";
  // The order here is that of the columns, not of the Cell numbers: "Month" comes sixth but reads
  // cell 28. The first member of an entry is what ties a column to its data.
  return {
      {V::kArrow, " #Arrow", ColumnItem<widget::CArrowItem>(10, 10), 12, kAlignCenter, L::kAlways,
       true, false},
      {V::kPos, "Pos", ColumnItem<widget::CNumberRecordItem>(), 35, kAlignCenter, L::kNever, false},
      {V::kName, "Name", text, 100, kAlignLeft, L::kAlways, true, false},
      {V::kCode, "Code", text, 40, kAlignLeft, L::kAlways, false, false},
      {V::kContract, "Contract", text, 40, kAlignCenter},
      {V::kMonth, "Month", ColumnItem<widget::CTimeRecordItem>(std::string("%b %Y")), 40,
       kAlignCenter},
      {V::kExpiry, "Expiry Date", ColumnItem<widget::CTimeRecordItem>(std::string("%m/%d/%Y")), 40,
       kAlignCenter},
      {V::kRemarks, "Rem", text, 30, kAlignCenter},
      {V::kTrend, " Trend ", ColumnItem<widget::CTrendRecordItem>(), 80, kAlignCenter, L::kAlways,
       true, false},
      {V::kLast, "Last Done", price, 55, kAlignRight},
      {V::kOpen, "Open", price, 50, kAlignRight},
      {V::kSettlement, "Sett.Price", price, 80, kAlignRight, L::kAlways, false},
      {V::kStrike, "Strike Price", ColumnItem<widget::CPriceHighlightItem>(2), 80, kAlignCenter,
       L::kOptionsOnly},
      {V::kChange, "Change", change, 55, kAlignRight},
      {V::kChangePercent, "% Change", change, 55, kAlignRight},
      {V::kVolume, "Volume", volume, 50, kAlignRight},
      {V::kOpenInterest, "O.I.", volume, 50, kAlignRight},
      {V::kBuyVolume, "Buy Vol", volume, 50, kAlignRight},
      {V::kBuy, "Buy", price, 50, kAlignRight},
      {V::kSell, "Sell", price, 50, kAlignRight},
      {V::kSellVolume, "Sell Vol", volume, 50, kAlignRight},
      {V::kHigh, "High", price, 50, kAlignRight},
      {V::kLow, "Low", price, 50, kAlignRight},
      {V::kTrade, "Trade", [icons] { return std::make_unique<widget::CIconRecordItem>(icons, 0); },
       20, kAlignCenter, L::kNever, false, false},
      {V::kLastTraded, "Last Traded Time",
       ColumnItem<widget::CTimeRecordItem>(std::string("%H:%M:%S %d/%m/%y")), 120, kAlignCenter},
      {V::kPreSession, "Pre-Session", ColumnItem<widget::CPriceVolumeHightlightItem>(), 100,
       kAlignRight},
      fixed_board,
      fixed_sector,
      fixed_name,
  };
}

}  // namespace

// The members are set only after the base constructor has returned, so work that depends on kind_
// or drag_ waits for SetupReport.
CDerivativeListView::CDerivativeListView(kit::MdiTabHost& host, Kind kind)
    : CChannelListView(host, kSettingsName, kCellCount, kCode), kind_(kind) {
  for (int command : kFocusedRowCommands) {
    // The handlers are bound on the view itself, so the captured pointer is good for as long as
    // they can be called. The focus is looked up at each update event and not remembered.
    Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& event) { event.Enable(!GetFocusedCode().empty()); }, command);
  }
}

CDerivativeListView::~CDerivativeListView() {
  // drag_ is destroyed right after this body and before the base class, so the report must let go
  // of it here or it would keep a dangling listener.
  GetReport().detach(static_cast<widget::ReportMouseListener*>(&drag_));
}

// Asks for the scale with a made-up code, of which only the market suffix matters. A scale of
// 10000 gives 4; the small addition keeps a logarithm that comes out just below a whole number
// from being cut down to the next lower one.
int CDerivativeListView::PriceDecimals() {
  Instrument contract("F");
  contract.code = "0." + qv::market_code(qv::MD);
  // The scale is an exact power of ten; the logarithm is truncated.
  return static_cast<int>(std::log10(price_scale(contract)) + 1e-9);
}

ColumnLayout CDerivativeListView::MakeDefaultColumnLayout(Kind kind) {
  // Prices of four decimals run into the thousands ("1,884.0000"): their
  // columns and the month ("May 2027") are as wide as they need.
  constexpr int kPriceWidth = 80;
  ColumnLayout layout = {
      {12, kArrow, 0}, {60, kContract, 0}, {70, kMonth, -1}, {80, kExpiry, -1}, {80, kTrend, 0}};
  // Access decides only whether the column is in the default layout. SetupReport adds and lists
  // the column for all users.
  if (UserPrivileges::instance().HasBasicMarketAccess(qv::MD))
    layout.push_back({100, kPreSession, 0});
  layout.push_back({kPriceWidth, kSettlement, 0});
  // The strike goes in before the remaining columns are appended, which puts it directly after the
  // settlement price.
  if (kind == kOptions) layout.push_back({55, kStrike, 0});
  const ColumnLayout rest = {
      {kPriceWidth, kLast, 0}, {55, kChange, 0},        {55, kChangePercent, 0},
      {60, kOpenInterest, 0},  {60, kVolume, 0},        {50, kBuyVolume, 0},
      {kPriceWidth, kBuy, 0},  {kPriceWidth, kSell, 0}, {50, kSellVolume, 0},
      {kPriceWidth, kHigh, 0}, {kPriceWidth, kLow, 0},  {120, kLastTraded, 0},
      {kPriceWidth, kOpen, 0},
  };
  layout.insert(layout.end(), rest.begin(), rest.end());
  return layout;
}

void CDerivativeListView::GetDefaultColumnLayout(ColumnLayout& layout) {
  layout = MakeDefaultColumnLayout(kind_);
}

void CDerivativeListView::SetupReport() {
  widget::ReportCtrl& report = GetReport();
  LoadTradeIcon(report);
  if (kit::ReportControl* control = report.GetControl()) control->SetFitIntoView(false);
  // Columns must exist before a layout can name them, and the layout must be applied before it is
  // captured, so that the captured default is this layout.
  AddListColumns(report, DerivativeColumns(PriceDecimals()), [this](L listed) {
    return listed == L::kAlways || (listed == L::kOptionsOnly && kind_ == kOptions);
  });
  ColumnLayout layout;
  GetDefaultColumnLayout(layout);
  report.ApplyColumnLayout(layout, /*defaults=*/true);
  report.CaptureColumnLayout();
  report.StartRefreshTimer(kRefreshPeriod);
  report.attach(static_cast<widget::ReportMouseListener*>(&drag_));
  CChannelListView::SetupReport();
  kit::ReportControl* control = report.GetControl();
  if (!control) return;
  // Rows in groups by contract, by expiry within a group and, for options,
  // by strike within an expiry; a saved view's own sort keys come first.
  control->SetGroupOrder({kContract});
  // Read after the base setup, so that sort keys already present are kept. With a saved key on the
  // code, options end up sorted by code, expiry, strike; a saved descending expiry keeps its
  // direction because it is not added a second time.
  std::vector<kit::ReportSortKey> sort = control->GetSortOrder();
  std::vector<int> keys = {kExpiry};
  if (kind_ == kOptions) keys.push_back(kStrike);
  for (int item : keys) {
    if (std::none_of(sort.begin(), sort.end(), [&](const auto& k) { return k.item == item; }))
      sort.push_back({item, true});
  }
  control->SetSortOrder(sort);
  report.Populate();
}

// Fills only what stays put during a session. Prices, sizes and the strike remain the number 0
// until the first record arrives, and the position remains 0 until RenumberRows runs.
void CDerivativeListView::BuildRowValues(Row& row, const std::string& code) {
  const Instrument r = CDataMediator::instance().instrument_engine().get_instrument(code);
  row.resize(kCellCount);  // new cells hold the number 0
  Set(row[kArrow], std::int64_t{0});
  Set(row[kCode], code);
  Set(row[kName], r.short_name);
  Set(row[kMonth], widget::CTime(r.contract_month));
  Set(row[kExpiry], widget::CTime(r.expiry_date));
  Set(row[kContract], r.family);
  Set(row[kBoard], r.board);
  Set(row[kSector], r.sector);
  Set(row[kFullName], r.full_name);
  Set(row[kTrade], std::int64_t{0});
  Set(row[kPos], std::int64_t{0});
  UpdateDerivedCells(row);
}

// One observer serves a code, however many rows show it, and starts from a copy of the given
// cells. Its callback holds a plain pointer to the view, so it must not outlive the view.
std::unique_ptr<AttachableObserver> CDerivativeListView::CreateRowObserver(
    const std::string& /*code*/, const Row& cells) {
  return std::make_unique<InstRowObserver>(
      [this](const std::string& row_code, Row& row_cells) { OnRowData(row_code, row_cells); },
      cells);
}

// Leaves the arrow and the pre-session change alone; UpdateDerivedCells has to follow. The row
// must already have kCellCount cells, as nothing here checks its size.
void CDerivativeListView::InstRowObserver::FillCells(const Instrument& r,
                                                     widget::PriceVolumeInfo& pre_session,
                                                     Row& cells) {
  const bool traded = !is_zero(r.volume);
  Set(cells[kRemarks], r.status);
  Set(cells[kLast], TradedPrice(r.last_price, traded));
  Set(cells[kOpen], TradedPrice(r.open_price, traded));
  Set(cells[kLastTraded], widget::CTime(r.updated_time));
  Set(cells[kHigh], TradedPrice(r.high_price, traded));
  Set(cells[kLow], TradedPrice(r.low_price, traded));
  Set(cells[kVolume], r.volume);
  Set(cells[kBuy], QuotePrice(r.bid_price, r.bid_size));
  Set(cells[kBuyVolume], r.bid_size);
  Set(cells[kSell], QuotePrice(r.ask_price, r.ask_size));
  Set(cells[kSellVolume], r.ask_size);
  // The third value stays what the view derived last.
  pre_session.price = r.pre_session_price;
  pre_session.volume = r.pre_session_volume;
  // A new price or volume replaces the whole struct, third value included, until
  // UpdateDerivedCells sets it again.
  Set(cells[kPreSession], pre_session);
  Set(cells[kChange], r.change);
  // The percentage is taken of the price before the change: last 10.5 with change 0.5 gives 5.
  // When the change equals the last price there is nothing to divide by and the result is 0.
  Set(cells[kChangePercent], PercentChange(r.last_price, r.change));
  Set(cells[kSettlement], r.settlement_price);
  Set(cells[kStrike], r.exercise_price);
  Set(cells[kOpenInterest], r.open_interest);
}

void CDerivativeListView::InstRowObserver::on_records(const_iterator first, const_iterator last,
                                                      int kind) {
  // A deletion leaves the last known values standing, and a range that is empty or holds several
  // records is ignored as a whole.
  if (kind == data_module::kRecordDeleted || std::distance(first, last) != 1) return;
  FillCells(*first, pre_session_, cells_);
  if (callback_) callback_(code(), cells_);
}

void CDerivativeListView::UpdateDerivedCells(Row& cells) {
  const double change = widget::cell_value_as_double(cells[kChange]);
  // 1 is up, 3 is down and 0 is unchanged.
  Set(cells[kArrow], std::int64_t{change > 0 ? 1 : change < 0 ? 3 : 0});
  widget::PriceVolumeInfo pre = widget::cell_value_as_price_volume(cells[kPreSession]);
  const double settlement = widget::cell_value_as_double(cells[kSettlement]);
  // A zero on either side means there is no price to compare: 101 against 100 gives 1, but 0
  // against 100 gives 0 and not -100.
  const double value = is_zero(pre.price) || is_zero(settlement) ? 0.0 : pre.price - settlement;
  // The value takes no part in the cell's equality: compared on its own.
  if (cells[kPreSession].index() != widget::kCellPriceVolume || pre.value != value) {
    // The index test turns the number 0 of a new row into a pre-session cell even when the derived
    // value is 0.
    pre.value = value;
    cells[kPreSession] = pre;
  }
}

void CDerivativeListView::OnRowData(const std::string& code, Row& cells) {
  for (std::size_t i : RowsOfCode(code)) {
    const Row& current = GetModel().get_row(i);
    // The position belongs to the row and not to the code, so it is taken from the model row about
    // to be written; otherwise two rows of one code would show the same number.
    cells[kPos] = current[kPos];
    UpdateDerivedCells(cells);
    // Must run before the write below, because the trend comes from comparing the old last price
    // and volume in the model with the new ones.
    UpdateTrend(current, cells, {kLast, kVolume, kTrend});
    WriteObservedRow(i, cells);
  }
}

void CDerivativeListView::RenumberRows() { RenumberModelRows(GetModel(), kPos); }

bool CDerivativeListView::OnCommand(int id) {
  if (id == kClearTrendsCommand) {
    ClearModelTrends(GetModel(), kTrend, scratch_);
    return true;
  }
  // The order matters: the base class sees a command only when the shared instrument commands have
  // not taken it.
  return RelayInstrumentCommand(*this, id) || CChannelListView::OnCommand(id);
}

// Size cells take their quantity from the row, price cells order one contract: a bid of 3.5 for 20
// gives 20 at 3.5 from "Buy Vol" and 1 at 3.5 from "Buy". "Last Done" leaves the side open.
void CDerivativeListView::on_cell_click(int row, int column) {
  switch (column) {
    case kLast:
      return OpenNewOrder(row, kLast, -1, "");
    case kBuyVolume:
      return OpenNewOrder(row, kBuy, kBuyVolume, "Buy");
    case kBuy:
      return OpenNewOrder(row, kBuy, -1, "Buy");
    case kSell:
      return OpenNewOrder(row, kSell, -1, "Sell");
    case kSellVolume:
      return OpenNewOrder(row, kSell, kSellVolume, "Sell");
    case kTrade: {
      CodeDeque codes = GetCodesOfRows({row});
      // A row that yields no code opens nothing, and the hook may be unset. Unlike an order, the
      // broker's page does not depend on the market.
      if (codes.empty()) return;
      if (const auto& hook = GetInstrumentViewHooks().open_broker_page) hook(codes.front());
      return;
    }
    default:
      return;
  }
}

void CDerivativeListView::OpenNewOrder(int row, int price_cell, int quantity_cell,
                                       const std::string& side) {
  StartTradeFromRow(*this, row, kCode, price_cell, quantity_cell, side);
}

void CDerivativeListView::on_cell_right_click(int row, int /*column*/) {
  ShowInstrumentMenu(*this, row);
}

void CDerivativeListView::on_cell_double_click(int row, int /*column*/) {
  RelayCodeOfRow(*this, row);
}

int CDerivativeListView::pre_install_panes() {
  // Only a failure of the base class is reported as one; without the description bar the window
  // still opens.
  if (CChannelListView::pre_install_panes() != 1) return 0;
  // The bar's second label is for scan results, which these lists are not.
  if (description_.Create(*this) && description_.ResultLabel()) description_.ResultLabel()->Hide();
  return 1;
}

void CDerivativeListView::attach(const std::string& code) {
  // The base class takes the new channel first, since the description shown next is that of the
  // view's channel.
  CChannelListView::attach(code);
  description_.ShowDescription(*this);
}

}  // namespace qv2
