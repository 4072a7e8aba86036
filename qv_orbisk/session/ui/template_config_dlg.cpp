/*
 * Connects the template rules in `config_` to the controls of a dialog loaded from the resource
 * bundle. The list box passes renames and deletions to `config_` through hooks, and every change
 * of row or name ends in `Check()`, which sets the buttons and the warning from the state
 * `config_` returns. In organise mode the edits wait in `config_` until OK applies them; in
 * save-as mode OK just keeps the name for the caller. `InstallTemplateDialog` registers both modes
 * as hooks, each building a dialog for one use.
 */
#include "qv_orbisk/session/ui/template_config_dlg.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "kit/wx/edit_list_box.h"
#include "kit/wx/message_box.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/session/template_store.h"

namespace {

wxString ToWx(const std::string& text) { return wxString::FromUTF8(text.data(), text.size()); }

}  // namespace

// Row numbers index the box and `config_->Rows()` alike, so both must change together. The rename
// and delete hooks therefore change `config_` and return true, or leave it alone and return false
// so that the box keeps its row.
class CItemEditListBox : public kit::EditListBox {
 public:
  CItemEditListBox(wxWindow* parent, TemplateConfig* config)
      : kit::EditListBox(parent, CTemplateConfigDlg::kListControl,
                         config->GetMode() == TemplateConfig::Mode::kOrganize,
                         config->GetMode() == TemplateConfig::Mode::kOrganize
                             ? "Double click to edit the name."
                             : ""),
        config_(config) {
    const auto row_of = [](long row) { return static_cast<std::size_t>(row); };
    SetSelectTest([this, row_of](long row) { return config_->CanSelect(row_of(row)); });
    SetEditTest([this, row_of](long row) { return config_->CanEdit(row_of(row)); });
    SetRenameHook([this, row_of](long row, const std::string& text) {
      // Two rows whose names differ only in case would be one name to the
      // user: the edit is refused here and the row keeps its name.
      const auto& rows = config_->Rows();
      // The row itself is skipped, so "Gold" may become "gold" in place. An empty name passes here
      // and is left to `Check()`, which disables OK for it.
      for (std::size_t r = 0; r < rows.size(); ++r)
        if (r != row_of(row) && !text.empty() && same_template_name(rows[r].text, text))
          return false;
      config_->SetRowText(row_of(row), text);
      return true;
    });
    SetDeleteHook([this, row_of](long row) {
      if (!config_->CanDelete(row_of(row))) return false;
      config_->DeleteRow(row_of(row));
      return true;
    });
    for (const auto& row : config_->Rows()) Append(row.text, row.data);
  }

 private:
  TemplateConfig* config_;
};

// Each early return leaves `loaded_` false and some control pointers possibly null. Callers must
// test `IsLoaded()` before they show the dialog.
CTemplateConfigDlg::CTemplateConfigDlg(TemplateList* list, bool organise, wxWindow* parent)
    : config_(list, organise ? TemplateConfig::Mode::kOrganize : TemplateConfig::Mode::kSaveAs) {
  auto bundle = kit::ResourceBundle::Current();
  if (!bundle || !bundle->LoadDialog(*this, parent, kDialogResource)) return;
  name_box_ = dynamic_cast<wxTextCtrl*>(FindWindow(kNameControl));
  ok_button_ = dynamic_cast<wxButton*>(FindWindow(wxID_OK));
  warning_ = dynamic_cast<wxStaticText*>(FindWindow(kWarningControl));
  wxWindow* placeholder = FindWindow(kListControl);
  wxSizer* sizer = placeholder ? placeholder->GetContainingSizer() : nullptr;
  if (!name_box_ || !ok_button_ || !warning_ || !sizer) return;
  const wxSize size = placeholder->GetSize();
  // The new list uses the same id, so the placeholder gives it up first; otherwise
  // `FindWindow(kListControl)` could still find the placeholder. Its size was read above because
  // it is destroyed below.
  placeholder->SetId(wxID_ANY);
  list_box_ = new CItemEditListBox(this, &config_);
  list_box_->SetMinSize(size);
  sizer->Replace(placeholder, list_box_);
  placeholder->Destroy();
  // The placeholder sat first in the tab order; the list takes its place.
  list_box_->MoveBeforeInTabOrder(name_box_);

  SetTitle(config_.Caption());
  warning_->SetForegroundColour(*wxRED);
  warning_->Hide();
  list_box_->SetChanged([this] {
    if (config_.GetMode() == TemplateConfig::Mode::kSaveAs) {
      const long row = list_box_->GetSelection();
      if (row >= 0) {
        // `ChangeValue` sends no text event, so picking a row does not run `OnNameChange` as well;
        // the `Check()` below covers it.
        name_box_->ChangeValue(ToWx(list_box_->GetText(row)));
      }
    }
    Check();
  });
  // What the list holds and what the box is for: save-as names the choice
  // of a saved template to overwrite, or a new name typed; organise has no box.
  auto* list_label = dynamic_cast<wxStaticText*>(FindWindow(kListLabel));
  // The two labels are optional: a layout without them still loads.
  wxWindow* name_label = FindWindow(kNameLabel);
  if (list_label && !organise)
    list_label->SetLabel("Saved templates (pick one to overwrite it):");
  if (organise) {
    name_box_->Hide();
    if (name_label) name_label->Hide();
    list_box_->SetFocus();
  } else {
    name_box_->Bind(wxEVT_TEXT, &CTemplateConfigDlg::OnNameChange, this);
    name_box_->SetFocus();
  }
  Bind(wxEVT_BUTTON, &CTemplateConfigDlg::OnOK, this, wxID_OK);
  // Sets the first state of the buttons before the window is measured, and hidden controls are
  // already out of the layout by then.
  Check();
  Layout();
  Fit();
  CentreOnParent();
  loaded_ = true;
  // The probe's functions capture `this`. `probe_` is the last member declared, so it is destroyed
  // first, while `config_` still exists.
  qv2::RoadProbe probe{organise ? "templates-organize" : "templates-save-as",
                       [this] { return IsShown(); },
                       [this] {
                         return std::string(config_.Caption()) + ": " +
                                std::to_string(config_.Rows().size()) + " templates";
                       },
                       this};
  probe.type = [this](const std::string& text) { return TypeAsUser(text); };
  probe_ = qv2::AddRoadProbe(std::move(probe));
}

