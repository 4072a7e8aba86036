/*
 * Builds and drives a panel for editing a script, with a toolbar and two help panes that open on
 * request. Create has to run before the page can be used: it makes the dock manager, then the
 * toolbar and editor that sit in it, and connects the change handler last. An edit travels from
 * the editor to OnTextChanged, which tells the listeners and takes back the compiled icon. A press
 * of Compile goes out to the listeners, and the outcome is displayed by ShowCompileResult. A null
 * editor_ or tree_ stands for a part that is not there, which the event handlers test for.
 */
#include "qv_orbisk/formula/ui/formula_script_edit_wnd.h"

#include <algorithm>
#include <cctype>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/trim.hpp>

#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/stc/stc.h>
#include <wx/treectrl.h>

#include "kit/wx/aui_docking_pane_manager.h"
#include "kit/wx/command_bars.h"
#include "kit/wx/message_box.h"
#include "kit/wx/resource_bundle.h"
#include "kit/wx/syntax_edit.h"
#include "qv_orbisk/common/ui/auto_font.h"
#include "qv_orbisk/formula/function_catalogue.h"
#include "qv_orbisk/formula/ui/html_edit_wnd.h"
#include "qv_orbisk/session/appearance_manager.h"

namespace {

// The operator buttons of the toolbar and the text each inserts.
struct OperatorButton {
  int command;
  const char* text;
};
// OnCommand searches this table by id. A button whose id is missing here inserts nothing, and its
// event is passed on with Skip.
constexpr OperatorButton kOperators[] = {
    {11004, "<>"}, {12093, "-"},  {12095, "||"}, {12096, "*"},  {12099, "<="},
    {12100, "<"},  {12102, ">="}, {12103, ">"},  {12106, "=="}, {12108, "/"},
    {12115, ":="}, {12116, "&&"}, {12118, "+"},
};

// The context menu's commands: the toolkit's standard editing ids (menu
// ids stop below 0x7FFF).
constexpr int kUndo = wxID_UNDO;
constexpr int kRedo = wxID_REDO;
constexpr int kCut = wxID_CUT;
constexpr int kCopy = wxID_COPY;
constexpr int kPaste = wxID_PASTE;
constexpr int kSelectAll = wxID_SELECTALL;

// The floating size of the Functions and Description panes.
constexpr int kPaneWidth = 200;
constexpr int kPaneHeight = 250;

// White space as the script editor trims it: blanks, tabs and line ends.
const auto kBlank = boost::algorithm::is_any_of(" \t\r\n");
// Leading blanks are kept, so a blank typed at the start of the script counts as a change in
// IsModified, while one typed at the end does not.
std::string TrimEnd(const std::string& text) {
  return boost::algorithm::trim_right_copy_if(text, kBlank);
}
std::string Trim(const std::string& text) { return boost::algorithm::trim_copy_if(text, kBlank); }

// Uses the custom font when a description is set and can be parsed, and otherwise falls through to
// the system's size in fixed width.
wxFont EditorFont() {
  std::string description;
  CAppearanceManagerImpl::instance().GetCustomFont(description);
  CAutoFont custom;
  if (!description.empty() && custom.FromText(description)) return custom.Font();
  // Code reads best in a font of fixed width at the system's size.
  const wxFont gui = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  return wxFont(wxFontInfo(gui.GetFractionalPointSize()).Family(wxFONTFAMILY_TELETYPE));
}

// The Compile button's picture; without a bundle the button shows its label.
void RegisterCompileIcon(kit::CommandBars& bars, int icon) {
  // The bundle is asked for at each registration, since it may be set or dropped while the page
  // lives.
  if (const auto bundle = kit::ResourceBundle::Current())
    bars.Icons().Register(icon, CFormulaScriptEditWnd::kCompileCommand, *bundle);
}

}  // namespace

CFormulaScriptEditWnd::CFormulaScriptEditWnd(std::string initialText)
    : initial_(std::move(initialText)) {}

CFormulaScriptEditWnd::CFormulaScriptEditWnd(wxWindow* parent, std::string initialText,
                                             wxWindowID id)
    : initial_(std::move(initialText)) {
  Create(parent, id);
}

CFormulaScriptEditWnd::~CFormulaScriptEditWnd() {
  // The dock manager has to let go of the panel while it is still a complete window, so this
  // cannot wait for the members' own destruction. panes_ is null when Create was not called or
  // failed.
  if (panes_) panes_->Uninstall();
}

