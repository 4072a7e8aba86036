/*
 * Drives the pattern page inside a real modal sheet, with a PatternChart attached as the model's
 * listener. Run builds the sheet from the chart's present patterns and colours, waits until it is
 * shown and hands it to the test's lambda, which must end the modal loop. Inside the lambda the
 * tests check controls and model; after Run the sheet is gone, so they check only what the chart
 * kept. The chart records what it is sent in calls, which shows both that a change arrived and
 * that nothing superfluous did.
 */
#include "qv_orbisk/chart/ui/pattern_dialog.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/statbmp.h>

#include "kit/wx/colour_picker.h"
#include "kit/wx/report_control.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/chart/marks/candle_stick_pattern_manager.h"
#include "qv_orbisk/chart/marks/pattern_chart_fixture.h"
#include "qv_orbisk/chart/ui/check_box_report_list.h"
#include "qv_orbisk/chart/ui/pattern_description_view.h"
#include "qv_orbisk/formula/formula_library.h"
#include "qv_orbisk/formula/script_formula.h"
#include "qv_orbisk/formula/ui/html_edit_wnd.h"
#include "testing/build_paths.h"
#include "testing/file_text.h"
#include "testing/gui/gui_harness.h"

namespace {

namespace gui = qv::testing::gui;

using Chart = qv::testing::PatternChart;

// Each test gets a fresh chart, but the formula library is a single instance shared by the whole
// suite.
class PatternDialogTest : public ::testing::Test {
 protected:
  // Read once for the suite, before any page is built, because the page takes its patterns from
  // the library.
  static void SetUpTestSuite() {
    FormulaLibrary::instance().ReadNamespaces(
        qv::testing::ReadWholeFile(qv::testing::BuildPath("indicator_document")));
  }
  // The page looks its pictures up in the current bundle; without one the picture would stay empty
  // and the bitmap checks would fail.
  void SetUp() override {
    kit::ResourceBundle::SetCurrent(
        kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
  }
  void TearDown() override { kit::ResourceBundle::SetCurrent(nullptr); }

  // Opens the sheet as the chart does and runs `drive` on its page inside
  // the sheet's modal loop; the driver ends the sheet.
  int Run(const std::string& name,
          const std::function<void(COptionsPropShts&, CPatternDialog&)>& drive) {
    COptionsPropShts sheet("Chart Configuration", nullptr);
    auto* page =
        new CPatternDialog(sheet, name, chart.marks.GetPatterns(), chart.marks.GetColors());
    // From here on the page's changes reach the chart and show up in chart.calls.
    page->Model().attach(&chart);
    sheet.AddPage(page, CPatternDialog::kTitle);
    return gui::RunModal([&] { return sheet.ShowModal(); },
                         [&] {
                           // The driver runs inside the modal loop, so it first waits for the
                           // sheet to appear; cell positions and screenshots need a window that is
                           // laid out.
                           EXPECT_TRUE(gui::RunUntil([&] { return sheet.IsShown(); }));
                           drive(sheet, *page);
                         });
  }
  // A click in the body of the list, `dx` pixels into the cell.
  static void Click(CCheckBoxReportList& list, int row, int column, int dx, bool twice = false) {
    // The event goes straight to the list's body at half the cell's height, so no real pointer is
    // moved. A failed ASSERT leaves only this helper, not the calling test.
    kit::ReportControl& c = *list.GetControl();
    const wxRect cell = c.GetCellRect(row, column);
    ASSERT_FALSE(cell.IsEmpty());
    wxMouseEvent down(twice ? wxEVT_LEFT_DCLICK : wxEVT_LEFT_DOWN);
    down.SetPosition(wxPoint(cell.x + dx, cell.y + cell.height / 2));
    down.SetEventObject(c.GetBody());
    c.GetBody()->ProcessWindowEvent(down);
  }
  static void Key(CCheckBoxReportList& list, int code) {
    wxKeyEvent e(wxEVT_KEY_DOWN);
    e.m_keyCode = code;
    e.SetEventObject(list.GetControl()->GetBody());
    list.GetControl()->GetBody()->ProcessWindowEvent(e);
  }

  // Kept across several calls of Run within one test, so a second sheet opens on what the first
  // one left.
  Chart chart;
};

TEST_F(PatternDialogTest, ThePageShowsTheClickedPatternAndTicksBesideTheNames) {
  Run("Hammer", [&](COptionsPropShts& sheet, CPatternDialog& page) {
    CCheckBoxReportList& list = page.List();
    const CheckBoxListModel& model = page.Model().List();
    // Two patterns to a row: 35 rows hold the 70 patterns that Check All stores in the other test.
    EXPECT_EQ(list.GetControl()->GetRowCount(), 35);
    EXPECT_FALSE(list.GetControl()->GetHeader()->IsShown());
    const auto [row, column] = model.GetFocusedCell();
    EXPECT_EQ(model.GetName(row, column), "Hammer");
    EXPECT_NE(page.Description().GetHtml().find("<b>Hammer</b>"), std::string::npos);
    // Shown in the program's read-only description window.
    auto* shown = dynamic_cast<CQvHtmlEditWnd*>(page.Description().Window());
    ASSERT_TRUE(shown);
    EXPECT_FALSE(shown->Editable());
    // The web view shows its text some time after SetHtml, hence the wait of up to 20 seconds for
    // the name to be reported.
    EXPECT_TRUE(gui::RunUntil(
        [&] { return shown->View().LastReported().find("Hammer") != std::string::npos; },
        std::chrono::seconds(20)));
    ASSERT_TRUE(page.Picture()->GetBitmap().IsOk());
    EXPECT_EQ(page.Picture()->GetBitmap().GetWidth(), 120);
    EXPECT_TRUE(page.Picture()->GetBitmap().GetMask()) << "magenta shows transparent";
    // The condition never holds, so this simply keeps events running for 300 ms to let the page
    // paint before the screenshot.
    gui::RunUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_FALSE(gui::SaveScreenshot(sheet, "pattern_page").empty());

    // Every name shows whole beside its box, the longest among them.
    const kit::ReportControl& grid = *list.GetControl();
    // The first pixel to the right of the check box, where the room for a name begins; the box is
    // measured in a sample cell of 100 by 20 at the origin.
    const int indent = kit::ReportCheckBoxRect(wxRect(0, 0, 100, 20), kit::ReportAlignment::Left,
                                               grid.GetDPIScaleFactor())
                           .GetRight() +
                       1;
    std::size_t longest = 0;
    for (int row = 0; row < model.GetRowCount(); ++row) {
      for (int column = 0; column < CheckBoxListModel::kColumns; ++column) {
        const std::string name = model.GetName(row, column);
        longest = std::max(longest, name.size());
        EXPECT_LE(indent + grid.GetTextExtent(wxString::FromUTF8(name)).x,
                  grid.GetColumnScreenWidth(column))
            << name;
      }
    }
    // Proves that the loop met the longest name, 36 characters, so the width check above covered
    // the hardest case.
    EXPECT_EQ(longest, std::string("Up/Down-Gap Side-by-Side White Lines").size());

    // The first cell: a click on its name focuses it only; one beside the
    // name, or on the box, turns it over; Space and Enter change nothing.
    const std::string first = model.GetName(0, 0);
    // The steps are checked relative to the state the first cell starts with, whether ticked or
    // not.
    const bool was = model.IsChecked(0, 0);
    // The expected values are the state after the step, and calls is a running total since the
    // sheet opened.
    struct Step {
      const char* what;
      std::function<void()> act;
      bool checked;
      std::size_t calls;
    };
    const int width = list.GetControl()->GetCellRect(0, 0).width;
    // The steps build on one another, so their order matters. Offset 26 falls on the name, 5 on
    // the box and width - 4 in the empty space behind the name. The tick goes was, !was, was,
    // stays there through Space and Enter, and ends at !was, while the calls count 0, 1, 2, 2, 2,
    // 3. A double click on the name toggles although a single one does not.
    const Step steps[] = {
        {"a click on the name", [&] { Click(list, 0, 0, 26); }, was, 0},
        {"a click beside the name", [&] { Click(list, 0, 0, width - 4); }, !was, 1},
        {"a click on the box", [&] { Click(list, 0, 0, 5); }, was, 2},
        {"Space", [&] { Key(list, WXK_SPACE); }, was, 2},
        {"Enter", [&] { Key(list, WXK_RETURN); }, was, 2},
        {"a double click on the name", [&] { Click(list, 0, 0, 26, true); }, !was, 3},
    };
    for (const Step& s : steps) {
      s.act();
      EXPECT_EQ(model.IsChecked(0, 0), s.checked) << s.what;
      EXPECT_EQ(chart.calls.size(), s.calls) << s.what;
    }
    EXPECT_EQ(model.GetName(model.GetFocusedCell().first, model.GetFocusedCell().second), first);
    EXPECT_NE(page.Description().GetHtml().find(first), std::string::npos);
    EXPECT_TRUE(page.IsModified());

    // The default button: the 22 defaults, which the chart stores as none.
    ASSERT_TRUE(gui::PressButton(page, CPatternDialog::kDefault));
    EXPECT_EQ(model.GetCheckedNames().size(), 22u);
    EXPECT_TRUE(chart.marks.StoredPatterns().empty());

    // A picked bull colour: opaque; the others keep theirs.
    page.Picker(CPatternDialog::kBullPicker)->SetColour(wxColour(0, 0, 255));
    page.Picker(CPatternDialog::kBullPicker)->on_changed(wxColour(0, 0, 255));
    EXPECT_EQ(chart.marks.GetColors().Bull, 0xFF0000FFu);
    EXPECT_EQ(chart.marks.GetColors().Bear, CandlePatternColors{}.Bear);
    sheet.EndModal(wxID_CANCEL);
  });
  // Cancel put back what the chart had.
  EXPECT_EQ(chart.calls.back(), "colours FF008000 FFFF0000 FFFFFF00");
  EXPECT_EQ(chart.marks.GetColors(), CandlePatternColors{});
  EXPECT_TRUE(chart.marks.StoredPatterns().empty());
}

// Two sheets run one after the other on the same chart: the second must open with the single
// pattern the first one applied.
TEST_F(PatternDialogTest, OkKeepsTheChoiceAndApplyThenCancelKeepsWhatWasApplied) {
  Run("", [&](COptionsPropShts& sheet, CPatternDialog& page) {
    EXPECT_EQ(page.Model().List().GetFocusedCell(), std::make_pair(0, 0));
    ASSERT_TRUE(gui::PressButton(page, CPatternDialog::kUncheckAll));
    // After Uncheck All this click ticks exactly one pattern, the one expected in the store below.
    Click(page.List(), 3, 1, 5);  // on the box
    ASSERT_TRUE(gui::PressButton(sheet, wxID_APPLY));
    // Forgets the calls made up to Apply, so that anything recorded afterwards comes from Cancel.
    chart.calls.clear();
    sheet.EndModal(wxID_CANCEL);
  });
  EXPECT_TRUE(chart.calls.empty()) << "Cancel after Apply without a change sends nothing";
  // An ASSERT, since the next statement reads element 0.
  ASSERT_EQ(chart.marks.StoredPatterns().size(), 1u);

  const std::string kept = chart.marks.StoredPatterns()[0]->GetFullName();
  Run("", [&](COptionsPropShts& sheet, CPatternDialog& page) {
    EXPECT_EQ(page.Model().List().GetCheckedNames(), std::vector<std::string>{kept});
    ASSERT_TRUE(gui::PressButton(page, CPatternDialog::kCheckAll));
    ASSERT_TRUE(gui::PressButton(sheet, wxID_OK));
  });
  // A full set differs from the defaults, so it is stored name by name and not as an empty list.
  EXPECT_EQ(chart.marks.StoredPatterns().size(), 70u);
}

}  // namespace