CTemplateConfigDlg::~CTemplateConfigDlg() = default;

bool CTemplateConfigDlg::TypeAsUser(const std::string& text) {
  if (!list_box_) return false;
  if (config_.GetMode() == TemplateConfig::Mode::kSaveAs) {
    name_box_->SetValue(ToWx(text));  // the name box's events check it
    return true;
  }
  // "OLD=NEW": the row of OLD double-clicked, NEW typed, Enter.
  const auto equals = text.find('=');
  // The split is at the first '=', so "A=B=C" renames "A" to "B=C", and an old name holding '='
  // cannot be addressed.
  if (equals == std::string::npos) return false;
  const std::string from = text.substr(0, equals);
  for (long row = 0; row < list_box_->GetCount(); ++row) {
    if (list_box_->GetText(row) != from) continue;
    list_box_->Select(row);
    if (!list_box_->EditRow(row)) return false;
    if (wxTextCtrl* edit = list_box_->GetListCtrl()->GetEditControl())
      edit->SetValue(ToWx(text.substr(equals + 1)));
    // Ending the edit runs the rename hook. Reading the row back then tells whether the name was
    // taken, since a refused one leaves the old text and gives false.
    list_box_->EndEdit();
    return list_box_->GetText(row) == text.substr(equals + 1);
  }
  return false;
}

// Needs the list, name box, OK button and warning to exist, so it is called only once the
// constructor has found them all.
void CTemplateConfigDlg::Check() {
  const long selected = list_box_->GetSelection();
  // A negative row means no selection and is passed on as an empty optional, not cast to a huge
  // index.
  const auto state =
      config_.Check(selected >= 0 ? std::optional<std::size_t>(selected) : std::nullopt,
                    name_box_->GetValue().utf8_string());
  ok_button_->Enable(state.ok_enabled);
  if (config_.GetMode() == TemplateConfig::Mode::kSaveAs) ok_button_->SetLabel(state.ok_label);
  list_box_->EnableDelete(state.delete_enabled);
  // The layout is redone only when the warning appears or disappears, not at each typed letter.
  if (warning_->IsShown() != state.warning_shown) {
    warning_->Show(state.warning_shown);
    Layout();
  }
}

void CTemplateConfigDlg::OnNameChange(wxCommandEvent&) { Check(); }

void CTemplateConfigDlg::OnOK(wxCommandEvent&) {
  // A name still being edited in the list is committed first and checked with the rest. If it
  // turns out bad, OK is disabled by that check and the dialog stays open.
  list_box_->EndEdit();
  Check();
  if (!ok_button_->IsEnabled()) return;
  if (config_.GetMode() == TemplateConfig::Mode::kOrganize) {
    // Refused changes are reported, but the dialog closes all the same; the others have been
    // applied.
    const auto refused = config_.ApplyOrganize();
    if (!refused.empty()) kit::ShowWarning(TemplateConfig::RefusalText(refused), this);
  } else {
    name_ = name_box_->GetValue().utf8_string();
  }
  // Shown without its modal loop (a test drives the window itself), it
  // only keeps the answer.
  if (IsModal())
    EndModal(wxID_OK);
  else
    SetReturnCode(wxID_OK);
}

void InstallTemplateDialog() {
  TemplateDialogHooks hooks;
  hooks.organize = [](TemplateList& list) {
    CTemplateConfigDlg dialog(&list, true, wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    // The result is not needed, as `OnOK` has applied the changes by the time this returns.
    if (dialog.IsLoaded()) dialog.ShowModal();
  };
  hooks.save_as = [](TemplateList& list) -> std::optional<std::string> {
    CTemplateConfigDlg dialog(&list, false, wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    // A layout that fails to load looks the same to the caller as a cancel: no name.
    if (!dialog.IsLoaded() || dialog.ShowModal() != wxID_OK) return std::nullopt;
    return dialog.GetChosenName();
  };
  SetTemplateDialogHooks(std::move(hooks));
}
