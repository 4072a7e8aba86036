/*
 * Shows one or more alert records in a modal dialog and sends the edited copies through the alert
 * manager, or through another sender when one is set. Create loads the layout, binds the controls
 * and has SwitchPage hang a stock, news or target price page in the placeholder. Repeat, methods
 * and note belong to the dialog and not to the page, and pass through common_. OK reads them, lets
 * the page validate and collect, and closes the dialog only after a successful send.
 * WxAlertUserInterface at the end opens this dialog for the manager and shows its warnings and
 * pop-ups.
 */
#include "qv_orbisk/alerts/ui/alert_edit_dlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "kit/wx/message_box.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/alerts/ui/alert_edit_page_windows.h"
#include "qv_orbisk/alerts/ui/alert_trigger_info_dlg.h"

namespace qv2 {
namespace {

using data_module::Alert;

// The height the content may take: the screen's, less room for the frame.
int ScreenHeight(const wxWindow& window) {
  // A window that lies on no display gives wxNOT_FOUND, which is negative and would turn into a
  // huge index when cast; the first display is used then.
  const int index = wxDisplay::GetFromWindow(&window);
  const wxDisplay display(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index));
  return display.GetClientArea().GetHeight();
}

const char* PageName(int kind) {
  switch (kind) {
    case alert_edit::kNewsPage:
      return "news";
    case alert_edit::kTargetPricePage:
      return "target price";
    default:
      return "stock";
  }
}

}  // namespace

// An empty check means the input is accepted. Otherwise the answer is false, whether or not there
// is a text to show or a field to go to.
bool AlertEditDlgBase::Accepts(const alert_edit::Check& check) {
  if (!check) return true;
  if (!check->text.empty()) {
    kit::MessageBox(check->text, kit::kWarningCaption,
                    wxOK | (check->warning_icon ? wxICON_WARNING : 0), this);
  }
  if (check->focus != 0) {
    // The focus is a control id, with 0 for none, and a control that is not a text field is passed
    // over. Selecting everything lets the next key replace the entry, and showing position 0
    // brings the start of a long one back into view.
    if (auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(check->focus))) {
      edit->SetFocus();
      edit->SelectAll();
      edit->ShowPosition(0);
    }
  }
  return false;
}

CAlertEditDlg::CAlertEditDlg(const Alert& alert, bool new_mode, int initial_page, wxWindow* parent)
    : CAlertEditDlg(std::vector<Alert>{alert}, new_mode, initial_page, parent) {}

// Works on its own copy, so the caller's records stay as they are whatever the user enters. The
// list is never left empty, because other methods read alerts_.front() without asking.
CAlertEditDlg::CAlertEditDlg(const std::vector<Alert>& alerts, bool new_mode, int initial_page,
                             wxWindow* parent)
    : alerts_(alerts),
      new_mode_(new_mode),
      page_kind_(initial_page),
      parent_(parent),
      manager_(CAlertManager::GetInstance()) {
  // The dialog edits at least one record: a new one of no instrument.
  if (alerts_.empty()) alerts_.emplace_back(std::string(), 2, 1);
}

CAlertEditDlg::~CAlertEditDlg() = default;

