// The script code pane on the display: the text it starts with, what it
// tells its listener, the error-line mark after a compile, the colouring by
// keyword class, and the Functions panes.

#include <gtest/gtest.h>
#include <wx/aui/auibar.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stc/stc.h>
#include <wx/timer.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <chrono>
#include <string>
#include <vector>

#include "kit/wx/command_bars.h"
#include "kit/wx/message_box.h"
#include "kit/wx/resource_bundle.h"
#include "kit/wx/syntax_edit.h"
#include "qv_orbisk/formula/function_catalogue.h"
#include "qv_orbisk/formula/ui/formula_script_edit_wnd.h"
#include "qv_orbisk/formula/ui/html_edit_wnd.h"
#include "qv_orbisk/formula/ui/script_editor_fixture.h"
#include "testing/gui/gui_harness.h"

using namespace std::chrono_literals;
using qv::testing::gui::RunUntil;

namespace {

// Records what the pane tells its listener: the number of compile requests and each reported
// change in order. It does not call ShowCompileResult; the tests do that themselves.
struct Panel : ScriptEditWndListener {
  bool OnCompileRequested() override {
    ++compiles;
    return compileResult;
  }
  void OnScriptChanged(const std::string& text, bool modified) override {
    changes.push_back({text, modified});
  }
  int compiles = 0;
  bool compileResult = true;
  std::vector<std::pair<std::string, bool>> changes;
};

class ScriptEditWndTest : public ::testing::Test {
 protected:
  // The toolbar is built from the resource bundle, so the resources have to be in place before the
  // first pane is made.
  static void SetUpTestSuite() { script_editor_test::UseBuiltResources(); }
  static void TearDownTestSuite() { script_editor_test::DropBuiltResources(); }
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "script", wxPoint(40, 40), wxSize(640, 420));
    frame_->SetSizer(new wxBoxSizer(wxVERTICAL));
    frame_->Show();
  }
  void TearDown() override {
    // Destroy only schedules a top-level window for deletion. Flush follows while panel_, to which
    // the pane is still linked, exists.
    frame_->Destroy();
    qv::testing::gui::Flush();
  }
  // The pane becomes a child of the frame, which deletes it. The listener is attached last, so
  // panel_ records what happens after Make returns.
  CFormulaScriptEditWnd* Make(const std::string& text) {
    auto* pane = new CFormulaScriptEditWnd(text);
    EXPECT_TRUE(pane->Create(frame_, 12010));
    frame_->GetSizer()->Add(pane, 1, wxEXPAND);
    frame_->Layout();
    pane->SetListener(&panel_);
    return pane;
  }
  wxFrame* frame_ = nullptr;
  Panel panel_;
};

TEST_F(ScriptEditWndTest, TheTextStartsTrimmedAtItsFirstRowWithNothingToUndo) {
  // White space before MID and after the last semicolon goes, but the empty row between the two
  // statements stays, which makes three rows.
  CFormulaScriptEditWnd* pane = Make("\n \n\tMID: (HIGH+LOW)/2;\n\nMA5: MA(C,5);  \n\n ");
  kit::SyntaxEdit& editor = pane->Editor();
  EXPECT_EQ(editor.GetText(), "MID: (HIGH+LOW)/2;\n\nMA5: MA(C,5);");
  EXPECT_EQ(pane->InitialText(), "MID: (HIGH+LOW)/2;\n\nMA5: MA(C,5);");
  EXPECT_EQ(editor.RowCount(), 3);
  EXPECT_EQ(editor.CaretRow(), 1);
  EXPECT_EQ(editor.CaretColumn(), 1);
  EXPECT_EQ(editor.FirstVisibleRow(), 1);
  EXPECT_FALSE(editor.CanUndo()) << "loading the text is not undoable";
  EXPECT_FALSE(pane->IsModified());
  EXPECT_EQ(pane->CompileIcon(), CFormulaScriptEditWnd::kNotCompiledIcon);
  EXPECT_TRUE(panel_.changes.empty()) << "loading is no change";

  // A blank after the end is no change; a letter is, and undoing it is not.
  editor.InsertText(3, 14, " ");
  // Row 3 has 13 characters, so column 14 is just past its end. The listener is still called, but
  // with the trimmed text, which equals the initial one.
  ASSERT_EQ(panel_.changes.size(), 1u);
  EXPECT_EQ(panel_.changes.back(), std::make_pair(pane->InitialText(), false));
  editor.InsertText(1, 1, "X");
  EXPECT_EQ(panel_.changes.back(), std::make_pair("X" + pane->InitialText(), true));
  EXPECT_TRUE(editor.CanUndo());
  editor.Undo();
  EXPECT_EQ(panel_.changes.back().second, false);
  EXPECT_EQ(editor.GetRowText(1), "MID: (HIGH+LOW)/2;");
}

