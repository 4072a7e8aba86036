/*
 * Shows one portfolio, a watchlist channel, as a grid whose rows join a counter's quotes to its
 * trades, with a summary row, tool bars and, in portfolio view, a transaction list and a pie. A
 * new row gets a trading line and an observer; the observer's updates pass through
 * UpdatePortfolioRow into the model and mark the totals and the pie stale, and the next paint tick
 * redraws those once. Moving a counter only asks the watchlist, and the focus follows when the
 * reloaded list has the new order. The observers point into statistics_, so they must be detached
 * before it goes.
 */
#include "qv_orbisk/portfolio/ui/portfolio_folder_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <wx/aui/aui.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

#include "kit/wx/command_bars.h"
#include "kit/wx/message_box.h"
#include "qv_orbisk/alerts/alert_manager.h"
#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/channels/watchlist_channel.h"
#include "qv_orbisk/channels/watchlist_container.h"
#include "qv_orbisk/channels/watchlist_lookup.h"
#include "qv_orbisk/common/ui/auto_font.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/desktop/ui/market_summary_bar.h"
#include "qv_orbisk/desktop/ui/stock_search_dlg.h"
#include "qv_orbisk/listviews/instrument_list_view.h"
#include "qv_orbisk/listviews/instrument_menu_popup.h"
#include "qv_orbisk/panels/ui/tooltip_wnd.h"
#include "qv_orbisk/panels/ui/wnd_panel.h"
#include "qv_orbisk/portfolio/currency_manager.h"
#include "qv_orbisk/portfolio/ui/cash_acct_edit_dlg.h"
#include "qv_orbisk/portfolio/ui/notes_dlg.h"
#include "qv_orbisk/portfolio/ui/portfolio_panels.h"
#include "qv_orbisk/portfolio/ui/transaction_edit_dlg.h"
#include "qv_orbisk/session/appearance_manager.h"
#include "qv_orbisk/session/login_profile.h"
#include "qv_orbisk/session/template_store.h"
#include "qv_orbisk/session/user_options.h"
#include "qv_orbisk/session/user_privileges.h"
#include "qv_orbisk/shell/redirect_links.h"
#include "qv_orbisk/shell/web_links.h"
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
// Three decimals is the starting state ApplyDecimals relies on: it leaves a grid record alone when
// the counter's prices take 3 decimals and the counter does not use six.
auto FlashPrice(int decimals = 3) { return ColumnItem<widget::CPriceHighlightItem>(decimals); }
auto FlashChange(int decimals) { return ColumnItem<widget::CChangeHighlightItem>(decimals); }
auto FlashVolume() { return ColumnItem<widget::CVolumnHighlightItem>(); }
auto Price(int decimals = 3) { return ColumnItem<widget::CPriceRecordItem>(decimals); }
auto Change(int decimals = 2) { return ColumnItem<widget::CChangeRecordItem>(decimals); }

// The 50 columns in display order. Arguments after the alignment: listed,
// visible, sortable, summary, auto-size.
std::vector<ListColumnSpec> PortfolioColumns() {
  // The Trade column's factory captures this list by shared pointer, so the items it makes share
  // one icon and the list outlives this call.
  auto icons = std::make_shared<widget::ReportIconList>();
  icons->icons.push_back({16, 16});
  // Left-out trailing fields take the defaults of ListColumnSpec. Entries marked kNever, here
  // Board, Sector and Full Name, have zero width and are turned away by the filter SetupReport
  // passes to AddListColumns.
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
  // An empty description, or one the font cannot be read from, falls back to the system's GUI
  // font, and the height below must then come from that same font.
  const bool own = !description.empty() && custom.FromText(description);
  const wxFont font = own ? custom.Font() : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  // A log font may give its height as a negative number, meaning the character height, so only the
  // size counts: -16 and 16 both give 16.
  int font_height = own ? std::abs(custom.GetLogFont().height) : font.GetPixelSize().GetHeight();
  if (font_height <= 0) font_height = window.FromDIP(12);
  const double h = font_height * 1.5;
  wxClientDC dc(&window);
  dc.SetFont(font);
  const int m = dc.GetTextExtent("bg").GetHeight() + 2;
  // The taller of the two wins: a 12-pixel font gives 12 * 1.5 = 18, which beats a text extent of
  // 15 (15 + 2 = 17) but loses to one of 20 (20 + 2 = 22).
  const int height = h > m ? static_cast<int>(h) : m;
  return {static_cast<int>(font_height * 1.5 / 14 * 500), height};
}

namespace pc = portfolio_commands;

// The line over the row where an Alt-dragged counter would land.
const wxColour kDropMarkerColour(255, 0, 0);
// The colour table's entry of the selection highlight ("bk_color_selection").
constexpr int kMarkedRowColour = 18;
// No quantity cell for a trade: one share.
constexpr int kNoQuantity = -1;

// The portfolio's pages on the portal: the title's suffix and the redirect type.
struct PortfolioPage {
  int command;
  const char* suffix;
  int redirect_type;
};
constexpr PortfolioPage kPortfolioPages[] = {
    {portfolio_commands::kRelatedNews, " - Related News", 602},
    {portfolio_commands::kConsensusEstimates, " - Consensus Estimates", 603},
    {portfolio_commands::kAllocation, " - Allocation Chart", 604},
};
// The one browser window of each portfolio that opened a page, by its id.
std::map<std::int64_t, std::unique_ptr<BrowserWindow>>& PortfolioPageWindows() {
  // Made at the first call and kept until the program ends, so a page window can outlive the view
  // that opened it, and two views of one portfolio share one entry.
  static std::map<std::int64_t, std::unique_ptr<BrowserWindow>> windows;
  return windows;
}

// The market whose right shows "Consensus Est.".
constexpr int kConsensusMarket = 2046;
const std::vector<int> kAllBars{pc::kSummaryBar, pc::kTransactionBar, pc::kEditBar, pc::kMiscBar};
// The commands whose buttons and entries the rules enable.
constexpr int kRuledCommands[] = {pc::kBuy,
                                  pc::kSell,
                                  pc::kMisc,
                                  pc::kEditTransactions,
                                  pc::kCash,
                                  pc::kShowAllTransactions,
                                  pc::kEditNotes,
                                  pc::kRelatedNews,
                                  pc::kConsensusEstimates,
                                  pc::kAllocation,
                                  pc::kMoveUp,
                                  pc::kMoveDown,
                                  pc::kMoveToTop,
                                  pc::kMoveToBottom,
                                  pc::kAddCounter,
                                  pc::kDeleteCounters,
                                  pc::kNewsAlert,
                                  pc::kToggleSummaryRow,
                                  3043,
                                  3056,
                                  3057,
                                  3058,
                                  3059,
                                  3060,
                                  3061,
                                  3062,
                                  3064,
                                  3076,
                                  3078};

}  // namespace

// The rates listener captures this, so its handle is kept in rates_listener_ for the destructor,
// which must remove it before the object goes.
CPortfolioFolderView::CPortfolioFolderView(kit::MdiTabHost& host)
    : CChannelListView(host, kSettingsName, pr::kCellCount, pr::kCode) {
  // New rates reach the rows of their currencies (the rates a row was
  // attached with would otherwise stay for as long as the window is open).
  rates_listener_ = CCurrencyManager::instance().AddRatesListener([this] { OnRatesChanged(); });
}

CPortfolioFolderView::~CPortfolioFolderView() {
  // The history list stops hearing its trading line now; its pane goes with
  // the frame's others.
  if (InstrumentTransactionList* list = GetHistoryList()) list->SetTransactions(nullptr, {}, {});
  // The row observers go with the base, after the folder's totals they are
  // children of: they leave them now.
  for (const auto& [code, observer] : GetObservers())
    if (observer && !observer->is_detached()) observer->detach_code();
  // The rates listener, the tick handler, the three report listeners and the overlay painter all
  // lead back to this object, so they are taken off while its members still exist; a later call
  // would reach a half-destroyed view.
  CCurrencyManager::instance().RemoveRatesListener(rates_listener_);
  GetReport().SetPaintTickHandler({});
  GetReport().detach(static_cast<widget::ReportFocusedRowListener*>(this));
  GetReport().detach(static_cast<widget::ReportMouseListener*>(this));
  GetReport().detach(static_cast<widget::ReportMetricsListener*>(this));
  if (kit::ReportControl* control = GetReport().GetControl()) control->overlay_painter = {};
}