// False means the dialog cannot be used: no bundle or layout, a needed control missing or of
// another type, or no page. DoModal turns that into wxID_CANCEL, so to the caller it looks like a
// cancelled edit.
bool CAlertEditDlg::Create() {
  const auto bundle = kit::ResourceBundle::Current();
  if (!bundle || !bundle->LoadDialog(*this, parent_, kDialogResource)) return false;
  content_ = dynamic_cast<wxScrolledWindow*>(FindWindow(kContent));
  placeholder_ = FindWindow(kPagePlaceholder);
  for (int n = 0; n < 4; ++n)
    repeat_[n] = dynamic_cast<wxRadioButton*>(FindWindow(kRepeatFirst + n));
  methods_[0] = dynamic_cast<wxCheckBox*>(FindWindow(kByApplication));
  methods_[1] = dynamic_cast<wxCheckBox*>(FindWindow(kBySms));
  methods_[2] = dynamic_cast<wxCheckBox*>(FindWindow(kByEmail));
  note_ = dynamic_cast<wxTextCtrl*>(FindWindow(kNote));
  stock_choice_ = dynamic_cast<wxRadioButton*>(FindWindow(kStockChoice));
  news_choice_ = dynamic_cast<wxRadioButton*>(FindWindow(kNewsChoice));
  auto* ok = dynamic_cast<wxButton*>(FindWindow(wxID_OK));
  auto* clear = dynamic_cast<wxButton*>(FindWindow(kClearNote));
  if (!content_ || !placeholder_ || !note_ || !stock_choice_ || !news_choice_ || !ok || !clear)
    return false;
  for (wxWindow* control :
       {static_cast<wxWindow*>(repeat_[0]), static_cast<wxWindow*>(repeat_[3]),
        static_cast<wxWindow*>(methods_[0]), static_cast<wxWindow*>(methods_[2])})
    if (!control) return false;
  // SwitchPage adds the page to this sizer, so it has to exist before the first switch below.
  placeholder_->SetSizer(new wxBoxSizer(wxVERTICAL));
  // A horizontal rate of 0 leaves vertical scrolling only, in steps of 10 pixels.
  content_->SetScrollRate(0, 10);
  if (const auto bundle_icon = bundle->Picture(kIcon); bundle_icon.IsOk()) {
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(bundle_icon));
    SetIcon(icon);
  }

  ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); });
  clear->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnClearNote(); });
  stock_choice_->Bind(wxEVT_RADIOBUTTON,
                      [this](wxCommandEvent&) { OnPageChoice(alert_edit::kStockPage); });
  news_choice_->Bind(wxEVT_RADIOBUTTON,
                     [this](wxCommandEvent&) { OnPageChoice(alert_edit::kNewsPage); });

  SwitchPage(alert_edit::page_kind_for(alerts_.front(), page_kind_));
  if (!page_) return false;
  CentreOnParent();

  RoadProbe probe{"alert-edit", [this] { return IsShown() && page_ != nullptr; },
                  [this] { return RoadReport(); }, this};
  // The page choice, as the user clicks its radio buttons.
  probe.command = [this](int id) {
    if (id != kStockChoice && id != kNewsChoice) return false;
    wxRadioButton* choice = id == kStockChoice ? stock_choice_ : news_choice_;
    // A disabled choice is refused, as it would be for a user's click. SetValue sends no event, so
    // the handler is called by hand after it.
    if (!choice->IsEnabled()) return false;
    choice->SetValue(true);
    OnPageChoice(id == kStockChoice ? alert_edit::kStockPage : alert_edit::kNewsPage);
    return true;
  };
  probe.type = [this](const std::string& text) { return page_ && page_->RoadType(text); };
  probe_ = AddRoadProbe(std::move(probe));
  return true;
}

// The window is created on first use; a dialog that already has its handle is shown again as it
// is.
int CAlertEditDlg::DoModal() {
  if (!GetHandle() && !Create()) return wxID_CANCEL;
  return ShowModal();
}

// Keeps the constructor's rule that there is at least one record. Handing the dialog its own list
// changes nothing, and a page already on screen is not reloaded here.
void CAlertEditDlg::ReplaceAlerts(const std::vector<Alert>& alerts) {
  if (&alerts == &alerts_) return;
  alerts_ = alerts;
  if (alerts_.empty()) alerts_.emplace_back(std::string(), 2, 1);
}

