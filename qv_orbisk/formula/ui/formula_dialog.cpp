/*
 * Shows the formula tree held by a FormulaTreeModel and lets the user choose, edit, import, export
 * and delete scripts. The model owns items, selection and tool states; after it is changed,
 * ShowTree or ShowTools brings the controls in line with it. The right side holds either the
 * description or one script editor, and SetMode, OpenEditor and LeaveEditor switch between them.
 * Toolbar and context menu lead to the same methods, and an editor with unsaved changes is asked
 * about before it is replaced or cancelled.
 */
#include "qv_orbisk/formula/ui/formula_dialog.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include <wx/button.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>

#include "kit/wx/message_box.h"
#include "kit/wx/profile_store.h"
#include "qv_orbisk/chart/panels/default_formula_settings.h"
#include "qv_orbisk/common/ui/input_box.h"
#include "qv_orbisk/formula/script_formula.h"
#include "qv_orbisk/formula/ui/fml_export_dlg.h"
#include "qv_orbisk/formula/ui/formula_script_task_panel.h"
#include "qv_orbisk/formula/ui/html_edit_wnd.h"

using namespace formula_editor;

namespace {

// The manager whose modal loop is running, or null; set in ShowModal and read through Current.
CFormulaDialog* g_current = nullptr;

// Ties a tree item to its position in the model's Items. The tree control owns and deletes these
// objects, and the positions hold only until the model is filled again, which is why ShowTree
// makes all items anew.
struct ItemIndex : wxTreeItemData {
  explicit ItemIndex(int i) : index(i) {}
  int index;
};

// One toolbar entry; group puts a separator before it. A new entry also needs a case in OnCommand,
// and a line in ShowTools if its state can change.
struct ToolButton {
  int command;
  const char* caption;
  const char* tooltip;
  bool group;
};
constexpr ToolButton kTools[] = {
    {kCmdNew, "New", "Create New", false},       {kCmdDelete, "Delete", "Delete", false},
    {kCmdEdit, "Edit", "Edit", false},           {kCmdSave, "Save", "Save", true},
    {kCmdCancelEdit, "Cancel", "Cancel", false}, {kCmdExport, "Export", "Export", true},
    {kCmdImport, "Import", "Import", false},
};

// The size the user gave the manager, kept in the program's settings.
constexpr const char* kSizeSection = "FormulaManager";

kit::ProfileStore* settings() {
  try {
    return &kit::ProfileStore::Application();
  } catch (const std::logic_error&) {
    return nullptr;  // a test without the program's settings
  }
}

// Completes the caller's services before the model is built from them. The editor is switched on
// whatever the caller gave, while a removeDefaults already set is kept.
FormulaTreeServices with_program_defaults(FormulaTreeServices services) {
  // The manager opens the script editor.
  services.editorAvailable = true;
  if (!services.removeDefaults)
    services.removeDefaults = [](const std::string& name) {
      DefaultFmlSetting::instance().Remove(name);
    };
  return services;
}

}  // namespace

