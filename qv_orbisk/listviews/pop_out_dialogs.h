// The market-activity pop-outs of the main frame: the direct business deals
// (command 343) and the buying-in offers (346) of the Malaysian market, each
// a modeless window with a filter box, a radio row, print and export. Every
// command opens one more window; each window has its own subscription, which
// ends when the user closes it (the window then deletes itself).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <wx/dialog.h>

#include "qv_orbisk/common/ui/road_probe.h"
#include "qv_orbisk/listviews/deal_list_ctrls.h"

class wxCommandEvent;
class wxCloseEvent;

namespace qv2 {

// A modeless pop-out: OK, Cancel and the close box destroy the window.
class CPopOutDialog : public wxDialog {
 public:
  CPopOutDialog();
  ~CPopOutDialog() override;

  // The pop-outs have no parent, so nothing else ends them with the main
  // frame: it deletes them at once when it goes, while the data cache they
  // subscribed to is still there.
  static void DestroyAll();
  static std::size_t OpenCount();

 protected:
  virtual void OnOK();
  virtual void OnCancel();
  // Makes the grid in the place of the layout's placeholder window (its
  // slot in the sizer too); false when there is no such window or the grid
  // cannot be made.
  bool PutGridInPlaceholder(int placeholder_id, widget::ReportCtrl& grid);

 private:
  void OnButton(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
};

// What both pop-outs share: the filter box, print and export of their grid.
class CDealPopOutDialog : public CPopOutDialog {
 public:
  static constexpr int kGridPlaceholder = 2096;
  static constexpr int kFilterEdit = 2126;
  static constexpr int kPrintButton = 3092;
  static constexpr int kExportButton = 3113;
  static constexpr const char* kMarketCode = "ALL.MY";

  // Tests answer the export's save dialog themselves.
  using FileChooser = std::function<std::optional<std::string>(const std::string& default_name)>;
  void SetFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }

  void OnPrint();
  bool OnExport();
  const std::string& GetFilterText() const { return filter_; }
  int GetChoice() const { return choice_; }

 protected:
  explicit CDealPopOutDialog(int initial_choice) : choice_(initial_choice) {}
  // Loads the layout, puts the grid in the placeholder and binds the
  // controls; false when the layout or the grid cannot be made.
  bool CreateFrom(int resource, widget::ReportCtrl& grid, const int* choice_ids,
                  std::size_t choice_count);
  virtual void OnFilterChanged() = 0;
  virtual void OnChoice() = 0;
  // The run's probe of the list, whose rows' times are of `market`.
  void AddProbe(const std::string& name, const widget::ReportDataModel& model, int market);

 private:
  widget::ReportCtrl* grid_ = nullptr;
  const int* choice_ids_ = nullptr;
  std::size_t choice_count_ = 0;
  std::string filter_;
  int choice_;
  FileChooser chooser_;
  RoadProbeRegistration probe_;
};

class CDirectDealDlg : public CDealPopOutDialog {
 public:
  static constexpr int kResource = 1309;
  // The radio buttons in index order: type 10, 12, 11, 13, then all types.
  static constexpr int kChoiceIds[] = {2063, 2064, 2066, 2067, 2068};

  CDirectDealDlg() : CDealPopOutDialog(4) {}
  bool Create();

  CQvDirectTransactionCtrl& Grid() { return grid_; }

 protected:
  void OnFilterChanged() override { grid_.SetFilterText(GetFilterText()); }
  void OnChoice() override { grid_.SetTypeFilter(widget::DirectDealList::TypesOfChoice(GetChoice())); }

 private:
  CQvDirectTransactionCtrl grid_;
};

class CBuyingInDlg : public CDealPopOutDialog {
 public:
  static constexpr int kResource = 1316;
  // Offers only, then all offers.
  static constexpr int kChoiceIds[] = {2061, 2068};

  CBuyingInDlg() : CDealPopOutDialog(1) {}
  ~CBuyingInDlg() override;
  bool Create();

  CQvBuyingInListCtrl& Grid() { return grid_; }
  bool IsSubscribed() const { return subscribed_; }

 protected:
  void OnFilterChanged() override { grid_.SetFilterText(GetFilterText()); }
  void OnChoice() override { grid_.SetOffersOnly(GetChoice() == 0); }

 private:
  CQvBuyingInListCtrl grid_;
  bool subscribed_ = false;
};

// The main frame's commands 343 and 346: one more window each time; null
// when the window could not be made.
CDirectDealDlg* show_direct_deal_dialog(wxWindow* parent);
CBuyingInDlg* show_buying_in_dialog(wxWindow* parent);

}  // namespace qv2
