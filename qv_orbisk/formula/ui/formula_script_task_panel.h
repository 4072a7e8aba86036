// The script editor: a shortcut bar with the pages "General" (names,
// placement, description), "Input Variables" and "Script" (the code) of one
// indicator script; the last two only for the user's own scripts. Captions
// mark the pages whose content changed with "*". Compile runs the script once
// over no bars and shows the outcome on the code page; Save compiles, tests
// the short name and stores the script. The formula manager embeds it. What
// it holds and decides is ScriptEditorModel's (formula/editor).
#pragma once

#include <string>

#include "kit/wx/shortcut_bar.h"
#include "qv_orbisk/formula/editor/script_editor_model.h"
#include "qv_orbisk/formula/ui/formula_script_edit_wnd.h"
#include "qv_orbisk/formula/ui/formula_script_name_config_wnd.h"
#include "qv_orbisk/formula/ui/formula_script_variables_wnd.h"

class CFormulaScriptTaskPanel : public kit::ShortcutBar,
                                public ScriptNameConfigWndListener,
                                public ScriptVariablesWndListener,
                                public ScriptEditWndListener {
 public:
  explicit CFormulaScriptTaskPanel(formula_editor::ScriptEditorContent content,
                                   formula_editor::ScriptEditorServices services = {});
  ~CFormulaScriptTaskPanel() override;

  // Makes the bar and its pages as a child of `parent`, "General" selected.
  bool Create(wxWindow* parent, wxWindowID id = wxID_ANY);

  // Compiles the current code with the current variables and runs it once;
  // the outcome shows on the code page (an imported script's failure in an
  // "Error" box). True on success.
  bool Compile();
  // Compiles, tests the names and stores the script; a refused name shows
  // its "Warning" box with "General" selected. True when stored.
  bool Save();

  const std::string& GetShortName() const { return model_.GetShortName(); }
  const std::string& GetStoredName() const { return model_.GetStoredName(); }
  bool IsInfoModified() const { return model_.IsInfoModified(); }
  bool IsVariablesModified() const { return model_.IsVariablesModified(); }
  bool IsCodeModified() const { return model_.IsCodeModified(); }
  const formula_editor::ScriptEditorModel& Model() const { return model_; }

  CFormulaScriptNameConfigWnd& NamePane() { return *name_; }
  // Null for an imported script.
  CFormulaScriptVariablesWnd* VariablesPane() { return variables_; }
  CFormulaScriptEditWnd* CodePane() { return code_; }

  // The panes' reports.
  void OnShortNameChanged(const std::string& name) override;
  void OnFullNameChanged(const std::string& name) override;
  void OnDescriptionChanged(const std::string& html, bool modified) override;
  void OnPlacementChanged(bool mainPanel) override;
  void OnVariablesChanged(const FormulaParams& params) override;
  void OnScriptChanged(const std::string& text, bool modified) override;
  bool OnCompileRequested() override;

 private:
  void RefreshItemCaption(int item);

  formula_editor::ScriptEditorContent content_;
  formula_editor::ScriptEditorModel model_;
  CFormulaScriptNameConfigWnd* name_ = nullptr;
  CFormulaScriptVariablesWnd* variables_ = nullptr;
  CFormulaScriptEditWnd* code_ = nullptr;
};
