// The script editor's "General" and "Input Variables" pages on the display:
// what each reports to its listener as the user types, picks and edits in
// the grid, and which cells stay shut.

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

#include "kit/wx/report_control.h"
#include "qv_orbisk/formula/ui/formula_script_name_config_wnd.h"
#include "qv_orbisk/formula/ui/formula_script_variables_wnd.h"
#include "testing/gui/gui_harness.h"

namespace gui = qv::testing::gui;
using namespace formula_editor;

namespace {

// Listens to both pages. Names and placements share one list, so a test can check their order as
// well as their values; description and variables keep just the latest report.
struct Heard : ScriptNameConfigWndListener, ScriptVariablesWndListener {
  void OnShortNameChanged(const std::string& name) override { said.push_back("short " + name); }
  void OnFullNameChanged(const std::string& name) override { said.push_back("full " + name); }
  // Kept out of `said`, so a description report cannot upset the exact lists the tests compare.
  void OnDescriptionChanged(const std::string& html, bool modified) override {
    description = html;
    descriptionModified = modified;
  }
  void OnPlacementChanged(bool main) override { said.push_back(main ? "main" : "new panel"); }
  void OnVariablesChanged(const FormulaParams& params) override {
    variables = params;
    // Counts reports even when the parameters are the same as before, which the move test relies
    // on.
    ++variableReports;
  }
  std::vector<std::string> said;
  std::string description;
  bool descriptionModified = false;
  FormulaParams variables;
  int variableReports = 0;
};

// Gives each test a fresh frame and a fresh listener; a test places one page in the frame through
// Place and then acts on it.
class ScriptPanesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "panes", wxPoint(40, 40), wxSize(560, 360));
    frame->SetSizer(new wxBoxSizer(wxVERTICAL));
  }
  void TearDown() override {
    // A top-level window is ended by Destroy, not delete, and wxWidgets may put off the deletion,
    // hence the flush. `heard` is a member of the fixture and outlives this call.
    frame->Destroy();
    gui::Flush();
  }
  template <class Pane>
  Pane* Place(Pane* pane) {
    // The page becomes a child of the frame, which then owns it; the pointer returned is only for
    // use within the test.
    EXPECT_TRUE(pane->Create(frame));
    frame->GetSizer()->Add(pane, 1, wxEXPAND);
    EXPECT_TRUE(gui::ShowAndWait(*frame));
    // Attached after the page is created and shown, so `heard` holds only what the test itself
    // sets off.
    pane->attach(&heard);
    return pane;
  }
  // A text typed into a cell's box and committed.
  void Type(kit::ReportControl& grid, int row, int item, const std::string& text) {
    // A failed ASSERT leaves only this helper, and the test goes on after the call. ASSERT also
    // needs a function returning void, which is why Pick below uses EXPECT and a return by hand.
    ASSERT_TRUE(grid.EditCell(row, item)) << row << "," << item;
    auto* box = dynamic_cast<wxTextCtrl*>(grid.GetEditor());
    ASSERT_NE(box, nullptr);
    box->SetValue(wxString::FromUTF8(text));
    grid.CommitEdit();
  }
  // A choice picked from a cell's drop-down; the offered choices.
  std::vector<std::string> Pick(kit::ReportControl& grid, int row, int item,
                                const std::string& text) {
    std::vector<std::string> offered;
    EXPECT_TRUE(grid.EditCell(row, item));
    // The cast tells a drop-down from a text box, so a cell opening the wrong kind of editor fails
    // here.
    auto* choice = dynamic_cast<wxChoice*>(grid.GetEditor());
    if (!choice) {
      ADD_FAILURE() << "no drop-down in " << row << "," << item;
      grid.CancelEdit();
      return offered;
    }
    // The choices are read while the editor is open, before CommitEdit ends the edit.
    for (unsigned i = 0; i < choice->GetCount(); ++i)
      offered.push_back(choice->GetString(i).utf8_string());
    // SetStringSelection returns false for a text that is not in the list, so picking a choice
    // that was not offered fails the test.
    EXPECT_TRUE(choice->SetStringSelection(wxString::FromUTF8(text)));
    grid.CommitEdit();
    return offered;
  }
  static wxColour Background(kit::ReportControl& grid, int row, int item) {
    kit::ReportCellMetrics metrics;
    // Preset to white before the hook is called, so a cell the hook leaves alone comes back white
    // and a shut one comes back in the hook's grey.
    metrics.background = *wxWHITE;
    grid.metrics_hook(grid.GetRecord(row), nullptr, item, metrics);
    return metrics.background;
  }

  wxFrame* frame = nullptr;
  Heard heard;
};

