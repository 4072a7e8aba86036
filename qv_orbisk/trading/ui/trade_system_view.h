// The order list of one tab of the trading window: a report grid of the
// hub's orders that this tab keeps (its status set by tab id, and a keyword
// on one field), the legs of one transaction under a parent row, and the row
// menu that opens the order dialogs. The trading window hands every order
// list to each tab on the user-interface thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/trading/order_row_merge.h"
#include "qv_orbisk/trading/trade_records.h"
#include "qv_orbisk/trading/ui/order_row_grid.h"
#include "qv_orbisk/widgets/report_header_menu.h"
#include "qv_orbisk/widgets/ui/report_ctrl.h"

#include <wx/panel.h>
#include <wx/weakref.h>

class wxWindow;

namespace kit {
class CommandBars;
}

namespace trading {

class CTradeSystemComboBox;
class CTradeSystemManager;

// What a view asks of the trade-hub client and of the windows around it;
// For() is a given client with the data cache's instruments and the order
// dialogs over it, Default() the process-wide client so.
// The dialogs are the trading window's to give; without one its command
// does nothing.
struct TradeViewClient {
  std::function<TradeAccountMap()> accounts;
  std::function<TradeOrder(const std::string& cl_ord_id, const std::string& security_desc)>
      find_order;
  // The short name of an order's instrument, empty when the data cache
  // holds none.
  std::function<std::string(const TradeOrder& order)> short_name;
  // The new-order dialog with this client text ("account - name" or empty)
  // and side ("Buy", "Sell" or empty).
  std::function<void(const std::string& client, const std::string& side)> new_order;
  // The cancel and replace dialogs of an order the client still holds, with
  // its transaction id.
  std::function<void(const TradeOrder& order, const std::string& transaction_id)> cancel_order;
  std::function<void(const TradeOrder& order, const std::string& transaction_id)> replace_order;

  static TradeViewClient For(CTradeSystemManager& trader);
  static TradeViewClient Default();
};

class CTradeSystemView : public widget::ReportCellEventListener {
 public:
  // The row menu's commands.
  static constexpr int kNewOrder = 2991;
  static constexpr int kCancelOrder = 2992;
  static constexpr int kReviseOrder = 2993;
  static constexpr const char* kOrderGoneText = "This order is no longer available.";
  // The "Search" bar: its toolbar resource, the keyword and field boxes and
  // the button that applies them.
  static constexpr int kSearchBar = 3088;
  static constexpr int kKeywordBox = 3087;
  static constexpr int kFieldBox = 2998;
  static constexpr int kApplySearch = 1303;
  static constexpr int kSearchIcon = 1229;

  CTradeSystemView(int id, int filter, std::string keyword,
                   TradeViewClient client = TradeViewClient::Default());
  ~CTradeSystemView() override;
  CTradeSystemView(const CTradeSystemView&) = delete;
  CTradeSystemView& operator=(const CTradeSystemView&) = delete;

  // Makes the view's window (a panel filled by the grid) under `parent`;
  // false when it cannot be made.
  bool Create(wxWindow* parent);
  // The window a tab shows; null before Create.
  wxPanel* GetWindow() const { return window_.get(); }
  widget::ReportCtrl& GetGrid() { return grid_; }

  // User-interface thread: shows the list and brings the rows up to date.
  // The trading window's tabs share its one list; `digest`, when given, was
  // made from `orders` with this view's accounts and short names, once for
  // every tab that shows the list.
  void SetOrders(std::shared_ptr<const TradeOrderList> orders,
                 const OrderListDigest* digest = nullptr);
  // A list of the view's own (a copy).
  void SetOrders(const TradeOrderList& orders);
  // A new filter starts from an empty grid.
  void SetFilter(int filter, std::string keyword);
  void RefreshRows(const OrderListDigest* digest = nullptr);

  int GetId() const { return id_; }
  int GetFilter() const { return filter_; }
  const std::string& GetKeyword() const { return keyword_; }
  const TradeOrderList& GetOrders() const { return *orders_; }

  // The "Status" text of the focused top-level row; empty when no row, or a
  // child row, has the focus.
  std::string GetSelectedStatus() const;
  // "Account Id - Client Name" of the focused top-level row, else of row 0;
  // empty for an empty grid.
  std::string GetSelectedClient() const;
  // The order dialogs for the focused top-level row, or for every row whose
  // order can be cancelled.
  void CancelSelected();
  void ReviseSelected();
  void CancelAllUnmatched();
  void CancelOrdersOfRows(const std::vector<int>& rows);

  // The row menu for a right click on top-level row `row` (-1 for none),
  // and what its commands do.
  std::vector<widget::MenuEntry> MakeRowMenu(int row);
  void OnRowMenuCommand(int command);
  void on_cell_right_click(int row, int column) override;

  // The "Search" bar: what its boxes show, and what the toolbar hands on.
  // Both boxes are null when the bundle has no such bar.
  CTradeSystemComboBox* GetKeywordBox() const { return keyword_box_.get(); }
  CTradeSystemComboBox* GetFieldBox() const { return field_box_.get(); }
  kit::CommandBars* GetCommandBars() const;
  // Command 1303: the keyword box's text on the field box's field (10 when
  // no field is chosen or the keyword is empty) becomes the view's filter.
  void ApplySearch();
  // A choice or an Enter of box "Search" (the keyword, applied at once) or
  // "Filter" (a new field: the keyword emptied, its choices refilled); any
  // other name is ignored.
  void OnComboText(const std::string& name, const std::string& text);
  // The keyword choices of the chosen field (fixed texts read-only, else an
  // editable box), then command 1303 posted so the filter applies after the
  // current event.
  void RefillKeywordChoices();

  // The top-level rows selected, in row order (selected child rows do not
  // count).
  std::vector<int> GetSelectedTopRows() const;
  // The caption of an item of top-level row `row`; false when there is no
  // such row or item.
  bool TopRowCaption(int row, std::size_t item, std::string& caption) const;

 private:
  void SetupColumns();
  void BuildSearchBar();
  int FocusedTopRow() const;
  // The dialog for the order of a row, or the warning when the client no
  // longer holds it.
  void ShowOrderDialog(const std::string& transaction_id, const std::string& full_name,
                       bool cancel);

  int id_;
  int filter_;
  std::string keyword_;
  TradeViewClient client_;
  std::shared_ptr<const TradeOrderList> orders_ = std::make_shared<const TradeOrderList>();
  // The tab's page goes with its tab, the view lives on until the trading
  // window releases it.
  wxWeakRef<wxPanel> window_;
  widget::ReportCtrl grid_;
  GridOrderRowTree tree_;
  OrderRowMerger merger_;
  // What the last row menu was made for.
  std::string menu_transaction_id_;
  std::string menu_full_name_;
  std::vector<int> menu_rows_;
  // The boxes of the "Search" bar; their windows belong to the bar.
  std::shared_ptr<CTradeSystemComboBox> keyword_box_;
  std::shared_ptr<CTradeSystemComboBox> field_box_;
};

}  // namespace trading