bool CFormulaScriptEditWnd::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                   const wxSize& size) {
  if (!wxPanel::Create(parent, id, pos, size, wxTAB_TRAVERSAL | wxCLIP_CHILDREN)) return false;
  // CommandBars is given the wxAuiManager inside panes_, so panes_ is made first. The members are
  // declared in the same order, which destroys bars_ before the manager it was given.
  panes_ = std::make_unique<kit::AuiDockingPaneManager>();
  panes_->Install(this);
  bars_ = std::make_unique<kit::CommandBars>(panes_->GetAuiManager());
  CreateToolbar();

  editor_ = new kit::SyntaxEdit(this, wxID_ANY);
  editor_->SetTextFont(EditorFont());
  panes_->GetAuiManager().AddPane(editor_, wxAuiPaneInfo().Name("editor").CenterPane());
  ApplyKeywordClasses();

  // The text as it was given, without white space at its ends; loading it
  // is not undoable.
  initial_ = Trim(initial_);
  if (editor_->RowCount() > 0) editor_->SelectAll();
  editor_->InsertText(1, 1, initial_, true);
  editor_->ScrollToRow(1);
  editor_->SetCaret(1, 1);
  // Has to follow the insertion, or the first Undo would take out the script the page was opened
  // with.
  editor_->ClearUndo();
  // Connected after the loading, so that the starting text is not reported as an edit.
  editor_->SetChangeHandler([this] { OnTextChanged(); });

  Bind(wxEVT_TOOL, &CFormulaScriptEditWnd::OnCommand, this);
  Bind(wxEVT_MENU, &CFormulaScriptEditWnd::OnCommand, this);
  Bind(wxEVT_CONTEXT_MENU, &CFormulaScriptEditWnd::OnContextMenu, this);
  Bind(wxEVT_CHAR_HOOK, &CFormulaScriptEditWnd::OnCharHook, this);
  panes_->GetAuiManager().Update();
  return true;
}

void CFormulaScriptEditWnd::SetListener(ScriptEditWndListener* listener) {
  // This also drops listeners added with attach(), so a caller that wants several must call
  // SetListener before attaching the others.
  this->unlink_all();
  if (listener) attach(listener);
}

void CFormulaScriptEditWnd::CreateToolbar() {
  // Operator buttons without a picture show their text in its place.
  wxAuiToolBar* bar = bars_->AddToolBar(kToolbarId, kToolbarResource, "Toolbar");
  RegisterCompileIcon(*bars_, kNotCompiledIcon);
  kit::ToolBarItem compile;
  compile.id = kCompileCommand;
  compile.label = "Compile";
  compile.tip = "Compile";
  compile.text = true;
  // Without a resource bundle there is no toolbar and bar is null; a compile can still be started
  // through RequestCompile.
  if (bar) {
    bars_->AppendButton(kToolbarId, compile);
    bar->SetGripperVisible(false);
    panes_->GetAuiManager().GetPane(bar).Gripper(false);
    // The Functions button stays pressed while its panes are shown.
    if (wxAuiToolBarItem* item = bar->FindTool(kFunctionsCommand)) item->SetKind(wxITEM_CHECK);
  }
  compile_icon_ = kNotCompiledIcon;
}

void CFormulaScriptEditWnd::SetCompileIcon(int icon) {
  // OnTextChanged comes here on every edit; the early return saves registering and redrawing an
  // icon that is already shown.
  if (compile_icon_ == icon) return;
  compile_icon_ = icon;
  if (!bars_) return;
  RegisterCompileIcon(*bars_, icon);
  bars_->RefreshIcons();
}

// The position of a class in scheme.classes decides its style number, counted from 0, so the order
// returned by build_keyword_classes carries through to the styles in the editor.
void CFormulaScriptEditWnd::ApplyKeywordClasses() {
  const std::vector<KeywordClass> classes = build_keyword_classes(get_function_catalogue());
  kit::SyntaxScheme scheme;
  // Words end at blanks and at the script's operator and punctuation marks.
  scheme.separators = " \t:;=+/*-()&|,<>";
  scheme.quote = '\'';
  scheme.quoteColour = 0x000000;
  for (const KeywordClass& keywordClass : classes)
    scheme.classes.push_back({keywordClass.colour, keywordClass.keywords});
  editor_->SetScheme(scheme);
}

std::string CFormulaScriptEditWnd::GetText() const {
  return editor_ ? TrimEnd(editor_->GetText()) : std::string();
}

bool CFormulaScriptEditWnd::IsModified() const { return GetText() != initial_; }

