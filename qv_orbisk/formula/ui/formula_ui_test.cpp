// The formula manager's windows on the display: the description view's
// reports and its toolbar, the formula dialog's delete and import boxes, and
// the export dialog's outcomes.

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kit/wx/message_box.h"
#include "kit/wx/profile_store.h"
#include "kit/wx/syntax_edit.h"
#include "kit/wx/web_view.h"
#include "qv_orbisk/common/ui/input_box.h"
#include "qv_orbisk/formula/custom_script_store.h"
#include "qv_orbisk/formula/ui/fml_export_dlg.h"
#include "qv_orbisk/formula/ui/formula_dialog.h"
#include "qv_orbisk/formula/ui/formula_script_task_panel.h"
#include "qv_orbisk/formula/ui/html_edit_wnd.h"
#include "qv_orbisk/formula/ui/script_editor_fixture.h"
#include "testing/gui/gui_harness.h"
#include "testing/temp_folder.h"

using namespace std::chrono_literals;
using qv::testing::gui::RunUntil;
namespace gui = qv::testing::gui;
using namespace formula_editor;

namespace {

// Keeps each report in the order it came, so a test can ask about earlier ones as well as the
// last.
struct Reports : HtmlEditWndListener {
  void OnHtmlChanged(const std::string& html, bool modified) override {
    seen.push_back({html, modified});
  }
  // Looks through all reports so far and minds letter case, which is how "First" and "FIRST" are
  // told apart.
  bool Saw(const std::string& part) const {
    for (const auto& [html, modified] : seen)
      if (html.find(part) != std::string::npos) return true;
    return false;
  }
  // Gives the flag of the first report that holds `part`, not of the latest; false also when there
  // is none.
  bool ModifiedWith(const std::string& part) const {
    for (const auto& [html, modified] : seen)
      if (html.find(part) != std::string::npos) return modified;
    return false;
  }
  std::vector<std::pair<std::string, bool>> seen;
};

class HtmlEditWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "html", wxPoint(40, 40), wxSize(520, 320));
    frame_->SetSizer(new wxBoxSizer(wxVERTICAL));
    frame_->Show();
  }
  void TearDown() override { frame_->Destroy(); }
  // The listener is attached before a test sets a text, so the report of the first text isn't
  // missed. The frame owns the window.
  CQvHtmlEditWnd* Make(bool editable) {
    auto* window = new CQvHtmlEditWnd(editable);
    EXPECT_TRUE(window->Create(frame_, 12026));
    frame_->GetSizer()->Add(window, 1, wxEXPAND);
    frame_->Layout();
    window->attach(&reports_);
    return window;
  }
  wxFrame* frame_ = nullptr;
  Reports reports_;
};

TEST_F(HtmlEditWndTest, ReportsKeepTheFirstTextAsReferenceAndFollowTheOrderOfTexts) {
  CQvHtmlEditWnd* window = Make(false);
  EXPECT_EQ(window->Toolbar(), nullptr);
  // Without a toolbar the view is the sizer's only item, so it must take the whole client area.
  EXPECT_EQ(window->View().Window()->GetSize(), window->GetClientSize()) << "the view fills it";
  window->SetHtml("<p>First</p>");
  // SetHtml() only posts the text and the page loads later, so the test runs the event loop until
  // the report comes or 20 seconds pass.
  ASSERT_TRUE(RunUntil([&] { return reports_.Saw("First"); }, 20s));
  EXPECT_FALSE(reports_.ModifiedWith("First")) << "the first report is never modified";
  // Two texts in a row end with the second; a change of letter case is a change.
  window->SetHtml("<p>middle</p>");
  // Posted right behind the other text; only this one is waited for, as the first may be replaced
  // before it is reported.
  window->SetHtml("<p>FIRST</p>");
  ASSERT_TRUE(RunUntil([&] { return reports_.Saw("FIRST"); }, 20s));
  EXPECT_TRUE(reports_.ModifiedWith("FIRST"));
  window->SetHtml("");
  // The page never reports an empty string: a cleared document comes back as bare markup. The last
  // report is compared, since older ones stay in the list.
  ASSERT_TRUE(RunUntil(
      [&] { return reports_.seen.back().first == "<html><head></head><body></body></html>"; }, 20s))
      << reports_.seen.back().first;
  EXPECT_FALSE(window->View().Web().DesignMode());
}

