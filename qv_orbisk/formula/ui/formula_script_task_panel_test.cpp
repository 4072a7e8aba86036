// The script editor on the display: its items and captions as the user
// types into the pages, a save refused for its name or its code with the box
// and the page the user sees, an imported script's single page, and a good
// save reaching the store with what the pages hold.

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

#include "kit/wx/message_box.h"
#include "kit/wx/syntax_edit.h"
#include "qv_orbisk/formula/custom_script_store.h"
#include "qv_orbisk/formula/ui/formula_script_task_panel.h"
#include "qv_orbisk/formula/ui/script_editor_fixture.h"
#include "testing/gui/gui_harness.h"

namespace gui = qv::testing::gui;
using namespace formula_editor;

namespace {

// Each test gets its own frame, one built-in formula, MA, and a store that appends to `stored` and
// answers true. A save that reaches the store therefore can't fail there, and an empty `stored`
// proves it was refused earlier.
class ScriptTaskPanelTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { script_editor_test::UseBuiltResources(); }
  static void TearDownTestSuite() { script_editor_test::DropBuiltResources(); }
  void SetUp() override {
    // The sizer must be in place before Open(), which adds the panel through GetSizer().
    frame = new wxFrame(nullptr, wxID_ANY, "script", wxPoint(40, 40), wxSize(640, 480));
    frame->SetSizer(new wxBoxSizer(wxVERTICAL));
    services.namespaces = [] {
      FormulaDefinition ma;
      ma.name = "MA";
      return std::vector<FormulaNamespace>{{"Trend", {ma}, 0}};
    };
    services.store = [this](const ScriptDefinition& d) {
      stored.push_back(d);
      return true;
    };
  }
  // wx deletes a top-level frame later, from the event loop, so the flush follows Destroy() while
  // the fixture's members still exist.
  void TearDown() override {
    frame->Destroy();
    gui::Flush();
  }
  // The frame owns the panel, so the pointer is good until TearDown(). The checks are EXPECT and
  // not ASSERT because ASSERT can't be used in a function that returns a value.
  CFormulaScriptTaskPanel* Open(ScriptEditorContent content) {
    auto* panel = new CFormulaScriptTaskPanel(std::move(content), services);
    EXPECT_TRUE(panel->Create(frame));
    frame->GetSizer()->Add(panel, 1, wxEXPAND);
    EXPECT_TRUE(gui::ShowAndWait(*frame));
    return panel;
  }
  // Captions come in the order of GetItems(), so one comparison checks which pages exist, their
  // order and their text.
  static std::vector<std::string> Captions(const CFormulaScriptTaskPanel& panel) {
    std::vector<std::string> captions;
    for (int item : panel.GetItems()) captions.push_back(panel.GetCaption(item));
    return captions;
  }

  wxFrame* frame = nullptr;
  ScriptEditorServices services;
  std::vector<ScriptDefinition> stored;
};

