// The formula manager: the indicator library as a tree with a filter, the
// selected formula's description, and the commands to pick, create, edit,
// copy, delete, export and import scripts; a script being written or changed
// opens in the script editor in the description's place. Opened modally by the chart's indicator
// panel (kind 1) and the scanner's criteria panel (kind 2), each as its listener:
//
//   CFormulaDialog dialog(formula_editor::kCriteriaKind, parent);
//   dialog.attach(&listener);
//   dialog.ShowModal();
//
// What it decides is FormulaTreeModel's (formula/editor).
#pragma once

#include <memory>
#include <string>
#include <utility>

#include <wx/dialog.h>

#include "qv_orbisk/formula/editor/formula_tree_model.h"

class CFormulaScriptTaskPanel;
class CQvHtmlEditWnd;
class Formula;
class wxTextCtrl;
class wxToolBar;
class wxTreeCtrl;
class wxTreeEvent;

class CFormulaDialog : public wxDialog {
 public:
  static constexpr int kTreeId = 12020;
  static constexpr int kFilterId = 12016;
  static constexpr int kFilterLabelId = 12001;
  static constexpr int kDescriptionId = 12026;
  static constexpr int kWorkAreaId = 12004;

  // `toEdit`: the formula the opener's selection holds; it is selected at
  // the start. Services left empty take the program's own.
  CFormulaDialog(int kind, wxWindow* parent, std::shared_ptr<Formula> toEdit = {},
                 formula_editor::FormulaTreeServices services = {});
  ~CFormulaDialog() override;

  void attach(formula_editor::FormulaListListener* listener) { model_.attach(listener); }
  void detach(formula_editor::FormulaListListener* listener) { model_.detach(listener); }

  // Services of the script editor the dialog opens (tests give their own).
  void SetEditorServices(formula_editor::ScriptEditorServices services) {
    editorServices_ = std::move(services);
  }

  // The dialog being shown modally, if any (road runs and tests drive it).
  static CFormulaDialog* Current();
  int ShowModal() override;

  formula_editor::FormulaTreeModel& Model() { return model_; }
  wxTreeCtrl& Tree() { return *tree_; }
  wxTextCtrl& FilterBox() { return *filter_; }
  wxToolBar& Toolbar() { return *toolbar_; }
  CQvHtmlEditWnd& Description() { return *description_; }
  // The open script editor; null while browsing.
  CFormulaScriptTaskPanel* Editor() const { return editor_; }

  // The user's acts, as their events run them.
  bool SelectFormula(const std::string& name);
  void OnOk();
  void OnCommand(int id);
  void ShowContextMenu(int item, const wxPoint& at);
  void RunMenuCommand(int command, int item);
  // The model's selection shown again in the tree, the description and the
  // toolbar.
  void ShowTree();
  // Opens the script editor on the content, after the open script is saved
  // or skipped (false: the open one stays).
  bool OpenEditor(const formula_editor::ScriptEditorContent& content);
  // Save (12094): the editor's script stored, the listeners told, back to
  // browsing with the saved script selected. False when the editor refused.
  bool SaveScript();
  // Cancel editing (12114): the editor closed; a changed script only when
  // the user agrees to lose the changes. False when the editor stays.
  bool CancelEdit();

 private:
  void OnSelChanged(wxTreeEvent& event);
  int ItemOf(const void* treeItemData) const;
  void ShowTools();
  void DeleteAsked(int item);
  void ExportItem(int item);
  void Import();
  void Message(const formula_editor::ModelMessage& message);
  void SetMode(bool editing);
  void CloseEditor();
  // Back to browsing, the editor closed.
  void LeaveEditor();
  // True when there is no changed script in the editor, or the user agreed
  // to lose its changes.
  bool MayDropChanges();
  // The open script, if changed, saved or skipped as the user answers the
  // count-down box; false when its save was refused.
  bool AskSaveChanges();

  formula_editor::FormulaTreeModel model_;
  std::shared_ptr<Formula> toEdit_;
  wxTreeCtrl* tree_ = nullptr;
  wxTextCtrl* filter_ = nullptr;
  wxToolBar* toolbar_ = nullptr;
  CQvHtmlEditWnd* description_ = nullptr;
  wxSizer* workArea_ = nullptr;
  CFormulaScriptTaskPanel* editor_ = nullptr;
  formula_editor::ScriptEditorServices editorServices_;
  bool filling_ = false;
};
