// What the script editor holds and decides, without a window: the current
// values of one script as its panes report them, which of its three items
// changed (their captions), the compile with its trial run, and the save with
// the short name's tests into the right store. The task panel (formula/ui)
// relays the panes' reports here and shows the items and messages.
// User-interface thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/formula/formula_library.h"
#include "qv_orbisk/formula/formula_param.h"

class ScriptFormula;
struct ScriptDefinition;

namespace formula_editor {

// What the editor is opened with.
struct ScriptEditorContent {
  std::string name;      // the short name
  std::string fullName;  // the full name
  bool isMainView = false;
  std::string description;  // HTML
  FormulaParams params;
  std::string code;
  // The short name the script is stored under; empty for a new script (a
  // copy, an import or a formula of the catalogue too).
  std::string storedName;
  // The user's own script (plain code, all three items); false for an
  // imported one (only "General", its description read-only).
  bool isEnabled = true;
};

// The editor's items, by id.
inline constexpr int kGeneralItem = 0;
inline constexpr int kVariablesItem = 1;
inline constexpr int kScriptItem = 2;

// What the editor reads of the program; each member left empty takes the
// program's own.
struct ScriptEditorServices {
  std::function<std::vector<FormulaNamespace>()> namespaces;  // the library's
  // Compiles a text with its input variables; raises on failure.
  std::function<std::shared_ptr<ScriptFormula>(const std::string& code, FormulaParams inputs)>
      compile;
  // Runs a compiled script once over bars of no instrument; raises on failure.
  std::function<void(ScriptFormula& formula)> trialRun;
  // Stores the definition in the store of its flag; false when not written.
  std::function<bool(const ScriptDefinition& definition)> store;

  static ScriptEditorServices Complete(ScriptEditorServices given);
};

class ScriptEditorModel {
 public:
  explicit ScriptEditorModel(ScriptEditorContent content, ScriptEditorServices services = {});

  // --- the panes' reports ---
  // The texts arrive trimmed by the panes; a change marks "General".
  void OnShortNameChanged(const std::string& text);
  void OnFullNameChanged(const std::string& text);
  void OnDescriptionChanged(const std::string& html, bool modified);
  void OnPlacementChanged(bool mainView);
  // Marks "Input Variables" for good.
  void OnVariablesChanged(const FormulaParams& params);
  // "Script" follows the pane's own comparison with the text it opened with;
  // the code is the text without trailing white space.
  void OnScriptChanged(const std::string& text, bool modified);

  // An item's caption: "*" for changed content, then "General : <short
  // name>", "Input Variables : <names separated by " , ">" or "Script".
  std::string Caption(int item) const;
  // "Input Variables" and "Script" are shown for the user's own scripts only.
  bool IsItemShown(int item) const;

  struct CompileResult {
    bool ok = false;
    std::string message;  // empty on success
  };
  // Compiles the current code with the current variables and runs the
  // script once; the message the code pane shows.
  CompileResult Compile() const;

  struct SaveResult {
    bool saved = false;
    // The item to show: "Script" (or "General" for an imported script) after
    // a failed compile, "General" after a refused name; -1 when stored.
    int selectItem = -1;
    // After a failed compile: the compile's message, for the code pane.
    std::string compileMessage;
    // A refused test: the "Warning" box's text.
    std::string warning;
  };
  // Compiles, tests the names and stores the script; nothing is stored when
  // a test fails, and every current value stays for the next try.
  SaveResult Save();

  // The test of the short and full names alone: the warning, or empty.
  std::string CheckNames() const;

  const std::string& GetShortName() const { return shortName_; }
  const std::string& GetStoredName() const { return storedName_; }
  const std::string& GetFullName() const { return fullName_; }
  const std::string& GetDescription() const { return description_; }
  const std::string& GetCode() const { return code_; }
  const FormulaParams& GetVariables() const { return variables_; }
  bool IsMainView() const { return mainView_; }
  bool IsEnabled() const { return enabled_; }
  bool IsInfoModified() const { return infoModified_; }
  bool IsVariablesModified() const { return variablesModified_; }
  bool IsCodeModified() const { return codeModified_; }

 private:
  ScriptEditorServices services_;
  std::string storedName_, shortName_, fullName_, description_, code_;
  bool mainView_ = false;
  FormulaParams variables_;
  bool enabled_ = true;
  bool infoModified_ = false, variablesModified_ = false, codeModified_ = false;
};

// The characters a short name may not hold besides the space: all printable
// ASCII punctuation but the underscore, in the order the message lists them.
inline constexpr const char* kInvalidShortNameCharacters = "-!\"#$%&'()*+,./:;<=>?@[\\]^`{|}~";

}  // namespace formula_editor
