// One formula saved as a script file (".fml"): a file name, a folder typed
// or picked, and Export. What the entries come to is export_script_file's
// (formula); this dialog shows each outcome's box and stays open until a
// file was written. Cancel writes nothing.
#pragma once

#include <wx/dialog.h>

#include "qv_orbisk/formula/formula_library.h"
#include "qv_orbisk/formula/script_export.h"

class wxTextCtrl;

class CFmlExportDlg : public wxDialog {
 public:
  static constexpr int kFileNameId = 12313;
  static constexpr int kLocationId = 12314;
  static constexpr int kBrowseId = 12317;

  CFmlExportDlg(FormulaDefinition definition, wxWindow* parent);

  wxTextCtrl& FileName() { return *fileName_; }
  wxTextCtrl& Location() { return *location_; }
  // Export (the OK button): true when the file was written and the dialog
  // ends.
  bool OnExport();
  void OnBrowseLocation();
  const ScriptExportResult& LastResult() const { return last_; }

 private:
  const FormulaDefinition definition_;
  wxTextCtrl* fileName_ = nullptr;
  wxTextCtrl* location_ = nullptr;
  ScriptExportResult last_;
};