void CAlertEditDlg::SwitchPage(int kind) {
  page_kind_ = kind;
  const bool choice = alert_edit::page_choice_enabled(new_mode_, alerts_.front(), kind);
  stock_choice_->Enable(choice);
  news_choice_->Enable(choice);
  // Setting the buttons from code sends no radio event, so this does not lead back into
  // OnPageChoice.
  stock_choice_->SetValue(kind == alert_edit::kStockPage);
  news_choice_->SetValue(kind == alert_edit::kNewsPage);
  // The targets of a partner scan are neither: the choice gives way to what
  // the page is for.
  const bool targets = kind == alert_edit::kTargetPricePage;
  stock_choice_->Show(!targets);
  news_choice_->Show(!targets);
  if (auto* label = dynamic_cast<wxStaticText*>(FindWindow(kPageLabel)))
    label->SetLabel(targets ? "Alert on: the partner scan's targets" : "Alert on:");

  AlertEditDlgBase* page = nullptr;
  switch (kind) {
    case alert_edit::kStockPage:
      page = new CStockAlertEditDlg(*this, alerts_, new_mode_);
      break;
    case alert_edit::kNewsPage:
      page = new CNewsAlertEditDlg(*this, alerts_, new_mode_);
      break;
    case alert_edit::kTargetPricePage:
      page = new CTargetPriceAlertEditDlg(*this, alerts_.front(), new_mode_);
      break;
    default:
      break;
  }
  // The old page leaves the sizer before it is destroyed, and page_ stays null until the new page
  // is up.
  if (page_) {
    placeholder_->GetSizer()->Detach(page_);
    page_->Destroy();
    page_ = nullptr;
  }
  // A page that could not be created is deleted and page_ stays null. Create reports that as
  // failure, and OnOK does nothing without a page.
  if (page && !page->Create(placeholder_)) {
    delete page;
    page = nullptr;
  }
  if (page) {
    page_ = page;
    placeholder_->GetSizer()->Add(page_, 1, wxEXPAND);
    page_->LoadAlerts();
  }
  // With several records the first one supplies the common settings shown for all of them.
  ShowCommon(alert_edit::common_settings_of(alerts_.front()));
  UpdateContentSize();
}

void CAlertEditDlg::UpdateContentSize() {
  // The whole content when the screen has the room; else it scrolls.
  content_->SetMinSize(wxDefaultSize);
  content_->GetSizer()->SetSizeHints(content_);
  const wxSize whole = content_->GetSizer()->GetMinSize();
  // With a client area 1040 high the room is 960: content of 600 is shown whole, content of 1200
  // is cut to 960 and scrolls. The floor of 200 keeps a very low screen from squeezing the content
  // to nothing.
  const int room = ScreenHeight(*this) - 80;
  content_->SetMinSize(wxSize(whole.x, std::min(whole.y, std::max(room, 200))));
  content_->SetVirtualSize(whole);
  content_->FitInside();
  // Comes after the content has its minimum size, because the dialog is fitted around it.
  GetSizer()->SetSizeHints(this);
  Layout();
}

void CAlertEditDlg::ShowCommon(const alert_edit::CommonSettings& settings) {
  common_ = settings;
  // A choice outside 0 to 3 would index past the buttons, so it is moved to the nearest end: 7
  // selects the last one.
  repeat_[std::clamp(settings.repeat_choice, 0, 3)]->SetValue(true);
  methods_[0]->SetValue(settings.by_application);
  methods_[1]->SetValue(settings.by_sms);
  methods_[2]->SetValue(settings.by_email);
  // ChangeValue, unlike SetValue, sends no text event. The note is kept as UTF-8 and converted
  // here and in ReadCommon.
  note_->ChangeValue(wxString::FromUTF8(settings.note));
}

// If none of the four buttons is set, the previous repeat choice stays.
void CAlertEditDlg::ReadCommon() {
  for (int n = 0; n < 4; ++n)
    if (repeat_[n]->GetValue()) common_.repeat_choice = n;
  common_.by_application = methods_[0]->GetValue();
  common_.by_sms = methods_[1]->GetValue();
  common_.by_email = methods_[2]->GetValue();
  common_.note = note_->GetValue().utf8_string();
}

void CAlertEditDlg::OnPageChoice(int kind) {
  ReadCommon();
  // Choosing the page already shown must not rebuild it, or what the user has entered there would
  // be lost.
  if (kind == page_kind_) return;
  // The new page starts again from the records; the old page's entries go.
  SwitchPage(kind);
}

void CAlertEditDlg::OnClearNote() {
  ReadCommon();
  common_.note.clear();
  note_->ChangeValue(wxString());
}

