// The "Script" page of the script editor: the script text in a colouring
// editor, a toolbar of operator buttons and "Compile", and on request the
// "Functions" tree of the function catalogue with the "Description" of the
// selected function docked below. The page tells its listeners every change
// of the text and every press of "Compile", and shows what a compile
// returned: the Compile button's icon, a bookmark on the line of a syntax
// error and an "Error" box.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <wx/panel.h>

#include "qv_orbisk/common/link_object_container.h"

class wxTreeCtrl;
class wxTreeEvent;
class wxAuiToolBar;
class wxMenu;
class CQvHtmlEditWnd;
namespace kit {
class AuiDockingPaneManager;
class CommandBars;
class SyntaxEdit;
}  // namespace kit

// Implemented by the task panel.
class ScriptEditWndListener : public LinkableObject<0> {
 public:
  virtual ~ScriptEditWndListener() = default;
  // Compiles the script now (and calls ShowCompileResult); true on success.
  virtual bool OnCompileRequested() = 0;
  // The current text, trailing white space removed, and whether it differs
  // from the text the page was created with.
  virtual void OnScriptChanged(const std::string& text, bool modified) = 0;
};

// Where a compile message's "line N" puts the error mark: N, or the first
// row from N on with anything on it when row N is empty (rows past the last
// stand for the last), and the message naming that row in place of N. Row 0
// and the message as it is when it names no line.
struct ScriptErrorLine {
  std::string message;
  int row = 0;
};
ScriptErrorLine find_script_error_line(const std::string& message, int rowCount,
                                       const std::function<std::string(int)>& rowText,
                                       bool hasText);

class CFormulaScriptEditWnd : public wxPanel, public SubjectSourceImpl<ScriptEditWndListener> {
 public:
  // Commands of the page.
  static constexpr int kCompileCommand = 12113;
  static constexpr int kFunctionsCommand = 12104;
  // Identifiers of its parts.
  static constexpr int kToolbarResource = 10071;
  static constexpr int kToolbarId = 10071;
  static constexpr int kFunctionsPane = 12006;
  static constexpr int kDescriptionPane = 12007;
  // The Compile button's icons: not compiled, changed since or failed; and
  // the last compile succeeded.
  static constexpr int kNotCompiledIcon = 10155;
  static constexpr int kCompiledIcon = 10154;

  // The text the page starts with; trimmed of white space at both ends when
  // the window is made, and the reference of the modified flag.
  explicit CFormulaScriptEditWnd(std::string initialText = {});
  CFormulaScriptEditWnd(wxWindow* parent, std::string initialText, wxWindowID id = wxID_ANY);
  ~CFormulaScriptEditWnd() override;

  // Makes the window as a child of `parent`: toolbar, editor with the text
  // at row 1, column 1, the caret there and nothing to undo.
  bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize);

  // The one listener of the task panel: any listener attached before leaves
  // (null: none). Further listeners attach with attach().
  void SetListener(ScriptEditWndListener* listener);

  // What a compile returned: empty for success (the success icon), else the
  // message, its "line N" moved to the first line with text from N on, that
  // line bookmarked and the message shown in an "Error" box.
  void ShowCompileResult(const std::string& message);

  // The editor's text with trailing white space removed.
  std::string GetText() const;
  bool IsModified() const;
  const std::string& InitialText() const { return initial_; }
  // The icon the Compile button shows now.
  int CompileIcon() const { return compile_icon_; }
  // The row (from 1) carrying the error bookmark, 0 for none.
  int BookmarkedRow() const;

  // Presses Compile: every listener's OnCompileRequested in order; true
  // when the last one asked reported success.
  bool RequestCompile();
  // Inserts text at the caret (a selection is not replaced).
  void InsertAtCaret(std::string_view text);

  // The Functions and Description panes.
  void ShowFunctions(bool show);
  bool FunctionsShown() const { return functions_shown_; }
  wxTreeCtrl* FunctionsTree() const { return tree_; }
  CQvHtmlEditWnd* DescriptionWindow() const { return description_; }

  kit::SyntaxEdit& Editor() const { return *editor_; }
  // The right click's menu while it is shown, else null.
  wxMenu* ShownContextMenu() const { return shown_menu_; }
  kit::CommandBars* Bars() const { return bars_.get(); }

 private:
  void CreateToolbar();
  void ApplyKeywordClasses();
  void OnTextChanged();
  void SetCompileIcon(int icon);
  void OnCommand(wxCommandEvent& event);
  void FillFunctionsTree();
  void OnTreeSelection(wxTreeEvent& event);
  void OnTreeActivated(wxTreeEvent& event);
  void OnContextMenu(wxContextMenuEvent& event);
  void OnCharHook(wxKeyEvent& event);
  // Carries out a command of the context menu; false for another one.
  bool RunEditCommand(int command);

  std::string initial_;
  int compile_icon_ = kNotCompiledIcon;
  bool functions_shown_ = false;
  std::vector<std::string> descriptions_;
  kit::SyntaxEdit* editor_ = nullptr;
  wxPanel* dock_host_ = nullptr;
  std::unique_ptr<kit::AuiDockingPaneManager> panes_;
  std::unique_ptr<kit::CommandBars> bars_;
  wxTreeCtrl* tree_ = nullptr;
  CQvHtmlEditWnd* description_ = nullptr;
  wxMenu* shown_menu_ = nullptr;
};