TEST_F(ScriptEditWndTest, AnOperatorGoesInAtTheCaretAndAChangeUndoesTheCompiledIcon) {
  CFormulaScriptEditWnd* pane = Make("A:=C;");
  // Reads the icon from the toolbar's side, while CompileIcon gives the pane's own field; checking
  // both shows that they move together.
  const auto shownIcon = [&] {
    return pane->Bars()->Icons().IconOf(CFormulaScriptEditWnd::kCompileCommand);
  };
  EXPECT_EQ(shownIcon(), CFormulaScriptEditWnd::kNotCompiledIcon);
  pane->ShowCompileResult("");
  EXPECT_EQ(pane->CompileIcon(), CFormulaScriptEditWnd::kCompiledIcon);
  EXPECT_EQ(shownIcon(), CFormulaScriptEditWnd::kCompiledIcon) << "the button shows it";
  // Column 4 lies between ":=" and "C". The inserted "+" moves the caret to 5, and the edit passes
  // through the change handler, which resets the icon.
  pane->Editor().SetCaret(1, 4);
  ASSERT_TRUE(pane->Bars()->ClickButton(12118));  // "+" of the toolbar
  EXPECT_EQ(pane->GetText(), "A:=+C;");
  EXPECT_EQ(pane->Editor().CaretColumn(), 5);
  EXPECT_EQ(pane->CompileIcon(), CFormulaScriptEditWnd::kNotCompiledIcon);
  EXPECT_EQ(shownIcon(), CFormulaScriptEditWnd::kNotCompiledIcon);

  // A selection stays and is not replaced (the caret at its start).
  pane->Editor().Control().SetCurrentPos(0);
  // Anchor 1 and caret 0 select the "A" backwards, so the text goes in before it and the "A"
  // survives.
  pane->Editor().Control().SetAnchor(1);
  pane->InsertAtCaret("&&");
  EXPECT_EQ(pane->GetText(), "&&A:=+C;");
  EXPECT_TRUE(pane->Editor().HasSelection());

  // The click runs through OnCommand and RequestCompile to the listener, which counts it.
  ASSERT_TRUE(pane->Bars()->ClickButton(CFormulaScriptEditWnd::kCompileCommand));
  EXPECT_EQ(panel_.compiles, 1);
  EXPECT_EQ(pane->Bars()->GetButtonText(CFormulaScriptEditWnd::kCompileCommand), "Compile");
}

// The script of the error cases: row 4 empty, row 5 blanks only.
const char* const kScript = "A:=1;\nB:=2;\nC:=3;\n\n   \nD:=MA(C,14);\n\nE:=5;";

TEST_F(ScriptEditWndTest, AnErrorMarksTheFirstLineWithTextFromTheOneNamedAndSaysSo) {
  struct Case {
    const char* message;
    const char* shown;
    int row;
  };
  const Case cases[] = {
      // The number is replaced where it stands, not where its digits last occur.
      {"Error at line 3 near MA(13)", "Error at line 3 near MA(13)", 3},
      {"line 4: syntax error near MA(14)", "line 5: syntax error near MA(14)", 5},
      {"Error when compile: \nReason: syntax error. when parsing to line 7 (7)",
       "Error when compile: \nReason: syntax error. when parsing to line 8 (7)", 8},
      {"line 99 past the end", "line 8 past the end", 8},
      {"Reason: no line named", "Reason: no line named", 0},
      {"baseline 2 is not a line", "baseline 2 is not a line", 2},
  };
  CFormulaScriptEditWnd* pane = Make(kScript);
  // One pane goes through all the cases, so a mark left over from the case before would show up in
  // the row or in the count of bookmarks.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Made anew for each case, so that Shown() holds the one box of this compile.
    kit::ScopedMessageBoxCapture boxes(wxID_OK);
    pane->ShowCompileResult(c.message);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, c.shown);
    EXPECT_EQ(boxes.Shown()[0].caption, "Error");
    EXPECT_TRUE(boxes.Shown()[0].style & wxICON_ERROR);
    EXPECT_EQ(pane->BookmarkedRow(), c.row);
    EXPECT_LE(pane->Editor().Bookmarks().size(), 1u) << "one mark, of the last compile";
    EXPECT_EQ(pane->CompileIcon(), CFormulaScriptEditWnd::kNotCompiledIcon);
  }
  kit::ScopedMessageBoxCapture boxes(wxID_OK);
  pane->ShowCompileResult("");
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_TRUE(pane->Editor().Bookmarks().empty()) << "a success leaves no mark";
  EXPECT_EQ(pane->CompileIcon(), CFormulaScriptEditWnd::kCompiledIcon);
}

