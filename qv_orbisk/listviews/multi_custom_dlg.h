// The dialog of the multiple-pane grid sizes ("Setting ..."): a size typed as
// rows and columns is added to the stored sizes and opened at once; the list
// shows the stored sizes, which the user deletes from and keeps with OK.
#pragma once

#include <wx/dialog.h>

#include <string>

#include "kit/wx/edit_list_box.h"
#include "qv_orbisk/common/ui/road_probe.h"

class wxTextCtrl;

namespace qv::channels {
class MultiSelManager;
}

namespace qv2 {

// The list of stored sizes: deleting a row removes the size from the
// manager's list at once (kept there by the next save); a row the manager
// does not hold stays.
class CItemEditListBox : public kit::EditListBox {
 public:
  CItemEditListBox(wxWindow* parent, qv::channels::MultiSelManager& layouts);

 private:
  qv::channels::MultiSelManager& layouts_;
};

class CMultiCustomDlg : public wxDialog {
 public:
  enum : int {
    kDialogResource = 1337,
    kRowsControl = 3195,
    kColumnsControl = 3196,
    kOpenButton = 3197,
    kListControl = 3198,
  };

  CMultiCustomDlg(qv::channels::MultiSelManager& layouts, wxWindow* parent);
  // False when the layout is missing from the resource bundle.
  bool IsLoaded() const { return loaded_; }

  // After the dialog ended: the texts as typed for a size to open, both
  // empty after OK.
  const std::string& rows_text() const { return rows_; }
  const std::string& columns_text() const { return columns_; }

  CItemEditListBox* GetListBox() const { return list_box_; }
  wxTextCtrl* GetRowsBox() const { return rows_box_; }
  wxTextCtrl* GetColumnsBox() const { return columns_box_; }
  // A road run's typing: "ROWS x COLUMNS" into the two boxes.
  bool TypeAsUser(const std::string& text);

 private:
  void ReadControls();
  void OnOpen(wxCommandEvent& event);
  void OnOK(wxCommandEvent& event);
  void Finish(int code);

  qv::channels::MultiSelManager& layouts_;
  bool loaded_ = false;
  CItemEditListBox* list_box_ = nullptr;
  wxTextCtrl* rows_box_ = nullptr;
  wxTextCtrl* columns_box_ = nullptr;
  std::string rows_;
  std::string columns_;
  qv2::RoadProbeRegistration probe_;
};

// Runs the dialog modally over the process-wide list; true, with the texts,
// when it ended with a size to open or with OK.
bool AskMultiplePaneLayout(wxWindow* parent, std::string& rows, std::string& columns);

}  // namespace qv2
