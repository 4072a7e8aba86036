/*
 * Shows the order book of one instrument as a grid, with up to three summary bars in a strip
 * beside the rows. Choosing an instrument with attach resets the book, sets up the columns and
 * subscribes to book records and statistics. Complete books go into book_, which rebuilds the rows
 * for the model, while statistics go into book_ and repaint the grid. Menu commands and loaded
 * settings change the same flags and book settings, then rebuild the rows or renew the statistics
 * subscription. The ladder is centred once after such a change, as soon as the grid holds all of
 * the model's rows.
 */
#include "qv_orbisk/widgets/ui/market_depth_list_ctrl.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "kit/prop_exchange.h"
#include "kit/wx/resource_bundle.h"
#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/datacache/instrument.h"
#include "qv_orbisk/datacache/instrument_engine.h"
#include "qv_orbisk/session/user_options.h"
#include "qv_orbisk/session/user_privileges.h"
#include "qv_orbisk/widgets/ui/header_menu_popup.h"

namespace widget {

namespace {

constexpr int kStatisticFields[] = {90, 47, 91, 41, 82, 83, 70};
constexpr int kForexStatisticFields[] = {174, 173, 91, 171, 179, 180, 178};
constexpr int kPrevCloseField[] = {47};
// The one record kind that on_records accepts.
constexpr int kCompleteBook = 3;
constexpr const char* kMoreLevelsNotice = "Subscribe to Market Depth to see more levels.";

// The menu's entries are all check items.
MenuEntry Entry(int id, std::string text, bool checked) {
  return MenuItem(id, std::move(text), true, checked);
}

}  // namespace

// The user options give the starting state. DoPropExchange can replace the three bar flags, the
// compact mode and the depth afterwards, but not side_backgrounds_ or show_change_.
CMarketDepthListCtrl::CMarketDepthListCtrl()
    : ReportCtrl("MarketDepthList"),
      summary_bar_(OptionManagerImpl::instance().IsEnableMarketDepthSummaryBar()),
      depth_statistic_bar_(OptionManagerImpl::instance().IsEnableMarketDepthStatisticBar()),
      trade_statistic_bar_(OptionManagerImpl::instance().IsEnableMarketDepthTradeStatisticBar()),
      side_backgrounds_(OptionManagerImpl::instance().IsEnableMarktDepthBkgndCol()),
      show_change_(OptionManagerImpl::instance().IsEnableMarketDepthQueueMovement()) {
  book_.set_compact(OptionManagerImpl::instance().IsEnableMarktDepthCompactMode());
  book_.set_max_depth(
      static_cast<int>(OptionManagerImpl::instance().GetDefaultMarketDepthLevels()));
}

CMarketDepthListCtrl::~CMarketDepthListCtrl() {
  // The probe's functions, the model's listener entry and the strip painter all hold this object's
  // pointer, so each is released before the members go away.
  probe_ = qv2::RoadProbeRegistration();
  model_.remove_listener(this);
  if (kit::ReportControl* c = GetControl()) c->strip_painter = nullptr;
}

bool CMarketDepthListCtrl::OnInitControl() {
  kit::ReportControl& c = *GetControl();
  std::string title = kit::LoadResourceString(kTitleResource);
  if (title.empty()) title = "Market Depth";
  c.SetLabel(wxString::FromUTF8(title));
  if (auto bundle = kit::ResourceBundle::Current()) {
    const wxImage icon = bundle->Picture(kTitleResource);
    if (icon.IsOk()) SetIcons({wxBitmap(icon)});
  }
  model_.add_listener(this);
  // Named through the base because this class's own attach, which takes an instrument code, hides
  // the base's.
  ReportCtrlBase::attach(static_cast<ReportCellEventListener*>(this));
  // The tick also ends the two-second lights of changed sizes.
  StartRefreshTimer(std::chrono::milliseconds(kRefreshPeriodMs));
  SetKeepFocusedRow(false);
  c.strip_painter = [this](kit::Canvas& canvas, const wxRect& strip) { DrawBars(canvas, strip); };
  return true;
}

void CMarketDepthListCtrl::SetupColumns() {
  // The columns depend on the layout and on the book's decimals, so this runs again after a change
  // of instrument or of compact mode and when settings are loaded.
  MarketDepthBook::AddColumns(*this, book_.compact(), show_change_, book_.price_decimals(),
                              book_.volume_decimals());
  // A column the other layout had comes back at the table's width, which may
  // cut its caption ("Level" at 30): it starts wide enough for it, as a new
  // column does.
  if (kit::ReportControl* c = GetControl()) {
    for (int i = 0; i < c->GetColumnCount(); ++i) {
      const kit::ReportColumnInfo& column = *c->GetColumn(i);
      c->SetColumnDefaultWidth(column.item, column.width);
    }
  }
}

// Switches to another instrument. The book's decimals must be set before SetupColumns reads them,
// and the old rows and statistics are dropped before the new subscriptions start.
void CMarketDepthListCtrl::attach(const std::string& code) {
  market_ = static_cast<int>(qv::market_of_instrument(code));
  shown_code_ = code;
  const Instrument instrument = CDataMediator::instance().instrument_engine().get_instrument(code);
  const double scale = price_scale(instrument);
  // A scale of 100 gives log10 = 2, so two decimals. Scales below 1 give none, which also keeps
  // zero and negative values away from the logarithm.
  const int price_decimals = scale >= 1 ? static_cast<int>(std::floor(std::log10(scale))) : 0;
  book_.SetInstrument(market_, price_decimals,
                      UserPrivileges::GetDepthMode(market_, instrument.board_lot));
  // A lot unit of zero or less counts as 1.
  volume_unit_ = instrument.lot_unit < 1 ? 1 : instrument.lot_unit;
  // Chooses the field list in QueryStatistic, so it has to be set before that call below.
  forex_fields_ = market_ == 5 && price_decimals == 6;
  // The statistics shown are the new instrument's or none: the previous
  // one's would colour prices and fill the bars until the first reply.
  book_.ResetStatistics();
  book_.Clear();
  // Counts the complete books since this attach. The probe's condition needs more than one.
  books_ = 0;
  // Asks for one centring of the new ladder. The flag stays set until CentreLadder finds the grid
  // ready.
  centre_ladder_ = true;
  SetupColumns();
  model_.clear();
  // Market 3 gets no depth subscription even when the user may view it.
  const bool rights = UserPrivileges::instance().CanViewMarket(market_) && market_ != 3;
  // The notice of a user whose rights show fewer levels than the market has.
  if (kit::ReportControl* c = GetControl()) {
    const bool fewer = rights && UserPrivileges::instance().GetMaxDepthLevels(market_) <
                                     UserPrivileges::GetDepthLevelsByType(market_);
    c->SetFooterText(fewer ? kMoreLevelsNotice : "");
  }
  if (rights) {
    MonitorSubscription<MarketDepthMonitor>::subscribe(code, monitor());
  } else {
    // Ends the monitor's subscription, so that books of the previous instrument do not fill the
    // cleared grid.
    MonitorSubscription<MarketDepthMonitor>::unsubscribe(monitor());
  }
  // Must come before the Select below: without the two bars it cancels the statistics
  // subscription, which would drop the previous close if the order were reversed.
  QueryStatistic();
  if (rights && !summary_bar_ && !trade_statistic_bar_) {
    // The previous close colours the prices even without bars.
    statistic_.Select(code, kPrevCloseField);
  }
  if (GetControl()) {
    probe_ = qv2::AddRoadProbe({"market-depth",
                                [this] {
                                  const kit::ReportControl* c = GetControl();
                                  // True once a second book has arrived, rows exist, the strip has
                                  // a height if bars are due, and no repaint is waiting.
                                  return c && books_ > 1 && model_.row_count() > 0 &&
                                         (ShownBars() == 0 || c->GetStripHeight() > 0) &&
                                         !c->IsRepaintPending();
                                },
                                [this] {
                                  const kit::ReportControl* c = GetControl();
                                  std::string line = "market depth " + shown_code_ + ": " +
                                                     std::to_string(model_.row_count()) +
                                                     " rows, " + std::to_string(books_) +
                                                     " books, " +
                                                     (book_.compact() ? "compact" : "ladder");
                                  if (c && !c->GetFooterText().empty())
                                    line += ", notice \"" + c->GetFooterText() + "\"";
                                  return line;
                                },
                                GetControl(), [this](int id) {
                                  // What the context menu offers.
                                  for (const MenuEntry& entry : ContextMenu()) {
                                    // Only an entry of the present menu can be run this way. An id
                                    // of 0 is refused even if an entry carries it.
                                    if (entry.id == id && id != 0) {
                                      OnCommand(id);
                                      return true;
                                    }
                                  }
                                  return false;
                                }});
  }
}

void CMarketDepthListCtrl::detach() {
  statistic_.Cancel();
  // With an empty code QueryStatistic does not subscribe, even if a bar is switched on later.
  shown_code_.clear();
}

void CMarketDepthListCtrl::QueryStatistic() {
  // The depth statistic bar is not asked about here: on its own it does not cause a subscription.
  if ((summary_bar_ || trade_statistic_bar_) && !shown_code_.empty()) {
    if (forex_fields_) {
      statistic_.Subscribe(shown_code_, kForexStatisticFields);
    } else {
      statistic_.Subscribe(shown_code_, kStatisticFields);
    }
  } else {
    statistic_.Cancel();
  }
  UpdateStrip();
}

void CMarketDepthListCtrl::OnStatisticResult(const qv::AsyncQueryResult& result) {
  // A result without records leaves the values shown so far.
  if (!result.records) return;
  StatisticSubscription::ReadFields(result, [this](int field, double value) {
    book_.SetStatisticField(field, value, volume_unit_);
  });
  UpdateStrip();
  if (kit::ReportControl* c = GetControl()) c->RedrawControl();
}

std::int64_t CMarketDepthListCtrl::NowSeconds() const {
  // now_ replaces the system clock when set. on_records and NotifyItemMetrics both take their time
  // from here, so the age of a changed size is measured on one clock.
  return now_ ? now_() : static_cast<std::int64_t>(std::time(nullptr));
}

void CMarketDepthListCtrl::on_records(MarketDepthMonitor::const_iterator first,
                                      MarketDepthMonitor::const_iterator last, int kind) {
  if (kind != kCompleteBook) return;
  book_.OnBook(first, last, NowSeconds());
  ++books_;
  RebuildRows();
}

// Rebuilds the rows from the book, then the strip and the scroll position, which both depend on
// the model's row count.
void CMarketDepthListCtrl::RebuildRows() {
  book_.Rebuild(rows_);
  // A moved book keeps most of its rows and all of its row count: the grid
  // updates the cells that changed in the records it has.
  model_.replace_rows(rows_);
  UpdateStrip();
  CentreLadder();  // when the grid holds as many rows already; else once it does
}

void CMarketDepthListCtrl::Populate() {
  ReportCtrl::Populate();
  UpdateStrip();
  // Another chance to centre: on a first book the grid may not have held the model's rows yet when
  // RebuildRows tried.
  CentreLadder();
}

// Scrolls once per request. The flag is cleared only after the scroll, so an early call leaves the
// request open, and later books do not undo the user's own scrolling.
void CMarketDepthListCtrl::CentreLadder() {
  kit::ReportControl* c = GetControl();
  if (!centre_ladder_ || !c || model_.row_count() == 0 ||
      static_cast<std::size_t>(c->GetRowCount()) != model_.row_count())
    return;
  if (book_.compact()) {
    // The best levels lead the compact list.
    c->SetTopRow(0);
    centre_ladder_ = false;
    return;
  }
  const int visible = c->GetVisibleRowCount();
  if (visible < 2) return;  // not laid out yet
  // The best bid's row: the first priced one with a bid level (the market
  // order to buy stands above every price).
  std::size_t best_bid = model_.row_count();
  for (std::size_t i = 0; i < model_.row_count(); ++i) {
    const MarketDepthBook::Row& row = model_.get_row(i);
    if (cell_value_as_int64(row[MarketDepthBook::kBidLevel]) != 0 &&
        cell_value_as_double(row[MarketDepthBook::kPrice]) != MarketDepthBook::kMarketOrderPrice) {
      best_bid = i;
      break;
    }
  }
  // Puts the best bid in the middle: row 30 with 20 visible rows gives top row 20. Row 4 would
  // give -6, which becomes 0.
  c->SetTopRow(std::max(0, static_cast<int>(best_bid) - visible / 2));
  centre_ladder_ = false;
}

// The number of bars to draw, 0 to 3. There are none while the book has no volume on either side
// or no rows, whatever the flags say.
int CMarketDepthListCtrl::ShownBars() const {
  if (!(book_.bid_volume() + book_.ask_volume() > 0) || model_.row_count() == 0) return 0;
  return int(summary_bar_) + int(depth_statistic_bar_) + int(trade_statistic_bar_);
}

// Call this after a change to the bar flags, the rows or the book's volumes, since the strip's
// height follows ShownBars.
void CMarketDepthListCtrl::UpdateStrip() {
  kit::ReportControl* c = GetControl();
  if (!c) return;
  c->SetStripBars(ShownBars());
  c->RedrawStrip();
}

void CMarketDepthListCtrl::DrawBars(kit::Canvas& canvas, const wxRect& strip) {
  kit::ReportControl* c = GetControl();
  const int shown = ShownBars();
  if (!c || shown == 0) return;
  const double scale = c->GetDPIScaleFactor();
  const wxFont& font = c->GetGridFont();
  // Selected first because the width function below measures with the canvas's current font.
  canvas.SetFont(font, *wxBLACK);
  // Measured once, in device pixels.
  auto width = [&canvas](const std::string& text) { return canvas.TextExtent(text).GetWidth(); };
  // Adding 0.5 rounds to the nearest pixel: a scale of 1.25 gives 25.
  const int padding = static_cast<int>(20 * scale + 0.5);
  const wxColour frame = c->GetColours().grid_line;
  // Equal bars in whole pixels: a strip 62 high with three bars gives 20 each and leaves 2 rows at
  // the bottom.
  const int height = strip.height / shown;
  int y = strip.y;
  // Draws one bar from left to right and moves y down by one bar, so the order of the calls below
  // is the order on screen. They test the same flags that ShownBars counts.
  auto draw = [&](const std::vector<MarketDepthBook::Box>& boxes) {
    int x = strip.x;
    for (const MarketDepthBook::Box& box : boxes) {
      kit::DrawStripCell(canvas, wxRect(x, y, box.width, height), box.text,
                         ThemeColour(get_theme_color(box.text_color)),
                         ThemeColour(get_theme_color(box.background_color)), frame, font, scale);
      x += box.width;
    }
    y += height;
  };
  if (summary_bar_) draw(book_.SummaryBoxes(strip.width, side_backgrounds_));
  if (depth_statistic_bar_) draw(book_.DepthStatisticBoxes(strip.width, side_backgrounds_));
  if (trade_statistic_bar_) draw(book_.TradeStatisticBoxes(strip.width, width, padding));
  // Closes the frame along the last pixel row and the last pixel column inside the strip.
  canvas.FillRect(wxRect(strip.x, strip.GetBottom(), strip.width, 1), frame);
  canvas.FillRect(wxRect(strip.GetRight(), strip.y, 1, strip.height), frame);
}

void CMarketDepthListCtrl::NotifyItemMetrics(int record, int column, int child,
                                             ReportItemMetrics& metrics) {
  // A record outside the model gets the base class's metrics alone.
  if (record >= 0 && static_cast<std::size_t>(record) < model_.row_count()) {
    book_.ItemMetrics(model_.get_row(static_cast<std::size_t>(record)), column, NowSeconds(),
                      metrics, side_backgrounds_);
  }
  ReportCtrl::NotifyItemMetrics(record, column, child, metrics);
}

void CMarketDepthListCtrl::on_cell_click(int row, int column) { PlaceOrderFromCell(row, column); }

// Passes the order a cell stands for to order_sink_. Nothing happens for a code containing "-CC",
// without the trade privilege for the market, for a row outside the model, for a cell that yields
// no order, or when no sink is set.
void CMarketDepthListCtrl::PlaceOrderFromCell(int row, int item) {
  if (shown_code_.find("-CC") != std::string::npos) return;
  if (!UserPrivileges::instance().HasTradePrivilege(market_)) return;
  if (row < 0 || static_cast<std::size_t>(row) >= model_.row_count()) return;
  const auto order = book_.OrderFromCell(model_.get_row(static_cast<std::size_t>(row)), item);
  if (order && order_sink_) order_sink_(shown_code_, order->side, order->price, order->quantity);
}

// Built afresh for each use, so the check marks show the present state. The right click and the
// probe both go through it.
std::vector<MenuEntry> CMarketDepthListCtrl::ContextMenu() const {
  std::vector<MenuEntry> menu;
  for (const MarketDepthBook::LevelChoice& choice :
       book_.LevelChoices(UserPrivileges::instance().GetMaxDepthLevels(market_))) {
    menu.push_back(
        Entry(choice.command, MarketDepthBook::LevelCaption(choice.levels), choice.checked));
  }
  // The separator is added only when level choices stand above it.
  if (!menu.empty()) menu.push_back(MenuEntry{});
  menu.push_back(Entry(kSummaryBar, "&Buy Sell Summary", summary_bar_));
  menu.push_back(Entry(kDepthStatisticBar, "&Depth Statistic Summary", depth_statistic_bar_));
  menu.push_back(Entry(kTradeStatisticBar, "&Trade Statistic Summary", trade_statistic_bar_));
  menu.push_back(MenuEntry{});
  menu.push_back(Entry(kCompactMode, "&Compact Mode", book_.compact()));
  return menu;
}

void CMarketDepthListCtrl::on_cell_right_click(int, int) {
  kit::ReportControl* c = GetControl();
  // Without a control the result is the same as a menu closed with nothing chosen.
  const int chosen = c ? ChooseFromPopupMenu(*c, ContextMenu()) : wxID_NONE;
  if (chosen != wxID_NONE) OnCommand(chosen);
}

// Carries out a menu entry. The bar entries flip a flag and renew the statistics subscription,
// while the layout and depth entries rebuild the rows.
void CMarketDepthListCtrl::OnCommand(int id) {
  switch (id) {
    case kSummaryBar:
      summary_bar_ = !summary_bar_;
      QueryStatistic();
      return;
    case kDepthStatisticBar:
      depth_statistic_bar_ = !depth_statistic_bar_;
      QueryStatistic();
      return;
    case kTradeStatisticBar:
      trade_statistic_bar_ = !trade_statistic_bar_;
      QueryStatistic();
      return;
    case kCompactMode:
      book_.set_compact(!book_.compact());
      // Set before RebuildRows, which ends in CentreLadder. The columns are also made before the
      // rows, because they depend on the mode just switched.
      centre_ladder_ = true;
      SetupColumns();
      RebuildRows();
      return;
    default:
      // Seven consecutive ids stand for the entries of kLevelChoices: kFirstLevelCommand + 2 picks
      // index 2. Ids outside the range are ignored.
      if (id >= MarketDepthBook::kFirstLevelCommand &&
          id < MarketDepthBook::kFirstLevelCommand + 7) {
        book_.set_max_depth(
            MarketDepthBook::kLevelChoices[id - MarketDepthBook::kFirstLevelCommand]);
        centre_ladder_ = true;
        RebuildRows();
      }
      return;
  }
}

// Loads or stores the view's settings. When storing, version still equals kVersion, so the check
// below stops only a load.
void CMarketDepthListCtrl::DoPropExchange(kit::PropExchange& px, int mode) {
  int version = kVersion;
  px.Exchange("Version", version, 0);
  // A block of another version is left as a whole.
  if (version != kVersion) return;
  // Depth and compact mode go through local copies, because the book takes them through its
  // setters. They are written back only when loading.
  int depth = book_.max_depth();
  bool compact = book_.compact();
  px.Exchange("MaxDisplayDepth", depth,
              static_cast<int>(OptionManagerImpl::instance().GetDefaultMarketDepthLevels()));
  px.Exchange("SummaryBar", summary_bar_, false);
  px.Exchange("StatisticBar", depth_statistic_bar_, false);
  px.Exchange("MktDepthCompactMode", compact, false);
  px.Exchange("TradeStatisticBar", trade_statistic_bar_, false);
  if (px.IsLoading()) {
    book_.set_max_depth(depth);
    book_.set_compact(compact);
    // The columns must match the loaded layout before the base class exchanges its own settings.
    SetupColumns();
  }
  ReportCtrl::DoPropExchange(px, mode);
  // Done last, when the flags, the layout and the base class's settings are all in place.
  if (px.IsLoading()) {
    RebuildRows();
    QueryStatistic();
  }
}

}  // namespace widget
