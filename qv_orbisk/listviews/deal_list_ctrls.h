// The market-activity grids of the pop-out windows: the direct business
// deals of a market ("Direct Transactions") and its buying-in offers
// ("Buying In"). Each keeps every record its store sent and shows the ones
// that pass the user's filters (widgets/deal_lists.h).
#pragma once

#include <string>
#include <vector>

#include "qv_orbisk/common/monitor_observer_adapter.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/widgets/deal_lists.h"
#include "qv_orbisk/widgets/ui/report_ctrl.h"

namespace qv2 {

// Attached to a code, it follows the direct deals of that code's market;
// destroying it ends the subscription.
class CQvDirectTransactionCtrl : public widget::ReportCtrl,
                                 public MarketObserveraAdapter<DirectDealMonitor> {
 public:
  static constexpr const char* kSettingsName = "DirectTransactionList";
  static constexpr const char* kWindowText = "Direct Transactions";

  CQvDirectTransactionCtrl();
  ~CQvDirectTransactionCtrl() override;

  bool OnInitControl() override;
  void SetFilterText(const std::string& text) { list_.SetFilterText(text); }
  void SetTypeFilter(std::vector<int> types) { list_.SetTypeFilter(std::move(types)); }

  void on_records(const_iterator first, const_iterator last, int kind) override {
    list_.OnData(first, last, kind);
  }

  const widget::DirectDealList& List() const { return list_; }
  const widget::ReportDataModel& GetModel() const { return model_; }

 private:
  void SetupColumns();

  widget::ReportDataModel model_{widget::DirectDealList::kCellCount};
  widget::DirectDealList list_{model_};
};

// Its owner subscribes the monitor part to a market and unsubscribes it
// before the grid goes.
class CQvBuyingInListCtrl : public widget::ReportCtrl, public BuyInMonitor {
 public:
  static constexpr const char* kSettingsName = "BuyingInList";
  static constexpr const char* kWindowText = "Buying In";

  CQvBuyingInListCtrl();
  ~CQvBuyingInListCtrl() override;

  bool OnInitControl() override;
  void SetFilterText(const std::string& text) { list_.SetFilterText(text); }
  void SetOffersOnly(bool on) { list_.SetOffersOnly(on); }

  void on_records(const_iterator first, const_iterator last, int kind) override {
    list_.OnData(first, last, kind);
  }

  const widget::BuyingInList& List() const { return list_; }
  const widget::ReportDataModel& GetModel() const { return model_; }

 private:
  void SetupColumns();

  widget::ReportDataModel model_{widget::BuyingInList::kCellCount};
  widget::BuyingInList list_{model_};
};

}  // namespace qv2
