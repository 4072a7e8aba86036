/*
 * Runs the dialog in which grid sizes are stored and one can be opened, together with the list box
 * inside it. The constructor takes the layout from the resource bundle, swaps the list placeholder
 * for the real list and fills it from the manager. Open, OK and Cancel end through Finish: Open
 * adds the typed size and saves, OK writes the list back and saves, Cancel saves nothing. The
 * dialog and its list share one manager, so a deletion reaches it before a button is pressed.
 */
#include "qv_orbisk/listviews/multi_custom_dlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/channels/multi_sel_manager.h"

namespace qv2 {

CItemEditListBox::CItemEditListBox(wxWindow* parent, qv::channels::MultiSelManager& layouts)
    : kit::EditListBox(parent, CMultiCustomDlg::kListControl, true), layouts_(layouts) {
  // Sizes are typed anew, not renamed in place.
  SetEditTest([](long) { return false; });
  // The answer decides whether the row goes; a row without text is refused before the manager is
  // asked.
  SetDeleteHook([this](long row) {
    const std::string text = GetText(row);
    return !text.empty() && layouts_.remove_layout(text);
  });
}

CMultiCustomDlg::CMultiCustomDlg(qv::channels::MultiSelManager& layouts, wxWindow* parent)
    : layouts_(layouts) {
  auto bundle = kit::ResourceBundle::Current();
  // An early return here or below leaves loaded_ false, and AskMultiplePaneLayout then gives up
  // without showing the window.
  if (!bundle || !bundle->LoadDialog(*this, parent, kDialogResource)) return;
  rows_box_ = dynamic_cast<wxTextCtrl*>(FindWindow(kRowsControl));
  columns_box_ = dynamic_cast<wxTextCtrl*>(FindWindow(kColumnsControl));
  wxWindow* placeholder = FindWindow(kListControl);
  wxSizer* sizer = placeholder ? placeholder->GetContainingSizer() : nullptr;
  if (!rows_box_ || !columns_box_ || !FindWindow(kOpenButton) || !sizer) return;
  const wxSize size = placeholder->GetSize();
  // The id is given up first, so that kListControl means only the new list box, which takes it
  // over.
  placeholder->SetId(wxID_ANY);
  list_box_ = new CItemEditListBox(this, layouts_);
  list_box_->SetMinSize(size);
  sizer->Replace(placeholder, list_box_);
  placeholder->Destroy();
  for (const std::string& text : layouts_.copy_entries()) list_box_->Append(text, 0);
  Bind(wxEVT_BUTTON, &CMultiCustomDlg::OnOpen, this, kOpenButton);
  Bind(wxEVT_BUTTON, &CMultiCustomDlg::OnOK, this, wxID_OK);
  // Cancel keeps nothing: what was deleted comes back with the next reload.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(wxID_CANCEL); }, wxID_CANCEL);
  rows_box_->SetFocus();
  Layout();
  Fit();
  CentreOnParent();
  loaded_ = true;
  RoadProbe probe{"multiple-pane-sizes", [this] { return IsShown(); },
                  [this] {
                    return "multiple-pane sizes: " + std::to_string(list_box_->GetCount()) +
                           " stored";
                  },
                  this};
  probe.type = [this](const std::string& text) { return TypeAsUser(text); };
  probe_ = AddRoadProbe(std::move(probe));
}

bool CMultiCustomDlg::TypeAsUser(const std::string& text) {
  // "3x4" puts "3" and "4" into the boxes; "3 x 4" keeps its blanks, as "3 " and " 4".
  const auto x = text.find('x');
  if (!rows_box_ || x == std::string::npos) return false;
  rows_box_->SetValue(wxString::FromUTF8(text.substr(0, x)));
  columns_box_->SetValue(wxString::FromUTF8(text.substr(x + 1)));
  return true;
}

void CMultiCustomDlg::ReadControls() {
  rows_ = rows_box_->GetValue().utf8_string();
  columns_ = columns_box_->GetValue().utf8_string();
}

void CMultiCustomDlg::OnOpen(wxCommandEvent&) {
  ReadControls();
  // A refused size was told in its box; the dialog stays as it was.
  if (!layouts_.add_layout(this, rows_, columns_)) return;
  layouts_.save();
  Finish(wxID_OK);
}

void CMultiCustomDlg::OnOK(wxCommandEvent&) {
  ReadControls();
  // The sizes are rebuilt from the rows: "2 x 2" is cut at the x into "2 " and " 2" and passes
  // through add_layout again. An empty list needs no rebuilding, as the delete hook has already
  // taken its sizes out of the manager.
  if (list_box_->GetCount() > 0) {
    layouts_.clear();
    for (long row = 0; row < list_box_->GetCount(); ++row) {
      const std::string text = list_box_->GetText(row);
      const auto x = text.find('x');
      if (text.empty() || x == std::string::npos) continue;
      layouts_.add_layout(this, text.substr(0, x), text.substr(x + 1));
    }
  }
  layouts_.save();
  // OK keeps the list and opens nothing.
  rows_.clear();
  columns_.clear();
  // ChangeValue, unlike SetValue, sends no text event.
  rows_box_->ChangeValue(wxString());
  columns_box_->ChangeValue(wxString());
  Finish(wxID_OK);
}

void CMultiCustomDlg::Finish(int code) {
  // Shown without its modal loop (a test drives the window itself), it
  // only keeps the answer.
  if (IsModal())
    EndModal(code);
  else
    SetReturnCode(code);
}

// On false the caller's strings are left untouched.
bool AskMultiplePaneLayout(wxWindow* parent, std::string& rows, std::string& columns) {
  CMultiCustomDlg dialog(qv::channels::MultiSelManager::instance(), parent);
  if (!dialog.IsLoaded() || dialog.ShowModal() != wxID_OK) return false;
  rows = dialog.rows_text();
  columns = dialog.columns_text();
  return true;
}

}  // namespace qv2