TEST_F(ScriptEditWndTest, WithoutTheResourceBundleThePaneStillEditsAndCompiles) {
  const auto bundle = kit::ResourceBundle::Current();
  // Taken away only while the pane is built, which leaves it without a toolbar. This test uses no
  // ASSERT, since an early return could leave the bundle unset for later tests.
  kit::ResourceBundle::SetCurrent(nullptr);
  CFormulaScriptEditWnd* pane = Make("A:=1;");
  kit::ResourceBundle::SetCurrent(bundle);
  EXPECT_EQ(pane->Bars()->GetToolBar(CFormulaScriptEditWnd::kToolbarId), nullptr);
  EXPECT_EQ(pane->GetText(), "A:=1;");
  kit::ScopedMessageBoxCapture boxes(wxID_OK);
  // The icon is looked up in the bundle when it changes. The failure leaves the icon as it was;
  // the success after it is the call that registers a new one without a bundle.
  kit::ResourceBundle::SetCurrent(nullptr);
  pane->ShowCompileResult("line 1: syntax error");
  pane->ShowCompileResult("");
  kit::ResourceBundle::SetCurrent(bundle);
  EXPECT_EQ(pane->CompileIcon(), CFormulaScriptEditWnd::kCompiledIcon);
  EXPECT_EQ(boxes.Shown().size(), 1u);
}

TEST_F(ScriptEditWndTest, AnEmptyScriptsErrorMarksTheLineNamed) {
  // The text is trimmed to nothing, so the search for a row with text is skipped and row 1 keeps
  // the mark.
  CFormulaScriptEditWnd* pane = Make("  \n\n");
  kit::ScopedMessageBoxCapture boxes(wxID_OK);
  pane->ShowCompileResult("syntax error at line 1");
  EXPECT_EQ(pane->BookmarkedRow(), 1);
  EXPECT_EQ(boxes.Shown().at(0).text, "syntax error at line 1");
}

TEST_F(ScriptEditWndTest, KeywordsTakeTheColourOfTheirClass) {
  CFormulaScriptEditWnd* pane = Make("MID: (HIGH+LOW)/2, COLORRED;\nX:=MA(CLOSE,5)+LENGTH; 'HIGH'");
  kit::SyntaxEdit& editor = pane->Editor();
  const std::vector<KeywordClass> classes = build_keyword_classes(get_function_catalogue());
  ASSERT_EQ(classes.size(), 4u);
  // Turns an index into build_keyword_classes, counted from 0, into the editor's style number.
  const auto styleOf = [](int groupType) { return kit::SyntaxClassStyle(groupType); };
  struct Token {
    int row, column;
    int style;
    const char* what;
  };
  // Rows and columns count from 1. In row 1, HIGH covers columns 7 to 10 and LOW starts at 12; in
  // row 2 the opening quote is at 24, so column 26 is the "I" of the quoted HIGH.
  const Token tokens[] = {
      {1, 1, kit::kSyntaxPlainStyle, "MID, a name of the script's own"},
      {1, 7, styleOf(1), "HIGH, price data"},
      {1, 10, styleOf(1), "the end of HIGH"},
      {1, 12, styleOf(1), "LOW"},
      {1, 20, styleOf(3), "COLORRED, an attribute word"},
      {2, 4, styleOf(2), "MA, a function"},
      {2, 7, styleOf(1), "CLOSE"},
      {2, 16, kit::kSyntaxPlainStyle, "LENGTH is no keyword"},
      {2, 24, kit::kSyntaxQuoteStyle, "the opening quote"},
      {2, 26, kit::kSyntaxQuoteStyle, "HIGH in quotes is text"},
  };
  for (const Token& t : tokens) EXPECT_EQ(editor.StyleAt(t.row, t.column), t.style) << t.what;
  for (std::size_t i = 0; i < classes.size(); ++i)
    EXPECT_EQ(editor.StyleColour(kit::SyntaxClassStyle(i)), classes[i].colour) << classes[i].name;

  // A keystroke restyles its line: HIGH becomes HIGHS, a plain name.
  editor.InsertText(1, 11, "S");
  // The new letter goes in right after HIGH, so LOW moves from column 12 to 13 and is checked
  // there.
  EXPECT_EQ(editor.StyleAt(1, 7), kit::kSyntaxPlainStyle);
  EXPECT_EQ(editor.StyleAt(1, 13), styleOf(1)) << "LOW stays";
}

