/*
 * Shows one client's account figures and its active and closed positions in a dialog with two grid
 * tabs. OnRefresh empties the view and sends three requests for the chosen client's code; the
 * replies come back through the listener methods, which copy them and post the work to the
 * dialog's thread. There the summary fills the labels, and a position list replaces the rows of
 * the model its grid listens to. kPositionColumns and position_row agree by cell index,
 * portfolio_amounts and amounts_ by position. Create attaches to the client only when everything
 * is built, and the destructor detaches before it takes down the tabs and grids.
 */
#include "qv_orbisk/trading/ui/client_portfolio_dlg.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/notebook.h>
#include <wx/stattext.h>

#include "kit/wx/command_bars.h"
#include "kit/wx/item_data_combo.h"
#include "kit/wx/report_control.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/datacache/field_conversions.h"
#include "qv_orbisk/trading/order_rows.h"
#include "qv_orbisk/widgets/report_items.h"
#include "qv_orbisk/widgets/ui/report_ctrl.h"

namespace trading {

namespace {

using data_module::string_to_double;

// The column table, both models and position_row share this count and one order, so a new column
// must go into the table and into position_row at the same index.
constexpr std::size_t kPositionCells = 15;

// The summary's text of a figure's tag.
const std::string& SummaryText(const TradeAccountSummary& summary, std::string_view tag) {
  // Static because the function returns a reference: the empty text for an unknown tag must
  // outlive the call.
  static const std::string kNone;
  if (tag == "5011") return summary.amount_5011;
  if (tag == "5012") return summary.amount_5012;
  if (tag == "5013") return summary.amount_5013;
  if (tag == "5014") return summary.amount_5014;
  if (tag == "5015") return summary.amount_5015;
  if (tag == "5016") return summary.amount_5016;
  if (tag == "5017") return summary.amount_5017;
  if (tag == "5018") return summary.amount_5018;
  if (tag == "5019") return summary.amount_5019;
  if (tag == "5020") return summary.realised_pl;
  if (tag == "5021") return summary.unrealised_pl;
  if (tag == "5022") return summary.amount_5022;
  return kNone;
}

struct PositionColumn {
  const char* caption;
  int width;
  // Each as in the active grid; the closed grid has the opposite of the
  // flags marked so.
  enum Flag { kNo, kYes, kActive, kClosed };
  Flag sortable;
  Flag visible;
  Flag in_menu;
};

// The index of an entry is the model cell it shows. Avg Price, marked kActive, is visible in the
// active grid alone, and Avg Buy, marked kClosed, in the closed grid alone.
constexpr PositionColumn kPositionColumns[kPositionCells] = {
    {"Product", 50, PositionColumn::kNo, PositionColumn::kYes, PositionColumn::kYes},
    {"Instrument", 80, PositionColumn::kNo, PositionColumn::kYes, PositionColumn::kYes},
    {"Net Pos", 60, PositionColumn::kNo, PositionColumn::kYes, PositionColumn::kYes},
    {"Gross Long", 60, PositionColumn::kNo, PositionColumn::kYes, PositionColumn::kYes},
    {"Gross Short", 60, PositionColumn::kNo, PositionColumn::kYes, PositionColumn::kYes},
    {"Day Long", 60, PositionColumn::kNo, PositionColumn::kYes, PositionColumn::kYes},
    {"Day Short", 60, PositionColumn::kNo, PositionColumn::kYes, PositionColumn::kYes},
    {"Open Long", 60, PositionColumn::kNo, PositionColumn::kYes, PositionColumn::kYes},
    {"Open Short", 60, PositionColumn::kNo, PositionColumn::kYes, PositionColumn::kYes},
    {"Avg Price", 60, PositionColumn::kNo, PositionColumn::kActive, PositionColumn::kActive},
    {"Avg Buy", 60, PositionColumn::kNo, PositionColumn::kClosed, PositionColumn::kClosed},
    {"Avg Sell", 60, PositionColumn::kClosed, PositionColumn::kClosed, PositionColumn::kNo},
    // Wide enough for "3,890.00" (the caption alone would give 50).
    {"LDP", 70, PositionColumn::kActive, PositionColumn::kActive, PositionColumn::kNo},
    {"Unrealised P/L", 80, PositionColumn::kNo, PositionColumn::kActive, PositionColumn::kActive},
    {"Realised P/L", 80, PositionColumn::kNo, PositionColumn::kClosed, PositionColumn::kClosed},
};

bool FlagFor(PositionColumn::Flag flag, bool active) {
  switch (flag) {
    case PositionColumn::kNo: return false;
    case PositionColumn::kYes: return true;
    case PositionColumn::kActive: return active;
    case PositionColumn::kClosed: return !active;
  }
  return false;
}

}  // namespace

// One of the dialog's two position grids, its rows those of its model.
class PositionGrid : public widget::ReportCtrl {
 public:
  PositionGrid(widget::ReportDataModel& model, bool active)
      : ReportCtrl("ReportCtrlBase"), model_(model), active_(active) {}
  // The grid holds its model by reference and must not outlive it; without this call the model
  // would keep a pointer to a grid that is gone.
  ~PositionGrid() override { model_.remove_listener(this); }