// The columns have to exist before a layout is applied to them, and the default layout before it
// is captured. The column filter and GetDefaultColumnLayout both ask whether there is a featured
// broker, so grid and layout agree on the Trade column.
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
    // Each of the first three calls runs behind a flag, and FocusMovedCounter returns at once
    // while no counter waits, so an idle tick costs very little.
    if (!position_columns_shown_) ShowPositionColumns();
    if (totals_stale_) RefreshGainLossStrip();
    if (allocation_stale_) RefreshAllocationChart();
    FocusMovedCounter();
  });
  report.attach(static_cast<widget::ReportFocusedRowListener*>(this));
  report.attach(static_cast<widget::ReportMouseListener*>(this));
  report.attach(static_cast<widget::ReportMetricsListener*>(this));
  if (kit::ReportControl* control = report.GetControl()) {
    // The reorder marker: a red line along the top of the row where the
    // dragged counter would land.
    control->overlay_painter = [this](kit::Canvas& canvas) {
      if (drop_marker_rect_.IsEmpty()) return;
      canvas.FillRect(wxRect(drop_marker_rect_.x, drop_marker_rect_.y, drop_marker_rect_.width, 1),
                      kDropMarkerColour);
    };
  }
}

// Tried at each paint tick until it succeeds once: without a control, a row or a body that has a
// width it returns with the flag still down. After that one success the user's own scrolling is
// left alone.
void CPortfolioFolderView::ShowPositionColumns() {
  kit::ReportControl* control = GetReport().GetControl();
  if (control == nullptr || GetRowCount() == 0 || control->GetBody() == nullptr ||
      control->GetBody()->GetClientSize().GetWidth() <= 0)
    return;
  // The columns keep their order; the grid opens scrolled so that the
  // position and its unrealized gain are in view, with as many quote columns
  // before them as fit (the gain first where not all of them fit).
  control->EnsureColumnsVisible(pr::kSharesHeld, pr::kOpenGain);
  position_columns_shown_ = true;
}

void CPortfolioFolderView::GetDefaultColumnLayout(widget::ColumnLayout& layout) {
  layout = pr::DefaultLayout(FeaturedBrokerCount() > 0);
}

// Fills a new row from the code, the short name and the note alone; quotes and position come later
// through UpdatePortfolioRow. The note is kept by the watchlist, so with a channel of another kind
// it starts empty.
void CPortfolioFolderView::BuildRowValues(Row& row, const std::string& code) {
  std::string note;
  if (auto watchlist = std::dynamic_pointer_cast<qv::channels::WatchlistChannel>(GetChannel()))
    note = watchlist->get_counter_note(code);
  row = pr::InitialRow(
      code, CDataMediator::instance().instrument_engine().find_instrument(code).short_name, note);
}

// Can be called any number of times. The group object is replaced only when the folder's id
// changed, so dialogs and lists that share the pointer keep working on the same groups; the
// currency is looked up each time, so a new one under the same id is picked up.
void CPortfolioFolderView::ReadFolder() {
  auto watchlist = std::dynamic_pointer_cast<qv::channels::WatchlistChannel>(GetChannel());
  if (!watchlist) return;
  if (!transaction_groups_ || transaction_groups_->GetFolderId() != watchlist->get_id())
    transaction_groups_ = std::make_shared<TransactionGrps>(watchlist->get_id());
  currency_ = CCurrencyManager::FindCurrency(watchlist->get_currency());
  // The strip's captions follow at the next paint tick.
  totals_stale_ = true;
}

// Sets up one row's source of trades. The line is stored under its code, where the dialogs, the
// deletion and the history list find it, and the same shared line feeds the observer.
std::unique_ptr<AttachableObserver> CPortfolioFolderView::CreateRowObserver(const std::string& code,
                                                                            const Row& cells) {
  auto watchlist = std::dynamic_pointer_cast<qv::channels::WatchlistChannel>(GetChannel());
  auto line = std::make_shared<TradingLine>(watchlist, code);
  trading_lines_[code] = line;  // a line the code had before goes
  line->Start();
  // ReadFolder runs before the observer is made because the observer takes currency_ here, while
  // attach() reads the folder only after the base's attach.
  ReadFolder();
  return std::make_unique<InstRowObserver>(
      line, [this](const std::string& at, Row& row) { UpdatePortfolioRow(at, row); }, cells,
      &statistics_, currency_);
}

void CPortfolioFolderView::attach(const std::string& code) {
  CChannelListView::attach(code);
  ReadFolder();
}

// A code can stand in more than one row; this gives the first, or null when it has none. The
// pointer leads into the model, so it should not be kept once rows may change.
const widget::ReportDataModel::Row* CPortfolioFolderView::RowOfCode(const std::string& code) {
  const std::vector<std::size_t>& rows = RowsOfCode(code);
  return rows.empty() ? nullptr : &GetModel().get_row(rows.front());
}

// Receives an observer's cells for one counter. FinishRow completes them against the row as it
// stands in the model, so it has to run before WriteObservedRow puts them there; a code in several
// rows goes through this for each.
void CPortfolioFolderView::UpdatePortfolioRow(const std::string& code, Row& cells) {
  const Instrument& record = CDataMediator::instance().instrument_engine().find_instrument(code);
  // The index is built again when rows moved; a lookup never scans the rows.
  for (std::size_t i : RowsOfCode(code)) {
    pr::FinishRow(GetModel().get_row(i), cells);
    WriteObservedRow(i, cells);
    ApplyDecimals(i, record);
  }
  // The totals and the pie follow at the next paint tick, once for all
  // rows changed.
  totals_stale_ = true;
  // Without the panel there is no pie to draw, and SetViewMode refreshes the pie in full after
  // adding the panel, so no change is lost by leaving the flag down.
  if (allocation_panel_) allocation_stale_ = true;
}

