#include "qv_orbisk/portfolio/ui/portfolio_folder_view.h"

#include <cmath>
#include <cstdlib>

#include <wx/aui/aui.h>
#include <wx/dcclient.h>

#include "kit/wx/command_bars.h"
#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/channels/watchlist_channel.h"
#include "qv_orbisk/common/ui/auto_font.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/desktop/ui/market_summary_bar.h"
#include "qv_orbisk/listviews/instrument_list_view.h"
#include "qv_orbisk/panels/ui/tooltip_wnd.h"
#include "qv_orbisk/portfolio/currency_manager.h"
#include "qv_orbisk/session/appearance_manager.h"
#include "qv_orbisk/widgets/quote_cells.h"
#include "qv_orbisk/widgets/report_items.h"

namespace qv2 {
namespace {

namespace pr = portfolio_rows;
using widget::CellValue;
using widget::kAlignCenter;
using widget::kAlignLeft;
using widget::kAlignRight;
using L = ListColumnSpec::Listed;

auto Text() { return ColumnItem<widget::CTextRecordItem>(); }
auto Number() { return ColumnItem<widget::CNumberRecordItem>(); }
auto FlashPrice(int decimals = 3) { return ColumnItem<widget::CPriceHighlightItem>(decimals); }
auto FlashChange(int decimals) { return ColumnItem<widget::CChangeHighlightItem>(decimals); }
auto FlashVolume() { return ColumnItem<widget::CVolumnHighlightItem>(); }
auto Price(int decimals = 3) { return ColumnItem<widget::CPriceRecordItem>(decimals); }
auto Change(int decimals = 2) { return ColumnItem<widget::CChangeRecordItem>(decimals); }

// The 50 columns in display order. Arguments after the alignment: listed,
// visible, sortable, summary, auto-size.
std::vector<ListColumnSpec> PortfolioColumns() {
  auto icons = std::make_shared<widget::ReportIconList>();
  icons->icons.push_back({16, 16});
  return {
      {pr::kArrow, " #Arrow", [] { return std::make_unique<widget::CArrowItem>(10, 10); }, 12,
       kAlignCenter, L::kAlways, true, false},
      {pr::kPos, "Pos", Number(), 35, kAlignCenter},
      {pr::kName, "Name", Text(), 100, kAlignLeft},
      {pr::kChart, "Chart", ColumnItem<widget::CChartItem>(), 120, kAlignCenter, L::kAlways, false,
       false},
      {pr::kCode, "Code", Text(), 40, kAlignLeft, L::kAlways, false},
      {pr::kRemark, "Rem", Text(), 30, kAlignCenter},
      {pr::kTrend, " Trend ", ColumnItem<widget::CTrendRecordItem>(), 80, kAlignCenter, L::kAlways,
       true, false},
      {pr::kBoardLot, "BLot", Text(), 45, kAlignRight},
      {pr::kLast, "Last Done", FlashPrice(), 55, kAlignRight},
      {pr::kRssVolume, "RSS Vol", FlashVolume(), 55, kAlignRight},
      {pr::kRssValue, "RSS Value", FlashPrice(), 55, kAlignRight},
      {pr::kOpen, "Open", FlashPrice(), 55, kAlignRight, L::kAlways, false},
      {pr::kPrevClose, "Yesterday Close", FlashPrice(), 80, kAlignRight, L::kAlways, false},
      {pr::kChange, "Change", FlashChange(3), 55, kAlignRight, L::kAlways, false},
      {pr::kChangePercent, "% Change", FlashChange(2), 55, kAlignRight},
      {pr::kVolume, "Volume", FlashVolume(), 60, kAlignRight},
      {pr::kBuyVolume, "Buy Vol", FlashVolume(), 50, kAlignRight, L::kAlways, false},
      {pr::kBuy, "Buy", FlashPrice(), 50, kAlignRight},
      {pr::kSell, "Sell", FlashPrice(), 50, kAlignRight},
      {pr::kSellVolume, "Sell Vol", FlashVolume(), 50, kAlignRight, L::kAlways, false},
      {pr::kHigh, "High", FlashPrice(), 50, kAlignRight},
      {pr::kLow, "Low", FlashPrice(), 50, kAlignRight},
      {pr::kMarketCap, "Market Cap (M)", Price(2), 50, kAlignRight},
      {pr::kPe, "PE", Price(), 50, kAlignRight},
      {pr::kPriceNav, "Price/NAV", Price(), 50, kAlignRight},
      {pr::kDividendYield, "Dividend Yield", Price(), 70, kAlignRight},
      {pr::kHigh52, "High, 52 Wks", FlashPrice(), 70, kAlignRight},
      {pr::kHighRatio, "High Ratio, (Price/52 Wks)", Price(), 70, kAlignRight},
      {pr::kLow52, "Low, 52 Wks", FlashPrice(), 70, kAlignRight},
      {pr::kLowRatio, "Low Ratio, (Price/52 Wks)", Price(), 70, kAlignRight},
      {pr::kTrade, "Trade", [icons] { return std::make_unique<widget::CIconRecordItem>(icons, 0); },
       30, kAlignCenter, L::kFeaturedBroker, true, false},
      {pr::kSharesHeld, "Shares Held", Number(), 60, kAlignRight, L::kAlways, true, true, true},
      {pr::kBreakeven, "Breakeven", Price(), 60, kAlignRight},
      {pr::kOpenCost, "Cost, Unrealized", Price(2), 80, kAlignRight, L::kAlways, true, true, true},
      {pr::kOpenValue, "Proceeds, Unrealized", Price(2), 80, kAlignRight, L::kAlways, true, true,
       true},
      {pr::kOpenGainPercent, "% P/L, Unrealized", Change(), 80, kAlignRight, L::kAlways, true, true,
       true},
      {pr::kOpenGain, "P/L, Unrealized", Change(), 80, kAlignRight, L::kAlways, true, true, true},
      {pr::kRealisedGainPercent, "% P/L, Realized", Change(), 80, kAlignRight, L::kAlways, true,
       true, true},
      {pr::kRealisedGain, "P/L, Realized", Change(), 80, kAlignRight, L::kAlways, true, true, true},
      {pr::kLastTraded, "Last Traded Time", Text(), 120, kAlignCenter},
      {pr::kNotes, "Notes", Text(), 80, kAlignLeft},
      {pr::kTurnover, "Turnover", Price(0), 80, kAlignRight},
      {pr::kRealisedCost, "Cost, Realized", Price(2), 80, kAlignRight, L::kAlways, true, true,
       true},
      {pr::kRealisedValue, "Proceeds, Realized", Price(2), 80, kAlignRight, L::kAlways, true, true,
       true},
      {pr::kPreSession, "Pre-Session", ColumnItem<widget::CPriceVolumeHightlightItem>(), 100,
       kAlignRight},
      {pr::kSettlement, "Sett.Price", Price(), 80, kAlignRight, L::kAlways, false},
      {pr::kOpenInterest, "O.I.", ColumnItem<widget::CVolumnRecordItem>(-1), 50, kAlignRight},
      {pr::kBoard, "Board", Text(), 0, kAlignCenter, L::kNever, false, false, false, false},
      {pr::kSector, "Sector", Text(), 0, kAlignCenter, L::kNever, false, false, false, false},
      {pr::kFullName, "Full Name", Text(), 0, kAlignCenter, L::kNever, false, false, false, false},
  };
}

// The price cells whose decimals follow the counter's market.
constexpr int kPriceCells[] = {pr::kLast,  pr::kOpen,      pr::kPrevClose, pr::kBuy,
                               pr::kSell,  pr::kHigh,      pr::kLow,       pr::kHigh52,
                               pr::kLow52, pr::kBreakeven, pr::kSettlement};

// The strip's size from the appearance's custom font: half as high again as
// the font (at least its text), and 500 pixels wide for a 14-pixel font.
wxSize GainLossStripSize(wxWindow& window) {
  std::string description;
  CAppearanceManagerImpl::instance().GetCustomFont(description);
  CAutoFont custom;
  const bool own = !description.empty() && custom.FromText(description);
  const wxFont font = own ? custom.Font() : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  int font_height = own ? std::abs(custom.GetLogFont().height) : font.GetPixelSize().GetHeight();
  if (font_height <= 0) font_height = window.FromDIP(12);
  const double h = font_height * 1.5;
  wxClientDC dc(&window);
  dc.SetFont(font);
  const int m = dc.GetTextExtent("bg").GetHeight() + 2;
  const int height = h > m ? static_cast<int>(h) : m;
  return {static_cast<int>(font_height * 1.5 / 14 * 500), height};
}

}  // namespace

CPortfolioFolderView::CPortfolioFolderView(kit::MdiTabHost& host)
    : CChannelListView(host, kSettingsName, pr::kCellCount, pr::kCode) {
  // New rates reach the rows of their currencies (the rates a row was
  // attached with would otherwise stay for as long as the window is open).
  rates_listener_ = CCurrencyManager::instance().AddRatesListener([this] { OnRatesChanged(); });
}

CPortfolioFolderView::~CPortfolioFolderView() {
  // The row observers go with the base, after the folder's totals they are
  // children of: they leave them now.
  for (const auto& [code, observer] : GetObservers())
    if (observer && !observer->is_detached()) observer->detach_code();
  CCurrencyManager::instance().RemoveRatesListener(rates_listener_);
  GetReport().SetPaintTickHandler({});
  GetReport().detach(static_cast<widget::ReportFocusedRowListener*>(this));
}

void CPortfolioFolderView::SetupReport() {
  widget::ReportCtrl& report = GetReport();
  const bool featured = FeaturedBrokerCount() > 0;
  LoadTradeIcon(report);
  if (kit::ReportControl* control = report.GetControl()) control->SetFitIntoView(false);
  AddListColumns(report, PortfolioColumns(), [featured](L listed) {
    return listed == L::kAlways || (listed == L::kFeaturedBroker && featured);
  });
  widget::ColumnLayout layout;
  GetDefaultColumnLayout(layout);
  report.ApplyColumnLayout(layout, /*defaults=*/true);
  report.CaptureColumnLayout();
  report.StartRefreshTimer(kRefreshPeriod);
  CChannelListView::SetupReport();
  report.AddSummaryRow(
      "Summary", [this](std::vector<CellValue>& cells) { FillSummaryRow(cells); }, 0);
  report.ShowSummaryRow(true);
  // The strip takes the folder's totals once a paint tick, however many rows
  // changed in it.
  report.SetPaintTickHandler([this] {
    if (totals_stale_) RefreshGainLossStrip();
  });
  report.attach(static_cast<widget::ReportFocusedRowListener*>(this));
}

void CPortfolioFolderView::GetDefaultColumnLayout(widget::ColumnLayout& layout) {
  layout = pr::DefaultLayout(FeaturedBrokerCount() > 0);
}

void CPortfolioFolderView::BuildRowValues(Row& row, const std::string& code) {
  std::string note;
  if (auto watchlist = std::dynamic_pointer_cast<qv::channels::WatchlistChannel>(GetChannel()))
    note = watchlist->get_counter_note(code);
  row = pr::InitialRow(
      code, CDataMediator::instance().instrument_engine().find_instrument(code).short_name, note);
}

void CPortfolioFolderView::ReadFolder() {
  auto watchlist = std::dynamic_pointer_cast<qv::channels::WatchlistChannel>(GetChannel());
  if (!watchlist) return;
  if (!transaction_groups_ || transaction_groups_->GetFolderId() != watchlist->get_id())
    transaction_groups_ = std::make_shared<TransactionGrps>(watchlist->get_id());
  currency_ = CCurrencyManager::FindCurrency(watchlist->get_currency());
  // The strip's captions follow at the next paint tick.
  totals_stale_ = true;
}

std::unique_ptr<AttachableObserver> CPortfolioFolderView::CreateRowObserver(
    const std::string& code) {
  auto watchlist = std::dynamic_pointer_cast<qv::channels::WatchlistChannel>(GetChannel());
  auto line = std::make_shared<TradingLine>(watchlist, code);
  trading_lines_[code] = line;  // a line the code had before goes
  line->Start();
  ReadFolder();
  Row cells;
  BuildRowValues(cells, code);
  return std::make_unique<InstRowObserver>(
      line, [this](const std::string& at, Row& row) { UpdatePortfolioRow(at, row); },
      std::move(cells), &statistics_, currency_);
}

void CPortfolioFolderView::attach(const std::string& code) {
  CChannelListView::attach(code);
  ReadFolder();
}

const widget::ReportDataModel::Row* CPortfolioFolderView::RowOfCode(const std::string& code) {
  const std::vector<std::size_t>& rows = RowsOfCode(code);
  return rows.empty() ? nullptr : &GetModel().get_row(rows.front());
}

void CPortfolioFolderView::UpdatePortfolioRow(const std::string& code, Row& cells) {
  const Instrument& record = CDataMediator::instance().instrument_engine().find_instrument(code);
  // The index is built again when rows moved; a lookup never scans the rows.
  for (std::size_t i : RowsOfCode(code)) {
    pr::FinishRow(GetModel().get_row(i), cells);
    WriteObservedRow(i, cells);
    ApplyDecimals(i, record);
  }
  // The totals follow at the next paint tick, once for all rows changed.
  totals_stale_ = true;
}

void CPortfolioFolderView::ApplyDecimals(std::size_t row, const Instrument& record) {
  const int decimals = pr::PriceDecimals(record);
  if (decimals == 3 && !record.uses_six_decimals()) return;
  widget::ReportWindowBackend& backend = GetReport().GetWindowBackend();
  // The grid's record comes with the next applied change; until then the
  // next update sets it.
  if (static_cast<int>(row) >= backend.GetRecordCount()) return;
  widget::ReportRecord& grid_record = backend.GetRecord(static_cast<int>(row));
  for (int cell : kPriceCells) {
    if (auto* item = dynamic_cast<widget::CPriceRecordItem*>(grid_record.GetItem(cell));
        item && item->GetDecimals() != decimals)
      item->SetDecimals(decimals);
  }
}

void CPortfolioFolderView::FillSummaryRow(std::vector<CellValue>& cells) {
  if (cells.size() < pr::kCellCount) cells.resize(pr::kCellCount);
  pr::FillSummaryRow(statistics_, cells);
}

void CPortfolioFolderView::RefreshGainLossStrip() {
  totals_stale_ = false;
  if (!gain_loss_strip_) return;
  ++strip_refreshes_;
  gain_loss_strip_->SetCurrency(statistics_, currency_.second.empty() ? "SGD" : currency_.second);
}

void CPortfolioFolderView::OnRatesChanged() {
  for (const auto& [code, observer] : GetObservers()) {
    if (auto* row = dynamic_cast<InstRowObserver*>(observer.get())) row->OnRatesChanged();
  }
}

void CPortfolioFolderView::RenumberRows() { RenumberModelRows(GetModel(), pr::kPos); }

int CPortfolioFolderView::pre_install_panes() {
  if (CChannelListView::pre_install_panes() != 1) return 0;
  BuildSummaryBar();
  return 1;
}

void CPortfolioFolderView::BuildSummaryBar() {
  kit::CommandBars* bars = GetCommandBars();
  if (!bars) return;
  bars->SetCreateControl([this](wxAuiToolBar& bar, const kit::ToolBarItem& item) -> wxControl* {
    if (item.id != kGainLossStrip) return nullptr;
    auto* strip = new CPorfitLostSimpleControl();
    if (!strip->Create(&bar, kGainLossStrip, wxDefaultPosition, GainLossStripSize(*this))) {
      delete strip;
      return nullptr;
    }
    if (strip->tooltip.HasWindow() || strip->tooltip.Create(strip))
      show_info_tooltip(strip->tooltip, strip, super_tooltip_text(kStripTooltip));
    gain_loss_strip_ = strip;
    strip->Bind(wxEVT_DESTROY, [this, strip](wxWindowDestroyEvent& event) {
      event.Skip();
      if (event.GetEventObject() == strip && gain_loss_strip_ == strip) gain_loss_strip_ = nullptr;
    });
    return strip;
  });
  bars->AddToolBar(kSummaryBar, kSummaryBar, "Portfolio Summary");
  totals_stale_ = true;
  RefreshGainLossStrip();
}

bool CPortfolioFolderView::OnCommand(int id) {
  if (id == kClearTrendsCommand) {
    ClearModelTrends(GetModel(), pr::kTrend, scratch_);
    return true;
  }
  return RelayInstrumentCommand(*this, id) || CChannelListView::OnCommand(id);
}

void CPortfolioFolderView::on_focused_row_changed(int /*row*/) {}

void CPortfolioFolderView::on_cell_click(int row, int column) {
  if (column != pr::kTrade) return;
  CodeDeque codes = GetCodesOfRows({row});
  if (codes.empty()) return;
  if (const auto& hook = GetInstrumentViewHooks().open_broker_page) hook(codes.front());
}

void CPortfolioFolderView::on_cell_right_click(int row, int /*column*/) {
  ShowInstrumentMenu(*this, row);
}

void CPortfolioFolderView::on_cell_double_click(int row, int /*column*/) {
  RelayCodeOfRow(*this, row);
}

void RegisterPortfolioViews(qv::channels::CChannelManager& manager) {
  manager.RegisterViewFactory(
      qv::channels::ChannelView::kPortfolioFolder,
      [](kit::MdiTabHost* host, int /*resource_id*/) -> qv::channels::ChannelFrame* {
        if (!host) return nullptr;
        auto* view = new CPortfolioFolderView(*host);
        if (view->CreateFrame()) return view;
        view->Destroy();
        return nullptr;
      });
}

}  // namespace qv2
