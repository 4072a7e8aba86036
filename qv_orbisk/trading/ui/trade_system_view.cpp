/*
 * Shows a list of trading orders in a grid under a search bar, and turns menu commands on its rows
 * into order dialogs. Create builds the panel, the bar and then the columns. After that, orders
 * come in through SetOrders and a filter through the two combo boxes or SetFilter; both paths meet
 * in RefreshRows, which merges the orders into the tree of rows. Commands read a row's transaction
 * id and full name back from the grid, and ShowOrderDialog looks the order up again through the
 * client's callbacks before it opens a dialog. Those callbacks are the view's route to the trading
 * side, and TradeViewClient::For binds them to a manager.
 */
#include "qv_orbisk/trading/ui/trade_system_view.h"

#include <algorithm>
#include <utility>

#include <wx/aui/aui.h>
#include <wx/combobox.h>
#include <wx/panel.h>

#include "kit/wx/command_bars.h"
#include "kit/wx/grid_combo_ctrl.h"
#include "kit/wx/message_box.h"
#include "kit/wx/report_control.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/trading/trade_codes.h"
#include "qv_orbisk/trading/order_rows.h"
#include "qv_orbisk/trading/trade_system_manager.h"
#include "qv_orbisk/trading/ui/order_dialogs.h"
#include "qv_orbisk/trading/ui/order_instrument.h"
#include "qv_orbisk/trading/ui/trade_system_combo.h"
#include "qv_orbisk/widgets/ui/header_menu_popup.h"

namespace trading {

namespace {

// Limit Order, the new-order dialog's first choice from this window.
constexpr int kLimitOrderType = 1;

// One grid column's fixed setup. The defaults let a table entry stop after its alignment and still
// give a visible, sortable text column that the column menu lists; the three flags follow kind, so
// hiding a column means spelling out the kind first.
struct ColumnSpec {
  OrderColumn item;
  const char* caption;
  int width;
  int alignment;
  enum Kind { kText, kCheck, kTradeText, kTime } kind = kText;
  bool visible = true;
  bool sortable = true;
  bool in_menu = true;
};

// The columns in the order they are added; each column's item is its row
// value's index.
const ColumnSpec kColumns[] = {
    // The key names a row across refreshes; it is not for reading, but the
    // column menu can show it.
    {kColKey, "Key", 1, widget::kAlignLeft, ColumnSpec::kText, false},
    {kColAlert, "Alert", 35, widget::kAlignCenter, ColumnSpec::kCheck},
    {kColClientName, "Client Name", 100, widget::kAlignLeft},
    {kColAccountId, "Account Id", 60, widget::kAlignLeft},
    // Wide enough for a spread's "FKLI Mar 27-Jun 27".
    {kColSymbol, "Symbol", 140, widget::kAlignLeft},
    {kColFullName, "Full Name", 0, widget::kAlignLeft, ColumnSpec::kText, false, false, false},
    {kColAction, "Action", 50, widget::kAlignCenter, ColumnSpec::kTradeText},
    {kColOrderType, "Order Type", 80, widget::kAlignCenter},
    {kColDuration, "Duration", 120, widget::kAlignCenter},
    // Wide enough for "Partially Filled" and "Pending Replace" in bold.
    {kColStatus, "Status", 125, widget::kAlignCenter, ColumnSpec::kTradeText},
    {kColOrderQty, "Order Qty", 80, widget::kAlignRight},
    {kColOrderPrice, "Order Price", 80, widget::kAlignRight},
    {kColMatchQty, "Match Qty", 80, widget::kAlignRight},
    {kColMatchPrice, "March Price", 80, widget::kAlignRight},
    {kColMinQty, "Min Qty", 80, widget::kAlignRight},
    {kColStopPrice, "Stop Price", 80, widget::kAlignRight},
    {kColTotalMatch, "Total Match", 80, widget::kAlignRight},
    {kColBalance, "Balance", 60, widget::kAlignRight},
    {kColTransactionTime, "Transaction Time", 110, widget::kAlignCenter, ColumnSpec::kTime},
    {kColTransactionId, "Transaction ID", 250, widget::kAlignCenter},
    {kColOrderId, "Order ID", 100, widget::kAlignLeft},
    {kColExecId, "Exec ID", 150, widget::kAlignLeft},
    {kColRemark, "Remark", 200, widget::kAlignLeft},
    {kColExpiry, "Expiry", 80, widget::kAlignCenter, ColumnSpec::kTime},
    {kColExchange, "Exchange", 50, widget::kAlignCenter},
    {kColCurrency, "Currency", 50, widget::kAlignCenter},
    {kColExecutor, "Executor", 80, widget::kAlignCenter},
    {kColForceSell, "Force Sell", 70, widget::kAlignCenter},
};

// Picks the cell item the column is built with. kText leaves the switch and shares the final
// return, so a kind without its own case would also come out as plain text.
std::unique_ptr<widget::CDyncReportItem> PrototypeOf(const ColumnSpec& spec) {
  switch (spec.kind) {
    case ColumnSpec::kCheck:
      return std::make_unique<widget::CCheckBoxRecordItem>(false);
    case ColumnSpec::kTradeText:
      return std::make_unique<CTradeTextRecordItem>();
    case ColumnSpec::kTime:
      return std::make_unique<widget::CTimeRecordItem>(kTransactionTimeFormat);
    case ColumnSpec::kText:
      break;
  }
  return std::make_unique<widget::CTextRecordItem>();
}

// The view's window: the "Search" bar docked over the grid.
class ViewPanel : public wxPanel {
 public:
  explicit ViewPanel(wxWindow* parent) : wxPanel(parent, wxID_ANY) {
    aui.SetManagedWindow(this);
    // The bars work on aui, so the manager needs its window before they are made.
    bars = std::make_unique<kit::CommandBars>(aui);
  }
  ~ViewPanel() override {
    // The bars go first because they hold on to aui. UnInit then has to run while the panel still
    // exists, since wxAuiManager stays hooked into the events of the window it manages.
    bars.reset();
    aui.UnInit();
  }