TEST_F(ScriptPanesTest, TheNamePaneReportsTrimmedNamesAndThePlacement) {
  auto* pane = Place(new CFormulaScriptNameConfigWnd("MID", "MID", "Mid price", true,
                                                     "  <p>Half way</p>\n", true));
  // A stored script keeps its short name.
  EXPECT_FALSE(pane->ShortNameEdit().IsEnabled());
  EXPECT_EQ(pane->ShortNameEdit().GetValue(), "MID");
  EXPECT_TRUE(pane->FullNameEdit().IsEnabled());
  EXPECT_EQ(pane->Placement().GetSelection(), 0);
  EXPECT_EQ(pane->Placement().GetString(1), "New Panel");
  EXPECT_TRUE(pane->Description().IsEnabled());

  // SetValue on a wxTextCtrl sends wxEVT_TEXT, so this takes the same way as typing. The field
  // keeps the blanks while the listener gets "Mid point".
  pane->FullNameEdit().SetValue(" Mid point \t");
  EXPECT_EQ(pane->FullNameEdit().GetValue(), " Mid point \t");
  pane->Placement().SetSelection(1);
  // SetSelection on a wxChoice sends no event, so one is sent by hand. The same event serves twice
  // because the handler asks the control for its selection, not the event.
  wxCommandEvent picked(wxEVT_CHOICE, CFormulaScriptNameConfigWnd::kPlacementId);
  picked.SetEventObject(&pane->Placement());
  pane->Placement().ProcessWindowEvent(picked);
  pane->Placement().SetSelection(0);
  pane->Placement().ProcessWindowEvent(picked);
  // The exact list also shows that creating and showing the page reported nothing.
  EXPECT_EQ(heard.said, (std::vector<std::string>{"full Mid point", "new panel", "main"}));

  // The description, trimmed, as the editor reports it.
  pane->OnHtmlChanged("\n<p>Half way</p> ", true);
  EXPECT_EQ(heard.description, "<p>Half way</p>");
  EXPECT_TRUE(heard.descriptionModified);
  gui::SaveScreenshot(*frame, "script_name_pane");
}

// An empty stored name opens the short name field, and a false last argument shuts the
// description.
TEST_F(ScriptPanesTest, ANewScriptsShortNameIsTypedAndAnImportedDescriptionIsShut) {
  auto* pane = Place(new CFormulaScriptNameConfigWnd("", "", "", false, "<p>x</p>", false));
  EXPECT_TRUE(pane->ShortNameEdit().IsEnabled());
  EXPECT_EQ(pane->Placement().GetSelection(), 1);
  EXPECT_FALSE(pane->Description().IsEnabled());
  EXPECT_FALSE(pane->Description().Editable());
  pane->ShortNameEdit().SetValue(" X ");
  EXPECT_EQ(heard.said, (std::vector<std::string>{"short X"}));
  EXPECT_EQ(pane->ShortNameEdit().GetValue(), " X ");
}

