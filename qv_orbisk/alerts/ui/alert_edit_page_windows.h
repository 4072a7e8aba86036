// The alert edit dialog's three pages on screen. Each moves its entries
// between its controls and its plain record (alert_edit_pages.h), where the
// conditions are built, read back and checked.
#pragma once

#include <array>
#include <deque>
#include <string>
#include <vector>

#include "qv_orbisk/alerts/ui/alert_edit_dlg.h"
#include "qv_orbisk/desktop/ui/stock_search_dlg.h"
#include "qv_orbisk/widgets/report_data_model.h"
#include "qv_orbisk/widgets/ui/report_ctrl.h"

class wxBitmapButton;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

namespace qv2 {

// The two daily windows' boxes and "HH:MM - HH:MM" entries (2187 and 2124,
// 2186 and 2123), started from the settings' "TriggerTime1" and
// "TriggerTime2"; window 2 is usable only with window 1.
class TimeWindowControls {
 public:
  static constexpr int kUse1 = 2187;
  static constexpr int kUse2 = 2186;

  bool Bind(wxWindow& page);
  alert_edit::TimeWindows Read() const;
  void Show(const alert_edit::TimeWindows& windows);
  // The boxes' and entries' enabling as the boxes stand.
  void UpdateEnabling();

 private:
  wxCheckBox* use_[2] = {};
  wxTextCtrl* edit_[2] = {};
};

// Opens the stock search "Search counter" in its stay-open mode with the
// page told each choice.
void RunCounterSearch(wxWindow* parent, CStockSearchObserver& page);

// A page of alerts on chosen counters (the stock and news pages): its copies
// of the records with their codes and short names, the field that shows the
// counters (2125) and the button that opens the stock search (2231).
class CounterAlertPage : public AlertEditDlgBase, public CStockSearchObserver {
 public:
  static constexpr int kInstruments = 2125;
  static constexpr int kSearch = 2231;

 protected:
  CounterAlertPage(CAlertEditDlg& dialog, const std::vector<data_module::Alert>& alerts,
                   bool new_mode);
  // Finds the field and the button; false when the layout lacks one.
  bool BindCounters();
  // The records become one new record a chosen code, of the watchlist id;
  // the dialog's records follow. False (nothing changed) for no codes.
  bool TakeChosenCodes(const std::deque<std::string>& codes, std::int64_t folder_id);
  void ShowInstruments();

  std::vector<data_module::Alert> alerts_;
  std::vector<std::string> codes_;
  std::vector<std::string> names_;
  wxStaticText* instruments_ = nullptr;
  wxButton* search_ = nullptr;
};

class CStockAlertEditDlg : public CounterAlertPage {
 public:
  static constexpr int kLayout = 1279;
  static constexpr int kOperator[2] = {2168, 2167};
  static constexpr int kField[2] = {2114, 2115};
  static constexpr int kValue[2] = {alert_edit::kValueEdit1, alert_edit::kValueEdit2};
  static constexpr int kSecondRow = 2189;

  CStockAlertEditDlg(CAlertEditDlg& dialog, const std::vector<data_module::Alert>& alerts,
                     bool new_mode);

  bool Create(wxWindow* parent) override;
  int LoadAlerts() override;
  std::vector<data_module::Alert>& CollectAlerts(std::vector<data_module::Alert>& out) override;
  bool ValidateInput() override;
  bool RoadType(const std::string& text) override;
  std::string RoadReport() const override;
  void on_search_result(const std::deque<std::string>& codes) override;

  // The entries as the controls hold them.
  alert_edit::StockPageInput ReadInput() const;
  void ShowInput(const alert_edit::StockPageInput& input);
  void OnSecondRow();

