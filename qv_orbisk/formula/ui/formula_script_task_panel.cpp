/*
 * Ties the pages of the script editor to one ScriptEditorModel. A change on a page arrives in one
 * of the On...Changed methods, goes into the model, and the caption of that page is then fetched
 * from the model again. Compile and Save therefore work on what the model holds and do not read
 * the controls. Without isEnabled in the content, Create makes only the first page and the other
 * two pointers stay null, so each use tests them first.
 */
#include "qv_orbisk/formula/ui/formula_script_task_panel.h"

#include <utility>

#include "kit/wx/message_box.h"

using formula_editor::kGeneralItem;
using formula_editor::kScriptItem;
using formula_editor::kVariablesItem;

CFormulaScriptTaskPanel::CFormulaScriptTaskPanel(formula_editor::ScriptEditorContent content,
                                                 formula_editor::ScriptEditorServices services)
    : content_(content), model_(std::move(content), std::move(services)) {}

CFormulaScriptTaskPanel::~CFormulaScriptTaskPanel() {
  // The pages are child windows and still exist here; the base destructor deletes them after this
  // body. Unlinking them first keeps them from reporting to a panel that is already partly
  // destroyed.
  if (name_) name_->detach(this);
  if (variables_) variables_->detach(this);
  if (code_) code_->SetListener(nullptr);
}

bool CFormulaScriptTaskPanel::Create(wxWindow* parent, wxWindowID id) {
  if (!kit::ShortcutBar::Create(parent, id, wxDefaultPosition, wxDefaultSize,
                                wxCLIP_CHILDREN | wxTAB_TRAVERSAL))
    return false;
  name_ = new CFormulaScriptNameConfigWnd(content_.storedName, content_.name, content_.fullName,
                                          content_.isMainView, content_.description,
                                          content_.isEnabled);
  if (!name_->Create(this)) return false;
  AddItem(kGeneralItem, "General", name_);
  if (content_.isEnabled) {
    variables_ = new CFormulaScriptVariablesWnd(content_.params);
    if (!variables_->Create(this)) return false;
    AddItem(kVariablesItem, "Input Variables", variables_);
    code_ = new CFormulaScriptEditWnd(content_.code);
    if (!code_->Create(this)) return false;
    AddItem(kScriptItem, "Script", code_);
  }
  // Every item's button stays in view, one page open at a time.
  SetExpandedLinesCount(static_cast<int>(GetItemCount()));
  SelectItem(kGeneralItem);
  // Linked only once all the pages stand, so nothing raised while they are filled reaches the
  // model as a change.
  name_->attach(this);
  if (variables_) variables_->attach(this);
  if (code_) code_->SetListener(this);
  // Items without a page are passed over by RefreshItemCaption, so the full list works for both
  // kinds of script.
  for (int item : {kGeneralItem, kVariablesItem, kScriptItem}) RefreshItemCaption(item);
  return true;
}

bool CFormulaScriptTaskPanel::Compile() {
  const formula_editor::ScriptEditorModel::CompileResult result = model_.Compile();
  // The code page shows success and failure alike; without it, only a failure is shown.
  if (code_) {
    code_->ShowCompileResult(result.message);
  } else if (!result.ok) {
    kit::ShowError(result.message, this);
  }
  return result.ok;
}

bool CFormulaScriptTaskPanel::Save() {
  const formula_editor::ScriptEditorModel::SaveResult result = model_.Save();
  // A negative selectItem leaves the open page as it is.
  if (result.selectItem >= 0) SelectItem(result.selectItem);
  // The compile shows its outcome as Compile does, then a refused name its
  // warning.
  const bool compiled = result.compileMessage.empty();
  if (code_) {
    // Also called with an empty message, when the compile had nothing to report.
    code_->ShowCompileResult(result.compileMessage);
  } else if (!compiled) {
    kit::ShowError(result.compileMessage, this);
  }
  // Held back after a failed compile, so at most one message box comes up for each Save.
  if (compiled && !result.warning.empty()) kit::ShowWarning(result.warning, this);
  return result.saved;
}

void CFormulaScriptTaskPanel::OnShortNameChanged(const std::string& name) {
  // The model must take the change before the caption is refreshed, as the caption is worked out
  // from the model. The other handlers keep the same order.
  model_.OnShortNameChanged(name);
  RefreshItemCaption(kGeneralItem);
}

void CFormulaScriptTaskPanel::OnFullNameChanged(const std::string& name) {
  model_.OnFullNameChanged(name);
  RefreshItemCaption(kGeneralItem);
}

void CFormulaScriptTaskPanel::OnDescriptionChanged(const std::string& html, bool modified) {
  model_.OnDescriptionChanged(html, modified);
  RefreshItemCaption(kGeneralItem);
}

void CFormulaScriptTaskPanel::OnPlacementChanged(bool mainPanel) {
  model_.OnPlacementChanged(mainPanel);
  RefreshItemCaption(kGeneralItem);
}

void CFormulaScriptTaskPanel::OnVariablesChanged(const FormulaParams& params) {
  model_.OnVariablesChanged(params);
  RefreshItemCaption(kVariablesItem);
}

void CFormulaScriptTaskPanel::OnScriptChanged(const std::string& text, bool modified) {
  model_.OnScriptChanged(text, modified);
  RefreshItemCaption(kScriptItem);
}

// A request from the code page takes the same way as a call to Compile from outside, and the page
// gets the result as the return value too.
bool CFormulaScriptTaskPanel::OnCompileRequested() { return Compile(); }

void CFormulaScriptTaskPanel::RefreshItemCaption(int item) {
  if (GetPage(item)) SetCaption(item, model_.Caption(item));
}