int CFormulaScriptEditWnd::BookmarkedRow() const {
  if (!editor_) return 0;
  const std::vector<int> rows = editor_->Bookmarks();
  return rows.empty() ? 0 : rows.front();
}

void CFormulaScriptEditWnd::OnTextChanged() {
  const std::string text = GetText();
  const bool modified = text != initial_;
  this->for_each(
      [&](ScriptEditWndListener* listener) { listener->OnScriptChanged(text, modified); });
  // Done after the listeners were told, so the page ends up as not compiled whatever they did to
  // the icon meanwhile.
  SetCompileIcon(kNotCompiledIcon);
}

bool CFormulaScriptEditWnd::RequestCompile() {
  // Stays false when no listener is attached. Each answer overwrites the one before, so true
  // followed by false gives false.
  bool compiled = false;
  this->for_each(
      [&](ScriptEditWndListener* listener) { compiled = listener->OnCompileRequested(); });
  return compiled;
}

void CFormulaScriptEditWnd::ShowCompileResult(const std::string& message) {
  if (!editor_) return;
  // Old marks go first, after a success too; ToggleBookmark on a row still marked would switch its
  // mark off.
  editor_->ClearBookmarks();
  SetCompileIcon(message.empty() ? kCompiledIcon : kNotCompiledIcon);
  if (!message.empty()) {
    std::string shown = message;
    if (const ScriptErrorLine line = find_script_error_line(
            message, editor_->RowCount(), [this](int row) { return editor_->GetRowText(row); },
            !GetText().empty());
        line.row > 0) {
      shown = line.message;
      editor_->ToggleBookmark(line.row);
    }
    kit::MessageBox(shown, kit::kErrorCaption, wxOK | wxICON_ERROR, this);
  }
  editor_->Control().Refresh();
  editor_->Control().Update();
}

ScriptErrorLine find_script_error_line(const std::string& message, int rowCount,
                                       const std::function<std::string(int)>& rowText,
                                       bool hasText) {
  // The first "line " followed by digits.
  static constexpr std::string_view kWord = "line ";
  std::size_t digits = std::string::npos;
  for (std::size_t at = message.find(kWord); at != std::string::npos;
       at = message.find(kWord, at + 1)) {
    if (at + kWord.size() < message.size() &&
        std::isdigit(static_cast<unsigned char>(message[at + kWord.size()]))) {
      digits = at + kWord.size();
      break;
    }
  }
  // A rowCount below 1 has to leave here too, because std::clamp requires a lower bound no greater
  // than the upper one.
  if (digits == std::string::npos || rowCount < 1) return {message, 0};
  std::size_t end = digits;
  while (end < message.size() && std::isdigit(static_cast<unsigned char>(message[end]))) ++end;
  // A number beyond any row stands for the last one.
  long long value = 0;
  // Stopping once value exceeds rowCount keeps a long number from overflowing. With 8 rows, "99"
  // stops at 9 and is clamped to 8; "0" becomes row 1.
  for (std::size_t i = digits; i < end && value <= rowCount; ++i)
    value = value * 10 + (message[i] - '0');
  int row = static_cast<int>(std::clamp<long long>(value, 1, rowCount));
  // A script without text has no row to move to, so the mark stays on the row named. Otherwise the
  // search ends at the last row at the latest.
  if (hasText) {
    // The compiler may name the line below the cause; an empty line moves
    // the mark down to the next line with anything on it (white space too).
    std::string text = Trim(rowText(row));
    while (text.empty() && row < rowCount) text = rowText(++row);
  }
  // Replaced by position, so the same digits elsewhere in the message stay as they are.
  std::string shown = message;
  shown.replace(digits, end - digits, std::to_string(row));
  return {shown, row};
}

void CFormulaScriptEditWnd::InsertAtCaret(std::string_view text) {
  if (editor_) editor_->InsertAtCaret(text);
}

void CFormulaScriptEditWnd::OnCommand(wxCommandEvent& event) {
  const int id = event.GetId();
  if (id == kCompileCommand) {
    RequestCompile();
    return;
  }
  if (id == kFunctionsCommand) {
    ShowFunctions(!functions_shown_);
    return;
  }
  for (const OperatorButton& button : kOperators)
    if (button.command == id) {
      InsertAtCaret(button.text);
      return;
    }
  event.Skip();
}