TEST_F(ScriptEditWndTest, TheFunctionsTreeShowsEachDescriptionAndPutsItsNameAtTheCaret) {
  CFormulaScriptEditWnd* pane = Make("MID: (HIGH+LOW)/2, COLORRED;\nX:=MA(CLOSE,14); 'text'\nA:=;");
  wxAuiToolBar* bar = pane->Bars()->GetToolBar(CFormulaScriptEditWnd::kToolbarId);
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->GetToolToggled(CFormulaScriptEditWnd::kFunctionsCommand));
  pane->ShowFunctions(true);
  EXPECT_TRUE(bar->GetToolToggled(CFormulaScriptEditWnd::kFunctionsCommand)) << "shown pressed";
  wxTreeCtrl* tree = pane->FunctionsTree();
  ASSERT_NE(tree, nullptr);
  ASSERT_NE(pane->DescriptionWindow(), nullptr);
  const FunctionCatalogue& catalogue = get_function_catalogue();
  ASSERT_FALSE(catalogue.empty());
  // The first function is selected and described.
  const wxTreeItemId selected = tree->GetSelection();
  // Nothing was clicked: the selection comes from FillFunctionsTree while the panes are being
  // opened.
  ASSERT_TRUE(selected.IsOk());
  EXPECT_EQ(tree->GetItemText(selected).utf8_string(), catalogue[0].functions[0].name);
  EXPECT_EQ(tree->GetItemText(tree->GetItemParent(selected)).utf8_string(), catalogue[0].name);
  wxWindow* view = pane->DescriptionWindow()->View().Window();
  ASSERT_NE(view, nullptr);
  std::size_t groups = 0;
  wxTreeItemIdValue cookie;
  for (auto item = tree->GetFirstChild(tree->GetRootItem(), cookie); item.IsOk();
       item = tree->GetNextChild(tree->GetRootItem(), cookie))
    ++groups;
  // Groups without functions are left out of the tree, so equal counts also mean that every group
  // in the catalogue has one.
  EXPECT_EQ(groups, catalogue.size());

  const std::string& help = catalogue[0].functions[0].description;
  // The view reports its content some time after SetHtml, so the test keeps polling for up to 20
  // seconds and looks for the first 12 characters of the description.
  EXPECT_TRUE(RunUntil(
      [&] {
        return pane->DescriptionWindow()->View().LastReported().find(help.substr(0, 12)) !=
               std::string::npos;
      },
      20s))
      << "the first function's description is shown";
  EXPECT_FALSE(qv::testing::gui::SaveScreenshot(*frame_, "script_code_pane").empty());

  // Row 3 is "A:=;", so column 4 puts the name between ":=" and the semicolon.
  pane->Editor().SetCaret(3, 4);
  wxTreeEvent activate(wxEVT_TREE_ITEM_ACTIVATED, tree, selected);
  tree->GetEventHandler()->ProcessEvent(activate);
  EXPECT_EQ(pane->Editor().GetRowText(3), "A:=" + catalogue[0].functions[0].name + ";");
  // A group inserts nothing.
  wxTreeEvent group(wxEVT_TREE_ITEM_ACTIVATED, tree, tree->GetItemParent(selected));
  // The group item has children, so OnTreeActivated returns before it inserts; the row must equal
  // the one checked above.
  tree->GetEventHandler()->ProcessEvent(group);
  EXPECT_EQ(pane->Editor().GetRowText(3), "A:=" + catalogue[0].functions[0].name + ";");

  // OnCommand asks for the opposite of the current state, so this click closes the panes that were
  // opened from code.
  ASSERT_TRUE(pane->Bars()->ClickButton(CFormulaScriptEditWnd::kFunctionsCommand));
  EXPECT_FALSE(pane->FunctionsShown());
  EXPECT_EQ(pane->FunctionsTree(), nullptr);
  EXPECT_FALSE(bar->GetToolToggled(CFormulaScriptEditWnd::kFunctionsCommand));
}