  bool OnInitControl() override {
    if (kit::ReportControl* control = GetControl()) control->SetFitIntoView(false);
    for (std::size_t i = 0; i < kPositionCells; ++i) {
      const PositionColumn& c = kPositionColumns[i];
      std::unique_ptr<widget::CDyncReportItem> prototype;
      // Cells 0 to 8 are texts and 9 to 14 are numbers, just as position_row writes them, so the
      // split at 9 here and in the alignment below must move together with that row.
      if (i < 9) {
        prototype = std::make_unique<widget::CTextRecordItem>();
      } else {
        prototype = std::make_unique<widget::CPriceRecordItem>(2);
      }
      AddColumn(widget::ReportColumn(std::move(prototype), static_cast<int>(i), c.caption, c.width,
                                     true, -1, FlagFor(c.sortable, active_),
                                     FlagFor(c.visible, active_), FlagFor(c.in_menu, active_)),
                i < 9 ? widget::kAlignLeft : widget::kAlignRight, false);
    }
    model_.add_listener(this);
    Populate();
    return true;
  }

 private:
  widget::ReportDataModel& model_;
  bool active_;
};

// Entry i describes the label kept in amounts_[i]: its control id, the tag of its figure and the
// number of decimals. Ids and tags do not run in step, for example 4028 shows 5012 while 4027
// shows 5013, so sorting one column alone would put figures under the wrong labels.
const std::array<PortfolioAmount, 12>& portfolio_amounts() {
  static const std::array<PortfolioAmount, 12> kAmounts = {{
      {4026, "5011", 2},
      {4028, "5012", 2},
      {4027, "5013", 2},
      {4029, "5014", 2},
      {4030, "5015", 2},
      {4031, "5016", 2},
      {4032, "5017", 2},
      {4033, "5018", 2},
      {4034, "5019", 6},
      {4035, "5022", 2},
      {4036, "5021", 2},
      {4037, "5020", 2},
  }};
  return kAmounts;
}

std::string portfolio_amount_text(const TradeAccountSummary& summary,
                                  const PortfolioAmount& amount) {
  // For control 4034 this looks up tag 5019, turns its text into a double and formats it with 6
  // decimals; the other eleven figures get 2.
  return format_number(string_to_double(SummaryText(summary, amount.tag)), amount.decimals, false,
                       true);
}

widget::ReportDataModel::Row position_row(const TradePosition& p) {
  widget::ReportDataModel::Row row;
  row.reserve(kPositionCells);
  for (const std::string* text : {&p.product, &p.instrument, &p.net_pos, &p.gross_long,
                                  &p.gross_short, &p.day_long, &p.day_short, &p.open_long,
                                  &p.open_short}) {
    row.emplace_back(*text);
  }
  row.emplace_back(string_to_double(p.avg_price));
  row.emplace_back(string_to_double(p.avg_buy));
  row.emplace_back(string_to_double(p.avg_sell));
  row.emplace_back(parse_double(p.last_done_price));
  // Both P/L cells get the same figure. Cell 13 is the unrealised column, visible in the active
  // grid, and cell 14 the realised one, visible in the closed grid, so each grid shows it once.
  row.emplace_back(string_to_double(p.profit_loss));
  row.emplace_back(string_to_double(p.profit_loss));
  return row;
}

CTradeSystemPortfolioDlg::CTradeSystemPortfolioDlg(CTradeSystemManager& client)
    : client_(client),
      active_model_(static_cast<int>(kPositionCells)),
      closed_model_(static_cast<int>(kPositionCells)) {}

CTradeSystemPortfolioDlg::~CTradeSystemPortfolioDlg() {
  // The probe's lambdas read the client box and the models through this dialog, so the probe goes
  // before anything they touch.
  probe_ = {};
  // No reply reaches the dialog from here on; those posted go with it.
  if (attached_) client_.Detach(this);
  // The grids' windows go with the grids, so the tabs let go of them first.
  if (tabs_) {
    while (tabs_->GetPageCount() > 0) tabs_->RemovePage(0);
  }
  // RemovePage lets go of a page without deleting its window, so the window is still there for its
  // grid to take down. The models are members and outlive this body, which the grids' destructors
  // need to stop listening.
  active_.reset();
  closed_.reset();
}

widget::ReportCtrl& CTradeSystemPortfolioDlg::GetActiveGrid() const { return *active_; }
widget::ReportCtrl& CTradeSystemPortfolioDlg::GetClosedGrid() const { return *closed_; }

bool CTradeSystemPortfolioDlg::Create(wxWindow* parent) {
  auto bundle = kit::ResourceBundle::Current();
  if (!bundle || !bundle->LoadDialog(*this, parent, kDialogResource)) return false;
  clients_ = dynamic_cast<wxComboBox*>(FindWindow(kClientBox));
  tabs_ = dynamic_cast<wxNotebook*>(FindWindow(kTabs));
  auto* refresh = dynamic_cast<wxButton*>(FindWindow(kRefresh));
  for (std::size_t i = 0; i < amounts_.size(); ++i) {
    amounts_[i] = dynamic_cast<wxStaticText*>(FindWindow(portfolio_amounts()[i].control));
    // A missing label fails the whole dialog, which lets ShowSummary write to every label without
    // a null test.
    if (amounts_[i] == nullptr) return false;
  }
  if (!clients_ || !tabs_ || !refresh) return false;
  const wxBitmap icon = kit::CommandIcons::Load(kRefreshIcon, *bundle);
  if (icon.IsOk()) {
    refresh->SetBitmap(icon);
    refresh->SetBitmapCurrent(icon);
  }
  refresh->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRefresh(); });

  // The accounts as the hub reported them, in key order.
  kit::ItemDataCombo clients(clients_);
  // Each entry shows the caption and carries the account's code, which OnRefresh reads back to
  // address its requests.
  for (const auto& [code, account] : client_.GetAccounts()) {
    clients.Append(CTradeSystemManager::FormatSymbolCaption(account.account_id, account.client_name),
                   code);
  }
  if (clients.GetCount() > 0) clients.SetSelection(0);
  // A logon without client selection shows its first account only.
  if (!client_.CanSelectClient()) clients_->Disable();

  active_ = std::make_unique<PositionGrid>(active_model_, true);
  closed_ = std::make_unique<PositionGrid>(closed_model_, false);
  if (!active_->Create(tabs_, 0) || !closed_->Create(tabs_, 1)) return false;
  tabs_->AddPage(active_->GetControl(), "Active", true);
  tabs_->AddPage(closed_->GetControl(), "Close", false);
  ClearAmounts();
  Fit();
  CentreOnParent();
  // Attached this late because a reply writes to labels and models that must be ready by then;
  // after an earlier return the destructor sees attached_ false and does not detach.
  client_.Attach(this);
  attached_ = true;
  AddProbe();
  return true;
}