void CFormulaScriptEditWnd::ShowFunctions(bool show) {
  if (show == functions_shown_ || !panes_) return;
  wxAuiManager& aui = panes_->GetAuiManager();
  if (wxAuiToolBar* bar = bars_->GetToolBar(kToolbarId)) {
    // Needed when the panes are opened from code, where no click has toggled the button.
    bar->ToggleTool(kFunctionsCommand, show);
    bar->Refresh();
  }
  if (!show) {
    panes_->DestroyPane(kFunctionsPane);
    panes_->DestroyPane(kDescriptionPane);
    // Cleared together with the panes, since the tree handlers and the accessors take null to mean
    // that the panes are closed.
    tree_ = nullptr;
    description_ = nullptr;
    functions_shown_ = false;
    aui.Update();
    return;
  }
  functions_shown_ = true;
  const kit::PaneRect floating{0, 0, kPaneWidth, kPaneHeight};
  panes_->CreatePane(kFunctionsPane, floating, kit::DockDirection::Bottom);
  panes_->SetTitle(kFunctionsPane, "Functions");
  tree_ = new wxTreeCtrl(
      this, kFunctionsPane, wxDefaultPosition, wxSize(kPaneWidth, kPaneHeight),
      wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE | wxCLIP_CHILDREN);
  panes_->Attach(kFunctionsPane, tree_);
  panes_->CreatePane(kDescriptionPane, floating, kit::DockDirection::Right, kFunctionsPane);
  panes_->SetTitle(kDescriptionPane, "Description");
  description_ = make_html_description(this, kDescriptionPane);
  panes_->Attach(kDescriptionPane, description_);
  // Bound before the tree is filled: FillFunctionsTree selects the first function, and the event
  // this fires makes OnTreeSelection show its description.
  tree_->Bind(wxEVT_TREE_SEL_CHANGED, &CFormulaScriptEditWnd::OnTreeSelection, this);
  tree_->Bind(wxEVT_TREE_ITEM_ACTIVATED, &CFormulaScriptEditWnd::OnTreeActivated, this);
  FillFunctionsTree();
  aui.Update();
}

namespace {
// The data of a function item: its number in the descriptions, from 1.
class DescriptionNumber : public wxTreeItemData {
 public:
  explicit DescriptionNumber(std::size_t number) : number(number) {}
  std::size_t number;
};
}  // namespace

void CFormulaScriptEditWnd::FillFunctionsTree() {
  if (!tree_) return;
  const FunctionCatalogue catalogue = get_function_catalogue();
  tree_->DeleteAllItems();
  // Emptied together with the items, because the number held by an item is only meaningful for the
  // current descriptions_.
  descriptions_.clear();
  descriptions_.reserve(100);
  tree_->Freeze();
  const wxTreeItemId root = tree_->AddRoot(wxString());
  wxTreeItemId first;
  for (const FunctionGroup& group : catalogue) {
    wxTreeItemId groupItem;
    for (const FunctionHelp& function : group.functions) {
      // The group item is made along with its first function, so a group without functions does
      // not appear.
      if (!groupItem.IsOk()) groupItem = tree_->AppendItem(root, wxString::FromUTF8(group.name));
      descriptions_.push_back(function.description);
      // The description was pushed just above, so size() is its number: the first function gets 1
      // and is read back at index 0. The tree owns the data object and deletes it with the item.
      const wxTreeItemId item = tree_->AppendItem(groupItem, wxString::FromUTF8(function.name), -1,
                                                  -1, new DescriptionNumber(descriptions_.size()));
      if (!first.IsOk()) first = item;
    }
  }
  if (first.IsOk()) {
    tree_->EnsureVisible(first);
    tree_->SelectItem(first);
  }
  tree_->Thaw();
  tree_->Update();
}

void CFormulaScriptEditWnd::OnTreeSelection(wxTreeEvent& event) {
  const wxTreeItemId item = event.GetItem();
  if (!tree_ || !description_ || !item.IsOk() || tree_->ItemHasChildren(item)) return;
  const auto* data = dynamic_cast<DescriptionNumber*>(tree_->GetItemData(item));
  if (!data || data->number < 1 || data->number > descriptions_.size()) return;
  description_->SetHtml(descriptions_[data->number - 1]);
}

void CFormulaScriptEditWnd::OnTreeActivated(wxTreeEvent& event) {
  const wxTreeItemId item = event.GetItem();
  if (!editor_ || !tree_ || !item.IsOk() || tree_->ItemHasChildren(item)) return;
  if (!dynamic_cast<DescriptionNumber*>(tree_->GetItemData(item))) return;
  InsertAtCaret(tree_->GetItemText(item).utf8_string());
  // Typing goes on in the script.
  editor_->Control().SetFocus();
}