TEST_F(ScriptEditWndTest, TabEnterAndEscapeStayInTheEditorAndCtrlZUndoes) {
  CFormulaScriptEditWnd* pane = Make("A:=1;");
  // What the host window (the dialog of the task panel) would act on.
  std::vector<int> hostKeys;
  // A char hook event climbs from the focused control to its parents, so the frame sees just the
  // keys that the pane passed on with Skip.
  frame_->Bind(wxEVT_CHAR_HOOK, [&](wxKeyEvent& event) {
    hostKeys.push_back(event.GetKeyCode());
    event.Skip();
  });
  ASSERT_TRUE(qv::testing::gui::ShowAndWait(*frame_));
  qv::testing::gui::KeyboardFocus focus(pane->Editor().Control());
  if (!focus.Ok()) GTEST_SKIP() << "no keyboard focus on this display";
  // Column 6 is behind the five characters of the script, so Enter opens a second row, Tab indents
  // it and "b" follows. Escape leaves the text as it is.
  pane->Editor().SetCaret(1, 6);
  wxUIActionSimulator keys;
  keys.Char(WXK_RETURN);
  keys.Char(WXK_TAB);
  keys.Char(WXK_ESCAPE);
  keys.Char('b');
  EXPECT_TRUE(RunUntil([&] { return pane->GetText() == "A:=1;\n\tb"; }, 5s)) << pane->GetText();
  // Key codes of letters are upper case here, although a small "b" was typed.
  EXPECT_EQ(hostKeys, (std::vector<int>{'B'})) << "only the letter goes on to the host";
  EXPECT_TRUE(pane->IsModified());
  // Ctrl+Z takes the edits back one by one, to the text it started with.
  for (int i = 0; i < 3; ++i) keys.Char('z', wxMOD_CONTROL);
  // Three undos match the three edits: the line break, the tab and the letter.
  EXPECT_TRUE(RunUntil([&] { return !pane->IsModified(); }, 5s)) << pane->GetText();
  EXPECT_FALSE(pane->Editor().CanUndo());
  EXPECT_EQ(panel_.changes.back(), std::make_pair(std::string("A:=1;"), false));
}

TEST_F(ScriptEditWndTest, ARightClickInTheEditorShowsTheEditMenuWithUndoOnlyWhenThereIsSomething) {
  CFormulaScriptEditWnd* pane = Make("A:=1;");
  ASSERT_TRUE(qv::testing::gui::ShowAndWait(*frame_));
  wxStyledTextCtrl& ctrl = pane->Editor().Control();
  // Reads the menu once it is on the screen, then closes it as Escape does.
  const auto rightClick = [&] {
    std::vector<std::pair<std::string, bool>> entries;
    wxTimer timer;
    const auto limit = std::chrono::steady_clock::now() + 10s;
    // The menu runs its own event loop inside ProcessEvent below, so the timer is what can reach
    // it while it is open. Until shown_menu_ is set there is nothing to read yet.
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      wxMenu* menu = pane->ShownContextMenu();
      if (!menu) return;
      // Waits until the menu has a place on the screen. After ten seconds it is read and closed
      // anyway, so that the test does not hang.
      if (kit::ShownMenuScreenRect(*menu).IsEmpty() && std::chrono::steady_clock::now() < limit)
        return;
      for (const wxMenuItem* item : menu->GetMenuItems())
        if (!item->IsSeparator())
          entries.emplace_back(item->GetItemLabel().utf8_string(), item->IsEnabled());
      // Stopped before the menu closes, so that the handler does not add the entries a second
      // time.
      timer.Stop();
      kit::CloseShownMenu(*menu);
    });
    timer.Start(20);
    // Context menu events carry screen coordinates, which OnContextMenu turns back into the pane's
    // own. The event is sent to the control and climbs to the pane.
    wxContextMenuEvent click(wxEVT_CONTEXT_MENU, ctrl.GetId(), ctrl.ClientToScreen(wxPoint(30, 8)));
    click.SetEventObject(&ctrl);
    ctrl.GetEventHandler()->ProcessEvent(click);  // back once the menu closed
    return entries;
  };
  using Entries = std::vector<std::pair<std::string, bool>>;
  // The text was only just loaded, so there is nothing to undo or redo; the other commands are
  // enabled without a condition.
  EXPECT_EQ(rightClick(), (Entries{{"&Undo\tCtrl+Z", false},
                                   {"&Redo\tCtrl+Y", false},
                                   {"&Cut\tCtrl+X", true},
                                   {"&Copy\tCtrl+C", true},
                                   {"&Paste\tCtrl+V", true},
                                   {"Select A&ll\tCtrl+A", true}}));
  pane->Editor().InsertText(1, 1, "B");
  const Entries afterEdit = rightClick();
  ASSERT_EQ(afterEdit.size(), 6u);
  EXPECT_TRUE(afterEdit[0].second) << "an edit can be undone";
  EXPECT_FALSE(afterEdit[1].second);
  // A menu closed without a choice returns wxID_NONE, so no edit command runs.
  EXPECT_EQ(pane->GetText(), "BA:=1;") << "closing the menu changes nothing";
}

}  // namespace