CFormulaDialog::CFormulaDialog(int kind, wxWindow* parent, std::shared_ptr<Formula> toEdit,
                               FormulaTreeServices services)
    : wxDialog(parent, wxID_ANY, "Formula Manager", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      model_(kind, with_program_defaults(std::move(services))),
      toEdit_(std::move(toEdit)) {
  auto* left = new wxBoxSizer(wxVERTICAL);
  tree_ = new wxTreeCtrl(this, kTreeId, wxDefaultPosition, FromDIP(wxSize(340, 380)),
                         wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT | wxTR_SINGLE);
  left->Add(tree_, 1, wxEXPAND);
  auto* filterRow = new wxBoxSizer(wxHORIZONTAL);
  filterRow->Add(new wxStaticText(this, kFilterLabelId, "Filter:"), 0,
                 wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(4));
  filter_ = new wxTextCtrl(this, kFilterId);
  filterRow->Add(filter_, 1);
  left->Add(filterRow, 0, wxEXPAND | wxTOP, FromDIP(4));

  auto* right = new wxBoxSizer(wxVERTICAL);
  toolbar_ = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                           wxTB_FLAT | wxTB_HORIZONTAL | wxTB_TEXT | wxTB_NOICONS | wxTB_NODIVIDER);
  for (const ToolButton& tool : kTools) {
    if (tool.group) toolbar_->AddSeparator();
    toolbar_->AddTool(tool.command, tool.caption, wxNullBitmap, tool.tooltip);
  }
  toolbar_->Realize();
  right->Add(toolbar_, 0, wxEXPAND);
  // The description takes the place of its placeholder.
  auto* placeholder =
      new wxWindow(this, kDescriptionId, wxDefaultPosition, FromDIP(wxSize(420, 330)));
  right->Add(placeholder, 1, wxEXPAND);
  // The description and the editor share this sizer: the description is hidden during an edit, and
  // the editor is added and detached as it comes and goes.
  workArea_ = right;
  description_ = new CQvHtmlEditWnd(false);

  auto* columns = new wxBoxSizer(wxHORIZONTAL);
  columns->Add(left, 0, wxEXPAND | wxRIGHT, FromDIP(6));
  columns->Add(right, 1, wxEXPAND);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxRIGHT, FromDIP(6));
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
  auto* outer = new wxBoxSizer(wxVERTICAL);
  outer->Add(columns, 1, wxEXPAND | wxALL, FromDIP(8));
  outer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(8));
  SetSizer(outer);
  if (!description_->CreateInPlaceOf(kDescriptionId, this)) {
    // Without a description window the manager still works; later uses test the pointer first.
    delete description_;
    description_ = nullptr;
  }
  // This sets the smallest size from the sizers, which the restored size below relies on through
  // GetMinSize.
  outer->SetSizeHints(this);
  if (kit::ProfileStore* store = settings()) {
    const auto width = store->ReadInteger(kSizeSection, "Width");
    const auto height = store->ReadInteger(kSizeSection, "Height");
    if (width && height) {
      const wxSize least = GetMinSize();
      const wxSize screen = wxGetDisplaySize();
      // A stored size is held between the smallest size and the screen: with a least width of 800
      // on a 1920 wide screen, 5000 becomes 1920 and 100 becomes 800. The inner max keeps the
      // upper bound from falling below the lower one, which std::clamp does not allow.
      SetSize(std::clamp(static_cast<int>(*width), least.x, std::max(least.x, screen.x)),
              std::clamp(static_cast<int>(*height), least.y, std::max(least.y, screen.y)));
    }
  }

  filter_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
    if (filling_) return;
    model_.SetFilter(filter_->GetValue().utf8_string());
    ShowTree();
  });
  tree_->Bind(wxEVT_TREE_SEL_CHANGED, &CFormulaDialog::OnSelChanged, this);
  tree_->Bind(wxEVT_TREE_ITEM_ACTIVATED, [this](wxTreeEvent& event) {
    event.Skip();
    if (!model_.EditMode()) {
      model_.Choose();
    } else if (const FormulaDefinition* definition = model_.DefinitionOf(model_.Selection())) {
      // While editing, a double click opens another readable script.
      if (definition->isEnabled)
        CallAfter([this, content = EditContent(*definition)] { OpenEditor(content); });
    }
  });
  tree_->Bind(wxEVT_TREE_ITEM_RIGHT_CLICK, [this](wxTreeEvent& event) {
    const int item = ItemOf(tree_->GetItemData(event.GetItem()));
    ShowContextMenu(item, event.GetPoint());
  });
  toolbar_->Bind(wxEVT_TOOL, [this](wxCommandEvent& event) { OnCommand(event.GetId()); });
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, wxID_OK);
  // Closing the manager with a changed script asks first.
  Bind(
      wxEVT_BUTTON,
      [this](wxCommandEvent& event) {
        if (MayDropChanges()) event.Skip();
      },
      wxID_CANCEL);
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
    if (event.CanVeto() && !MayDropChanges()) return event.Veto();
    event.Skip();
  });

  // The tree is filled last, when the controls and handlers that ShowTree and OpenEditor need are
  // in place. An empty name means no particular formula is asked for.
  model_.Fill(toEdit_ ? toEdit_->GetName() : std::string());
  ShowTree();
  // Opened on a formula to edit: its script in the editor, when the user
  // may change it.
  if (toEdit_ && model_.Privileged())
    if (const FormulaDefinition* definition = model_.DefinitionOf(model_.Selection()))
      if (definition->name == toEdit_->GetName() && definition->isEnabled)
        OpenEditor(EditContent(*definition));
}