  wxAuiManager aui;
  std::unique_ptr<kit::CommandBars> bars;
};

// The "By" entries with their filter fields.
struct FieldEntry {
  const char* text;
  int field;
};
// The field box lists these in this order, and the first one is what it shows when the view's
// filter matches none of them.
constexpr FieldEntry kFieldEntries[] = {
    {"Client Name", kFilterClientName}, {"Account ID", kFilterAccountId},
    {"Symbol", kFilterSymbol},          {"Action", kFilterAction},
    {"Order Type", kFilterOrderType},   {"Duration", kFilterDuration},
    {"Status", kFilterStatus},          {"Transaction ID", kFilterTransactionId},
    {"Executor", kFilterExecutor},      {"Remark", kFilterRemark},
};

// The field of the field box's chosen entry, kFilterNone for none.
int ChosenField(const CTradeSystemComboBox& box) {
  // The entries carry their field number as decimal text, so the match is made on that text and
  // not on the caption. A selection whose data fits no entry gives kFilterNone.
  const kit::ItemDataCombo items = box.Items();
  const std::string data = items.GetItemData(items.GetSelection());
  for (const FieldEntry& entry : kFieldEntries) {
    if (data == std::to_string(entry.field)) return entry.field;
  }
  return kFilterNone;
}

}  // namespace

// Most of the callbacks keep a reference to trader, so the manager must outlive every copy of the
// client made here.
TradeViewClient TradeViewClient::For(CTradeSystemManager& trader) {
  TradeViewClient client;
  client.accounts = [&trader] { return trader.GetAccounts(); };
  client.find_order = [&trader](const std::string& id, const std::string& desc) {
    return trader.FindOrder(id, desc);
  };
  client.short_name = [](const TradeOrder& order) {
    return order_instrument_finder().ShortName(order.security_id, order.security_desc);
  };
  client.new_order = [&trader](const std::string& client_text, const std::string& side) {
    // The dialog opens with the caller's client and side filled in and Limit Order preselected;
    // the other values keep their defaults.
    NewOrderDialogValues values;
    values.client = client_text;
    values.side_text = side;
    values.order_type_index = kLimitOrderType;
    trader.ShowNewOrderDialog(values);
  };
  client.cancel_order = [&trader](const TradeOrder& order, const std::string& transaction_id) {
    RunCancelOrderDialog(nullptr, trader, order, transaction_id);
  };
  client.replace_order = [&trader](const TradeOrder& order, const std::string& transaction_id) {
    RunReplaceOrderDialog(nullptr, trader, order, transaction_id);
  };
  return client;
}

TradeViewClient TradeViewClient::Default() { return For(CTradeSystemManager::instance()); }

// Builds the data side only; there is no window until Create. tree_ is built on grid_ and merger_
// on tree_, and C++ initialises members in the order the class declares them, so the declarations
// have to keep grid_, tree_, merger_ in that order.
CTradeSystemView::CTradeSystemView(int id, int filter, std::string keyword, TradeViewClient client)
    : id_(id),
      filter_(filter),
      keyword_(std::move(keyword)),
      client_(std::move(client)),
      grid_("TradeSystemView"),
      tree_(grid_),
      merger_(tree_) {}

CTradeSystemView::~CTradeSystemView() {
  // Undoes the attach in SetupColumns, so the grid holds no listener pointer to a view that is
  // going away.
  grid_.SubjectSourceImpl<widget::ReportCellEventListener>::detach(this);
  // The grid's window goes with the grid: a panel outliving the view must
  // not keep it as its centre pane, or its next layout (a size event while
  // the frame closes) reaches a deleted window.
  if (auto* panel = dynamic_cast<ViewPanel*>(window_.get()); panel && grid_.GetControl()) {
    panel->aui.DetachPane(grid_.GetControl());
  }
}

bool CTradeSystemView::Create(wxWindow* parent) {
  // A view gets one window: a second call is refused, as is a null parent, and neither changes
  // anything.
  if (window_ != nullptr || parent == nullptr) return false;
  auto* panel = new ViewPanel(parent);
  if (!grid_.Create(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL)) {
    // window_ is not set yet at this point, so after a failed grid the view is as it was and
    // Create may be called again.
    panel->Destroy();
    return false;
  }
  // Must be set before BuildSearchBar, which finds the command bars through window_, creates its
  // boxes with it and posts the first search to it.
  window_ = panel;
  // Serves the bar's search command and also the event RefillKeywordChoices queues under the same
  // id.
  panel->Bind(wxEVT_MENU, [this](wxCommandEvent&) { ApplySearch(); }, kApplySearch);
  panel->Bind(kit::EVT_GRID_COMBO_CHOICE, [this](kit::GridComboChoiceEvent& event) {
    OnComboText(event.GetKind(), event.GetValue());
  });
  BuildSearchBar();
  panel->aui.AddPane(grid_.GetControl(),
                     wxAuiPaneInfo().Name("orders").CenterPane().PaneBorder(false));
  // wxAuiManager lays out added panes only when Update is called.
  panel->aui.Update();
  SetupColumns();
  return true;
}

// Needs the grid's control, so it runs after the grid has been created. Each column is added under
// its OrderColumn value, the same index TopRowCaption later uses to read a cell.
void CTradeSystemView::SetupColumns() {
  kit::ReportControl& control = *grid_.GetControl();
  control.SetFitIntoView(false);
  grid_.SetKeepFocusedRow(false);
  grid_.SetKeepSelection(true);
  for (const ColumnSpec& spec : kColumns) {
    widget::ReportColumn column(PrototypeOf(spec), static_cast<int>(spec.item), spec.caption,
                                spec.width, true, -1, spec.sortable, spec.visible, spec.in_menu);
    grid_.AddColumn(std::move(column), spec.alignment, false);
    // Child rows indent under the client's name.
    if (spec.item == kColClientName) control.SetTreeColumn(static_cast<int>(kColClientName));
  }
  grid_.SubjectSourceImpl<widget::ReportCellEventListener>::attach(this);
  // Taken after the loop so that the captured layout holds the full set of columns.
  grid_.CaptureColumnLayout();
  grid_.LoadTemplateView(0, false);
}

// The static_cast rests on Create storing a ViewPanel in window_. Before Create the result is
// null, and callers test for that.
kit::CommandBars* CTradeSystemView::GetCommandBars() const {
  auto* panel = static_cast<ViewPanel*>(window_.get());
  return panel ? panel->bars.get() : nullptr;
}

// The creation hook is installed before AddToolBar so that it is there when the bar's items need
// their controls. RefillKeywordChoices comes last because it needs both boxes.
void CTradeSystemView::BuildSearchBar() {
  kit::CommandBars* bars = GetCommandBars();
  if (bars == nullptr) return;
  if (auto bundle = kit::ResourceBundle::Current())
    bars->Icons().Register(kSearchIcon, kApplySearch, *bundle);
  bars->SetCreateControl([this](wxAuiToolBar& bar, const kit::ToolBarItem& item) -> wxControl* {
    // A null result means the hook supplies no control for that item; just the two combo boxes are
    // made here.
    if (item.id != kKeywordBox && item.id != kFieldBox) return nullptr;
    // Ownership is shared with keyword_box_ or field_box_, which keeps the box alive after this
    // call. If creation fails, the local pointer drops it and the member stays empty, which later
    // code checks for.
    auto box = std::make_shared<CTradeSystemComboBox>();
    // A box that cannot be made is left out; its label stays.
    if (!box->CreateCombo(&bar, item.id, window_.get())) return nullptr;
    if (item.id == kKeywordBox) {
      box->SetEditable(true);
      box->SetName("Search");
      box->Items().Append("", "");
      keyword_box_ = box;
    } else {
      box->SetEditable(false);
      box->SetName("Filter");
      for (const FieldEntry& entry : kFieldEntries)
        box->Items().Append(entry.text, std::to_string(entry.field));
      // A view without a field shows the first one.
      int chosen = 0;
      // Finds the list position of the view's field. With filter_ at kFilterStatus, the seventh
      // entry matches and chosen becomes 6; with kFilterNone nothing matches and it stays 0.
      for (int i = 0; i < static_cast<int>(std::size(kFieldEntries)); ++i) {
        if (kFieldEntries[i].field == filter_) chosen = i;
      }
      box->Items().SetSelection(chosen);
      field_box_ = box;
    }
    return box->Box();
  });
  bars->AddToolBar(kSearchBar, kSearchBar, "Search");
  bars->DockToolBars({{kSearchBar}});
  RefillKeywordChoices();
}

// Reads both boxes and applies them as the view's filter. Does nothing unless the bar and both
// boxes exist.
void CTradeSystemView::ApplySearch() {
  if (GetCommandBars() == nullptr || !keyword_box_ || !field_box_) return;
  const std::string keyword = keyword_box_->GetText();
  // An empty keyword switches filtering off whatever the field box shows: "Status" with no text is
  // passed on as kFilterNone.
  const int field = keyword.empty() ? kFilterNone : ChosenField(*field_box_);
  SetFilter(field, keyword);
}

// Routes a choice by the box's name, so the two strings must equal those given to SetName in
// BuildSearchBar. A new keyword filters at once. A new field drops the old keyword, which belonged
// to the previous field, and the refill then queues the search.
void CTradeSystemView::OnComboText(const std::string& name, const std::string& text) {
  if (name == "Search") {
    if (keyword_box_) keyword_box_->SetText(text);
    ApplySearch();
  } else if (name == "Filter") {
    if (field_box_) field_box_->SetText(text);
    keyword_.clear();
    RefillKeywordChoices();
  }
}

// Fits the keyword box to the chosen field. Action, order type, duration and status offer a fixed
// list and lock the text; other fields get one blank choice and free typing. The keyword is kept,
// so a view built with a filter shows it on opening.
void CTradeSystemView::RefillKeywordChoices() {
  if (keyword_box_ && field_box_) {
    const int field = ChosenField(*field_box_);
    kit::ItemDataCombo choices = keyword_box_->Items();
    choices.Clear();
    // Locked first for the fixed lists; the default case unlocks it again.
    keyword_box_->SetEditable(false);
    keyword_box_->SetText(keyword_);
    switch (field) {
      case kFilterAction:
        choices.Append("Buy", "");
        choices.Append("Sell", "");
        break;
      case kFilterOrderType:
        for (const TradeOrderType& type : trade_order_types()) {
          choices.Append(std::string(type.text), "");
        }
        break;
      case kFilterDuration:
        for (const auto& [text, code] : trade_time_in_force_codes()) choices.Append(text, "");
        break;
      case kFilterStatus:
        // A text that stands under two codes is offered twice.
        for (const auto& [code, text] : trade_status_texts()) choices.Append(text, "");
        break;
      default:
        choices.Append("", "");
        keyword_box_->SetEditable(true);
        break;
    }
    // Filling the list may have put its first text in the box.
    keyword_box_->SetText(keyword_);
  }
  // Queued instead of called: during Create this runs before SetupColumns, and the event is
  // handled only after control returns to the event loop, when the columns exist. It is also what
  // applies the constructor's filter and keyword through the boxes. wxQueueEvent takes ownership
  // of the event.
  if (window_) wxQueueEvent(window_.get(), new wxCommandEvent(wxEVT_MENU, kApplySearch));
}

void CTradeSystemView::SetOrders(std::shared_ptr<const TradeOrderList> orders,
                                 const OrderListDigest* digest) {
  // A null list keeps the orders already held and still refreshes, since RefreshRows dereferences
  // orders_ without a test.
  if (orders) orders_ = std::move(orders);
  RefreshRows(digest);
}

void CTradeSystemView::SetOrders(const TradeOrderList& orders) {
  // Copies the list, so the caller may change or drop its own afterwards.
  SetOrders(std::make_shared<const TradeOrderList>(orders));
}

void CTradeSystemView::SetFilter(int filter, std::string keyword) {
  filter_ = filter;
  keyword_ = std::move(keyword);
  // Cleared before the refresh so that rows merged under the old filter are not carried into the
  // new one.
  merger_.Clear();
  RefreshRows();
}

// Merges the held orders into the rows under the current filter, then populates the tree if that
// changed it. Missing client callbacks count as an empty short name and no accounts.
void CTradeSystemView::RefreshRows(const OrderListDigest* digest) {
  const auto short_name = [this](const TradeOrder& order) {
    return client_.short_name ? client_.short_name(order) : std::string();
  };
  // A digest is used only when it has one entry per order. One with 12 entries for 13 orders is
  // ignored, and the merge falls back to fetching the accounts, as it does when no digest is
  // given.
  if (digest != nullptr && digest->size() == orders_->size()) {
    merger_.Refresh(*orders_, *digest, short_name, id_, filter_, keyword_);
  } else {
    const TradeAccountMap accounts = client_.accounts ? client_.accounts() : TradeAccountMap();
    merger_.Refresh(*orders_, accounts, short_name, id_, filter_, keyword_);
  }
  tree_.PopulateIfChanged();
}

// Reads one cell of a top-level record. On a missing control, a row out of range or an item the
// record lacks, it returns false and leaves caption untouched. Callers lean on this: the -1 from
// FocusedTopRow can be passed straight in.
bool CTradeSystemView::TopRowCaption(int row, std::size_t item, std::string& caption) const {
  const kit::ReportControl* control = grid_.GetControl();
  if (control == nullptr || row < 0 || row >= control->GetRecordCount()) return false;
  // The const_cast is there only to reach the window backend from a const method; the record is
  // just read.
  const auto& record = static_cast<const CTransactionsRecord&>(
      const_cast<widget::ReportCtrl&>(grid_).GetWindowBackend().GetRecord(row));
  if (item >= record.GetItemCount()) return false;
  caption = record.GetCaption(item);
  return true;
}

// Gives the focused order's record index, or -1 when nothing or a leg has the focus.
int CTradeSystemView::FocusedTopRow() const {
  const kit::ReportControl* control = grid_.GetControl();
  const kit::ReportRecord* focused = control ? control->GetFocusedRecord() : nullptr;
  // A focused leg is no focused order of the list.
  if (focused == nullptr || focused->GetParent() != nullptr) return -1;
  return focused->GetIndex();
}

// Turns the control's selected rows into record indexes in ascending order, leaving legs out. If
// order A shows on row 0, its leg on row 1 and order B on row 2, unsorted, then selecting all
// three gives 0 and 1, not 0 and 2.
std::vector<int> CTradeSystemView::GetSelectedTopRows() const {
  std::vector<int> rows;
  const kit::ReportControl* control = grid_.GetControl();
  if (control == nullptr) return rows;
  for (int row : control->GetSelectedRows()) {
    const kit::ReportRecord* record = control->GetRowRecord(row);
    if (record != nullptr && record->GetParent() == nullptr) rows.push_back(record->GetIndex());
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Empty when no order has the focus, because the read fails and status keeps its initial value.
std::string CTradeSystemView::GetSelectedStatus() const {
  std::string status;
  TopRowCaption(FocusedTopRow(), kColStatus, status);
  return status;
}

std::string CTradeSystemView::GetSelectedClient() const {
  const int focused = FocusedTopRow();
  // Falls back to the first record when no order has the focus. In an empty list row 0 is out of
  // range too, so the reads fail and the result is empty.
  const int row = focused < 0 ? 0 : focused;
  std::string account;
  std::string name;
  if (!TopRowCaption(row, kColAccountId, account) || !TopRowCaption(row, kColClientName, name))
    return {};
  return CTradeSystemManager::FormatSymbolCaption(account, name);
}

// Shared end of the cancel and revise paths. It takes the row's texts and not a row number, and
// fetches the order anew, so the dialog gets the order as the client holds it now. An unset dialog
// callback does nothing.
void CTradeSystemView::ShowOrderDialog(const std::string& transaction_id,
                                       const std::string& full_name, bool cancel) {
  const TradeOrder order =
      client_.find_order ? client_.find_order(transaction_id, full_name) : TradeOrder();
  // The client refuses to send for an order it no longer holds: say so
  // before a dialog opens on an empty order.
  if (order.cl_ord_id.empty()) {
    kit::MessageBox(kOrderGoneText, kit::kWarningCaption, wxOK | wxICON_WARNING, window_.get());
    return;
  }
  const auto& dialog = cancel ? client_.cancel_order : client_.replace_order;
  if (dialog) dialog(order, transaction_id);
}

void CTradeSystemView::CancelSelected() {
  std::string id;
  std::string name;
  const int row = FocusedTopRow();
  // The lookup needs both texts. Full Name is a hidden column that no menu offers, so it serves
  // here as data for find_order.
  if (TopRowCaption(row, kColTransactionId, id) && TopRowCaption(row, kColFullName, name))
    ShowOrderDialog(id, name, true);
}

void CTradeSystemView::ReviseSelected() {
  std::string id;
  std::string name;
  const int row = FocusedTopRow();
  if (TopRowCaption(row, kColTransactionId, id) && TopRowCaption(row, kColFullName, name))
    ShowOrderDialog(id, name, false);
}

// Goes through all top-level records whatever is selected, and picks them by their status text.
void CTradeSystemView::CancelAllUnmatched() {
  std::vector<int> rows;
  const kit::ReportControl* control = grid_.GetControl();
  const int count = control ? control->GetRecordCount() : 0;
  std::string status;
  for (int row = 0; row < count; ++row) {
    if (TopRowCaption(row, kColStatus, status) && is_cancellable_status(status))
      rows.push_back(row);
  }
  CancelOrdersOfRows(rows);
}

void CTradeSystemView::CancelOrdersOfRows(const std::vector<int>& rows) {
  // The rows' texts first: a dialog may let a new list in, which moves rows.
  std::vector<std::pair<std::string, std::string>> orders;
  for (int row : rows) {
    std::string id;
    std::string name;
    if (TopRowCaption(row, kColTransactionId, id) && TopRowCaption(row, kColFullName, name))
      orders.emplace_back(std::move(id), std::move(name));
  }
  // Each order gets its own dialog in turn. ShowOrderDialog reports nothing back, so closing one,
  // or a warning that an order is gone, does not stop the rest.
  for (const auto& [id, name] : orders) ShowOrderDialog(id, name, true);
}

// Builds the menu and also records in the menu_ members what it refers to, for OnRowMenuCommand to
// act on. Up to one selected order gives the New Order menu, with Revise and Cancel added if the
// row's texts can be read. Several selected orders give one Cancel Orders entry or an empty menu.
std::vector<widget::MenuEntry> CTradeSystemView::MakeRowMenu(int row) {
  std::vector<widget::MenuEntry> menu;
  menu_rows_ = GetSelectedTopRows();
  // Emptied on each call so that a command cannot act on the order of an earlier menu.
  menu_transaction_id_.clear();
  menu_full_name_.clear();
  if (menu_rows_.size() <= 1) {
    menu.push_back(widget::MenuItem(kNewOrder, "New Order"));
    std::string id;
    std::string name;
    std::string status;
    if (menu_rows_.size() == 1 && TopRowCaption(row, kColTransactionId, id) &&
        TopRowCaption(row, kColFullName, name) && TopRowCaption(row, kColStatus, status)) {
      menu_transaction_id_ = id;
      menu_full_name_ = name;
      const bool open = is_cancellable_status(status);
      menu.emplace_back();  // begins the order's group
      menu.push_back(widget::MenuItem(kReviseOrder, "Revise Order"));
      // An order that can no longer be cancelled still shows both entries, but greyed out.
      menu.back().enabled = open;
      menu.push_back(widget::MenuItem(kCancelOrder, "Cancel Order"));
      menu.back().enabled = open;
    }
    return menu;
  }
  std::string status;
  // One order that cannot be cancelled is enough to empty the menu: with three selected and the
  // second already closed, no entry is offered.
  for (int selected : menu_rows_) {
    if (!TopRowCaption(selected, kColStatus, status) || !is_cancellable_status(status))
      return menu;
  }
  menu.push_back(widget::MenuItem(kCancelOrder, "Cancel Orders"));
  return menu;
}

// Carries out a choice using what MakeRowMenu recorded, so it must follow that call.
void CTradeSystemView::OnRowMenuCommand(int command) {
  switch (command) {
    case kNewOrder:
      if (client_.new_order) client_.new_order(std::string(), std::string());
      break;
    case kCancelOrder:
      // Both menus use kCancelOrder; the number of recorded rows tells a group cancel from a
      // single one.
      if (menu_rows_.size() > 1) {
        CancelOrdersOfRows(menu_rows_);
      } else if (!menu_transaction_id_.empty()) {
        ShowOrderDialog(menu_transaction_id_, menu_full_name_, true);
      }
      break;
    case kReviseOrder:
      if (!menu_transaction_id_.empty())
        ShowOrderDialog(menu_transaction_id_, menu_full_name_, false);
      break;
    default:
      break;
  }
}

void CTradeSystemView::on_cell_right_click(int row, int /*column*/) {
  kit::ReportControl* control = grid_.GetControl();
  if (control == nullptr) return;
  const std::vector<widget::MenuEntry> menu = MakeRowMenu(row);
  // An empty menu is not shown at all, which is the case for a mixed selection.
  if (menu.empty()) return;
  const int chosen = widget::ChooseFromPopupMenu(*control, menu);
  // wxID_NONE means the popup was closed without a choice.
  if (chosen != wxID_NONE) OnRowMenuCommand(chosen);
}

}  // namespace trading