// Judge() needs no window, so the view is never created here.
TEST(HtmlReferenceTextTest, ShortTextsWithoutMarkupAreEmptyAndNeverTheReference) {
  CQvHtmlEditView view(false);
  // "ab" has no "<" in front and fewer than three characters, so it becomes empty. An empty text
  // can't become the reference, which the next check confirms.
  EXPECT_EQ(view.Judge("ab"), (std::pair<std::string, bool>{"", false}));
  EXPECT_EQ(view.ReferenceText(), "");
  // The three bytes of the byte-order mark are cut off, and the rest, as the first text with
  // content, becomes the reference.
  EXPECT_EQ(view.Judge("\xEF\xBB\xBF<p>x</p>"), (std::pair<std::string, bool>{"<p>x</p>", false}));
  EXPECT_EQ(view.Judge("<p>x</p>"), (std::pair<std::string, bool>{"<p>x</p>", false}));
  // The reference is still "<p>x</p>", so a difference of letter case alone counts as modified.
  EXPECT_EQ(view.Judge("<p>X</p>"), (std::pair<std::string, bool>{"<p>X</p>", true}));
}

TEST_F(HtmlEditWndTest, BoldFromItsButtonShowsTheButtonOn) {
  CQvHtmlEditWnd* window = Make(true);
  ASSERT_NE(window->Toolbar(), nullptr);
  window->SetHtml("<p>words to make bold</p>");
  ASSERT_TRUE(RunUntil([&] { return reports_.Saw("words to make bold"); }, 20s));
  // Bold acts on the selection, so the words must be selected for the tag to go around them.
  window->View().Execute(57642);  // Select All
  // Sent as an event from the toolbar, so the handler bound in Create() is tested too, not just
  // Execute().
  wxCommandEvent bold(wxEVT_TOOL, 3159);
  bold.SetEventObject(window->Toolbar());
  window->Toolbar()->GetEventHandler()->ProcessEvent(bold);
  ASSERT_TRUE(RunUntil([&] { return reports_.Saw("<b>words"); }, 20s));
  EXPECT_TRUE(reports_.ModifiedWith("<b>words"));
  // The button states come back from the page through a callback after the report has begun, so
  // this needs a wait of its own.
  EXPECT_TRUE(RunUntil([&] { return window->Toolbar()->GetToolState(3159); }, 10s));
  EXPECT_FALSE(window->Toolbar()->GetToolState(3155)) << "italic stays off";
  EXPECT_FALSE(window->View().Execute(4242)) << "no such command";
}

// ---- the formula dialog -------------------------------------------------------

FormulaDefinition Def(const std::string& name, bool customized) {
  // Full name and description are made from the name, so the box texts and the search for "about"
  // below can be foretold.
  FormulaDefinition d;
  d.name = name;
  d.fullName = name + " full";
  d.description = "<p>about " + name + "</p>";
  d.code = "X : C;";
  d.isCustomized = customized;
  return d;
}

class FormulaDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { script_editor_test::UseBuiltResources(); }
  static void TearDownTestSuite() { script_editor_test::DropBuiltResources(); }
  FormulaTreeServices Services() {
    FormulaTreeServices services;
    // The list is built anew on each call and never loses an entry, so MINE stays in the tree
    // whatever is deleted.
    services.namespaces = [this] {
      return std::vector<FormulaNamespace>{{"Trend", {Def("MA", false), Def("RSI", false)}, 0},
                                           {"Mine", {Def("MINE", true)}, 3}};
    };
    services.customScriptPrivilege = [] { return true; };
    // `storeWrites` is read when the dialog asks, and is false unless a test sets it: by default a
    // delete fails in the store.
    services.removeFromStore = [this](const FormulaDefinition&) { return storeWrites; };
    services.removeDefaults = [this](const std::string& name) { dropped.push_back(name); };
    return services;
  }
  bool storeWrites = false;
  // The names whose defaults the dialog asked to remove.
  std::vector<std::string> dropped;
};