CFormulaDialog::~CFormulaDialog() {
  // Leaves no pointer to a dead dialog behind, yet does not clear one that belongs to another
  // manager.
  if (g_current == this) g_current = nullptr;
  // An open script's unsaved changes go with the dialog.
  CloseEditor();
  if (kit::ProfileStore* store = settings()) {
    store->WriteInteger(kSizeSection, "Width", GetSize().x);
    store->WriteInteger(kSizeSection, "Height", GetSize().y);
    store->Flush();
  }
}

CFormulaDialog* CFormulaDialog::Current() { return g_current; }

// The previous manager is remembered and put back, so one opened on top of another gives Current
// back to the lower one when it ends.
int CFormulaDialog::ShowModal() {
  CFormulaDialog* previous = g_current;
  g_current = this;
  const int result = wxDialog::ShowModal();
  g_current = previous;
  return result;
}

// Gives -1 for a tree item without data, the value also used for no item.
int CFormulaDialog::ItemOf(const void* data) const {
  const auto* index = static_cast<const ItemIndex*>(data);
  return index ? index->index : -1;
}

// Rebuilds the whole tree from the model and then shows the selection's description and tools. To
// be called after a change to the model's items, since the indexes stored in the old tree items no
// longer fit.
void CFormulaDialog::ShowTree() {
  // Deleting and selecting items raises selection events; while this flag is set OnSelChanged
  // ignores them, so the model's selection is not overwritten by a half-built tree.
  filling_ = true;
  tree_->Freeze();
  tree_->DeleteAllItems();
  const wxTreeItemId root = tree_->AddRoot(wxString());
  std::vector<wxTreeItemId> ids;
  const auto& items = model_.Items();
  ids.reserve(items.size());
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    const FormulaTreeItem& item = items[i];
    // A parent has to come before its children in Items, as its id is looked up among those
    // already added. A negative parent puts the item at the top level, under the hidden root.
    const wxTreeItemId parent = item.parent >= 0 ? ids[item.parent] : root;
    ids.push_back(
        tree_->AppendItem(parent, wxString::FromUTF8(item.text), -1, -1, new ItemIndex(i)));
  }
  // Expanded in a second pass, because an item can be opened only once its children exist.
  for (int i = 0; i < static_cast<int>(items.size()); ++i)
    if (items[i].expanded) tree_->Expand(ids[i]);
  const int selection = model_.Selection();
  if (selection >= 0) {
    tree_->SelectItem(ids[selection]);
    tree_->EnsureVisible(ids[selection]);
  }
  tree_->Thaw();
  filling_ = false;
  // The selection's description and buttons, as the selection change shows them.
  if (const FormulaDefinition* definition = model_.DefinitionOf(selection))
    if (description_) description_->SetHtml(definition->description);
  ShowTools();
}

void CFormulaDialog::ShowTools() {
  const ToolStates& tools = model_.Tools();
  toolbar_->EnableTool(kCmdNew, tools.newScript);
  toolbar_->EnableTool(kCmdDelete, tools.remove);
  toolbar_->EnableTool(kCmdEdit, tools.edit);
  toolbar_->EnableTool(kCmdSave, tools.save);
  toolbar_->EnableTool(kCmdCancelEdit, tools.cancel);
  toolbar_->EnableTool(kCmdExport, tools.exportScript);
  toolbar_->EnableTool(kCmdImport, tools.import);
}

// Follows a selection made by the user: the model learns of it first, since the tool states are
// read from the model. An item without a definition leaves the previous description standing.
void CFormulaDialog::OnSelChanged(wxTreeEvent& event) {
  event.Skip();
  if (filling_) return;
  const int item = ItemOf(tree_->GetItemData(event.GetItem()));
  model_.Select(item);
  if (const FormulaDefinition* definition = model_.DefinitionOf(item))
    if (description_) description_->SetHtml(definition->description);
  ShowTools();
}

