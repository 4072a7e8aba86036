// The instrument list views: a channel's instruments as a live grid of 54
// cells per row (prices, volumes, changes, fundamentals, times, an arrow and
// a trend string). One implementation serves the search result list, the
// ranked top lists and the warrant top lists; they differ in their settings
// name, the columns listed (mode) and the default layout. Rows are kept live
// by one InstRowObserver per code.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/listviews/channel_list_view.h"
#include "qv_orbisk/listviews/inst_row_observer.h"

namespace qv2 {

using CodeDeque = std::deque<std::string>;

// What the instrument and index views hand to the parts of the program that
// are not theirs; empty entries do nothing. Process-wide, set by the shell.
struct InstrumentViewHooks {
  // Runs an instrument command of the channel manager's instrument menu.
  std::function<void(int command, const CodeDeque& codes)> execute_command;
  // The instrument menu for the selected rows' codes (a right click).
  std::function<void(CChannelListView& view, const CodeDeque& codes)> context_menu;
  // The "Trade" cell was clicked.
  std::function<void(const std::string& code)> open_broker_page;
  // New codes came into a scan channel while its result was fresh.
  std::function<void(const std::string& channel, const CodeDeque& codes)> new_results;
  // How many featured brokers there are (the "Trade" column shows with one);
  // empty: the broker manager's count.
  std::function<int()> featured_brokers;
  // The market's current time for the scan time; empty: the market clock.
  std::function<std::int64_t()> market_now;
  // The trade hub's new-order dialog (code, side text, price, quantity);
  // empty: the trade system manager's.
  std::function<void(const std::string& code, const std::string& side, double price,
                     double quantity)>
      new_order;
};
InstrumentViewHooks& GetInstrumentViewHooks();
// The featured brokers ("Trade" columns show with one): the hook's count
// when it is set, else the broker manager's.
int FeaturedBrokerCount();
// The market's current time for scan times: the hook's when it is set, else
// the program's one market clock (the one the frame's clock shows), which
// has the server's offset from the first stamp after the login on.
std::int64_t ScanClockNow();

// Every open instrument view's "Trade" column after the brokers changed
// (UpdateTradeColumn).
void UpdateTradeColumns();

// What a double click, Enter or Space on a row does: its code goes to the
// windows linked to the channel manager. Nothing for a row that does not exist.
void RelayCodeOfRow(CChannelListView& view, int row);
// A click on a row's price or volume cell: the trade hub's new-order dialog
// for the row's code (the "Code" cell `code_cell`) at the price of
// `price_cell`, for the quantity of `quantity_cell` (-1: one), on the side
// named ("Buy", "Sell" or "" for the dialog's own). A cell without a price
// (kNoPriceMarker) or at the market-order marker ("MO") starts the order
// without a price. Nothing for a row that does not exist, a continuous
// contract ("-CC") or a market the user may not trade.
void StartTradeFromRow(CChannelListView& view, int row, int code_cell, int price_cell,
                       int quantity_cell, const std::string& side);
// A right click on an existing row: the instrument menu for the codes of the
// selected rows.
void ShowInstrumentMenu(CChannelListView& view, int row);

// The commands the instrument views relay with the focused row's code.
inline constexpr int kInstrumentCommands[] = {3043, 3055, 3056, 3057, 3058, 3059, 3060, 3061,
                                              3062, 3064, 3065, 3066, 3067, 3068, 3076, 3078};
// One of those commands goes to the hook with the focused row's code (none
// without a focused row); false, and nothing done, for any other command.
bool RelayInstrumentCommand(CChannelListView& view, int id);

// One column of a list view's table: its cell, caption, prototype item,
// width, alignment, when the column menu lists it, whether it shows before a
// layout is applied, and whether it sorts.
struct ListColumnSpec {
  enum Listed : int {
    kAlways,
    kScannerOnly,
    kWarrantOrScanner,
    kFeaturedBroker,
    kOptionsOnly,  // the derivative lists' options view
    kNever,
  };
  int cell;
  const char* caption;
  std::function<std::unique_ptr<widget::CDyncReportItem>()> item;
  int width;
  int alignment;
  Listed listed = kAlways;
  bool visible = true;
  bool sortable = true;
  bool summary = false;
  bool auto_size = true;
};
// A column's prototype item: a fresh `Item` made from `args` each time.
template <class Item, class... Args>
std::function<std::unique_ptr<widget::CDyncReportItem>()> ColumnItem(Args... args) {
  return [=] { return std::make_unique<Item>(args...); };
}
// Adds the columns in table order; `listed` tells whether a rule lists its
// column (an unlisted column is hidden too).
void AddListColumns(widget::ReportCtrl& report, const std::vector<ListColumnSpec>& columns,
                    const std::function<bool(ListColumnSpec::Listed)>& listed);
// A scan's value column named by its field: shown and listed under the name,
// at least as wide as the name; without a name (nullptr) hidden and not
// listed.
void NameResultColumn(kit::ReportControl& control, int item, const std::string* name);

// The "Trade" cells' picture as image 0 of the grid's icons.
void LoadTradeIcon(widget::ReportCtrl& report);

// The "Description" bar (141) of a list window: the channel's description in
// label 2822, and label 2823 for what a view adds beside it (a scan's result
// time). The bar starts hidden and shows only for a channel with a
// description.
class ChannelDescriptionBar {
 public:
  static constexpr int kBar = 141;
  static constexpr int kResultTimeLabel = 2823;
  static constexpr int kDescriptionLabel = 2822;