TEST_F(FormulaDialogTest, TheContextMenusDeleteAsksAndAFailedStoreShowsTheError) {
  CFormulaDialog dialog(kIndicatorKind, nullptr, nullptr, Services());
  dialog.Show();
  ASSERT_TRUE(dialog.SelectFormula("MINE"));
  const int item = dialog.Model().Selection();
  {
    // First through the context menu, answered No: the question is the only box, so the store
    // wasn't tried.
    kit::ScopedMessageBoxCapture boxes(wxID_NO);
    dialog.RunMenuCommand(kCmdDelete, item);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text,
              "Are you sure you want to delete the formula: MINE full(MINE)?");
  }
  {
    // Then the toolbar's command, answered Yes: the question comes first and, as the store answers
    // false, the error second.
    kit::ScopedMessageBoxCapture boxes(wxID_YES);
    dialog.OnCommand(kCmdDelete);
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[1].caption, "Error");
  }
  EXPECT_TRUE(dropped.empty()) << "defaults kept for a script still stored";
  EXPECT_TRUE(dialog.SelectFormula("MINE"));
  EXPECT_TRUE(dialog.Toolbar().GetToolEnabled(kCmdDelete));
  EXPECT_TRUE(dialog.Toolbar().GetToolEnabled(kCmdNew));
  // The filter ignores letter case: of MA, RSI and MINE only RSI holds "rs".
  dialog.FilterBox().SetValue("rs");
  EXPECT_EQ(dialog.Model().Definitions().size(), 1u);
  EXPECT_TRUE(RunUntil(
      [&] {
        // Each description made by Def() holds "about", so this shows that one has loaded, not
        // which.
        return dialog.Description().View().ReferenceText().find("about") != std::string::npos;
      },
      20s));
}

// What the opener hears.
struct Opener : FormulaListListener {
  void OnFormulaChosen(const std::string& name) override { said.push_back("chosen " + name); }
  // Writes one string for each call: a new script has no old name and gives "changed >MID";
  // changed inputs would add " inputs".
  void OnFormulaChanged(const std::string& oldName, const std::string& newName,
                        bool inputs) override {
    said.push_back("changed " + oldName + ">" + newName + (inputs ? " inputs" : ""));
  }
  std::vector<std::string> said;
};

// A manager whose editor stores into `mine`, which its tree lists.
class FormulaEditingTest : public FormulaDialogTest {
 protected:
  std::unique_ptr<CFormulaDialog> Open() {
    FormulaTreeServices services = Services();
    // Replaced before the dialog is made. `mine` is read on every call, so a script stored later
    // shows the next time the tree asks.
    services.namespaces = [this] {
      return std::vector<FormulaNamespace>{{"Trend", {Def("MA", false)}, 0}, {"Mine", mine, 3}};
    };
    auto dialog = std::make_unique<CFormulaDialog>(kIndicatorKind, nullptr, nullptr, services);
    ScriptEditorServices editorServices;
    // Editor and tree share one function and so see the same names.
    editorServices.namespaces = services.namespaces;
    editorServices.store = [this](const ScriptDefinition& d) {
      // The definition is kept just as the editor sent it, for the tests to look at. The tree gets
      // a new one from Def() with the name and full name only, not the typed code.
      stored.push_back(d);
      FormulaDefinition saved = Def(d.name, true);
      saved.fullName = d.fullName;
      // Always added and never replaced, so this suits new names; a script stored again would be
      // listed twice.
      mine.push_back(saved);
      return true;
    };
    dialog->SetEditorServices(editorServices);
    return dialog;
  }
  // A new script typed into the open editor.
  static void Write(CFormulaDialog& dialog, const std::string& name, const std::string& code) {
    dialog.Editor()->NamePane().ShortNameEdit().SetValue(name);
    dialog.Editor()->NamePane().FullNameEdit().SetValue(name + " full");
    // The code is inserted, not set. It equals the stored code only because a new script's page
    // starts empty.
    dialog.Editor()->CodePane()->Editor().InsertAtCaret(code);
  }
  std::vector<FormulaDefinition> mine{Def("MINE", true)};
  std::vector<ScriptDefinition> stored;
};

