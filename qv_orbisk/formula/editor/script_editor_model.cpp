/*
 * Keeps the current values of one script while it is edited, and turns them into a stored
 * definition on request. The panes' reports overwrite the values and mark what changed, and the
 * captions are built from those marks. Saving compiles and runs the script first, then tests the
 * names, and only then writes to a store. The stored name ties these steps together: empty means a
 * new script, and a successful save sets it, which changes how the next save tests for duplicates.
 */
#include "qv_orbisk/formula/editor/script_editor_model.h"

#include <cctype>
#include <exception>
#include <utility>

#include "qv_orbisk/formula/custom_script_store.h"
#include "qv_orbisk/formula/editor/formula_tree_model.h"
#include "qv_orbisk/formula/script_compiler.h"
#include "qv_orbisk/formula/script_formula.h"

namespace formula_editor {
namespace {

// Used when the compiler returns no formula, when an exception has an empty text, and when
// something other than a std::exception is thrown.
constexpr const char* kUnknownCompileError =
    "Unknown error when compile. Please contact administrator.";

std::string WithoutTrailingBlanks(const std::string& text) {
  // Text made up only of blanks has no last character to keep and becomes empty. Otherwise "X : C;
  // \n" becomes "X : C;", and leading blanks stay.
  const std::size_t last = text.find_last_not_of(" \t\r\n\f\v");
  return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

// The group types whose names a short name may never take, and the user
// stores' type, searched for new scripts only (a stored script meets its own
// name there).
bool SearchedForDuplicates(int groupType, bool newScript) {
  switch (groupType) {
    case 0:
    case 4:
    case 5:
    case 6:
      return true;
    case 3:
      return newScript;
    // Names in groups of other types don't block a short name.
    default:
      return false;
  }
}

}  // namespace

ScriptEditorServices ScriptEditorServices::Complete(ScriptEditorServices given) {
  if (!given.namespaces)
    given.namespaces = [] { return FormulaLibrary::instance().GetNamespaces(); };
  if (!given.compile) given.compile = compile_script;
  if (!given.trialRun) given.trialRun = run_over_no_bars;
  // The definition's own flag picks the store, so plain and hidden scripts go to different places
  // without the model knowing either.
  if (!given.store)
    given.store = [](const ScriptDefinition& definition) {
      return script_store_for(definition.isEnabled).SaveDefinition(definition);
    };
  return given;
}

ScriptEditorModel::ScriptEditorModel(ScriptEditorContent content, ScriptEditorServices services)
    : services_(ScriptEditorServices::Complete(std::move(services))),
      storedName_(std::move(content.storedName)),
      shortName_(std::move(content.name)),
      fullName_(std::move(content.fullName)),
      description_(std::move(content.description)),
      code_(std::move(content.code)),
      mainView_(content.isMainView),
      variables_(std::move(content.params)),
      enabled_(content.isEnabled) {}

// The mark is only ever set: typing the old name back in leaves it on, since the comparison is
// with the last reported text, not the one the editor opened with.
void ScriptEditorModel::OnShortNameChanged(const std::string& text) {
  if (text != shortName_) infoModified_ = true;
  shortName_ = text;
}

void ScriptEditorModel::OnFullNameChanged(const std::string& text) {
  if (text != fullName_) infoModified_ = true;
  fullName_ = text;
}

void ScriptEditorModel::OnDescriptionChanged(const std::string& html, bool modified) {
  if (modified) infoModified_ = true;
  // The text is taken over even when the pane reports no modification; only the mark depends on
  // the flag.
  description_ = html;
}

void ScriptEditorModel::OnPlacementChanged(bool mainView) {
  if (mainView != mainView_) infoModified_ = true;
  mainView_ = mainView;
}

void ScriptEditorModel::OnVariablesChanged(const FormulaParams& params) {
  variablesModified_ = true;
  variables_ = params;
}

void ScriptEditorModel::OnScriptChanged(const std::string& text, bool modified) {
  // Assigned rather than only set, so this mark goes out again when the pane reports the opening
  // text restored.
  codeModified_ = modified;
  code_ = WithoutTrailingBlanks(text);
}

std::string ScriptEditorModel::Caption(int item) const {
  switch (item) {
    case kGeneralItem:
      return (infoModified_ ? "*" : "") + std::string("General : ") + shortName_;
    case kVariablesItem: {
      std::string caption = (variablesModified_ ? "*" : "") + std::string("Input Variables : ");
      // The separator goes before every name but the first: N and M give "Input Variables : N ,
      // M".
      for (std::size_t i = 0; i < variables_.size(); ++i)
        caption += (i ? " , " : "") + variables_[i].name;
      return caption;
    }
    case kScriptItem:
      return (codeModified_ ? "*" : "") + std::string("Script");
    default:
      return {};
  }
}

bool ScriptEditorModel::IsItemShown(int item) const {
  return item == kGeneralItem || ((item == kVariablesItem || item == kScriptItem) && enabled_);
}

ScriptEditorModel::CompileResult ScriptEditorModel::Compile() const {
  CompileResult result;
  try {
    const std::shared_ptr<ScriptFormula> formula = services_.compile(code_, variables_);
    // Checked before the trial run, which dereferences the pointer.
    if (!formula) return {false, kUnknownCompileError};
    services_.trialRun(*formula);
    // Reached only when both the compile and the run returned, so an exception from either leaves
    // `ok` false.
    result.ok = true;
  } catch (const std::exception& error) {
    const std::string reason = error.what();
    result.message =
        reason.empty() ? kUnknownCompileError : "Error when compile: \nReason: " + reason;
  } catch (...) {
    result.message = kUnknownCompileError;
  }
  return result;
}

// Returns the first rule broken, so the order decides which warning the user sees. The emptiness
// test must stay first because the next one reads the front character.
std::string ScriptEditorModel::CheckNames() const {
  if (shortName_.empty()) return "Formula short name cannot be empty!";
  // The cast matters for non-ASCII names: isdigit is undefined for a negative char value.
  if (std::isdigit(static_cast<unsigned char>(shortName_.front())))
    return "Formula short name cannot begin with number!";
  if (shortName_.find_first_of(kInvalidShortNameCharacters) != std::string::npos)
    return std::string("Formula short name contains invalid characters!\n") +
           kInvalidShortNameCharacters;
  if (shortName_.find(' ') != std::string::npos) return "Formula short name cannot contain space!";
  const bool newScript = storedName_.empty();
  for (const FormulaNamespace& space : services_.namespaces()) {
    if (!SearchedForDuplicates(space.groupType, newScript)) continue;
    for (const FormulaDefinition& definition : space.definitions)
      if (definition.name == shortName_)
        return "Duplicate Formula Name (" + shortName_ + ") found!";
  }
  if (fullName_.empty()) return "Formula full name cannot be empty!";
  return {};
}

ScriptEditorModel::SaveResult ScriptEditorModel::Save() {
  SaveResult result;
  const CompileResult compiled = Compile();
  if (!compiled.ok) {
    // An imported script has no "Script" item to show, so its compile failure leads to "General".
    result.selectItem = enabled_ ? kScriptItem : kGeneralItem;
    result.compileMessage = compiled.message;
    return result;
  }
  result.warning = CheckNames();
  if (!result.warning.empty()) {
    result.selectItem = kGeneralItem;
    return result;
  }
  ScriptDefinition definition;
  // The name the script has been stored under so far, which differs from the new one after a
  // rename and is empty for a new script.
  definition.previousName = storedName_;
  definition.name = shortName_;
  definition.fullName = fullName_;
  definition.description = description_;
  definition.isMainView = mainView_;
  definition.params = variables_;
  definition.code = code_;
  definition.isEnabled = enabled_;
  // When the store refuses, the stored name stays as it was, so the next try is still treated as
  // new or as a replacement, just like this one.
  result.saved = services_.store(definition);
  // The script is stored under its name now: saving again replaces it.
  if (result.saved) storedName_ = shortName_;
  return result;
}

}  // namespace formula_editor
