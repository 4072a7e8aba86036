// What the formula manager shows and does, without a window: the tree of the
// indicator library by group type (filtered, categorized groups split by
// category), the toolbar's states, and the delete and import commands with
// the messages they end in. The dialog (formula/ui) draws the items and
// shows the messages; the scanner's criteria panel uses the same model in
// kind 2. User-interface thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/common/link_object_container.h"
#include "qv_orbisk/formula/editor/script_editor_model.h"
#include "qv_orbisk/formula/formula_library.h"

struct ScriptDefinition;

namespace formula_editor {

// The formula manager's listener: the user picked a formula to use, or a
// formula was saved (new name set; old name empty for a script new to the
// stores) or deleted (new name empty, inputs changed true).
class FormulaListListener : public LinkableObject<0> {
 public:
  virtual ~FormulaListListener() = default;
  virtual void OnFormulaChosen(const std::string& name) = 0;
  virtual void OnFormulaChanged(const std::string& oldName, const std::string& newName,
                                bool inputsChanged) = 0;
};

// The opener's kind: the indicator panel lists every group but the
// categorized ones, the criteria panel only the categorized groups and the
// user stores, any other kind every listable group.
inline constexpr int kIndicatorKind = 1;
inline constexpr int kCriteriaKind = 2;

// Toolbar commands.
inline constexpr int kCmdImport = 12101;
inline constexpr int kCmdExport = 12105;
inline constexpr int kCmdEdit = 12107;
inline constexpr int kCmdDelete = 12109;
inline constexpr int kCmdNew = 12111;
inline constexpr int kCmdCopy = 12112;
inline constexpr int kCmdSave = 12094;
inline constexpr int kCmdCancelEdit = 12114;

struct FormulaTreeItem {
  enum Kind { kGroup, kCategory, kFormula };
  Kind kind = kGroup;
  std::string text;
  int parent = -1;     // index of the parent item; -1 at the top level
  int definition = 0;  // 1-based position in Definitions(); 0 for groups and categories
  bool expanded = false;
  int image() const { return kind == kFormula ? 1 : 0; }
};

// What the model reads of the session and writes to the stores; each member
// left empty takes the program's own.
struct FormulaTreeServices {
  std::function<std::vector<FormulaNamespace>()> namespaces;  // the library's
  std::function<bool()> customScriptPrivilege;
  // A study service (code, empty for any) in every market.
  std::function<bool(const std::string& code)> studyServicePrivilege;
  // Removes the script of `name` from its store (the user's own store for
  // readable code, else the imported one); false when the store was not written.
  std::function<bool(const FormulaDefinition& definition)> removeFromStore;
  // Drops the indicator's saved default properties.
  std::function<void(const std::string& name)> removeDefaults;
  // Runs a compiled import once over bars of no instrument; raises on failure.
  std::function<void(ScriptFormula& formula)> trialRun;
  // The script editor opens new, edited, copied and imported scripts; without
  // it New, Edit and Copy stay disabled and an import is only checked.
  bool editorAvailable = false;

  static FormulaTreeServices Complete(FormulaTreeServices given);
};

// A newly compiled script's trial run: once over bars of no instrument at
// one day a bar, its output discarded; raises what the run raises.
void run_over_no_bars(ScriptFormula& formula);

struct ToolStates {
  bool newScript = false, remove = false, edit = false, save = false, cancel = false;
  bool exportScript = true, import = true;
  bool ok = true;
};

// A message box for the dialog to show: text, caption and whether it is an
// error (else a warning).
struct ModelMessage {
  std::string text;
  std::string caption;
  bool error = true;
  bool empty() const { return text.empty(); }
};

// The context menu of a formula item, entries in order (0 a separator).
struct MenuEntry {
  int command = 0;
  std::string caption;
  bool enabled = true;
};

class FormulaTreeModel : public SubjectSourceImpl<FormulaListListener> {
 public:
  FormulaTreeModel(int kind, FormulaTreeServices services = {});