void CTradeSystemPortfolioDlg::AddProbe() {
  probe_ = qv2::AddRoadProbe(
      {"client-portfolio",
       // Ready once shown and the three replies of the refresh arrived.
       [this] { return IsShownOnScreen() && replies_ >= 3; },
       [this] {
         return "client portfolio " + clients_->GetValue().utf8_string() + ": " +
                std::to_string(active_model_.row_count()) + " active, " +
                std::to_string(closed_model_.row_count()) + " closed";
       },
       this});
}

std::string CTradeSystemPortfolioDlg::GetAmountText(int control) const {
  for (std::size_t i = 0; i < amounts_.size(); ++i) {
    if (portfolio_amounts()[i].control == control && amounts_[i])
      return amounts_[i]->GetLabel().utf8_string();
  }
  return {};
}

void CTradeSystemPortfolioDlg::ClearAmounts() {
  for (wxStaticText* text : amounts_) {
    if (text) text->SetLabel(wxString());
  }
}

void CTradeSystemPortfolioDlg::SetClient(const std::string& caption) {
  // An empty caption, or one without a match, leaves the chosen client and its figures untouched.
  // A match is refreshed here, since selecting an entry sends no request by itself.
  if (caption.empty() || clients_ == nullptr) return;
  kit::ItemDataCombo clients(clients_);
  const int found = clients.FindPrefix(caption, 1);
  if (found < 0) return;
  clients.SetSelection(found);
  OnRefresh();
}