TEST_F(ScriptPanesTest, TheVariablesGridEditsRowsByTheirTypeAndReportsEachChange) {
  auto* pane = Place(new CFormulaScriptVariablesWnd({}));
  kit::ReportControl& grid = pane->Grid();
  // Commands go straight to the handler, without a button or menu; each Add makes one row and one
  // report.
  for (int i = 0; i < 3; ++i) pane->OnCommand(CFormulaScriptVariablesWnd::kCmdAdd);
  ASSERT_EQ(grid.GetRecordCount(), 3);
  EXPECT_EQ(heard.variableReports, 3);
  EXPECT_EQ(grid.GetRecord(2).GetCaption(kVarName), "In3");
  EXPECT_EQ(grid.GetRecord(2).GetCaption(kVarMax), "10000");

  // The second row deleted, one added: In3 again.
  grid.SetFocusedRow(1);
  pane->OnCommand(CFormulaScriptVariablesWnd::kCmdDelete);
  pane->OnCommand(CFormulaScriptVariablesWnd::kCmdAdd);
  ASSERT_EQ(heard.variables.size(), 3U);
  // Deleting row 1 leaves In1 and In3, and the row added next is named In3 again, so two rows may
  // share a name.
  EXPECT_EQ(heard.variables[1].name, "In3");
  EXPECT_EQ(heard.variables[2].name, "In3");

  // "enum": the price fields, Min. and Max. shut and grey, Options open.
  EXPECT_EQ(Pick(grid, 0, kVarType, "enum"), variable_type_choices());
  EXPECT_EQ(grid.GetRecord(0).GetCaption(kVarDefault), "Open");
  EXPECT_EQ(grid.GetRecord(0).GetCaption(kVarMin), "0");
  // EditCell returns false for a shut cell, so no editor opens.
  EXPECT_FALSE(grid.EditCell(0, kVarMin));
  EXPECT_EQ(Background(grid, 0, kVarMax), wxColour(211, 211, 211));
  EXPECT_EQ(Background(grid, 0, kVarOptions), *wxWHITE);
  // Row 1 is not an enum, so its Options cell is the grey one.
  EXPECT_EQ(Background(grid, 1, kVarOptions), wxColour(211, 211, 211));
  // The periods: the default picks from them.
  Pick(grid, 0, kVarOptions, kPeriodOptions);
  // The old default "Open" is not among the periods, so the first of them takes its place.
  EXPECT_EQ(grid.GetRecord(0).GetCaption(kVarDefault), "Minute");
  EXPECT_EQ(Pick(grid, 0, kVarDefault, "Week"),
            (std::vector<std::string>{"Minute", "Hour", "Day", "Week", "Month"}));
  EXPECT_EQ(heard.variables[0].options.size(), 5U);
  EXPECT_EQ(to_text(heard.variables[0].defaultValue), "Week");
  // Back to "integer": a text box again.
  Pick(grid, 0, kVarType, "integer");
  // Going back to integer brings the same maximum a new row has.
  EXPECT_EQ(grid.GetRecord(0).GetCaption(kVarMax), "10000");
  // Type needs a text box, so this also proves that the drop-down is gone.
  Type(grid, 0, kVarDefault, "21");
  EXPECT_EQ(heard.variables[0].defaultValue, FormulaValue(21));

  // Letters refused, named in the note under the grid; the row keeps 21.
  const int reports = heard.variableReports;
  Type(grid, 0, kVarDefault, "12ab");
  EXPECT_EQ(pane->Note(), "The default of \"In1\" must be a whole number.");
  EXPECT_EQ(grid.GetRecord(0).GetCaption(kVarDefault), "21");
  // A refused value is not reported, so the count stays where it was.
  EXPECT_EQ(heard.variableReports, reports);
  Type(grid, 1, kVarName, "Len");
  // An accepted edit clears the note left by the refused one.
  EXPECT_EQ(pane->Note(), "");
  EXPECT_EQ(heard.variables[1].name, "Len");

  // Moving the first row up changes nothing but still reports.
  grid.SetFocusedRow(0);
  pane->OnCommand(CFormulaScriptVariablesWnd::kCmdMoveUp);
  // One report for the rename to "Len" and one for the move that had nowhere to go.
  EXPECT_EQ(heard.variableReports, reports + 2);
  pane->OnCommand(CFormulaScriptVariablesWnd::kCmdMoveDown);
  EXPECT_EQ(heard.variables[0].name, "Len");
  // The focus follows the moved row: In1 goes from row 0 to row 1, and "Len" takes row 0.
  EXPECT_EQ(grid.GetFocusedRow(), 1);
  gui::SaveScreenshot(*frame, "script_variables_pane");
}

}  // namespace
