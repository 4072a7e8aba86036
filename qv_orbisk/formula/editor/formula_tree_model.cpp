/*
 * Builds the formula list of a script editor as a flat vector of tree items, filtered by text and
 * by the user's privileges, and carries out the actions on it. Fill copies the namespaces, lists
 * their groups, categories and formulas, then calls Select, which sets the tool states. Items
 * refer to formulas by number, and DefinitionOf turns that number into a pointer into the copy, so
 * items and pointers are void after the next Fill. Choose and Delete tell the listeners, while
 * Import checks a script file without touching the tree.
 */
#include "qv_orbisk/formula/editor/formula_tree_model.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#include "qv_orbisk/common/data_cycle.h"
#include "qv_orbisk/common/xml_document.h"
#include "qv_orbisk/formula/custom_script_store.h"
#include "qv_orbisk/formula/data_provider.h"
#include "qv_orbisk/formula/script_compiler.h"
#include "qv_orbisk/formula/script_formula.h"
#include "qv_orbisk/session/user_privileges.h"

namespace formula_editor {
namespace {

// Every market, for the study-service test.
constexpr int kAllMarkets = 2047;

std::string Upper(std::string text) {
  // The lambda takes unsigned char because toupper is undefined for negative values other than
  // EOF, which a signed char may hold for bytes outside ASCII.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// The text holds the filter (given in upper case), letter case ignored; no
// copy of the text is made, as every keystroke tests every definition.
bool Holds(std::string_view text, const std::string& upperFilter) {
  // Needed for empty texts: searching an empty text for an empty filter returns its begin, which
  // equals its end, and would count as no match.
  if (upperFilter.empty()) return true;
  return std::search(text.begin(), text.end(), upperFilter.begin(), upperFilter.end(),
                     [](char a, char b) {
                       return std::toupper(static_cast<unsigned char>(a)) == b;
                     }) != text.end();
}

std::string BaseName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// The message ends with the file's name on a line of its own, without its folders: "/tmp/a.fml"
// shows as "a.fml".
ModelMessage ImportError(const std::string& path, const std::string& what) {
  return {what + "\n" + BaseName(path), kImportCaption, true};
}

}  // namespace

namespace {
// The bars of no instrument, one day a bar.
class NoBars : public DataProvider {
 public:
  std::vector<double> GetSeries(int) override { return {}; }
  std::string GetText(int) override { return {}; }
  DataCycle GetDataCycle() override { return DataCycle{DAY, 1}; }
};
}  // namespace

// Calculates over empty series, so errors that show only when a script runs come out without
// market data. Exceptions pass to the caller, and Import turns those derived from std::exception
// into a message.
void run_over_no_bars(ScriptFormula& formula) { formula.Calculate(std::make_shared<NoBars>()); }

// Fills each empty callback with one that works on the process-wide library, privileges and
// stores. Callbacks already given are kept, so a test can replace a single one. editorAvailable is
// a plain value and stays as given.
FormulaTreeServices FormulaTreeServices::Complete(FormulaTreeServices given) {
  if (!given.namespaces)
    given.namespaces = [] { return FormulaLibrary::instance().GetNamespaces(); };
  if (!given.customScriptPrivilege)
    given.customScriptPrivilege = [] {
      return UserPrivileges::instance().HasCustomScriptPrivilege();
    };
  if (!given.studyServicePrivilege)
    given.studyServicePrivilege = [](const std::string& code) {
      return UserPrivileges::instance().HasStudyServicePrivilege(code, kAllMarkets);
    };
  if (!given.removeFromStore)
    given.removeFromStore = [](const FormulaDefinition& definition) {
      // A removal is a save that sets previousName and leaves the new name unset. isEnabled also
      // picks the store, so it must come from the listed definition, or the wrong store would be
      // asked.
      ScriptDefinition removal;
      removal.previousName = definition.name;
      removal.isEnabled = definition.isEnabled;
      return script_store_for(definition.isEnabled).SaveDefinition(removal);
    };
  // By default nothing is done here, so a caller that keeps defaults for formulas has to pass its
  // own callback to have them dropped on delete.
  if (!given.removeDefaults) given.removeDefaults = [](const std::string&) {};
  if (!given.trialRun) given.trialRun = run_over_no_bars;
  return given;
}

FormulaTreeModel::FormulaTreeModel(int kind, FormulaTreeServices services)
    : kind_(kind), services_(FormulaTreeServices::Complete(std::move(services))) {
  // The privilege is asked once and held for the model's life. The tree stays empty until Fill or
  // SetFilter is called, but Import works without either.
  privileged_ = services_.customScriptPrivilege();
  tools_.newScript = privileged_ && services_.editorAvailable;
  tools_.remove = privileged_;
  tools_.edit = privileged_ && services_.editorAvailable;
  definitions_.reserve(100);
}

void FormulaTreeModel::SetFilter(const std::string& filter) {
  filter_ = filter;
  Fill();
}

// Returns the index of the new item, which children pass as their parent; -1 puts an item at the
// top level. Indexes are used because references into items_ would not survive its growth.
int FormulaTreeModel::AddItem(FormulaTreeItem::Kind kind, std::string text, int parent) {
  FormulaTreeItem item;
  item.kind = kind;
  item.text = std::move(text);
  item.parent = parent;
  items_.push_back(std::move(item));
  return static_cast<int>(items_.size()) - 1;
}

int FormulaTreeModel::AddFormula(const FormulaDefinition& definition, std::string text,
                                 int parent) {
  const int item = AddItem(FormulaTreeItem::kFormula, std::move(text), parent);
  definitions_.push_back(&definition);
  // The number is the size after the push and so counts from one: the first formula gets 1 and is
  // found at definitions_[0]. DefinitionOf takes zero or less as no formula.
  items_[item].definition = static_cast<int>(definitions_.size());
  return item;
}

void FormulaTreeModel::Fill(const std::string& selectName) {
  // The listed definitions point into this copy, kept until the next fill.
  spaces_ = services_.namespaces();
  items_.clear();
  definitions_.clear();
  const std::string filter = Upper(filter_);
  int selection = -1;
  for (const FormulaNamespace& space : spaces_) {
    const int type = space.groupType;
    // The indicator kind leaves out type 5, the criteria kind takes only types 5 and 3, and other
    // kinds admit all. Admission alone lists nothing: a type without a branch below, such as 2, is
    // still dropped.
    const bool admitted = kind_ == kIndicatorKind  ? type != 5
                          : kind_ == kCriteriaKind ? (type == 5 || type == 3)
                                                   : true;
    if (!admitted) continue;
    if (type == 0 || type == 3 || type == 6) {
      ListGroup(space, filter, selectName, selection);
    } else if (type == 4) {
      // Asked without a code, this decides on the group as a whole, and a refusal leaves out even
      // its heading. ListGroup then asks again for each definition's own code.
      if (services_.studyServicePrivilege(std::string()))
        ListGroup(space, filter, selectName, selection);
    } else if (type == 5) {
      ListCategorized(space, filter, selectName, selection);
    }
  }
  Select(selection);
}

void FormulaTreeModel::ListGroup(const FormulaNamespace& space, const std::string& filter,
                                 const std::string& selectName, int& selection) {
  const int group = AddItem(FormulaTreeItem::kGroup, space.name, -1);
  for (const FormulaDefinition& definition : space.definitions) {
    if (!Holds(definition.fullName, filter) && !Holds(definition.name, filter)) continue;
    if (space.groupType == 4) {
      // The code is the part of the name before the first underscore: "ABC_X" gives "ABC". Without
      // an underscore find returns npos and the whole name is the code.
      const std::string code = definition.name.substr(0, definition.name.find('_'));
      if (!services_.studyServicePrivilege(code)) continue;
    }
    const int item =
        AddFormula(definition, definition.fullName + " (" + definition.name + ")", group);
    // The first formula listed is the fallback selection, and a later one with the wanted name
    // replaces it. As selection is shared by all groups, a later group does not set the fallback
    // again.
    if (selection < 0 || (!selectName.empty() && selectName == definition.name)) selection = item;
  }
  if (!filter.empty()) items_[group].expanded = true;
}

void FormulaTreeModel::ListCategorized(const FormulaNamespace& space, const std::string& filter,
                                       const std::string& selectName, int& selection) {
  const int group = AddItem(FormulaTreeItem::kGroup, space.name, -1);
  std::string currentCategory;
  int categoryItem = -1;
  for (const FormulaDefinition& definition : space.definitions) {
    const std::string& full = definition.fullName;
    // The category ends at the first colon and the title starts after the last, so "A:B:C" is
    // listed as "C" under "A". A full name without a colon serves as both.
    const std::string_view category = std::string_view(full).substr(0, full.find(':'));
    const std::size_t lastColon = full.rfind(':');
    const std::string_view title = lastColon == std::string::npos
                                       ? std::string_view(full)
                                       : std::string_view(full).substr(lastColon + 1);
    if (!Holds(title, filter) && !Holds(definition.name, filter)) continue;
    // Only the category of the formula listed before is compared, so formulas of one category must
    // follow each other: the order A, B, A gives two items for A. As the filter was applied above,
    // a category without matches gets no item.
    if (category != currentCategory) {
      currentCategory = category;
      categoryItem = AddItem(FormulaTreeItem::kCategory, std::string(category), group);
    }
    // A first definition of an empty category has no category item yet: it
    // stands at the top level.
    const int item =
        AddFormula(definition, std::string(title) + " (" + definition.name + ")", categoryItem);
    if (!selectName.empty() && selectName == definition.name) selection = item;
  }
  if (!filter.empty()) {
    items_[group].expanded = true;
    if (categoryItem >= 0) items_[categoryItem].expanded = true;
  }
}

// Gives null for an index out of range and for groups and categories, so callers can pass any
// item. The pointer holds only until the next Fill replaces spaces_.
const FormulaDefinition* FormulaTreeModel::DefinitionOf(int item) const {
  if (item < 0 || item >= static_cast<int>(items_.size())) return nullptr;
  const FormulaTreeItem& entry = items_[item];
  if (entry.kind != FormulaTreeItem::kFormula || entry.definition <= 0 ||
      entry.definition > static_cast<int>(definitions_.size()))
    return nullptr;
  return definitions_[entry.definition - 1];
}

void FormulaTreeModel::Select(int item) {
  selection_ = item >= 0 && item < static_cast<int>(items_.size()) ? item : -1;
  // Without the privilege the buttons keep their first states.
  if (!privileged_ || selection_ < 0) return;
  if (const FormulaDefinition* definition = DefinitionOf(selection_)) {
    // During editing the other buttons belong to SetEditMode, which works them out again from
    // selection_ when editing ends.
    if (editing_) {
      tools_.edit = false;
      return;
    }
    tools_.remove = definition->isCustomized;
    tools_.exportScript = definition->isEnabled;
    tools_.edit = definition->isEnabled && services_.editorAvailable;
  } else {
    tools_.remove = false;
    tools_.edit = false;
  }
}

void FormulaTreeModel::SetEditMode(bool editing) {
  // A repeated call must change nothing, or it would overwrite the button states that Select has
  // set since.
  if (editing == editing_) return;
  editing_ = editing;
  tools_.ok = !editing;
  if (!privileged_) return;
  tools_.save = tools_.cancel = editing;
  tools_.newScript = !editing && services_.editorAvailable;
  tools_.import = !editing;
  if (editing) {
    tools_.edit = tools_.exportScript = tools_.remove = false;
    return;
  }
  // Read afresh, since the selection may have moved while the editor was open.
  const FormulaDefinition* definition = DefinitionOf(selection_);
  const bool readable = !definition || definition->isEnabled;
  tools_.edit = readable && services_.editorAvailable;
  tools_.exportScript = readable;
  tools_.remove = definition && definition->isCustomized;
}

void FormulaTreeModel::TellChanged(const std::string& oldName, const std::string& newName,
                                   bool inputsChanged) {
  this->for_each([&](FormulaListListener* listener) {
    listener->OnFormulaChanged(oldName, newName, inputsChanged);
  });
}

ScriptEditorContent NewScriptContent() { return {}; }

ScriptEditorContent EditContent(const FormulaDefinition& definition) {
  ScriptEditorContent content;
  content.name = definition.name;
  // Cuts the categories off as ListCategorized does for its titles, so the editor shows "C" for
  // "A:B:C".
  const std::size_t colon = definition.fullName.rfind(':');
  content.fullName =
      colon == std::string::npos ? definition.fullName : definition.fullName.substr(colon + 1);
  content.isMainView = definition.isMainView;
  content.description = definition.description;
  content.params = definition.params;
  content.code = definition.code;
  // Only a customized formula has a stored name to carry along; a built-in one opens with none.
  // CopyContent and ImportContent clear it so that their scripts count as new.
  content.storedName = definition.isCustomized ? definition.name : std::string();
  content.isEnabled = definition.isEnabled;
  return content;
}

ScriptEditorContent CopyContent(const FormulaDefinition& definition) {
  ScriptEditorContent content = EditContent(definition);
  content.name.clear();
  content.storedName.clear();
  return content;
}

ScriptEditorContent ImportContent(const FormulaDefinition& definition) {
  ScriptEditorContent content = EditContent(definition);
  content.storedName.clear();
  return content;
}

bool FormulaTreeModel::Choose() {
  const FormulaDefinition* definition = DefinitionOf(selection_);
  if (!definition) return false;
  // Copied because a listener may refill the model, which would leave the definition pointer
  // dangling.
  const std::string name = definition->name;
  this->for_each([&](FormulaListListener* listener) { listener->OnFormulaChosen(name); });
  return true;
}

std::string FormulaTreeModel::DeleteQuestion(int item) const {
  const FormulaDefinition* definition = DefinitionOf(item);
  if (!definition) return {};
  return "Are you sure you want to delete the formula: " + definition->fullName + "(" +
         definition->name + ")?";
}

ModelMessage FormulaTreeModel::Delete(int item) {
  const FormulaDefinition* found = DefinitionOf(item);
  if (!found || !found->isCustomized) return {};
  // The copy outlives the listeners and the Fill below, which replaces the namespaces that found
  // points into.
  const FormulaDefinition definition = *found;
  // The store goes first: if it cannot be written, the defaults, the listeners and the tree are
  // left as they were.
  if (!services_.removeFromStore(definition))
    return {"The formula " + definition.fullName + "(" + definition.name +
                ") could not be deleted: its store could not be written.",
            "Error", true};
  services_.removeDefaults(definition.name);
  // The empty new name tells listeners that the formula is gone. They run before Fill, so the
  // model still lists it while they are called.
  TellChanged(definition.name, std::string(), true);
  Fill();
  return {};
}

FormulaTreeModel::ImportResult FormulaTreeModel::Import(const std::string& path) const {
  ImportResult result;
  XmlDocument document;
  document.set_document({});
  std::error_code error;
  // The error_code overload reports a missing or unreachable path as false instead of throwing,
  // and folders are turned away before loading.
  if (!std::filesystem::is_regular_file(path, error) || !document.load_file(path)) {
    result.message = ImportError(path, "The file could not be read as a script file.");
    return result;
  }
  if (!document.find_element("Program")) {
    result.message = ImportError(path, "The file holds no script (no \"Program\" element).");
    return result;
  }
  if (!FormulaLibrary::ReadDefinition(document, 3, result.definition)) {
    result.message = ImportError(path, "Error occurs while importing script.");
    return result;
  }
  try {
    std::shared_ptr<ScriptFormula> formula =
        compile_script(result.definition.code, result.definition.params);
    // Without a compiled formula the result is not ready and has no message either, so callers
    // must test ready and not the message text.
    if (!formula) return result;
    services_.trialRun(*formula);
  } catch (const std::exception& failure) {
    result.message =
        ImportError(path, std::string("Error occurs while compiling script.\n") + failure.what());
    return result;
  }
  // An imported script opens as a new one: it keeps its hidden or readable
  // code, and is stored only when the user saves it.
  result.definition.isCustomized = false;
  result.ready = true;
  return result;
}

std::vector<MenuEntry> FormulaTreeModel::ContextMenu(int item) const {
  std::vector<MenuEntry> menu;
  const FormulaDefinition* definition = DefinitionOf(item);
  if (!privileged_ || !definition) return menu;
  const bool editor = services_.editorAvailable;
  // Copy, edit and export are offered only when the code is readable. A missing editor does not
  // take entries out; it is passed on as their last value.
  if (definition->isEnabled) {
    menu.push_back({kCmdCopy, "&Copy " + definition->name, editor});
    menu.push_back({kCmdEdit, "&Edit " + definition->name, editor});
  }
  if (definition->isCustomized) menu.push_back({kCmdDelete, "&Delete " + definition->name, true});
  menu.push_back({0, {}, true});
  menu.push_back({kCmdNew, "&Create New Formula", editor});
  if (definition->isEnabled) {
    menu.push_back({0, {}, true});
    menu.push_back({kCmdExport, "&Export " + definition->name, true});
  }
  return menu;
}

}  // namespace formula_editor