  int Kind() const { return kind_; }
  bool Privileged() const { return privileged_; }
  const FormulaTreeServices& Services() const { return services_; }

  // Rebuilds the items from the library: groups by kind and privilege,
  // formulas by the filter (case ignored, in the full name or the name; in
  // categorized groups in the title or the name), groups expanded while a
  // filter is set. The selection: the last formula named `selectName`
  // (letter case counts), else the first formula of a group that is not
  // categorized; none in an empty tree.
  void Fill(const std::string& selectName = {});
  void SetFilter(const std::string& filter);
  const std::string& Filter() const { return filter_; }

  const std::vector<FormulaTreeItem>& Items() const { return items_; }
  // The listed definitions in tree order (item data are 1-based positions).
  const std::vector<const FormulaDefinition*>& Definitions() const { return definitions_; }
  // The formula behind an item; null for groups, categories and bad indexes.
  const FormulaDefinition* DefinitionOf(int item) const;
  int Selection() const { return selection_; }
  // The user selected an item (-1 for none): the toolbar follows.
  void Select(int item);
  const ToolStates& Tools() const { return tools_; }

  // OK or a double click on the selected item: listeners told its name;
  // false for a group or no selection.
  bool Choose();
  // Browse (false) or edit mode (the script editor open): Save and Cancel
  // only while editing, New and Import only while browsing, Edit, Export and
  // Delete as the selection allows while browsing and off while editing.
  // Without the privilege the buttons keep their first states.
  void SetEditMode(bool editing);
  bool EditMode() const { return editing_; }
  // A script was saved (old name empty for a script new to the stores) or
  // deleted (new name empty): the listeners are told.
  void TellChanged(const std::string& oldName, const std::string& newName, bool inputsChanged);

  // The question the toolbar's and the context menu's delete ask first.
  std::string DeleteQuestion(int item) const;
  // Removes the item's script from its store; only when that succeeds are
  // its defaults dropped, the listeners told and the tree refilled. A
  // formula of the catalogue is no script to delete. The error box to show
  // when the store could not be written.
  ModelMessage Delete(int item);

  struct ImportResult {
    bool ready = false;  // read, compiled and run once: opens in the editor
    FormulaDefinition definition;
    ModelMessage message;
  };
  // Reads a script file: a "Program" element at its top, a definition the
  // library can read, code that compiles and runs once. Each failure names
  // the file; the library and the stores stay as they were.
  ImportResult Import(const std::string& path) const;

  std::vector<MenuEntry> ContextMenu(int item) const;

 private:
  void ListGroup(const FormulaNamespace& space, const std::string& upperFilter,
                 const std::string& selectName, int& selection);
  void ListCategorized(const FormulaNamespace& space, const std::string& upperFilter,
                       const std::string& selectName, int& selection);
  int AddItem(FormulaTreeItem::Kind kind, std::string text, int parent);
  int AddFormula(const FormulaDefinition& definition, std::string text, int parent);

  int kind_;
  FormulaTreeServices services_;
  bool privileged_;
  std::string filter_;
  std::vector<FormulaNamespace> spaces_;
  std::vector<FormulaTreeItem> items_;
  std::vector<const FormulaDefinition*> definitions_;
  int selection_ = -1;
  ToolStates tools_;
  bool editing_ = false;
};

// What the script editor opens with: a new script; a formula to edit (a
// user script stays stored under its name; of a full name "Group:Name" the
// last part is kept); a copy (no short name, so a new script); an imported
// file (a new script that keeps its readable or hidden code).
ScriptEditorContent NewScriptContent();
ScriptEditorContent EditContent(const FormulaDefinition& definition);
ScriptEditorContent CopyContent(const FormulaDefinition& definition);
ScriptEditorContent ImportContent(const FormulaDefinition& definition);

// "Error occurs while importing script." and the other import messages.
inline constexpr const char* kImportCaption = "Error in file";

}  // namespace formula_editor