// A return before EndModal leaves the dialog open with its entries, so the user can correct them
// and press OK again. Validation comes first because the page collects from the same input.
void CAlertEditDlg::OnOK() {
  ReadCommon();
  if (!page_ || !page_->ValidateInput()) return;
  std::vector<Alert> collected;
  page_->CollectAlerts(collected);
  alert_edit::apply_common_settings(common_, collected);
  // A sender set from outside goes before the manager. With neither there is nowhere to send, and
  // the dialog stays open.
  std::shared_ptr<alert_edit::AlertSender> sender = sender_;
  if (!sender && manager_) sender = std::make_shared<alert_edit::ManagerSender>(*manager_);
  if (!sender || !alert_edit::send_alerts(*sender, collected, new_mode_)) return;
  // Filled only after a successful send, for the caller to fetch with GetSent once the dialog has
  // closed.
  sent_ = std::move(collected);
  EndModal(wxID_OK);
}

std::string CAlertEditDlg::RoadReport() const {
  std::string codes;
  // Codes are joined with commas, so two records read "A.SI,B.SI". The single record of an
  // otherwise empty list has no code and is reported as "of no counter".
  for (const Alert& alert : alerts_) codes += (codes.empty() ? "" : ",") + alert.code;
  return std::string("alert edit: ") + PageName(page_kind_) + " page, " +
         (new_mode_ ? "new" : "edit") + ", " + std::to_string(alerts_.size()) + " record(s) " +
         (codes.empty() ? "of no counter" : codes) + (page_ ? "; " + page_->RoadReport() : "");
}

void WxAlertUserInterface::ShowWarning(const std::string& text) {
  kit::MessageBox(text, kit::kWarningCaption, wxOK | wxICON_WARNING);
}

void WxAlertUserInterface::ShowTriggerPopup(const Alert& alert) {
  // The manager set on this object goes first, then the global one; without either there is no
  // pop-up.
  if (CAlertManager* manager = manager_ ? manager_ : CAlertManager::GetInstance())
    show_alert_trigger_popup(alert, *manager);
}

bool WxAlertUserInterface::ShowAlertEditDialog(std::vector<Alert>& alerts, bool new_mode,
                                               int initial_page) {
  CAlertEditDlg dialog(alerts, new_mode, initial_page, main_window_ ? main_window_() : nullptr);
  // The records are the given manager's: its copies are the ones an edit
  // is checked and sent against.
  if (manager_) dialog.SetManager(manager_);
  // Cancelling and failing to create the dialog both give false. The caller's records are not
  // written back on OK either: the edits reach the manager through the send.
  if (dialog.DoModal() != wxID_OK) return false;
  WatchSent(dialog.GetSent());
  return true;
}

void WxAlertUserInterface::WatchSent(const std::vector<Alert>& sent) {
  wxWindow* window = main_window_ ? main_window_() : nullptr;
  // The watch is set up only while road probes are armed, and it needs a main window to belong to.
  if (!RoadProbesArmed() || !window) return;
  // Each sent condition held by a stored alert: the server took it and
  // pushed it back.
  const auto stored = [sent] {
    // All or nothing: one sent alert without a stored match gives an empty list, and the probe is
    // not ready yet.
    std::vector<const Alert*> found;
    const CAlertManager* manager = CAlertManager::GetInstance();
    for (const Alert& alert : sent) {
      const Alert* held = nullptr;
      // Matches by condition within the same folder, since a new alert has no id when it is sent;
      // records with id 0 do not count as stored. The pointer comes from FindAlert and not from
      // the loop's record, which may not outlast the loop.
      for (const Alert& mine : manager->GetAlertsOf(alert.folder_id))
        if (mine.id != 0 && qv::same_expr(mine.condition, alert.condition))
          held = manager->FindAlert(mine.id);
      if (!held) return std::vector<const Alert*>();
      found.push_back(held);
    }
    return found;
  };
  // Both functions hold their own copies of the sent records, because they run after the dialog
  // that owns the originals is gone.
  RoadProbe probe{"alerts-stored", [stored, sent] { return !sent.empty() && !stored().empty(); },
                  [stored] {
                    const CAlertManager* manager = CAlertManager::GetInstance();
                    std::string line;
                    for (const Alert* alert : stored())
                      line += (line.empty() ? "" : ", ") + std::to_string(alert->id) + " " +
                              alert->code + " " +
                              manager->GetConditionText(alert->condition, alert->folder_id, {});
                    return "alerts stored and pushed back: " + line;
                  },
                  window};
  sent_probe_ = AddRoadProbe(std::move(probe));
}

}  // namespace qv2