// Looks through the model's present items, so a formula the filter has left out of them is not
// found; the selection then stays as it was and the result is false.
bool CFormulaDialog::SelectFormula(const std::string& name) {
  for (int i = 0; i < static_cast<int>(model_.Items().size()); ++i) {
    const FormulaDefinition* definition = model_.DefinitionOf(i);
    if (!definition || definition->name != name) continue;
    model_.Select(i);
    ShowTree();
    return true;
  }
  return false;
}

void CFormulaDialog::OnOk() {
  if (!model_.EditMode()) model_.Choose();
}

// Acts on the model's selection, whereas a context menu passes the item that was clicked.
void CFormulaDialog::OnCommand(int id) {
  const int item = model_.Selection();
  switch (id) {
    case kCmdDelete:
      DeleteAsked(item);
      break;
    case kCmdExport:
      ExportItem(item);
      break;
    case kCmdImport:
      Import();
      break;
    case kCmdNew:
    case kCmdEdit:
      RunMenuCommand(id, item);
      break;
    case kCmdSave:
      SaveScript();
      break;
    case kCmdCancelEdit:
      CancelEdit();
      break;
    default:
      break;
  }
}

// Switches between browsing and editing. It neither makes nor removes the editor, and a call for
// the mode already in force does nothing, so OpenEditor may call it when one script replaces
// another.
void CFormulaDialog::SetMode(bool editing) {
  if (editing == model_.EditMode()) return;
  model_.SetEditMode(editing);
  if (description_) workArea_->Show(description_, !editing);
  if (wxWindow* ok = FindWindow(wxID_OK)) ok->Enable(!editing);
  ShowTools();
}

void CFormulaDialog::CloseEditor() {
  if (!editor_) return;
  // The sizer gives the panel up before it is destroyed, so a later layout cannot reach it.
  workArea_->Detach(editor_);
  editor_->Destroy();
  editor_ = nullptr;
}

// Settles the open script before another takes its place. True means the editor may go: nothing
// was changed, the user skipped, or the save worked. False means the save failed and the editor
// has to stay.
bool CFormulaDialog::AskSaveChanges() {
  if (!editor_ ||
      !(editor_->IsInfoModified() || editor_->IsVariablesModified() || editor_->IsCodeModified()))
    return true;
  CCountDownMessageDlg box("Save current modified script as " + editor_->GetShortName(),
                           "Please click OK to save formula, or Cancel to skip?", 15);
  if (box.ShowDialog(this) != 1) return true;  // skipped: the changes go
  if (!editor_->Save()) return false;
  // The saved script may be new or renamed, so the tree is filled again with it as the wanted
  // selection.
  model_.Fill(editor_->GetShortName());
  ShowTree();
  return true;
}

// Replaces whatever the right side shows with an editor on the content. A failed save of the
// current script returns before anything is touched; a failure to make the new panel comes after
// the old one is gone, so it falls back to browsing.
bool CFormulaDialog::OpenEditor(const ScriptEditorContent& content) {
  if (model_.EditMode() && !AskSaveChanges()) return false;
  SetMode(true);
  CloseEditor();
  editor_ = new CFormulaScriptTaskPanel(content, editorServices_);
  if (!editor_->Create(this)) {
    editor_->Destroy();
    editor_ = nullptr;
    SetMode(false);
    return false;
  }
  workArea_->Add(editor_, 1, wxEXPAND);
  Layout();
  return true;
}

// Saves, leaves the editor and passes the change on. A failed save returns early with the editor
// still open, so the user's text is kept.
bool CFormulaDialog::SaveScript() {
  if (!editor_) return false;
  // The name the script was stored under before this save.
  const std::string oldName = editor_->GetStoredName();
  if (!editor_->Save()) return false;
  // The name and the input flag are copied out here because LeaveEditor destroys the panel they
  // come from.
  const std::string name = editor_->GetShortName();
  const bool inputsChanged = editor_->IsVariablesModified();
  // Dropped under the old name: a script stored as "A" and saved as "B" has its compiled form
  // removed for "A", and TellChanged then gets both names.
  FormulaLibrary::instance().RemoveCompiled(oldName);
  LeaveEditor();
  model_.TellChanged(oldName, name, inputsChanged);
  model_.Fill(name);
  ShowTree();
  return true;
}