  // Adds the bar to the frame's command bars; false when it has none.
  bool Create(CChannelFrame& frame);
  void ShowDescription(CChannelFrame& frame);
  wxControl* ResultLabel() const { return result_label_; }
  wxControl* DescriptionLabel() const { return description_label_; }

 private:
  wxControl* result_label_ = nullptr;
  wxControl* description_label_ = nullptr;
};

// The drag of a row's code: armed by a press on a row, started by the first
// move with the button down (a press alone stays a click).
class CodeDragStarter : public widget::ReportMouseListener {
 public:
  CodeDragStarter(CChannelListView& view, int code_cell) : view_(view), code_cell_(code_cell) {}
  void on_left_button_down(unsigned flags, widget::CellPoint point) override;
  void on_left_button_up(unsigned flags, widget::CellPoint point) override;
  void on_mouse_move(unsigned flags, widget::CellPoint point) override;
  // The code a move would drag now; empty when none is armed.
  const std::string& ArmedCode() const { return armed_; }

 private:
  CChannelListView& view_;
  int code_cell_;
  std::string armed_;
};

class CInstrumentListViewBase : public CChannelListView {
 public:
  enum ColumnMode : int { kInstrumentMode = 0, kWarrantMode = 1, kScannerMode = 2 };
  static constexpr int kClearTrendsCommand = 3115;
  static constexpr int kDescriptionBar = ChannelDescriptionBar::kBar;
  static constexpr int kResultTimeLabel = ChannelDescriptionBar::kResultTimeLabel;
  static constexpr int kDescriptionLabel = ChannelDescriptionBar::kDescriptionLabel;
  static constexpr int kTradeIcon = 1124;
  static constexpr auto kRefreshPeriod = std::chrono::milliseconds(3000);
  // A scan result counts as new for this long after its time.
  static constexpr std::int64_t kFreshResultSeconds = 600;
  static constexpr std::int64_t kNewRowSeconds = 10;

  CInstrumentListViewBase(kit::MdiTabHost& host, std::string settings_name);
  ~CInstrumentListViewBase() override;

  // The market time of the last contents change (0 before the first).
  std::int64_t GetScanTime() const { return scan_time_; }
  // Whether the command's enable rule allows it for the focused row; no
  // focused row leaves the state as it is (`current`).
  bool IsInstrumentCommandEnabled(int command, bool current) const;

