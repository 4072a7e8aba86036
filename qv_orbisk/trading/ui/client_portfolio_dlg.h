// The client portfolio: a client picked from the hub's accounts, the twelve
// figures of the account's summary and its active and closed positions on
// two tabs. A refresh asks the hub for "S", "T" and "O"; the replies come on
// the client's reader thread, which only copies them and posts them to the
// dialog, where the figures and the grids' rows are written.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "qv_orbisk/common/ui/road_probe.h"
#include "qv_orbisk/trading/trade_records.h"
#include "qv_orbisk/trading/trade_system_manager.h"
#include "qv_orbisk/widgets/report_data_model.h"

class wxComboBox;
class wxNotebook;
class wxStaticText;

namespace widget {
class ReportCtrl;
}

namespace trading {

// One figure of the summary: its text control, its tag and its decimals.
struct PortfolioAmount {
  int control;
  const char* tag;
  int decimals;
};
const std::array<PortfolioAmount, 12>& portfolio_amounts();
// The figure as shown: the tag's number (0 for an empty or non-numeric text)
// with its decimals and grouped thousands.
std::string portfolio_amount_text(const TradeAccountSummary& summary, const PortfolioAmount& amount);
// The fifteen cells of a position's row: nine texts, then average price,
// average buy, average sell, last done price and the profit or loss twice.
widget::ReportDataModel::Row position_row(const TradePosition& position);

class PositionGrid;

class CTradeSystemPortfolioDlg : public wxDialog, public CTradeSystemMsgListener {
 public:
  static constexpr int kDialogResource = 1996;
  static constexpr int kClientBox = 4025;
  static constexpr int kTabs = 4038;
  static constexpr int kRefresh = 2231;
  static constexpr int kRefreshIcon = 1229;

  explicit CTradeSystemPortfolioDlg(CTradeSystemManager& client);
  ~CTradeSystemPortfolioDlg() override;

  // Makes the modeless dialog over `parent`; false when its layout is missing.
  bool Create(wxWindow* parent);

  // Chooses the first client whose caption begins with `caption` (ignoring
  // case, from the second client on, the first looked at last) and
  // refreshes; nothing for an empty caption or none found.
  void SetClient(const std::string& caption);
  // Empties the figures and the grids, then asks for the chosen client's
  // (or the one the typed text begins) summary and positions.
  void OnRefresh();

  // What the dialog shows.
  std::string GetAmountText(int control) const;
  wxComboBox* GetClientBox() const { return clients_; }
  wxNotebook* GetTabs() const { return tabs_; }
  widget::ReportCtrl& GetActiveGrid() const;
  widget::ReportCtrl& GetClosedGrid() const;
  const widget::ReportDataModel& GetActiveModel() const { return active_model_; }
  const widget::ReportDataModel& GetClosedModel() const { return closed_model_; }

  // Reader thread: copies, posted to the dialog.
  void OnAccountSummary(const TradeAccountSummary& summary) override;
  void OnClosedPositions(const TradePositionList& positions) override;
  void OnActivePositions(const TradePositionList& positions) override;
  void OnOrderRows(const TradeOrderRowMap&) override {}
  void OnOrderList(const TradeOrderList&) override {}

 private:
  void ShowSummary(const TradeAccountSummary& summary);
  static void ShowPositions(widget::ReportDataModel& model, const TradePositionList& positions);
  void ClearAmounts();
  void AddProbe();

  CTradeSystemManager& client_;
  bool attached_ = false;
  std::array<wxStaticText*, 12> amounts_{};
  wxComboBox* clients_ = nullptr;
  wxNotebook* tabs_ = nullptr;
  widget::ReportDataModel active_model_;
  widget::ReportDataModel closed_model_;
  std::unique_ptr<PositionGrid> active_;
  std::unique_ptr<PositionGrid> closed_;
  // Replies that arrived since the last refresh, for the road run's report.
  int replies_ = 0;
  qv2::RoadProbeRegistration probe_;
};

}  // namespace trading