// One dialog goes through all the steps, and each builds on the one before: the counts in `stored`
// and `opener.said` are running totals, and the selection left by one step is used by the next.
TEST_F(FormulaEditingTest, NewCopyAndEditOpenTheEditorAndSaveStoresAndTellsTheOpener) {
  const std::unique_ptr<CFormulaDialog> opened = Open();
  CFormulaDialog& dialog = *opened;
  Opener opener;
  dialog.attach(&opener);
  dialog.Show();
  wxToolBar& tools = dialog.Toolbar();

  // Copy: the editor on the script without its short name, the buttons of
  // edit mode.
  ASSERT_TRUE(dialog.SelectFormula("MINE"));
  dialog.RunMenuCommand(kCmdCopy, dialog.Model().Selection());
  // ASSERT, because the lines after it use the pointer.
  ASSERT_NE(dialog.Editor(), nullptr);
  EXPECT_EQ(dialog.Editor()->GetShortName(), "");
  EXPECT_EQ(dialog.Editor()->NamePane().FullNameEdit().GetValue(), "MINE full");
  EXPECT_TRUE(dialog.Editor()->NamePane().ShortNameEdit().IsEnabled());
  EXPECT_FALSE(dialog.Description().IsShown());
  EXPECT_TRUE(tools.GetToolEnabled(kCmdSave) && tools.GetToolEnabled(kCmdCancelEdit));
  // The negation covers all three: not one of New, Import and Edit may be enabled while the editor
  // is open.
  EXPECT_FALSE(tools.GetToolEnabled(kCmdNew) || tools.GetToolEnabled(kCmdImport) ||
               tools.GetToolEnabled(kCmdEdit));
  // No formula can be chosen during an edit, so the dialog's OK button is off.
  EXPECT_FALSE(dialog.FindWindow(wxID_OK)->IsEnabled());

  // Cancel editing: back to the description, nothing stored.
  dialog.OnCommand(kCmdCancelEdit);
  EXPECT_EQ(dialog.Editor(), nullptr);
  EXPECT_TRUE(dialog.Description().IsShown());
  EXPECT_TRUE(tools.GetToolEnabled(kCmdNew));

  // Edit of a user script: its short name fixed.
  dialog.OnCommand(kCmdEdit);
  ASSERT_NE(dialog.Editor(), nullptr);
  // MINE is still selected after the cancelled copy, so Edit opened it without another selection.
  // Unlike the copy, it knows the name it is stored under.
  EXPECT_EQ(dialog.Editor()->GetStoredName(), "MINE");
  EXPECT_FALSE(dialog.Editor()->NamePane().ShortNameEdit().IsEnabled());
  dialog.OnCommand(kCmdCancelEdit);

  // New, named and saved: stored as a new script, the opener told, the
  // manager browsing again with it selected.
  dialog.OnCommand(kCmdNew);
  ASSERT_NE(dialog.Editor(), nullptr);
  Write(dialog, "MID", "MID: (HIGH+LOW)/2;");
  {
    kit::ScopedMessageBoxCapture boxes(wxID_OK);
    dialog.OnCommand(kCmdSave);
    EXPECT_TRUE(boxes.Shown().empty());
  }
  ASSERT_EQ(stored.size(), 1U);
  // An empty previous name is how the store can tell a new script from a renamed one.
  EXPECT_EQ(stored[0].previousName, "");
  EXPECT_EQ(stored[0].code, "MID: (HIGH+LOW)/2;");
  EXPECT_EQ(dialog.Editor(), nullptr);
  // The only entry so far, so the two cancelled edits told the opener nothing.
  EXPECT_EQ(opener.said, (std::vector<std::string>{"changed >MID"}));
  // The saved script can be selected because the store added it to `mine`, from which the tree was
  // listed again.
  const FormulaDefinition* selected = dialog.Model().DefinitionOf(dialog.Model().Selection());
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(selected->name, "MID");
  dialog.OnOk();
  EXPECT_EQ(opener.said.back(), "chosen MID");

  // A refused save keeps the editor open and tells nobody.
  dialog.OnCommand(kCmdNew);
  // The code is good; the name is refused because MA already stands under "Trend".
  Write(dialog, "MA", "X: C;");
  {
    kit::ScopedMessageBoxCapture boxes(wxID_OK);
    dialog.OnCommand(kCmdSave);
    ASSERT_EQ(boxes.Shown().size(), 1U);
    EXPECT_EQ(boxes.Shown()[0].text, "Duplicate Formula Name (MA) found!");
  }
  EXPECT_NE(dialog.Editor(), nullptr);
  EXPECT_EQ(stored.size(), 1U);
  // The two are the earlier "changed" and "chosen"; the refused save added none.
  EXPECT_EQ(opener.said.size(), 2U);

  // Cancel editing on the changed script asks first; No keeps it open.
  {
    // The refused script is still in the editor, so it counts as changed, and the question carries
    // its name, MA.
    kit::ScopedMessageBoxCapture boxes(wxID_NO);
    // CancelEdit() tells whether the editor was closed: false after No, true after Yes.
    EXPECT_FALSE(dialog.CancelEdit());
    ASSERT_EQ(boxes.Shown().size(), 1U);
    EXPECT_EQ(boxes.Shown()[0].text,
              "The changes to \"MA\" are not saved. Close it without saving?");
    EXPECT_NE(dialog.Editor(), nullptr);
  }
  {
    kit::ScopedMessageBoxCapture boxes(wxID_YES);
    EXPECT_TRUE(dialog.CancelEdit());
    EXPECT_EQ(dialog.Editor(), nullptr);
  }
  // An unchanged script closes without a question.
  dialog.OnCommand(kCmdNew);
  {
    // No would keep the editor open, so a question asked by mistake would fail both checks.
    kit::ScopedMessageBoxCapture boxes(wxID_NO);
    EXPECT_TRUE(dialog.CancelEdit());
    EXPECT_TRUE(boxes.Shown().empty());
  }
  // `opener` was declared after the dialog and is destroyed before it, so it is detached while
  // both exist.
  dialog.detach(&opener);
}