  // The result time of a scan channel's fourth text: the wire's 14-digit
  // time stamp ("%Y%m%d%H%M%S") or "YYYY-MM-DD HH:MM:SS", read as the data
  // cache reads time stamps and never by the machine's locale; 0 for any
  // other text, fields out of range or a time not after 1981.
  static std::int64_t ParseResultTime(const std::string& text);
  // The same result time on the home market's clock, the clock ScanClockNow
  // reads, so that a result's age is the difference of the two; 0 where
  // ParseResultTime gives 0.
  static std::int64_t ResultMarketTime(const std::string& text);

  void on_contents_changed(const qv::channels::CodeList& codes) override;
  bool OnCommand(int id) override;

  void on_cell_click(int row, int column) override;
  void on_cell_right_click(int row, int column) override;
  void on_cell_double_click(int row, int column) override;
  void on_row_enter(int row) override { on_cell_double_click(row, 0); }
  const CodeDragStarter& GetDrag() const { return drag_; }

  // The "Trade" column listed and shown while there is a featured broker,
  // gone while there is none: the brokers may arrive after the list opened.
  void UpdateTradeColumn();

  // The layout lists of the three views (width, cell, sort).
  static widget::ColumnLayout InstrumentLayout(bool featured_broker);
  static widget::ColumnLayout TopLayout(bool featured_broker);
  static widget::ColumnLayout WarrantLayout(bool featured_broker);

 protected:
  void SetupColumns(int mode);
  void BuildRowValues(Row& row, const std::string& code) override;
  std::unique_ptr<AttachableObserver> CreateRowObserver(const std::string& code,
                                                        const Row& cells) override;
  bool RestartRowObserver(AttachableObserver& observer, const std::string& code,
                          const Row& cells) override;
  void RenumberRows() override;
  int RowNumberCell() const override { return kPosCell; }
  void GetDefaultColumnLayout(widget::ColumnLayout& layout) override;
  int pre_install_panes() override;
  void attach(const std::string& code) override;

  // Writes an observer's row into every row of the code.
  void OnRowDataUpdated(const std::string& code, Row& cells);
  void ClearTrends();

 private:
  void ShowVolumeTooltips(const std::string& channel_code);
  void ShowResultTime();

  std::int64_t scan_time_ = 0;
  bool first_contents_ = true;
  bool result_time_shown_ = false;
  ChannelDescriptionBar description_;
  Row scratch_;
  CodeDragStarter drag_{*this, kCodeCell};
};

// The instrument search results and every other instrument list.
class CInstrumentListView : public CInstrumentListViewBase {
 public:
  static constexpr const char* kSettingsName = "InstrumentSearchListView";
  explicit CInstrumentListView(kit::MdiTabHost& host)
      : CInstrumentListViewBase(host, kSettingsName) {}

 protected:
  void SetupReport() override;
};

// The ranked lists, sorted by their position.
class CTopInstrumentListView : public CInstrumentListViewBase {
 public:
  static constexpr const char* kSettingsName = "InstrumentListView";
  explicit CTopInstrumentListView(kit::MdiTabHost& host)
      : CInstrumentListViewBase(host, kSettingsName) {}

 protected:
  void SetupReport() override;
  void GetDefaultColumnLayout(widget::ColumnLayout& layout) override;
};

// The warrant top lists, with the warrant columns.
class CTopWarrantListView : public CInstrumentListViewBase {
 public:
  static constexpr const char* kSettingsName = "WarrantListView";
  explicit CTopWarrantListView(kit::MdiTabHost& host)
      : CInstrumentListViewBase(host, kSettingsName) {}

 protected:
  void SetupReport() override;
  void GetDefaultColumnLayout(widget::ColumnLayout& layout) override;
};

// Registers the channel windows as the manager's view factories: the
// instrument, top, warrant and index list views, the derivative lists and
// the saved charts' window.
void RegisterChannelViews(qv::channels::CChannelManager& manager);

}  // namespace qv2