// True when there is no editor, nothing in it was changed, or the user agrees to lose the changes.
// Unlike AskSaveChanges it offers no saving.
bool CFormulaDialog::MayDropChanges() {
  if (!editor_ ||
      !(editor_->IsInfoModified() || editor_->IsVariablesModified() || editor_->IsCodeModified()))
    return true;
  const std::string& name = editor_->GetShortName();
  const std::string script = name.empty() ? "the new script" : "\"" + name + "\"";
  return kit::MessageBox("The changes to " + script + " are not saved. Close it without saving?",
                         kit::kWarningCaption, wxYES_NO | wxICON_QUESTION, this) == wxID_YES;
}

bool CFormulaDialog::CancelEdit() {
  if (!MayDropChanges()) return false;
  LeaveEditor();
  return true;
}

// Goes back to the description; the layout is redone last, once the editor is out of the sizer.
void CFormulaDialog::LeaveEditor() {
  SetMode(false);
  CloseEditor();
  Layout();
}

void CFormulaDialog::Message(const ModelMessage& message) {
  if (message.empty()) return;
  kit::MessageBox(message.text, message.caption,
                  wxOK | (message.error ? wxICON_ERROR : wxICON_WARNING), this);
}

void CFormulaDialog::DeleteAsked(int item) {
  const std::string question = model_.DeleteQuestion(item);
  // The empty question is tested first, so the definition is looked up only for an item the model
  // has a question for. Scripts that are not customized are left alone.
  if (question.empty() || !model_.DefinitionOf(item)->isCustomized) return;
  if (kit::MessageBox(question, kit::kWarningCaption, wxYES_NO | wxICON_QUESTION, this) != wxID_YES)
    return;
  const ModelMessage failure = model_.Delete(item);
  if (!failure.empty()) return Message(failure);
  ShowTree();
}

void CFormulaDialog::ExportItem(int item) {
  const FormulaDefinition* definition = model_.DefinitionOf(item);
  if (!definition) return;
  // The dialog takes its own copy of the definition, so it does not depend on the model while it
  // is open.
  CFmlExportDlg dialog(*definition, this);
  dialog.ShowModal();
}

void CFormulaDialog::Import() {
  wxFileDialog chooser(this, "Import", wxString(), wxString(),
                       "Formula Script(*.fml)|*.fml|All files (*.*)|*.*",
                       wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (chooser.ShowModal() != wxID_OK) return;
  const FormulaTreeModel::ImportResult result = model_.Import(chooser.GetPath().utf8_string());
  if (!result.ready) return Message(result.message);
  // The imported script opens in the editor, so it passes through the same question about unsaved
  // changes as a new or edited one.
  OpenEditor(ImportContent(result.definition));
}

void CFormulaDialog::ShowContextMenu(int item, const wxPoint& at) {
  const std::vector<MenuEntry> entries = model_.ContextMenu(item);
  if (entries.empty()) return;
  wxMenu menu;
  for (const MenuEntry& entry : entries) {
    // Command 0 marks a separator in the model's list, so it cannot serve as a real command.
    if (entry.command == 0) {
      menu.AppendSeparator();
      continue;
    }
    menu.Append(entry.command, wxString::FromUTF8(entry.caption));
    menu.Enable(entry.command, entry.enabled);
  }
  const int chosen = tree_->GetPopupMenuSelectionFromUser(menu, at);
  // A menu closed without a choice gives wxID_NONE and nothing is run.
  if (chosen != wxID_NONE) RunMenuCommand(chosen, item);
}

// Runs a command on the given item. A new script needs no definition, while edit and copy do
// nothing on an item that has none, such as a group.
void CFormulaDialog::RunMenuCommand(int command, int item) {
  const FormulaDefinition* definition = model_.DefinitionOf(item);
  switch (command) {
    case kCmdDelete:
      DeleteAsked(item);  // asks as the toolbar's does
      break;
    case kCmdExport:
      ExportItem(item);
      break;
    case kCmdNew:
      OpenEditor(NewScriptContent());
      break;
    case kCmdEdit:
      if (definition) OpenEditor(EditContent(*definition));
      break;
    case kCmdCopy:
      if (definition) OpenEditor(CopyContent(*definition));
      break;
    default:
      break;
  }
}
