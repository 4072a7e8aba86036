// The one dialog through which the user manages the templates of a kind:
// organise mode renames in place and deletes (applied at OK), save-as mode
// picks or types the name to save under ("Save" or "Overwrite"). The rules
// live in TemplateConfig; this window mirrors them onto its controls.
#pragma once

#include <wx/dialog.h>

#include <memory>
#include <string>

#include "qv_orbisk/common/ui/road_probe.h"
#include "qv_orbisk/session/template_config.h"

class TemplateList;
class wxButton;
class wxStaticText;
class wxTextCtrl;

namespace kit {
class EditListBox;
}

// The template list box: the edit list over the same template list, which
// lets a click select only rows whose template may be saved and a double
// click edit only rows whose template may be renamed.
class CItemEditListBox;

class CTemplateConfigDlg : public wxDialog {
 public:
  enum : int {
    kDialogResource = 1278,
    kListControl = 2008,
    kNameControl = 2152,
    kWarningControl = 2102,
    kListLabel = 2101,
    kNameLabel = 2103,
  };

  // organise: true for organise mode, false for save-as mode. The list must
  // outlive the dialog.
  CTemplateConfigDlg(TemplateList* list, bool organise, wxWindow* parent);
  ~CTemplateConfigDlg() override;
  // False when the layout is missing from the resource bundle.
  bool IsLoaded() const { return loaded_; }

  // After OK in save-as mode: the name as typed.
  std::string GetChosenName() const { return name_; }

  kit::EditListBox* GetListBox() const { return list_box_; }
  wxTextCtrl* GetNameBox() const { return name_box_; }
  // A road run's typing: a name into the name box (save-as), or "OLD=NEW"
  // as a rename of the row OLD in place (organise). False when it could not.
  bool TypeAsUser(const std::string& text);
  wxButton* GetOkButton() const { return ok_button_; }
  wxStaticText* GetWarningLabel() const { return warning_; }
  const TemplateConfig& GetConfig() const { return config_; }

 private:
  void Check();
  void OnNameChange(wxCommandEvent& event);
  void OnOK(wxCommandEvent& event);

  TemplateConfig config_;
  bool loaded_ = false;
  kit::EditListBox* list_box_ = nullptr;
  wxTextCtrl* name_box_ = nullptr;
  wxButton* ok_button_ = nullptr;
  wxStaticText* warning_ = nullptr;
  std::string name_;
  qv2::RoadProbeRegistration probe_;
};

// Installs the dialog behind CTemplateGroupHelper::Organize and SaveAsDialog.
void InstallTemplateDialog();
