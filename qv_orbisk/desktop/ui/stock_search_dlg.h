// The stock search dialog: the user types part of a name or code, sees the
// instruments ranked (ranked as the result list does), and chooses one or
// several; the chosen codes go to the dialog's observers, in the order they
// attached. In the single-choice mode the first choice ends the dialog; in
// the stay-open mode the user chooses again and again (Add, a double click,
// Enter or Space on a row) and ends it with "Close". The stock caption's
// "Search ..." runs it as "Change counter".
#pragma once

#include <deque>
#include <string>

#include <wx/dialog.h>

#include "qv_orbisk/common/link_object_container.h"
#include "qv_orbisk/common/serializable_ui.h"
#include "qv_orbisk/common/ui/road_probe.h"
#include "qv_orbisk/datacache/instrument_engine.h"
#include "qv_orbisk/desktop/stock_name_list.h"
#include "qv_orbisk/widgets/ui/report_ctrl.h"

class wxChoice;
class wxTextCtrl;
class wxButton;

namespace qv2 {

// Whoever asked for instruments: told the chosen codes of each choice.
class CStockSearchObserver : public LinkableObject<0> {
 public:
  virtual ~CStockSearchObserver() = default;
  virtual void on_search_result(const std::deque<std::string>& codes) = 0;
};

// The result list: the ranked rows of the stock name list on a report grid
// with the columns "Market", "Short Name", "Full Name" and "Code"; its
// column layout is kept under "StockNameSearchList".
class CStockNameListCtrl : public widget::ReportCtrl,
                           public RefreshableUI,
                           public data_module::InstrumentListener {
 public:
  static constexpr const char* kSettingsName = "StockNameSearchList";

  CStockNameListCtrl();
  ~CStockNameListCtrl() override;

  // Columns, the kept selection, the store's listener and all markets.
  bool OnInitControl() override;

  void SetMarketFilter(int market);
  int GetMarketFilter() const { return list_.GetMarketFilter(); }
  void SetFilterText(const std::string& text);
  void Refilter();
  // The one row's code, or those of the selected rows (see StockNameList).
  std::deque<std::string> GetChosenCodes() const;
  void ClearSelection();

  const widget::ReportDataModel& GetModel() const { return model_; }
  StockNameList& List() { return list_; }

  // The current market's instruments arrived: the list fills itself again.
  void on_instruments_loaded(int market) override;
  void refresh() override { RefreshAppearance(); }

 private:
  // The rows on the grid at once: a keystroke shows its result.
  void ShowRows();

  widget::ReportDataModel model_{StockNameList::kCellCount};
  StockNameList list_{model_};
  bool listening_ = false;
};

class CStockSearchDlg : public wxDialog,
                        public SubjectSourceImpl<CStockSearchObserver>,
                        public widget::ReportCellEventListener {
 public:
  static constexpr int kDialogResource = 1307;
  static constexpr int kSearchEdit = 2126;
  static constexpr int kMarketCombo = 2091;
  static constexpr int kListPlaceholder = 2095;
  static constexpr int kAddButton = 2165;
  static constexpr int kAllMarkets = StockNameList::kAllMarkets;

  CStockSearchDlg(std::string title, bool stay_open, wxWindow* parent = nullptr);
  ~CStockSearchDlg() override;

  // Builds the window from dialog 1307 (false when the layout is missing);
  // DoModal builds it and runs it.
  bool Create();
  int DoModal();

  // The codes chosen to the observers, the list's selection cleared; false
  // (and nobody told) when nothing was chosen.
  bool NotifySelection();
  // The buttons, as a click on them.
  void OnAdd();
  void OnOK();
  // A market of the combo by its entry (entry 0 when none is selected).
  void OnMarketChosen();
  bool HasEnded() const { return ended_; }

  CStockNameListCtrl& GetList() { return list_; }
  wxTextCtrl* GetSearchEdit() const { return edit_; }
  wxChoice* GetMarketCombo() const { return combo_; }
  wxButton* GetAddButton() const { return add_; }
  wxButton* GetOKButton() const { return ok_; }
  bool IsStayOpen() const { return stay_open_; }

  // The result list's events: a double click, Enter or Space on a row.
  void on_cell_double_click(int row, int column) override;
  void on_row_enter(int row) override;

 private:
  void Choose();
  void End();
  // What a road run sees: the text typed, the rows and the chosen codes;
  // and the user's typing, then the walk down to the first row.
  std::string RoadReport() const;
  bool RoadType(const std::string& text);
  void PlaceList();
  void FillMarkets();

  std::string title_;
  bool stay_open_;
  wxWindow* parent_;
  CStockNameListCtrl list_;
  wxTextCtrl* edit_ = nullptr;
  wxChoice* combo_ = nullptr;
  wxButton* add_ = nullptr;
  wxButton* ok_ = nullptr;
  bool ended_ = false;
  std::deque<std::string> road_added_;  // what a road run's typing added
  RoadProbeRegistration probe_;  // what a road run sees of the dialog
};

// Gives the stock caption its "Search ...": this dialog as "Change counter"
// in the single-choice mode, its first chosen code.
void InstallStockSearch();

}  // namespace qv2
