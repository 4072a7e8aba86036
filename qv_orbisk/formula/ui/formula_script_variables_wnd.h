// The script editor's "Input Variables" page: one grid row per input
// variable (name, default, minimum, maximum, type, options, description),
// edited in place, with a toolbar that adds, deletes and moves rows. Cells
// that cannot be edited are grey; the type and options, and the default of
// an "enum" variable, are chosen from lists. After every change the
// listeners (the task panel) get the variables as parameters. The rules are
// ScriptVariablesModel's (formula/editor).
#pragma once

#include <string>

#include <wx/panel.h>

#include "qv_orbisk/common/link_object_container.h"
#include "qv_orbisk/formula/editor/script_variables.h"

class wxStaticText;
class wxToolBar;

namespace kit {
class ReportControl;
}

class ScriptVariablesWndListener : public LinkableObject<0> {
 public:
  virtual ~ScriptVariablesWndListener() = default;
  virtual void OnVariablesChanged(const FormulaParams& params) = 0;
};

class CFormulaScriptVariablesWnd : public wxPanel,
                                   public SubjectSourceImpl<ScriptVariablesWndListener> {
 public:
  static constexpr int kGridId = 100;
  static constexpr int kCmdAdd = 12117;
  static constexpr int kCmdDelete = 12110;
  static constexpr int kCmdMoveUp = 12097;
  static constexpr int kCmdMoveDown = 12098;

  explicit CFormulaScriptVariablesWnd(const FormulaParams& params);
  ~CFormulaScriptVariablesWnd() override;

  bool Create(wxWindow* parent, wxWindowID id = wxID_ANY);

  // The variables as the rows declare them now.
  FormulaParams CollectVariables() const { return model_.Variables(); }
  const formula_editor::ScriptVariablesModel& Model() const { return model_; }
  kit::ReportControl& Grid() { return *grid_; }
  wxToolBar& Toolbar() { return *toolbar_; }
  // Why the last entry was refused; empty after a taken one.
  std::string Note() const;

  // The toolbar's commands, on the grid's focused row.
  void OnCommand(int id);

 private:
  void NotifyVariablesChanged();
  // The records again after rows came or went; the focus on `focus`.
  void Rebuild(int focus);
  void OnValueChanged(int row, int cell, const std::string& text);

  formula_editor::ScriptVariablesModel model_;
  wxToolBar* toolbar_ = nullptr;
  kit::ReportControl* grid_ = nullptr;
  wxStaticText* note_ = nullptr;
};