 private:
  std::vector<int> board_lots_;
  bool second_row_ = false;
  wxChoice* operator_[2] = {};
  wxChoice* field_[2] = {};
  wxTextCtrl* value_[2] = {};
  wxCheckBox* second_ = nullptr;
  TimeWindowControls windows_;
};

class CNewsAlertEditDlg : public CounterAlertPage {
 public:
  static constexpr int kLayout = 1301;
  // The source boxes in the order of alert_edit::kNewsBoxKeys.
  static constexpr int kSources[4] = {2044, 2256, 2258, 2259};
  static constexpr int kMarketNews = 2153;
  static constexpr int kByKeyword = 3172;
  static constexpr int kKeywordLabel = 3173;
  static constexpr int kKeywords = alert_edit::kKeywordEdit;
  static constexpr int kInHeadline = 2205;
  static constexpr int kInBody = 2206;
  static constexpr int kBySymbol = 3170;
  static constexpr int kByCounters = 3171;
  static constexpr int kByWatchlist = 3174;
  static constexpr int kWatchlists = 2254;

  CNewsAlertEditDlg(CAlertEditDlg& dialog, const std::vector<data_module::Alert>& alerts,
                    bool new_mode);

  bool Create(wxWindow* parent) override;
  int LoadAlerts() override;
  std::vector<data_module::Alert>& CollectAlerts(std::vector<data_module::Alert>& out) override;
  bool ValidateInput() override;
  // "watchlist=NAME" ties the alert to that watchlist; any other text is the
  // keywords, sought in the headline.
  bool RoadType(const std::string& text) override;
  std::string RoadReport() const override;
  void on_search_result(const std::deque<std::string>& codes) override;

  alert_edit::NewsPageInput ReadInput() const;
  void ShowInput(const alert_edit::NewsPageInput& input);
  void UpdateEnabling();

 private:
  alert_edit::NewsWatchlists Watchlists() const;

  wxCheckBox* sources_[4] = {};
  wxCheckBox* by_keyword_ = nullptr;
  wxTextCtrl* keywords_ = nullptr;
  wxCheckBox* in_headline_ = nullptr;
  wxCheckBox* in_body_ = nullptr;
  wxCheckBox* by_symbol_ = nullptr;
  wxRadioButton* by_counters_ = nullptr;
  wxRadioButton* by_watchlist_ = nullptr;
  wxChoice* watchlists_ = nullptr;
};

// The targets' grid: a tick, the instrument's name and the target.
class CTargetListCtrl : public widget::ReportCtrl {
 public:
  enum Cell : int { kTicked = 0, kName = 1, kDescription = 2, kCellCount = 3 };
  explicit CTargetListCtrl(widget::ReportDataModel& model);
  bool OnInitControl() override;

 private:
  widget::ReportDataModel& model_;
};

class CTargetPriceAlertEditDlg : public AlertEditDlgBase, public widget::ReportCellEventListener {
 public:
  static constexpr int kLayout = 1329;
  static constexpr int kTargetsPlaceholder = 3185;
  static constexpr int kTargets = 2164;

  CTargetPriceAlertEditDlg(CAlertEditDlg& dialog, const data_module::Alert& alert, bool new_mode);
  ~CTargetPriceAlertEditDlg() override;

  bool Create(wxWindow* parent) override;
  int LoadAlerts() override;
  std::vector<data_module::Alert>& CollectAlerts(std::vector<data_module::Alert>& out) override;
  bool ValidateInput() override;
  // "09:00 - 12:00" (or its eight digits) sets window 1.
  bool RoadType(const std::string& text) override;
  std::string RoadReport() const override;
  // A click in a tick box (or Space on its row) flips that target only.
  void on_cell_check(int row, int column) override;

  const widget::ReportDataModel& GetModel() const { return model_; }
  CTargetListCtrl& GetList() { return list_; }
  std::vector<bool> Ticked() const;

 private:
  data_module::Alert alert_;
  std::string code_;
  widget::ReportDataModel model_{CTargetListCtrl::kCellCount};
  CTargetListCtrl list_{model_};
  TimeWindowControls windows_;
};

}  // namespace qv2