// Sets the decimals on the grid record of a model row, because they belong to the drawn item and
// not to the cell's value. Rows that keep the columns' 3 decimals need no walk over the cells.
void CPortfolioFolderView::ApplyDecimals(std::size_t row, const Instrument& record) {
  const int decimals = pr::PriceDecimals(record);
  if (decimals == 3 && !record.uses_six_decimals()) return;
  widget::ReportWindowBackend& backend = GetReport().GetWindowBackend();
  // The grid's record comes with the next applied change; until then the
  // next update sets it.
  if (static_cast<int>(row) >= backend.GetRecordCount()) return;
  widget::ReportRecord& grid_record = backend.GetRecord(static_cast<int>(row));
  for (int cell : kPriceCells) {
    // A cell whose item is missing or is no price item is passed over, and an item that already
    // has the right decimals is not touched again.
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
  // The flag goes down before the check, so without a strip the paint tick does not come back here
  // each time.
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

// Returns 1 when the bars and handlers are in place, and 0 when the base failed, in which case
// none is built. The summary bar comes first because it installs the callback that makes the bars'
// controls.
int CPortfolioFolderView::pre_install_panes() {
  if (CChannelListView::pre_install_panes() != 1) return 0;
  BuildSummaryBar();
  BuildToolBars();
  BindUpdateHandlers();
  return 1;
}

void CPortfolioFolderView::BuildSummaryBar() {
  kit::CommandBars* bars = GetCommandBars();
  if (!bars) return;
  // Installed before AddToolBar so that the bar can get its controls from it: the view combo and
  // the gain/loss strip. For other items it returns null.
  bars->SetCreateControl([this](wxAuiToolBar& bar, const kit::ToolBarItem& item) -> wxControl* {
    if (item.id == kViewCombo) return MakeViewCombo(bar);
    if (item.id != kGainLossStrip) return nullptr;
    auto* strip = new CPorfitLostSimpleControl();
    if (!strip->Create(&bar, kGainLossStrip, wxDefaultPosition, GainLossStripSize(*this))) {
      delete strip;
      return nullptr;
    }
    if (strip->tooltip.HasWindow() || strip->tooltip.Create(strip))
      show_info_tooltip(strip->tooltip, strip, super_tooltip_text(kStripTooltip));
    gain_loss_strip_ = strip;
    // The bar owns the strip, so the pointer has to be cleared when the window dies. Destroy
    // events of child windows travel up to their parents, hence the check that the strip itself is
    // going; the second check protects the pointer to a newer strip.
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

// Registers the icons before the bars that show them. The Miscellaneous bar is thinned to the
// buttons MiscButtons gives for the user's rights; its order stays that of the layout, because
// items are erased and not rebuilt.
void CPortfolioFolderView::BuildToolBars() {
  kit::CommandBars* bars = GetCommandBars();
  if (!bars) return;
  // Every button shows an icon (a label would stand in the place of a missing one).
  static const std::vector<kit::CommandIcons::Pair> kIcons = {{1124, pc::kBuy},
                                                              {1124, pc::kSell},
                                                              {1115, pc::kEditTransactions},
                                                              {1134, pc::kCash},
                                                              {1117, pc::kAddCounter},
                                                              {1116, pc::kDeleteCounters},
                                                              {3135, pc::kMoveUp},
                                                              {3136, pc::kMoveDown},
                                                              {3133, pc::kMoveToTop},
                                                              {3134, pc::kMoveToBottom},
                                                              {1141, pc::kEditNotes},
                                                              {1146, pc::kToggleSummaryRow},
                                                              {1146, pc::kShowAllTransactions},
                                                              {213, pc::kRelatedNews},
                                                              {1247, pc::kConsensusEstimates},
                                                              {1117, pc::kNewsAlert},
                                                              {1122, pc::kAllocation}};
  if (auto bundle = kit::ResourceBundle::Current()) bars->Icons().Register(kIcons, *bundle);
  bars->AddToolBar(pc::kTransactionBar, pc::kTransactionBar, "Transaction");
  bars->AddToolBar(pc::kEditBar, pc::kEditBar, "Portfolio Edit");
  const UserPrivileges& rights = UserPrivileges::instance();
  const std::vector<int> misc =
      pc::MiscButtons({rights.HasPrivilege5(), rights.HasMarketBit5(kConsensusMarket)});
  bars->AddToolBar(pc::kMiscBar, pc::kMiscBar, "Miscellaneous", [&misc](kit::ToolBarLayout& l) {
    std::erase_if(l.items, [&misc](const kit::ToolBarItem& item) {
      return std::find(misc.begin(), misc.end(), item.id) == misc.end();
    });
  });
  // Whether they show depends on the channel, which comes after the panes.
  CallAfter([this] { ApplyToolBarOwnership(); });
}

// One handler per command id, all answered by CommandStateOf. wxWidgets sends these events
// repeatedly in idle time, so buttons follow the focus and the selection without being told; an id
// the rules do not know is left as it is.
void CPortfolioFolderView::BindUpdateHandlers() {
  for (int id : kRuledCommands) {
    Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& event) {
          const pc::CommandState state = CommandStateOf(event.GetId());
          if (!state.set) return;
          event.Enable(state.enabled);
          if (event.GetId() == pc::kToggleSummaryRow) event.Check(state.checked);
        },
        id);
  }
}

bool CPortfolioFolderView::IsOwnPortfolio() const {
  auto watchlist = std::dynamic_pointer_cast<qv::channels::WatchlistChannel>(GetChannel());
  return watchlist &&
         pc::IsOwnPortfolio(watchlist->get_owner_id(), LoginProfile::instance().user_key);
}

// Runs from the CallAfter in BuildToolBars. It docks first and hides afterwards, so the bars of
// someone else's portfolio, or of a view without a channel, already have a place when
// ToggleToolBars shows them. It never shows a hidden bar itself.
void CPortfolioFolderView::ApplyToolBarOwnership() {
  kit::CommandBars* bars = GetCommandBars();
  if (!bars) return;
  // The four bars stand in one row once the tab has its size (the docking
  // manager stacks bars laid out before it); a bar that would pass the
  // tab's right edge goes down into a row under it, so every button shows.
  bars->DockToolBars({kAllBars});
  bars->KeepRowsInWidth();
  bars->FitRows();
  const bool own = GetChannel() && IsOwnPortfolio();
  for (int id : bars->GetBarIds()) {
    if (!own) bars->ShowToolBars({id}, false);
  }
}

bool CPortfolioFolderView::AreToolBarsVisible() const {
  kit::CommandBars* bars = GetCommandBars();
  if (!bars) return false;
  return pc::AreToolBarsVisible([bars](int id) { return bars->GetToolBar(id) != nullptr; },
                                [bars](int id) { return bars->IsToolBarShown(id); });
}

// One answer decides for all four: when AreToolBarsVisible says yes all are hidden, otherwise all
// are shown, so bars in a mixed state end up alike.
void CPortfolioFolderView::ToggleToolBars() {
  kit::CommandBars* bars = GetCommandBars();
  if (!bars) return;
  bars->ShowToolBars(kAllBars, !AreToolBarsVisible());
}

// Deletes the remembered template first, so portfolio views opened later no longer start from it,
// then returns this view to quote view. All bars are hidden before those ResetLayoutBars picks,
// among the bars that exist, are docked in one row.
void CPortfolioFolderView::ResetLayout() {
  TemplateList list(kTemplateKind);
  CTemplateGroupHelper helper(&list, "", get_template_extension());
  helper.Enumerate();
  list.Delete(kDefaultTemplate);
  SetViewMode(kQuoteView);
  kit::CommandBars* bars = GetCommandBars();
  if (!bars) return;
  bars->ShowToolBars(kAllBars, false);
  const std::vector<int> shown =
      pc::ResetLayoutBars([bars](int id) { return bars->GetToolBar(id) != nullptr; });
  if (!shown.empty()) bars->DockToolBars({shown});
  bars->FitRows();
}

void CPortfolioFolderView::BuildSystemMenu(wxMenu& menu) {
  CChannelListView::BuildSystemMenu(menu);
  // After "&Export...", "&Print..." and their separator.
  const std::size_t at = std::min<std::size_t>(3, menu.GetMenuItemCount());
  // Each insert pushes down what stands at its place, so the separator goes in first. With at = 3
  // it moves from 3 to 4 to 5, which leaves Tool Bars at 3, Portfolio Layout at 4 and the
  // separator before the base's remaining entries.
  menu.InsertSeparator(at);
  menu.InsertCheckItem(at, kToolBarsMenuItem, "&Tool Bars")->Check(AreToolBarsVisible());
  auto* layout = new wxMenu;
  layout->Append(kRememberLayoutItem, "&Remember Layout");
  layout->Append(kResetLayoutItem, "&Reset Layout");
  menu.Insert(at + 1, wxID_ANY, "Portfolio Layout", layout);
}

void CPortfolioFolderView::OnSystemCommand(int command) {
  switch (command) {
    case kToolBarsMenuItem:
      ToggleToolBars();
      return;
    // Saved under the one name post_install_panes looks up, so the layout applies to portfolio
    // views opened afterwards and not only to this one.
    case kRememberLayoutItem: {
      TemplateList list(kTemplateKind);
      CTemplateGroupHelper helper(&list, "", get_template_extension());
      helper.Enumerate();
      helper.SaveAs(static_cast<PaneletContainer*>(this), kDefaultTemplate);
      return;
    }
    case kResetLayoutItem:
      ResetLayout();
      return;
    default:
      CChannelListView::OnSystemCommand(command);
  }
}

// Collects what the command rules need to know of a counter. An empty code gives the default facts
// without a lookup, so it can be called with no row focused, as CommandStateOf does.
pc::CounterFacts CPortfolioFolderView::FactsOf(const std::string& code) const {
  pc::CounterFacts facts;
  if (code.empty()) return facts;
  const Instrument record = CDataMediator::instance().instrument_engine().find_instrument(code);
  facts.name = record.short_name;
  facts.type = record.type;
  const int market = static_cast<int>(qv::market_of_instrument(code));
  const UserPrivileges& rights = UserPrivileges::instance();
  facts.can_view = rights.CanViewMarket(market);
  facts.can_access = rights.CanAccessMarket(market);
  facts.core_or_type7 = UserPrivileges::IsCoreOrType7(market);
  return facts;
}

// Takes a snapshot of the view and leaves the decision to pc::StateOf, so the update handlers and
// OnCommand follow one set of rules. The snapshot is built anew for each call, and the answer
// holds only for that moment.
pc::CommandState CPortfolioFolderView::CommandStateOf(int id) const {
  auto& self = const_cast<CPortfolioFolderView&>(*this);
  widget::ReportCtrl& report = self.GetReport();
  const std::string code = GetFocusedCode();
  const pc::CounterFacts focused = FactsOf(code);
  pc::ViewFacts facts;
  facts.has_channel = GetChannel() != nullptr;
  facts.counters = facts.has_channel ? static_cast<int>(GetChannel()->contents().size()) : 0;
  facts.max_entries = UserPrivileges::instance().GetMaxWatchlistEntries();
  facts.focused = code.empty() ? nullptr : &focused;
  facts.first_sort_column = report.GetFirstOrderedColumnIndex();
  facts.selected = static_cast<int>(report.GetSelectedRowIndices().size());
  facts.summary_shown = report.HasSummaryRows();
  facts.notes_dialog = true;
  facts.transaction_dialogs = true;
  facts.cash_dialog = true;
  facts.portfolio_pages = true;
  return pc::StateOf(id, facts);
}

// Joins facts on the first code, the watchlists offered as targets and the shared instrument
// entries. With several codes only the first one's facts and mark are looked at. A channel that is
// no watchlist gives an empty menu, and then none is shown.
qv::channels::InstrumentMenu CPortfolioFolderView::BuildContextMenu(
    const qv::channels::CodeList& codes, bool on_row) const {
  auto watchlist = std::dynamic_pointer_cast<qv::channels::WatchlistChannel>(GetChannel());
  if (!watchlist) return {};
  pc::MenuFacts facts;
  facts.own = IsOwnPortfolio();
  facts.on_row = on_row;
  if (!codes.empty()) {
    facts.first = FactsOf(codes.front());
    facts.marked = pc::IsMarked(marked_codes_, codes.front());
  }
  const auto container = qv::channels::ChannelRepository::instance().find_channel(
      qv::channels::kWatchlistContainerCode);
  const int limit = UserPrivileges::instance().GetMaxWatchlistEntries();
  // Move and copy entries get separate base ids, so that Classify can tell them apart; the target
  // it gives back is used by CopyCounterTo as an index into this same container.
  facts.move_targets = qv::channels::watchlist_menu_entries(container.get(), pc::kMoveToBase,
                                                            watchlist.get(), true, limit);
  facts.copy_targets = qv::channels::watchlist_menu_entries(container.get(), pc::kCopyToBase,
                                                            watchlist.get(), true, limit);
  auto& manager = qv::channels::CChannelManager::instance();
  qv::channels::InstrumentMenu shared;
  // A single code whose record has no short name gets no shared entries; a single named one goes
  // through the call for one code, two or more through the call for a list.
  if (codes.size() == 1 && !facts.first.name.empty())
    shared = manager.BuildInstrumentMenuForCode(watchlist, codes.front());
  else if (codes.size() > 1)
    shared = manager.BuildInstrumentMenu(watchlist, codes);
  return pc::BuildContextMenu(codes, facts, std::move(shared));
}

// Works on the codes the caller chose, not on the present selection. Classify is told whether
// there are any, and the kUnmark case relies on that: it takes codes.front() without a check of
// its own.
void CPortfolioFolderView::ExecuteCommand(int id, const qv::channels::CodeList& codes) {
  auto watchlist = std::dynamic_pointer_cast<qv::channels::WatchlistChannel>(GetChannel());
  if (!watchlist) return;
  const pc::Dispatch dispatch = pc::Classify(id, !codes.empty());
  switch (dispatch.action) {
    case pc::Action::kNothing:
      return;
    case pc::Action::kMoveTo:
    case pc::Action::kCopyTo: {
      const bool move = dispatch.action == pc::Action::kMoveTo;
      // Stops at the first counter that cannot be placed; the ones before it stay where they went.
      for (const std::string& code : codes)
        if (!CopyCounterTo(code, dispatch.target, move)) break;
      if (move) ShowFocusedTransactions();
      return;
    }
    case pc::Action::kUnmark:
      pc::Unmark(marked_codes_, codes.front());
      // Marking changes no cell of the model, so the rows have to be redrawn by hand;
      // on_item_metrics then gives them their colour.
      GetReport().GetWindowBackend().RedrawControl();
      return;
    case pc::Action::kAddCounter:
      OnAddCounter();
      return;
    case pc::Action::kTransaction:
      OnTransactionCommand(id);
      return;
    case pc::Action::kDelete:
      DeleteCounters(codes);
      return;
    case pc::Action::kMark:
      pc::Mark(marked_codes_, codes);
      GetReport().GetWindowBackend().RedrawControl();
      return;
    case pc::Action::kAlert:
    case pc::Action::kPriceSpread:
    case pc::Action::kInstrument:
      if (const auto& hook = GetInstrumentViewHooks().execute_command) hook(id, codes);
      return;
  }
}

// Turns the four move commands into a position in the watchlist and asks the watchlist to move the
// counter; the rows themselves are not touched here. When MoveTarget gives no target, nothing is
// remembered or sent.
void CPortfolioFolderView::MoveFocusedCounter(int command) {
  bool relative = false;
  int offset = 0;
  auto watchlist = std::dynamic_pointer_cast<qv::channels::WatchlistChannel>(GetChannel());
  if (!watchlist || !pc::MoveOf(command, &relative, &offset)) return;
  const int focused = GetReport().GetFocusedRowIndex();
  const auto target =
      pc::MoveTarget(relative, offset, static_cast<int>(watchlist->contents().size()), focused);
  if (!target) return;
  // The server's list comes back with the new order; the focus then goes
  // to the moved counter's row.
  focus_after_reload_ = GetFocusedCode();
  // Code and target are both set before move_counter, so a list that comes back during the call
  // already finds them.
  moved_to_ = *target;
  watchlist->move_counter(focused, *target);
}

void CPortfolioFolderView::ReloadChannelContent() {
  CChannelListView::ReloadChannelContent();
  FocusMovedCounter();
}

// Called after a reload and at each paint tick, since the model may have the new order before the
// grid does. The request stays pending until the target row shows the awaited code; a later move
// overwrites it.
void CPortfolioFolderView::FocusMovedCounter() {
  if (focus_after_reload_.empty()) return;
  const auto row = static_cast<std::size_t>(moved_to_);
  // Once the grid's rows stand in the server's new order: the model's and,
  // with the queued changes applied, the grid's records (a focus set before
  // would follow the record that stood there).
  if (moved_to_ < 0 || row >= GetRowCount() || GetReport().GetQueuedChangeCount() > 0 ||
      widget::cell_value_as_text(GetModel().get_row(row)[pr::kCode]) != focus_after_reload_)
    return;
  focus_after_reload_.clear();
  FocusRecord(moved_to_);
}

// Works counter by counter, so a No at one question ends the run but leaves the counters before it
// deleted. False means the run was cut short or the channel is no watchlist.
bool CPortfolioFolderView::DeleteCounters(const qv::channels::CodeList& codes) {
  auto watchlist = std::dynamic_pointer_cast<qv::channels::WatchlistChannel>(GetChannel());
  if (!watchlist) return false;
  const bool confirm = OptionManagerImpl::instance().IsEnableDelPortfolioConfirm();
  for (const std::string& code : codes) {
    const auto line = trading_lines_.find(code);
    const bool has_data = line != trading_lines_.end() && line->second && !line->second->empty();
    const pc::DeleteStep step = pc::DeleteStepOf(has_data, confirm);
    if (step == pc::DeleteStep::kAsk &&
        kit::MessageBox(pc::DeleteQuestion(FactsOf(code).name, code), "Warning",
                        wxYES_NO | wxICON_QUESTION, this) != wxID_YES)
      return false;
    // The line goes with the row; its transactions are removed first.
    const std::shared_ptr<TradingLine> kept = has_data ? line->second : nullptr;
    // kept holds a reference of its own, so the line stays alive for RemoveAll even when taking
    // the counter out drops the one in trading_lines_.
    watchlist->remove_counter(code);
    if (kept) kept->RemoveAll();
    // A code left marked would bring the counter back highlighted if it were added again.
    pc::Unmark(marked_codes_, code);
  }
  return true;
}

// Places the counter in the watchlist at index target of the container, then carries its
// transactions over to a new line there. Without transactions the result is that of the watchlist
// call alone.
bool CPortfolioFolderView::CopyCounterTo(const std::string& code, int target, bool move) {
  auto source = std::dynamic_pointer_cast<qv::channels::WatchlistChannel>(GetChannel());
  const auto container = qv::channels::ChannelRepository::instance().find_channel(
      qv::channels::kWatchlistContainerCode);
  // The target comes from a menu built earlier, so it is checked against the container's present
  // size.
  if (!source || !container || target < 0 || target >= static_cast<int>(container->size()))
    return false;
  auto destination = std::dynamic_pointer_cast<qv::channels::WatchlistChannel>(
      (*container)[static_cast<std::size_t>(target)]);
  if (!destination) return false;
  const auto found = trading_lines_.find(code);
  // The shared pointer is copied before the counter moves, because its map entry may go during the
  // call while the transactions are still needed.
  const std::shared_ptr<TradingLine> line = found != trading_lines_.end() ? found->second : nullptr;
  const bool has_data = line && !line->empty();
  const bool done =
      move ? qv::channels::move_counter_between_watchlists(code, *source, *destination, !has_data)
           : qv::channels::move_counter_to_watchlist(code, *source, *destination, !has_data);
  if (!done || !has_data) return done;
  auto copy = std::make_shared<TradingLine>(destination, code);
  copy->Start();
  if (move)
    TradingLine::MoveTo(line, copy);
  else
    TradingLine::CopyTo(line, copy);
  return true;
}

void CPortfolioFolderView::OnAddCounter() {
  if (!GetChannel()) return;
  // Hears the dialog's choice for the length of the dialog.
  struct Chosen : CStockSearchObserver {
    CPortfolioFolderView& view;
    explicit Chosen(CPortfolioFolderView& v) : view(v) {}
    void on_search_result(const std::deque<std::string>& codes) override {
      view.AddChosenCounter(codes);
    }
  } chosen(*this);
  // chosen is declared before the dialog and so is destroyed after it; the dialog never holds a
  // listener that is gone.
  CStockSearchDlg dialog("Add counter to: " + GetChannel()->caption(), true, this);
  dialog.attach(&chosen);
  dialog.DoModal();
}

void CPortfolioFolderView::AddChosenCounter(const qv::channels::CodeList& codes) {
  auto watchlist = std::dynamic_pointer_cast<qv::channels::WatchlistChannel>(GetChannel());
  // Only the first code of the choice is added; an empty choice or an empty code is ignored.
  if (codes.empty() || !watchlist || codes.front().empty()) return;
  qv::channels::add_codes_to_watchlist(*watchlist, codes.front(), "");
}

void CPortfolioFolderView::OnEditNotes() {
  auto watchlist = std::dynamic_pointer_cast<qv::channels::WatchlistChannel>(GetChannel());
  const int row = GetReport().GetFocusedRowIndex();
  if (!watchlist || row < 0 || static_cast<std::size_t>(row) >= GetModel().row_count()) return;
  const std::string code =
      widget::cell_value_as_text(GetModel().get_row(static_cast<std::size_t>(row))[pr::kCode]);
  if (code.empty()) return;
  // The dialog starts from the watchlist's note and not from the text in the cell. If the window
  // cannot be made or the user cancels, nothing is written.
  CNotesDlg dialog(code, watchlist->get_counter_note(code));
  if (!dialog.Create(this) || dialog.ShowModal() != wxID_OK) return;
  watchlist->set_counter_note(code, dialog.notes());
  // The row shows the note at once, before the server's list comes back.
  const int now = GetReport().GetFocusedRowIndex();
  if (now < 0 || static_cast<std::size_t>(now) >= GetModel().row_count()) return;
  scratch_ = GetModel().get_row(static_cast<std::size_t>(now));
  if (widget::cell_value_as_text(scratch_[pr::kNotes]) == dialog.notes()) return;
  scratch_[pr::kNotes] = dialog.notes();
  GetModel().update_row(static_cast<std::size_t>(now), scratch_, 0, pr::kCellCount);
}

void CPortfolioFolderView::OpenPortfolioWebPage(int command) {
  auto watchlist = std::dynamic_pointer_cast<qv::channels::WatchlistChannel>(GetChannel());
  const auto* page =
      std::find_if(std::begin(kPortfolioPages), std::end(kPortfolioPages),
                   [command](const PortfolioPage& p) { return p.command == command; });
  if (!watchlist || page == std::end(kPortfolioPages)) return;
  const std::int64_t id = watchlist->get_id();
  // The first use of an id makes an empty entry. References into a std::map stay good while other
  // entries are added, so window can be used across the calls below.
  std::unique_ptr<BrowserWindow>& window = PortfolioPageWindows()[id];
  // The page shown before goes first: one window per portfolio.
  window.reset();
  window = program_browser_windows().create_window(
      watchlist->caption() + page->suffix,
      build_redirect_url(page->redirect_type, std::to_string(id), true));
}

// Acts on the focused row alone, whatever else is selected. A code without a trading line is
// passed on with a null line.
void CPortfolioFolderView::OnTransactionCommand(int command) {
  const int row = GetReport().GetFocusedRowIndex();
  if (row < 0 || static_cast<std::size_t>(row) >= GetModel().row_count()) return;
  const std::string code =
      widget::cell_value_as_text(GetModel().get_row(static_cast<std::size_t>(row))[pr::kCode]);
  if (code.empty()) return;
  const auto line = trading_lines_.find(code);
  OpenTransactionEditor(command, code, line == trading_lines_.end() ? nullptr : line->second,
                        transaction_groups_, currency_, this);
}

// Gathers the transactions of the view's lines into one list made for this dialog; the lines are
// only read, and nothing here adds transactions that arrive while the dialog is open.
void CPortfolioFolderView::OnShowAllTransactions() {
  if (!GetChannel()) return;
  auto all = std::make_shared<SimpleTransactions>();
  for (const auto& [code, line] : trading_lines_) {
    if (!line) continue;
    for (const Transaction& t : line->items()) all->Add(t);
  }
  TransactionListDialog dialog(all, transaction_groups_, currency_,
                               "All Transactions in '" + GetChannel()->caption() + "'");
  if (dialog.Create(this)) dialog.ShowModal();
}

void CPortfolioFolderView::OnCash() {
  auto watchlist = std::dynamic_pointer_cast<qv::channels::WatchlistChannel>(GetChannel());
  if (!watchlist) return;
  // This line serves one opening of the dialog and is not put into trading_lines_, so
  // OnShowAllTransactions does not meet it there.
  auto line = std::make_shared<TradingLine>(watchlist, transaction_entry::kCashCode);
  line->Start();
  CashAcctEditDlg dialog(statistics_);
  dialog.SetAccount(transaction_entry::kCashCode, line);
  if (dialog.Create(this)) dialog.ShowModal();
}

void CPortfolioFolderView::OnNewsAlert() {
  auto watchlist = std::dynamic_pointer_cast<qv::channels::WatchlistChannel>(GetChannel());
  if (!watchlist) return;
  // An alert on the whole portfolio: no code, the portfolio's id.
  CAlertManager::GetInstance()->ShowAlertDialog("", watchlist->get_id(), "");
}

// The presence of the Buy button stands for all three, so a call that changes nothing returns
// early, as it does for many changes of focus. All buttons are taken off and added again, since
// appending the three alone would put them behind the others.
void CPortfolioFolderView::ShowTransactionButtons(bool shown) {
  kit::CommandBars* bars = GetCommandBars();
  wxAuiToolBar* bar = bars ? bars->GetToolBar(pc::kTransactionBar) : nullptr;
  if (!bar || (bar->FindTool(pc::kBuy) != nullptr) == shown) return;
  const auto bundle = kit::ResourceBundle::Current();
  const kit::ToolBarLayout* layout = bundle ? bundle->ToolBar(pc::kTransactionBar) : nullptr;
  if (!layout) return;
  // The bar's buttons again in their order, the three only when shown.
  for (const kit::ToolBarItem& item : layout->items)
    bars->RemoveButton(pc::kTransactionBar, item.id);
  for (const kit::ToolBarItem& item : layout->items) {
    const bool focused_only =
        item.id == pc::kBuy || item.id == pc::kSell || item.id == pc::kEditTransactions;
    if (shown || !focused_only) bars->AppendButton(pc::kTransactionBar, item);
  }
}

// Finds the grid row that shows a record of the model, as the two differ once the grid is sorted:
// record 4 may stand in row 0. A record no row shows leaves the focus where it was.
void CPortfolioFolderView::FocusRecord(int index) {
  widget::ReportCtrl& report = GetReport();
  kit::ReportControl* control = report.GetControl();
  if (!control) return;
  for (int row = 0; row < control->GetRowCount(); ++row) {
    if (report.GetWindowBackend().RecordOfRow(row) == index) {
      report.GetWindowBackend().SetFocusedRowPosition(row);
      return;
    }
  }
}

void CPortfolioFolderView::ResetTrends() { ClearModelTrends(GetModel(), pr::kTrend, scratch_); }

// Handles the view's own commands and offers the rest to the instrument commands, then to the
// base. A command can arrive by a way that does not look at its button, so several cases ask the
// rules again; a refused one still returns true, which keeps it from other handlers.
bool CPortfolioFolderView::OnCommand(int id) {
  switch (id) {
    case kClearTrendsCommand:
      ResetTrends();
      return true;
    case pc::kMoveUp:
    case pc::kMoveDown:
    case pc::kMoveToTop:
    case pc::kMoveToBottom:
      MoveFocusedCounter(id);
      return true;
    case pc::kToggleSummaryRow:
      GetReport().ShowSummaryRow(!GetReport().HasSummaryRows());
      return true;
    case pc::kAddCounter:
      OnAddCounter();
      return true;
    case pc::kEditNotes:
      if (CommandStateOf(id).enabled) OnEditNotes();
      return true;
    case pc::kRelatedNews:
    case pc::kConsensusEstimates:
    case pc::kAllocation:
      if (CommandStateOf(id).enabled) OpenPortfolioWebPage(id);
      return true;
    case pc::kNewsAlert:
      if (CommandStateOf(id).enabled) OnNewsAlert();
      return true;
    case pc::kDeleteCounters:
      ExecuteCommand(id, GetCodesOfRows(GetReport().GetSelectedRowIndices()));
      return true;
    case pc::kBuy:
    case pc::kSell:
    case pc::kMisc:
    case pc::kEditTransactions:
      if (CommandStateOf(id).enabled) OnTransactionCommand(id);
      return true;
    case pc::kShowAllTransactions:
      if (CommandStateOf(id).enabled) OnShowAllTransactions();
      return true;
    case pc::kCash:
      if (CommandStateOf(id).enabled) OnCash();
      return true;
    default:
      break;
  }
  // A command the rules know and refuse ends here; one they do not know (set is false) goes on.
  if (CommandStateOf(id).set && !CommandStateOf(id).enabled) return true;
  return RelayInstrumentCommand(*this, id) || CChannelListView::OnCommand(id);
}

void CPortfolioFolderView::on_focused_row_changed(int row) {
  // Buy, Sell and Edit show for a stock or warrant the user may view, and
  // with no focused row.
  ShowTransactionButtons(row < 0 || FactsOf(GetFocusedCode()).Tradable());
  ShowFocusedTransactions();
}

// A click on a price or volume cell starts a trade from that row. The price cells pass
// kNoQuantity, the volume cells name themselves as the quantity: Buy Vol takes its price from Buy
// and its quantity from Buy Vol. Trade and Chart leave the switch and need only the code.
void CPortfolioFolderView::on_cell_click(int row, int column) {
  if (row < 0 || static_cast<std::size_t>(row) >= GetModel().row_count()) return;
  switch (column) {
    case pr::kLast:
      return StartTradeFromRow(*this, row, pr::kCode, pr::kLast, kNoQuantity, "");
    case pr::kBuyVolume:
      return StartTradeFromRow(*this, row, pr::kCode, pr::kBuy, pr::kBuyVolume, "Buy");
    case pr::kBuy:
      return StartTradeFromRow(*this, row, pr::kCode, pr::kBuy, kNoQuantity, "Buy");
    case pr::kSell:
      return StartTradeFromRow(*this, row, pr::kCode, pr::kSell, kNoQuantity, "Sell");
    case pr::kSellVolume:
      return StartTradeFromRow(*this, row, pr::kCode, pr::kSell, pr::kSellVolume, "Sell");
    case pr::kTrade:
    case pr::kChart:
      break;
    default:
      return;
  }
  CodeDeque codes = GetCodesOfRows({row});
  if (codes.empty() || codes.front().empty()) return;
  if (column == pr::kTrade) {
    if (const auto& hook = GetInstrumentViewHooks().open_broker_page) hook(codes.front());
    return;
  }
  if (UserPrivileges::instance().HasCustomScriptPrivilege())
    qv::channels::CChannelManager::instance().OpenDynamicCharts(codes.front());
}

// Without Alt the press also goes to drag_; with Alt it belongs to the reordering that
// on_mouse_move and on_left_button_up carry on. The row is an index into the model, not a place on
// the screen.
void CPortfolioFolderView::on_left_button_down(unsigned flags, widget::CellPoint point) {
  const int row = GetReport().HitTestRowIndex(point);
  if (row < 0 || static_cast<std::size_t>(row) >= GetModel().row_count()) return;
  if (!(flags & kit::ReportControl::kAltFlag)) drag_.on_left_button_down(flags, point);
  // Rows stand in the list's order under "Pos" and with no sort at all.
  const int sort = GetReport().GetFirstOrderedColumnIndex();
  if (sort == pr::kPos || sort < 0) drag_source_row_ = row;
}

// With Alt and the left button held, places the drop marker over the row under the pointer; moves
// without Alt go to drag_. The counter itself is moved only at the release.
void CPortfolioFolderView::on_mouse_move(unsigned flags, widget::CellPoint point) {
  if (!(flags & kit::ReportControl::kAltFlag)) {
    drag_.on_mouse_move(flags, point);
    return;
  }
  kit::ReportControl* control = GetReport().GetControl();
  if (!(flags & kit::ReportControl::kLeftButtonFlag) || !control) return;
  const int row = GetReport().HitTestRowIndex(point);
  if (row < 0 || row == drag_source_row_) return;
  // The grid row of the record, and its rectangle in the body.
  int slot = -1;
  // The hit test gives a record, while the marker needs a place on the screen, so the grid rows
  // are searched for the one showing it; slot stays -1 when there is none.
  for (int r = 0; r < control->GetRowCount() && slot < 0; ++r)
    if (GetReport().GetWindowBackend().RecordOfRow(r) == row) slot = r;
  // With the top row at 5 and rows 20 pixels high, row 7 starts at (7 - 5) * 20 = 40. Rows above
  // the view, the -1 case among them, and rows below the body leave the marker as it was.
  const int y = (slot - control->GetTopRow()) * control->GetRowHeight();
  const wxSize body = control->GetBody() ? control->GetBody()->GetClientSize() : wxSize();
  if (slot < control->GetTopRow() || y >= body.GetHeight()) return;
  const wxRect marker(0, y, body.GetWidth(), control->GetRowHeight());
  if (marker == drop_marker_rect_) return;
  // The old line's cells are painted again without it, the new one over its row.
  const wxRect old = drop_marker_rect_;
  drop_marker_rect_ = marker;
  control->RedrawOverlay(wxRect(old.x, old.y, old.width, 1));
  control->RedrawOverlay(wxRect(marker.x, marker.y, marker.width, 1));
}

// The marker is taken away whether or not Alt is still down, but a counter is moved only when Alt
// is held at the release and the row differs from the source.
void CPortfolioFolderView::on_left_button_up(unsigned flags, widget::CellPoint point) {
  drag_.on_left_button_up(flags, point);
  kit::ReportControl* control = GetReport().GetControl();
  if (control && !drop_marker_rect_.IsEmpty()) {
    const wxRect old = drop_marker_rect_;
    // Emptied before the redraw, because the overlay painter reads it and would draw the line
    // again.
    drop_marker_rect_ = wxRect();
    control->RedrawOverlay(wxRect(old.x, old.y, old.width, 1));
  }
  if (!(flags & kit::ReportControl::kAltFlag)) return;
  const int row = GetReport().HitTestRowIndex(point);
  if (row < 0 || row == drag_source_row_) return;
  auto watchlist = std::dynamic_pointer_cast<qv::channels::WatchlistChannel>(GetChannel());
  if (!watchlist || watchlist->contents().empty()) return;
  const int from = drag_source_row_;
  // The source is used up by this release, so a later one without a new press finds none.
  drag_source_row_ = -1;
  if (from < 0 || static_cast<std::size_t>(from) >= GetModel().row_count()) {
    // No source: nothing moves, the row under the pointer takes the focus.
    FocusRecord(row);
    return;
  }
  // The focus follows the counter once the server's list has it there.
  focus_after_reload_ =
      widget::cell_value_as_text(GetModel().get_row(static_cast<std::size_t>(from))[pr::kCode]);
  moved_to_ = row;
  watchlist->move_counter(from, row);
}

void CPortfolioFolderView::on_item_metrics(int record, int /*column*/, int /*child*/,
                                           widget::ReportItemMetrics& metrics) {
  // Painted for every cell: no copy of the code, nothing when none is marked.
  if (marked_codes_.empty() || record < 0 ||
      static_cast<std::size_t>(record) >= GetModel().row_count())
    return;
  const auto* code =
      std::get_if<std::string>(&GetModel().get_row(static_cast<std::size_t>(record))[pr::kCode]);
  // The mark belongs to the code and not to the row, so it follows the counter through sorting and
  // reloads.
  if (!code || !pc::IsMarked(marked_codes_, *code)) return;
  metrics.has_background = true;
  metrics.background = get_theme_color(kMarkedRowColour);
}

void CPortfolioFolderView::on_cell_right_click(int row, int /*column*/) {
  if (!GetChannel()) return;
  const bool on_row = !GetCodesOfRows({row}).empty();
  const qv::channels::CodeList codes =
      on_row ? GetCodesOfRows(GetReport().GetSelectedRowIndices()) : qv::channels::CodeList{};
  const qv::channels::InstrumentMenu menu = BuildContextMenu(codes, on_row);
  if (menu.empty()) return;
  // The codes were taken before the menu opened, so the command works on what was selected at the
  // click even if rows move meanwhile. An id of 0 runs nothing.
  if (const int id = ChooseMenuCommand(*this, menu)) ExecuteCommand(id, codes);
}

// OnEditNotes works on the focused row and not on the row given here, so it counts on the click
// having moved the focus there. Other cells pass the row's code on.
void CPortfolioFolderView::on_cell_double_click(int row, int column) {
  if (row < 0 || static_cast<std::size_t>(row) >= GetModel().row_count()) return;
  if (column == pr::kNotes) {
    OnEditNotes();
    return;
  }
  RelayCodeOfRow(*this, row);
}

// The entries' order is tied to the view modes: OnViewComboExecute takes the chosen index as a
// mode, and SetViewMode writes the mode back as the selection. A new entry needs a mode of the
// same value.
wxControl* CPortfolioFolderView::MakeViewCombo(wxAuiToolBar& bar) {
  auto* combo =
      new wxChoice(&bar, kViewCombo, wxDefaultPosition, wxSize(FromDIP(kViewComboWidth), -1));
  combo->Append("Quote View");
  combo->Append("Portfolio View");
  // The toolkit's drop-down needs room for its arrow beside the longer text.
  combo->SetMinSize(wxSize(std::max(FromDIP(kViewComboWidth), combo->GetBestSize().x), -1));
  combo->SetSize(combo->GetMinSize().x, -1);
  combo->SetSelection(view_mode_ == kPortfolioView ? 1 : 0);
  combo->Bind(wxEVT_CHOICE,
              [this](wxCommandEvent& event) { OnViewComboExecute(event.GetSelection()); });
  view_combo_ = combo;
  // Guarded like the strip: the destroy event of a child window, or of a combo already replaced,
  // must not clear the pointer.
  combo->Bind(wxEVT_DESTROY, [this, combo](wxWindowDestroyEvent& event) {
    event.Skip();
    if (event.GetEventObject() == combo && view_combo_ == combo) view_combo_ = nullptr;
  });
  return combo;
}

void CPortfolioFolderView::OnViewComboExecute(int index) {
  if (index == kQuoteView || index == kPortfolioView) {
    SetViewMode(index);
    return;
  }
  kit::MessageBox("Unknown View", "", wxOK);
}

// Takes the panes out of the frame before the pointers are dropped, and clears the stale flag, as
// no pie is left to redraw. It can be called with no panels.
void CPortfolioFolderView::RemovePortfolioPanels() {
  if (history_panel_) remove_panelet(history_panel_);
  if (allocation_panel_) remove_panelet(allocation_panel_);
  history_panel_.reset();
  allocation_panel_.reset();
  allocation_stale_ = false;
}

// Puts the history at the bottom and the pie to its right. The panes have to be known to the
// docking manager before their proportions can be set.
void CPortfolioFolderView::AddPortfolioPanels() {
  auto history = std::make_shared<CWndPanel<CTransactionHistoryWnd>>(0, kHistoryPane);
  history->set_flags(kHistoryFlags);
  history->set_caption(CQvTransactionListCtrl::kTitle);
  history->set_default_size({300, 220});
  history_panel_ = history;
  add_panelet(history_panel_, kit::DockDirection::Bottom);
  auto allocation = std::make_shared<CWndPanel<CAllocationChartWnd>>(0, kAllocationPane);
  allocation->set_flags(kAllocationFlags);
  allocation->set_caption("Capital Distribution");
  allocation->set_default_size({110, 220});
  allocation_panel_ = allocation;
  add_panelet(allocation_panel_, kit::DockDirection::Bottom);
  dock_panelet(allocation_panel_, history_panel_, kit::DockDirection::Right);
  // Side by side the history takes the larger share of the row, for its
  // group captions, and the pie keeps room for its legend.
  wxAuiManager& aui = pane_manager().GetAuiManager();
  wxAuiPaneInfo& history_pane = aui.GetPane(kit::AuiDockingPaneManager::PaneName(kHistoryPane));
  wxAuiPaneInfo& allocation_pane =
      aui.GetPane(kit::AuiDockingPaneManager::PaneName(kAllocationPane));
  if (history_pane.IsOk() && allocation_pane.IsOk()) {
    // The two share the row by 300 to 190, so the history gets about 61 percent: of 980 pixels
    // some 600, and the pie 380.
    history_pane.dock_proportion = 300;
    allocation_pane.dock_proportion = 190;
  }
  // The panes' windows are made now, so that the pie and the list fill at once.
  history_panel_->show_window(this, true);
  allocation_panel_->show_window(this, true);
}

// The current mode returns at once, so callers may repeat it. Otherwise the panels are taken down
// first and added again for the portfolio view alone, then filled, since row updates marked
// nothing stale while they were missing.
void CPortfolioFolderView::SetViewMode(int mode) {
  if (mode == view_mode_) return;
  RemovePortfolioPanels();
  if (mode == kQuoteView) {
    GetReport().ShowSummaryRow(false);
  } else if (mode == kPortfolioView) {
    GetReport().ShowSummaryRow(true);
    AddPortfolioPanels();
  }
  view_mode_ = mode;
  if (mode == kPortfolioView) {
    RefreshAllocationChart();
    ShowFocusedTransactions();
  }
  // SetSelection sends no choice event, so this does not come back through OnViewComboExecute.
  if (view_combo_ && (mode == kQuoteView || mode == kPortfolioView))
    view_combo_->SetSelection(mode);
  pane_manager().GetAuiManager().Update();
}

// Null in quote view, and also when the pane has no window of the expected type, so callers must
// check it each time.
CPortfolioFolderView::InstrumentTransactionList* CPortfolioFolderView::GetHistoryList() const {
  auto* window =
      history_panel_ ? dynamic_cast<CTransactionHistoryWnd*>(history_panel_->get_wnd()) : nullptr;
  return window ? &window->list() : nullptr;
}

CAllocationChartWnd* CPortfolioFolderView::GetAllocationChart() const {
  return allocation_panel_ ? dynamic_cast<CAllocationChartWnd*>(allocation_panel_->get_wnd())
                           : nullptr;
}

// Rebuilds the pie from the rows' observers. Rows without an InstRowObserver, a trading line or
// transactions are left out; the others give their open shares and value, which allocation::Slices
// turns into slices. The pie is cleared first, so old slices do not pile up.
void CPortfolioFolderView::RefreshAllocationChart() {
  allocation_stale_ = false;
  CAllocationChartWnd* pie = GetAllocationChart();
  if (!pie) return;
  ++allocation_refreshes_;
  // The rows' own statistics: valued at their live prices in the
  // portfolio's currency, computed already for their cells.
  static const TimeRange whole = make_whole_time_range();
  const auto& instruments = CDataMediator::instance().instrument_engine();
  std::vector<allocation::Holding> holdings;
  holdings.reserve(GetModel().row_count());
  for (const Row& row : GetModel().rows()) {
    const std::string code = widget::cell_value_as_text(row[pr::kCode]);
    const auto found = GetObservers().find(code);
    auto* observer = found == GetObservers().end()
                         ? nullptr
                         : dynamic_cast<InstRowObserver*>(found->second.get());
    if (!observer || !observer->trading_line() || observer->trading_line()->empty()) continue;
    const StatisticsGroup& open = observer->GetOpenPosition(whole);
    holdings.push_back({instruments.find_instrument(code).short_name, open.shares, open.value});
  }
  pie->Clear();
  for (const allocation::Slice& slice : allocation::Slices(holdings))
    pie->AddSlice(slice.colour, 0, slice.sweep, slice.label);
  pie->Refresh(false);
}

// Fills the history list for the focused row, or empties it when there is none, so that old
// transactions do not stay in view. Groups and currency are passed each time, as ReadFolder may
// have replaced them.
void CPortfolioFolderView::ShowFocusedTransactions() {
  InstrumentTransactionList* list = GetHistoryList();
  if (!list) return;
  const int row = GetReport().GetFocusedRowIndex();
  if (row >= 0 && static_cast<std::size_t>(row) < GetModel().row_count()) {
    const std::string code =
        widget::cell_value_as_text(GetModel().get_row(static_cast<std::size_t>(row))[pr::kCode]);
    const auto line = trading_lines_.find(code);
    list->SetInstrument(code, line == trading_lines_.end() ? nullptr : line->second,
                        transaction_groups_, currency_);
  } else {
    list->SetInstrument("", nullptr, transaction_groups_, currency_);
  }
}

// Serves loading and saving alike. On saving, view_mode keeps the present mode and SetViewMode
// returns at once; on loading it takes the stored value, and the panels are made before the
// history's section is read.
void CPortfolioFolderView::DoPropExchange(kit::PropExchange& px, int mode) {
  int view_mode = view_mode_;
  px.Exchange("ViewMode", view_mode, 0);
  // Loading: the panes of the mode exist before their own settings come.
  SetViewMode(view_mode);
  if (history_panel_) {
    if (auto section = px.GetSection("TransHist")) {
      if (auto* settings = dynamic_cast<SerializableUI*>(history_panel_.get()))
        settings->DoPropExchange(*section, mode);
    }
  }
  CChannelListView::DoPropExchange(px, mode);
}

// Quote view is set first, and the remembered layout, when there is one, is loaded over it.
// Nothing is loaded when the base fails.
bool CPortfolioFolderView::post_install_panes() {
  if (!CChannelListView::post_install_panes()) return false;
  SetViewMode(kQuoteView);
  // Every new portfolio view starts from the layout remembered for all.
  TemplateList list(kTemplateKind);
  CTemplateGroupHelper helper(&list, "", get_template_extension());
  helper.Enumerate();
  auto item = list.Find(kDefaultTemplate);
  if (item != list.items.end() && *item) (*item)->Load(static_cast<PaneletContainer*>(this));
  return true;
}

// Keeps copies for the context menu, which opens the transaction editor later. They are taken
// before the arguments are moved into SetTransactions, after which line, groups and currency must
// not be read again.
void CPortfolioFolderView::InstrumentTransactionList::SetInstrument(
    const std::string& code, std::shared_ptr<TradingLine> line,
    std::shared_ptr<TransactionGrps> groups, CurrencyPair currency) {
  code_ = code;
  line_ = line;
  groups_ = groups;
  currency_ = currency;
  SetTransactions(std::move(line), std::move(groups), std::move(currency));
  if (code.empty()) return;
  SetCode(code);
  const CCurrencyManager& currencies = CCurrencyManager::instance();
  // The exchange-rate column shows when the counter's currency differs from the default one,
  // compared by the first part of the pair.
  ShowExchRateColumn(currencies.GetCurrencyOf(code).first !=
                     CCurrencyManager::GetDefaultCurrency().first);
}

// The trade entries come after the base's, and only with a counter, a trading line and the right
// to view its market.
void CPortfolioFolderView::InstrumentTransactionList::BuildContextMenu(
    qv::channels::InstrumentMenu& menu, const std::vector<int>& selection) {
  CQvTransactionListCtrl::BuildContextMenu(menu, selection);
  if (code_.empty() || !line_ ||
      !UserPrivileges::instance().CanViewMarket(static_cast<int>(qv::market_of_instrument(code_))))
    return;
  AddMenuItem(menu, "Buy", true, kBuy);
  AddMenuItem(menu, "Sell", false, kSell);
  AddMenuItem(menu, "Misc", false, kMisc);
  AddMenuItem(menu, "Edit", false, kEdit);
}

// The base sees each command first. The four ids added above have to equal the portfolio commands
// OpenTransactionEditor switches on, as it returns without a dialog for others.
void CPortfolioFolderView::InstrumentTransactionList::OnContextMenuCommand(
    int command, const std::vector<int>& selection) {
  CQvTransactionListCtrl::OnContextMenuCommand(command, selection);
  if (code_.empty() || !line_) return;
  if (command == kBuy || command == kSell || command == kMisc || command == kEdit)
    OpenTransactionEditor(command, code_, line_, groups_, currency_, GetControl());
}

// Makes the window first, then the list inside it, and gives false when either fails. The size
// handler keeps the list over the whole client area.
bool CTransactionHistoryWnd::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                    const wxSize& size, long style) {
  if (!wxWindow::Create(parent, id, pos, size, style | wxCLIP_CHILDREN)) return false;
  SetLabel(CQvTransactionListCtrl::kTitle);
  if (!list_.Create(this, wxID_ANY, wxPoint(0, 0), GetClientSize())) return false;
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    if (kit::ReportControl* control = list_.GetControl()) control->SetSize(GetClientSize());
  });
  return true;
}

// Shared by the grid's commands and the history list's menu. Buy and Sell open the entry mode with
// that kind, Misc the same mode with kNone, and Edit the history mode, also with kNone.
void OpenTransactionEditor(int command, const std::string& code, std::shared_ptr<TradingLine> line,
                           std::shared_ptr<TransactionGrps> groups, const CurrencyPair& currency,
                           wxWindow* parent) {
  int kind = TransactionKind::kNone;
  int mode = TransactionEditDlg::kEntryMode;
  switch (command) {
    case pc::kBuy:
      kind = TransactionKind::kBuy;
      break;
    case pc::kSell:
      kind = TransactionKind::kSell;
      break;
    case pc::kMisc:
      break;
    case pc::kEditTransactions:
      mode = TransactionEditDlg::kHistoryMode;
      break;
    default:
      return;
  }
  TransactionEditDlg dialog(std::move(groups), currency, kind, mode);
  dialog.SetCounter(code, std::move(line));
  if (dialog.Create(parent)) dialog.ShowModal();
}

// Tells the channel manager how to make this view. The factory gives null without a host, and also
// when the frame cannot be created, after destroying the view it had made.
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
