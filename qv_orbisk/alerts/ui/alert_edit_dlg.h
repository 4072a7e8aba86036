// The alert edit dialog: the one modal dialog through which the user creates
// alerts and edits stored ones. It holds the records (one per instrument
// when several codes were asked for), shows what they share (how the user is
// told, whether the alert repeats, a note) and embeds the page that edits
// the conditions: stock, news or target price. OK checks the page's
// entries, then every record (a duplicate, an empty condition) and in new
// mode the alert limit, and only then sends them all; any refusal leaves
// the dialog open with everything as typed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "qv_orbisk/alerts/alert_edit_pages.h"
#include "qv_orbisk/alerts/alert_manager.h"
#include "qv_orbisk/common/ui/child_dlg_base.h"
#include "qv_orbisk/common/ui/road_probe.h"

class wxCheckBox;
class wxRadioButton;
class wxScrolledWindow;
class wxTextCtrl;

namespace qv2 {

class CAlertEditDlg;

// The contract between the dialog and its pages: a page lives inside the
// dialog (Enter and Escape typed in it never close the dialog) and works on
// its own copies of the records.
class AlertEditDlgBase : public ChildDlgBase {
 public:
  AlertEditDlgBase(CAlertEditDlg& dialog, bool new_mode) : dialog_(dialog), new_mode_(new_mode) {}

  // Builds the page's window from its layout inside `parent`; false when
  // the layout is missing.
  virtual bool Create(wxWindow* parent) = 0;
  // Fills the controls from the page's copy of the records.
  virtual int LoadAlerts() = 0;
  // `out` becomes the records to send, their conditions built from the
  // controls; returns it.
  virtual std::vector<data_module::Alert>& CollectAlerts(std::vector<data_module::Alert>& out) = 0;
  // Checks the entries; shows the page's own message and returns false when
  // it refuses them.
  virtual bool ValidateInput() = 0;
  // What a road run types: the text into the page's main entry.
  virtual bool RoadType(const std::string& text) = 0;
  // One line of what the page shows.
  virtual std::string RoadReport() const = 0;

 protected:
  // Shows a refusal (nothing for one already shown) and focuses its
  // control with its text selected; false for a refusal, true for none.
  bool Accepts(const alert_edit::Check& check);
  CAlertEditDlg& dialog_;
  bool new_mode_;
};

class CAlertEditDlg : public wxDialog {
 public:
  static constexpr int kDialogResource = 1320;
  static constexpr int kRepeatFirst = 2056;  // four radio buttons 2056-2059
  static constexpr int kByApplication = 2213;
  static constexpr int kBySms = 2211;
  static constexpr int kByEmail = 2212;
  static constexpr int kNote = 2118;
  static constexpr int kClearNote = 2184;
  static constexpr int kStockChoice = 3168;
  static constexpr int kNewsChoice = 3169;
  static constexpr int kPageLabel = 2248;
  static constexpr int kPagePlaceholder = 2249;
  static constexpr int kContent = 2250;
  static constexpr int kIcon = 1179;

  CAlertEditDlg(const data_module::Alert& alert, bool new_mode, int initial_page, wxWindow* parent);
  CAlertEditDlg(const std::vector<data_module::Alert>& alerts, bool new_mode, int initial_page,
                wxWindow* parent);
  ~CAlertEditDlg() override;

  // Builds the window from dialog 1320 and opens the first page (false when
  // a layout is missing); DoModal builds it and runs it: wxID_OK when the
  // records were sent.
  bool Create();
  int DoModal();

  // Where OK sends; the alert manager unless a test gives its own.
  void SetSender(std::shared_ptr<alert_edit::AlertSender> sender) { sender_ = std::move(sender); }
  // The alert manager's checks as the pages ask them.
  CAlertManager* Manager() const { return manager_; }
  void SetManager(CAlertManager* manager) { manager_ = manager; }

  // The records follow the page's after a new choice of instruments.
  void ReplaceAlerts(const std::vector<data_module::Alert>& alerts);
  const std::vector<data_module::Alert>& GetAlerts() const { return alerts_; }
  // What OK sent (empty until it did).
  const std::vector<data_module::Alert>& GetSent() const { return sent_; }
  bool IsNewMode() const { return new_mode_; }

  // Replaces the embedded page.
  void SwitchPage(int kind);
  int GetPageKind() const { return page_kind_; }
  AlertEditDlgBase* GetPage() const { return page_; }

  // The buttons, as a click on them.
  void OnOK();
  void OnPageChoice(int kind);
  void OnClearNote();

 private:
  void ReadCommon();
  void ShowCommon(const alert_edit::CommonSettings& settings);
  void UpdateContentSize();
  std::string RoadReport() const;

  std::vector<data_module::Alert> alerts_;
  std::vector<data_module::Alert> sent_;
  bool new_mode_;
  int page_kind_;
  wxWindow* parent_;
  alert_edit::CommonSettings common_;
  AlertEditDlgBase* page_ = nullptr;
  wxScrolledWindow* content_ = nullptr;
  wxWindow* placeholder_ = nullptr;
  wxRadioButton* repeat_[4] = {};
  wxCheckBox* methods_[3] = {};
  wxTextCtrl* note_ = nullptr;
  wxRadioButton* stock_choice_ = nullptr;
  wxRadioButton* news_choice_ = nullptr;
  CAlertManager* manager_;
  std::shared_ptr<alert_edit::AlertSender> sender_;
  RoadProbeRegistration probe_;
};

// The alert windows of the running program: the edit dialog over the main
// window, "Warning" boxes through kit::MessageBox. The program gives it to
// the alert manager at start-up (CAlertManager::SetUserInterface).
class WxAlertUserInterface : public AlertUserInterface {
 public:
  // The pop-ups send through `manager` (the process's one when null).
  explicit WxAlertUserInterface(std::function<wxWindow*()> main_window,
                                CAlertManager* manager = nullptr)
      : main_window_(std::move(main_window)), manager_(manager) {}
  void ShowWarning(const std::string& text) override;
  void ShowTriggerPopup(const data_module::Alert& alert) override;
  bool ShowAlertEditDialog(std::vector<data_module::Alert>& alerts, bool new_mode,
                           int initial_page) override;

 private:
  // What a road run sees once OK sent: the records back from the server.
  void WatchSent(const std::vector<data_module::Alert>& sent);

  std::function<wxWindow*()> main_window_;
  CAlertManager* manager_;
  RoadProbeRegistration sent_probe_;
};

}  // namespace qv2