TEST_F(FormulaEditingTest, AnotherScriptOverAChangedOneIsSavedOrSkippedAsTheUserAnswers) {
  const std::unique_ptr<CFormulaDialog> opened = Open();
  CFormulaDialog& dialog = *opened;
  Opener opener;
  dialog.attach(&opener);
  dialog.Show();
  // The count-down box's answer: OK (1) saves the changed script first.
  const auto openNewOver = [&](int button) {
    // Copied while the box is open, as the box can't be asked once it has been answered.
    std::string caption;
    // The first function blocks inside OnCommand() until the box is closed, so the second is
    // needed to find the box and press its button.
    gui::RunModal(
        [&] {
          dialog.OnCommand(kCmdNew);
          return 0;
        },
        [&] {
          auto* box = gui::WaitForModal<wxDialog>();
          // ASSERT works here because this lambda returns nothing.
          ASSERT_NE(box, nullptr);
          caption = box->GetTitle().utf8_string();
          gui::PressButton(*box, button);
        });
    return caption;
  };
  dialog.OnCommand(kCmdNew);
  Write(dialog, "MID", "MID: (HIGH+LOW)/2;");
  // The box names the script by the short name typed in the editor, before it is stored.
  EXPECT_EQ(openNewOver(CCountDownMessageDlg::kOk), "Save current modified script as MID");
  ASSERT_EQ(stored.size(), 1U);
  EXPECT_EQ(stored[0].name, "MID");
  ASSERT_NE(dialog.Editor(), nullptr);
  EXPECT_EQ(dialog.Editor()->GetShortName(), "") << "the new script is open";
  // Editor and tree differ here: the editor is on the new, unnamed script while the tree selects
  // the one just saved.
  EXPECT_EQ(dialog.Model().DefinitionOf(dialog.Model().Selection())->name, "MID");
  EXPECT_TRUE(opener.said.empty()) << "this path tells nobody";

  // Cancel skips it: nothing stored, the new editor open.
  Write(dialog, "LOST", "LOST: C;");
  EXPECT_EQ(openNewOver(CCountDownMessageDlg::kCancel), "Save current modified script as LOST");
  // Still the one from before, so LOST was dropped.
  EXPECT_EQ(stored.size(), 1U);
  EXPECT_EQ(dialog.Editor()->GetShortName(), "");
  dialog.detach(&opener);
}