void CTradeSystemPortfolioDlg::OnRefresh() {
  if (clients_ == nullptr) return;
  // The view is emptied before the client is settled, so the old figures do not stay up while new
  // ones are on their way, and a name without a match leaves the view blank.
  active_model_.clear();
  closed_model_.clear();
  ClearAmounts();
  replies_ = 0;
  kit::ItemDataCombo clients(clients_);
  int chosen = clients.GetSelection();
  if (chosen < 0) {
    // An emptied box names no client (every caption begins with nothing).
    const std::string typed = clients.GetText();
    chosen = typed.empty() ? -1 : clients.FindPrefix(typed, 1);
    if (chosen < 0) return;
    clients.SetSelection(chosen);
  }
  const std::string code = clients.GetItemData(chosen);
  client_.RequestAccountSummary(code);
  client_.RequestPositionsT(code);
  client_.RequestPositionsO(code);
}

void CTradeSystemPortfolioDlg::OnAccountSummary(const TradeAccountSummary& summary) {
  // The lambda keeps its own copy, since the reference may end with this call, and it runs on the
  // dialog's thread, where the windows may be touched and replies_ is counted.
  CallAfter([this, summary] { ShowSummary(summary); });
}

void CTradeSystemPortfolioDlg::OnClosedPositions(const TradePositionList& positions) {
  CallAfter([this, positions] {
    ShowPositions(closed_model_, positions);
    ++replies_;
  });
}

void CTradeSystemPortfolioDlg::OnActivePositions(const TradePositionList& positions) {
  CallAfter([this, positions] {
    ShowPositions(active_model_, positions);
    ++replies_;
  });
}

void CTradeSystemPortfolioDlg::ShowSummary(const TradeAccountSummary& summary) {
  for (std::size_t i = 0; i < amounts_.size(); ++i) {
    amounts_[i]->SetLabel(wxString::FromUTF8(portfolio_amount_text(summary, portfolio_amounts()[i])));
  }
  ++replies_;
}

void CTradeSystemPortfolioDlg::ShowPositions(widget::ReportDataModel& model,
                                             const TradePositionList& positions) {
  // Each notice carries the client's whole list: it takes the place of the
  // rows shown, so a reply in two frames shows every position once.
  std::vector<widget::ReportDataModel::Row> rows;
  rows.reserve(positions.size());
  // Rows keep the order of the list; an empty list leaves the grid without rows.
  for (const TradePosition& position : positions) rows.push_back(position_row(position));
  model.set_rows(rows.begin(), rows.end(), true);
}

}  // namespace trading
