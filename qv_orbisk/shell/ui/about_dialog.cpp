/*
 * Fills the About box in two stages. The constructor prepares the version and the notice, which
 * need no window; Create loads the layout, adds the notes and the server list, and then shows all
 * four texts.
 */
#include "qv_orbisk/shell/ui/about_dialog.h"

#include <ctime>

#include <wx/textctrl.h>
#include <wx/stattext.h>

#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/session/connection/connection_endpoints.h"
#include "qv_orbisk/shell/ui/main_app.h"

namespace {

int current_year() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900, so 125 gives 2025.
  return local.tm_year + 1900;
}

// Puts the text into the control of the id, an edit or a label.
void show_text(wxWindow& dialog, int id, const std::string& text) {
  wxWindow* control = dialog.FindWindow(id);
  const wxString value = wxString::FromUTF8(text);
  if (auto* edit = dynamic_cast<wxTextCtrl*>(control)) {
    // ChangeValue sends no text-changed event, as SetValue would. A missing control fails both
    // tests and is skipped.
    edit->ChangeValue(value);
  } else if (control) {
    control->SetLabel(value);
  }
}

}  // namespace

CAboutDlg::CAboutDlg()
    : version_text_("Version: " + CMainApp::VersionText()), notice_text_(FormatNotice(current_year())) {}

bool CAboutDlg::Create(wxWindow* parent, const std::vector<std::string>& servers) {
  auto bundle = kit::ResourceBundle::Current();
  if (!bundle || !bundle->LoadDialog(*this, parent, kDialogResource)) return false;
  notes_text_ = bundle->Text(kNotesText);
  server_text_ = FormatServers(servers);
  show_text(*this, kVersionControl, version_text_);
  show_text(*this, kNotesControl, notes_text_);
  show_text(*this, kServerControl, server_text_);
  show_text(*this, kNoticeControl, notice_text_);
  // Sized only after the texts are in, since they decide how much room the controls need, and
  // centred once the size is final.
  Fit();
  CentreOnParent();
  return true;
}

std::string CAboutDlg::FormatServers(const std::vector<std::string>& servers) {
  // The servers "a:1" and "b:2" give "Server\na:1\nb:2\n"; an empty list leaves the heading alone.
  std::string text = "Server\n";
  for (const auto& server : servers) text += server + "\n";
  return text;
}

std::string CAboutDlg::FormatNotice(int year) {
  return "Copyright (C) " + std::to_string(year) +
         " Quorvex. All rights reserved.\nQuorvex Orbisk is a trademark of Quorvex.";
}

std::vector<std::string> CAboutDlg::ServedEndpoints() {
  // The endpoint mode serves one endpoint at a time: the current one.
  return {ConnectionEndpoints::instance().Current()->GetDisplayName()};
}