class FormulaDialogSizeTest : public qv::testing::TempHomeTest {};

// The two dialogs are of different kinds, criteria and indicator, so the test also shows that the
// kept size is shared between kinds.
TEST_F(FormulaDialogSizeTest, TheSizeTheUserGaveIsKeptForTheNextStart) {
  FormulaTreeServices services;
  services.namespaces = [] { return std::vector<FormulaNamespace>{}; };
  services.customScriptPrivilege = [] { return false; };
  kit::ProfileStore::OpenApplication("Quorvex Orbisk");
  wxSize first;
  {
    CFormulaDialog dialog(kCriteriaKind, nullptr, nullptr, services);
    // Made larger than the size it opened with, so that a second dialog at its usual size can't
    // pass by chance.
    first = dialog.GetSize() + wxSize(120, 80);
    dialog.SetSize(first);
  }
  kit::ProfileStore::OpenApplication("Quorvex Orbisk");  // the file read again
  CFormulaDialog again(kIndicatorKind, nullptr, nullptr, services);
  EXPECT_EQ(again.GetSize(), first);
  kit::ProfileStore::CloseApplication();
}

// ---- the export dialog -------------------------------------------------------

class FmlExportDlgTest : public qv::testing::TempFolderTest {};

// One dialog serves all cases, which also shows that a refusal leaves it usable. The case that
// writes stands last.
TEST_F(FmlExportDlgTest, EachOutcomeShowsItsBoxAndOnlyAWrittenFileEndsTheDialog) {
  CFmlExportDlg dialog(Def("MACD", true), nullptr);
  const std::string folder = Folder().string();
  struct Case {
    std::string name, location;
    // The answer given to each box of the case.
    int answer;
    std::vector<std::string> captions;  // the boxes shown, in order
    bool written;
  };
  // A folder under the very name the export would write: "taken" becomes "taken.fml". It exists,
  // so the dialog asks before replacing it, yet no file can take its place.
  std::filesystem::create_directory(Folder() / "taken.fml");
  const std::vector<Case> cases{
      {"", folder, wxID_OK, {"Invalid Input Data"}, false},
      {"macd", folder + "/nowhere", wxID_OK, {"Invalid File Location"}, false},
      {"taken", folder, wxID_NO, {"Confirm Save As"}, false},
      // Replacing a folder cannot work: the failed save is shown, not passed over.
      {"taken", folder, wxID_YES, {"Confirm Save As", "Warning"}, false},
      {"macd", folder, wxID_OK, {}, true},
  };
  for (const Case& c : cases) {
    dialog.FileName().SetValue(c.name);
    dialog.Location().SetValue(c.location);
    kit::ScopedMessageBoxCapture boxes(c.answer);
    // The result must say whether the file was written, since that is what ends the dialog.
    EXPECT_EQ(dialog.OnExport(), c.written) << c.name;
    std::vector<std::string> captions;
    for (const kit::MessageBoxRequest& box : boxes.Shown()) captions.push_back(box.caption);
    EXPECT_EQ(captions, c.captions) << c.name;
  }
  // Looks at the disk as well: the file is there, the folder in its way is untouched, and the
  // missing location wasn't created.
  EXPECT_TRUE(std::filesystem::is_regular_file(Folder() / "macd.fml"));
  EXPECT_TRUE(std::filesystem::is_directory(Folder() / "taken.fml"));
  EXPECT_FALSE(std::filesystem::exists(Folder() / "nowhere"));
}

TEST_F(FmlExportDlgTest, CancelWritesNothing) {
  CFmlExportDlg dialog(Def("MACD", true), nullptr);
  dialog.FileName().SetValue("cancelled");
  dialog.Location().SetValue(Folder().string());
  dialog.Show();
  // The event is made by hand and goes through the dialog's own handling of Cancel.
  wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
  dialog.GetEventHandler()->ProcessEvent(cancel);
  // The whole folder must be empty, so a file left under another name would fail the test too.
  EXPECT_TRUE(std::filesystem::is_empty(Folder()));
}

}  // namespace