TEST_F(ScriptTaskPanelTest, CaptionsFollowThePagesAndARefusedSaveShowsWhereAndWhy) {
  ScriptEditorContent content;
  content.fullName = "Mid price";
  content.code = "MID: (HIGH+LOW)/2;";
  CFormulaScriptTaskPanel* panel = Open(content);
  EXPECT_EQ(Captions(*panel),
            (std::vector<std::string>{"General : ", "Input Variables : ", "Script"}));
  EXPECT_EQ(panel->GetSelectedItem(), kGeneralItem);

  // The blanks around the name are there to be trimmed: the caption below has "X", not " X ".
  panel->NamePane().ShortNameEdit().SetValue(" X ");
  panel->VariablesPane()->OnCommand(CFormulaScriptVariablesWnd::kCmdAdd);
  kit::SyntaxEdit& code = panel->CodePane()->Editor();
  // A whole line goes in before the first, so that one Undo() brings the loaded text back and the
  // star can be seen to go.
  code.InsertText(1, 1, "A: 1;\n");
  EXPECT_EQ(Captions(*panel),
            (std::vector<std::string>{"*General : X", "*Input Variables : In1", "*Script"}));
  code.Undo();
  EXPECT_EQ(panel->GetCaption(kScriptItem), "Script");
  EXPECT_FALSE(panel->IsCodeModified());

  // A name that begins with a digit: the warning, "General" shown, nothing stored.
  panel->SelectItem(kScriptItem);
  // "Script" was selected just before, so finding "General" selected after the save proves that
  // the save moved there.
  panel->NamePane().ShortNameEdit().SetValue("9MA");
  {
    // The capture answers the boxes with OK and keeps their texts, so Save() returns without a
    // user.
    kit::ScopedMessageBoxCapture boxes(wxID_OK);
    EXPECT_FALSE(panel->Save());
    ASSERT_EQ(boxes.Shown().size(), 1U);
    EXPECT_EQ(boxes.Shown()[0].text, "Formula short name cannot begin with number!");
    EXPECT_EQ(boxes.Shown()[0].caption, "Warning");
  }
  EXPECT_EQ(panel->GetSelectedItem(), kGeneralItem);

  // Code that does not parse: the code page's "Error" box, "Script" shown,
  // the text as typed.
  panel->NamePane().ShortNameEdit().SetValue("MID");
  // The opening parenthesis is never closed. "General" is still selected from the refusal above,
  // so the move to "Script" is again the save's doing.
  code.SetText("MID: (HIGH+LOW/2;");
  {
    kit::ScopedMessageBoxCapture boxes(wxID_OK);
    EXPECT_FALSE(panel->Save());
    ASSERT_EQ(boxes.Shown().size(), 1U);
    EXPECT_EQ(boxes.Shown()[0].caption, "Error");
    // rfind(..., 0) finds its text only at position 0, which makes this a test of the beginning;
    // the rest of the message may vary.
    EXPECT_EQ(boxes.Shown()[0].text.rfind("Error when compile: \nReason: syntax error. when "
                                          "parsing to line 1",
                                          0),
              0U)
        << boxes.Shown()[0].text;
  }
  EXPECT_EQ(panel->GetSelectedItem(), kScriptItem);
  EXPECT_EQ(code.GetText(), "MID: (HIGH+LOW/2;");
  EXPECT_TRUE(stored.empty());

  // Mended: stored with the pages' values; the Compile button shows success.
  code.SetText("MID: (HIGH+LOW)/2;");
  {
    kit::ScopedMessageBoxCapture boxes(wxID_OK);
    EXPECT_TRUE(panel->Save());
    EXPECT_TRUE(boxes.Shown().empty());
  }
  // Exactly one entry after three saves: the two refused ones left nothing behind.
  ASSERT_EQ(stored.size(), 1U);
  EXPECT_EQ(stored[0].name, "MID");
  EXPECT_EQ(stored[0].fullName, "Mid price");
  EXPECT_EQ(stored[0].code, "MID: (HIGH+LOW)/2;");
  // In1 is the row added at the start; it has lived through both refusals.
  ASSERT_EQ(stored[0].params.size(), 1U);
  EXPECT_EQ(stored[0].params[0].name, "In1");
  EXPECT_TRUE(stored[0].isEnabled);
  EXPECT_EQ(panel->CodePane()->CompileIcon(), CFormulaScriptEditWnd::kCompiledIcon);
}

TEST_F(ScriptTaskPanelTest, AnImportedScriptShowsOnlyItsGeneralPageAndCompilesInABox) {
  ScriptEditorContent content;
  content.name = "BOUGHT";
  content.fullName = "Bought";
  content.description = "<p>Bought</p>";
  // The parenthesis is left open on purpose: with no code page to show the failure, the save must
  // still compile the code and refuse it.
  content.code = "X : (C;";
  content.isEnabled = false;
  CFormulaScriptTaskPanel* panel = Open(content);
  EXPECT_EQ(Captions(*panel), (std::vector<std::string>{"General : BOUGHT"}));
  // There is no code page here, so a caller must test CodePane() for null before using it.
  EXPECT_EQ(panel->CodePane(), nullptr);
  EXPECT_FALSE(panel->NamePane().Description().IsEnabled());
  EXPECT_TRUE(panel->NamePane().ShortNameEdit().IsEnabled()) << "an import is a new script";
  kit::ScopedMessageBoxCapture boxes(wxID_OK);
  EXPECT_FALSE(panel->Save());
  ASSERT_EQ(boxes.Shown().size(), 1U);
  EXPECT_EQ(boxes.Shown()[0].caption, "Error");
  EXPECT_EQ(panel->GetSelectedItem(), kGeneralItem);
  EXPECT_TRUE(stored.empty());
}

}  // namespace