void CFormulaScriptEditWnd::OnContextMenu(wxContextMenuEvent& event) {
  if (!editor_) return;
  wxMenu menu;
  menu.Append(kUndo, "&Undo\tCtrl+Z")->Enable(editor_->CanUndo());
  menu.Append(kRedo, "&Redo\tCtrl+Y")->Enable(editor_->CanRedo());
  menu.AppendSeparator();
  menu.Append(kCut, "&Cut\tCtrl+X");
  menu.Append(kCopy, "&Copy\tCtrl+C");
  menu.Append(kPaste, "&Paste\tCtrl+V");
  menu.AppendSeparator();
  menu.Append(kSelectAll, "Select A&ll\tCtrl+A");
  // A menu opened from the keyboard may carry wxDefaultPosition, which is not a real point and
  // must not be converted; the menu then opens at the mouse pointer.
  const wxPoint at = event.GetPosition() == wxDefaultPosition ? wxDefaultPosition
                                                              : ScreenToClient(event.GetPosition());
  // The command is carried out here, only while the editor has the focus.
  shown_menu_ = &menu;
  // Blocks until the menu closes and returns the chosen id instead of sending a command event.
  // menu is a local, so shown_menu_ is cleared right afterwards.
  const int chosen = GetPopupMenuSelectionFromUser(menu, at);
  shown_menu_ = nullptr;
  if (chosen != wxID_NONE && editor_->HasEditFocus()) RunEditCommand(chosen);
}

// The result tells OnCharHook whether the key is used up. With nothing to undo, Ctrl+Z yields
// false and travels on; Cut, Copy and Paste report true even when they had nothing to act on.
bool CFormulaScriptEditWnd::RunEditCommand(int command) {
  switch (command) {
    case kUndo:
      if (!editor_->CanUndo()) return false;
      editor_->Undo();
      Refresh();
      return true;
    case kRedo:
      if (!editor_->CanRedo()) return false;
      editor_->Redo();
      Refresh();
      return true;
    case kCut:
      editor_->Cut();
      return true;
    case kCopy:
      editor_->Copy();
      return true;
    case kPaste:
      editor_->Paste();
      return true;
    case kSelectAll:
      editor_->SelectAll();
      return true;
    default:
      return false;
  }
}

void CFormulaScriptEditWnd::OnCharHook(wxKeyEvent& event) {
  if (!editor_ || !editor_->HasEditFocus()) {
    event.Skip();
    return;
  }
  const int key = event.GetKeyCode();
  // Tab, Enter, Escape and the arrows are the editor's, not the dialog's:
  // the editor carries them out here, before the host sees them.
  if (!event.HasAnyModifiers() || (key == WXK_TAB && event.GetModifiers() == wxMOD_SHIFT)) {
    // With Shift held only Tab is taken, so Shift with an arrow goes on to the control, which can
    // extend the selection.
    int command = 0;
    switch (key) {
      case WXK_TAB:
        command = event.ShiftDown() ? wxSTC_CMD_BACKTAB : wxSTC_CMD_TAB;
        break;
      case WXK_RETURN:
      case WXK_NUMPAD_ENTER:
        command = wxSTC_CMD_NEWLINE;
        break;
      case WXK_ESCAPE:
        command = wxSTC_CMD_CANCEL;
        break;
      case WXK_LEFT:
        command = wxSTC_CMD_CHARLEFT;
        break;
      case WXK_RIGHT:
        command = wxSTC_CMD_CHARRIGHT;
        break;
      case WXK_UP:
        command = wxSTC_CMD_LINEUP;
        break;
      case WXK_DOWN:
        command = wxSTC_CMD_LINEDOWN;
        break;
      default:
        break;
    }
    if (command) {
      // Returning without Skip ends the handling of the key, so it does not act a second time in
      // the control.
      editor_->Control().CmdKeyExecute(command);
      return;
    }
  }
  // Tested for equality, so a combination such as Ctrl+Shift+Z is not taken here.
  if (event.GetModifiers() == wxMOD_CONTROL) {
    int command = 0;
    switch (key) {
      case 'A':
        command = kSelectAll;
        break;
      case 'C':
        command = kCopy;
        break;
      case 'V':
        command = kPaste;
        break;
      case 'X':
        command = kCut;
        break;
      case 'Y':
        command = kRedo;
        break;
      case 'Z':
        command = kUndo;
        break;
      default:
        break;
    }
    if (command && RunEditCommand(command)) return;
  }
  event.Skip();
}
