// The filter scanner's panes on screen: what the editor shows for each kind
// of condition, that loading is no edit, and that a bound that is no number
// is refused in the editor while the condition keeps its bound; the list's
// rows, boxes and selection over the scan's conditions.
#include "qv_orbisk/scanner/ui/filter_scanner_view.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <memory>

#include "kit/wx/report_control.h"
#include "qv_orbisk/common/ui/range_slider.h"
#include "qv_orbisk/scanner/filter_conditions.h"
#include "qv_orbisk/scanner/ui/conditions_dialog.h"
#include "testing/gui/gui_harness.h"

namespace qv2 {
namespace {

namespace gui = qv::testing::gui;

class FilterPanesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "Filter scanner panes", wxDefaultPosition,
                         wxSize(700, 300));
    ASSERT_TRUE(editor_->Create(frame_, wxID_ANY, wxDefaultPosition, wxSize(400, 200), 0));
    editor_->on_edited = [this] { ++edits_; };
    frame_->Show();
  }
  void TearDown() override { frame_->Destroy(); }

  wxFrame* frame_ = nullptr;
  CFilterEditor* editor_ = new CFilterEditor();
  int edits_ = 0;
};

TEST_F(FilterPanesTest, EditorShowsEachKindWithoutRaisingEdits) {
  const auto tree = BuildDefaultFilter();
  auto price = std::dynamic_pointer_cast<CRangeFilter>((*tree)[1]);
  price->GetLowerBound().SetValue(2);
  const struct {
    FilterPtr filter;
    FilterEditorKind kind;
    const char* caption;
  } cases[] = {
      {nullptr, FilterEditorKind::kNone, " Condition Editor"},
      {tree, FilterEditorKind::kNone, " Category"},
      {price, FilterEditorKind::kRange, " Last Done Price"},
      {(*tree)[0], FilterEditorKind::kSelection, " Instrument Type"},
      {(*tree)[2], FilterEditorKind::kRange, " Historical PE"},
  };
  for (const auto& c : cases) {
    editor_->SetFilter(c.filter);
    EXPECT_EQ(editor_->CurrentKind(), c.kind) << c.caption;
    EXPECT_EQ(editor_->Caption()->GetLabel().utf8_string(), c.caption);
  }
  EXPECT_EQ(edits_, 0);  // two range filters in a row: still no edit

  editor_->SetFilter(nullptr);
  EXPECT_EQ(editor_->Notice()->GetLabel(), "No Condition Selected");
  editor_->SetFilter(tree);
  EXPECT_EQ(editor_->Notice()->GetLabel(), "Not Editable");

  editor_->SetFilter(price);
  EXPECT_EQ(editor_->LowerEdit()->GetValue(), "2.000");
  EXPECT_EQ(editor_->UpperEdit()->GetValue(), "");
  EXPECT_FALSE(editor_->InvertBox()->IsEnabled());  // one bound only
  editor_->SetFilter((*tree)[0]);
  EXPECT_EQ(editor_->Choices()->GetCount(), 2u);
  EXPECT_EQ(editor_->Choices()->GetSelection(), 0);
  EXPECT_EQ(edits_, 0);
}

TEST_F(FilterPanesTest, ABoundThatIsNoNumberIsRefusedNamingTheCondition) {
  auto price = std::make_shared<CRangeFilter>("Last Done Price", "", qv::make_field_expr(41), 1.0,
                                              3, "");
  price->GetUpperBound().SetValue(5);
  editor_->SetFilter(price);
  editor_->UpperEdit()->SetValue("1.2.3");  // typed: an edit
  EXPECT_EQ(edits_, 1);
  const std::string problem = editor_->ApplyToFilter(*price);
  EXPECT_NE(problem.find("Last Done Price"), std::string::npos) << problem;
  EXPECT_DOUBLE_EQ(price->GetUpperBound().GetValue(), 5);
  editor_->UpperEdit()->SetValue("");
  EXPECT_TRUE(editor_->ApplyToFilter(*price).empty());
  EXPECT_FALSE(price->GetUpperBound().HasValue());
}

TEST_F(FilterPanesTest, ListRowsBoxesAndSelection) {
  CFilterListCtrl list;
  ASSERT_TRUE(list.Create(frame_, wxID_ANY, wxPoint(400, 0), wxSize(300, 200)));
  auto tree = BuildDefaultFilter();
  list.SetFilter(tree);
  ASSERT_EQ(list.Rows().row_count(), 10u);
  for (std::size_t i = 0; i < 10; ++i) {
    const auto& row = list.Rows().get_row(i);
    EXPECT_EQ(widget::cell_value_as_int64(row[CFilterListCtrl::kIndex]), static_cast<int>(i));
    EXPECT_EQ(widget::cell_value_as_text(row[CFilterListCtrl::kText]), (*tree)[i]->GetFilterText());
  }
  // The valid "Instrument Type" switches on; an unbounded range stays off.
  list.on_cell_check(0, CFilterListCtrl::kActive);
  list.on_cell_check(1, CFilterListCtrl::kActive);
  EXPECT_TRUE((*tree)[0]->IsActive());
  EXPECT_FALSE((*tree)[1]->IsActive());
  EXPECT_TRUE(widget::cell_value_as_bool(list.Rows().get_row(0)[CFilterListCtrl::kActive]));
  FilterPtr seen = (*tree)[5];
  list.on_selected = [&](FilterPtr f) { seen = std::move(f); };
  list.on_focused_row_changed(-1);
  EXPECT_FALSE(seen);
  list.on_focused_row_changed(2);
  EXPECT_EQ(seen, (*tree)[2]);
}

// The editor's slider pictures the bounds with room around them, and a drag
// on it is typed into the edits at the condition's precision, as an edit.
TEST_F(FilterPanesTest, TheSliderShowsTheBoundsAndADragTypesThem) {
  auto price = std::make_shared<CRangeFilter>("Last Done Price", "", qv::make_field_expr(41), 1.0,
                                              3, "");
  price->GetLowerBound().SetValue(2);
  price->GetUpperBound().SetValue(8);
  editor_->SetFilter(price);
  CRangeSlider& slider = *editor_->Slider();
  EXPECT_DOUBLE_EQ(slider.GetLowMarker(), 2);
  EXPECT_DOUBLE_EQ(slider.GetHighMarker(), 8);
  EXPECT_TRUE(slider.HasScale());
  EXPECT_FALSE(slider.IsMarkerModeSet());
  EXPECT_EQ(edits_, 0);

  ASSERT_TRUE(gui::ShowAndWait(*frame_));
  slider.SetSize(20, 100);  // over 2 - 6 to 8 + 6 the upper box (8) stands at 22
  EXPECT_TRUE(slider.StepKey(WXK_UP, true, false));  // Shift: the upper bound alone
  EXPECT_GT(edits_, 0);
  EXPECT_EQ(editor_->LowerEdit()->GetValue(), "2.000");
  EXPECT_EQ(editor_->UpperEdit()->GetValue(), "8.225");
  EXPECT_TRUE(editor_->ApplyToFilter(*price).empty());
  EXPECT_NEAR(price->GetUpperBound().GetValue(), 8.225, 1e-9);

  // Both edits emptied: nothing to picture, nothing to drag.
  editor_->LowerEdit()->SetValue("");
  editor_->UpperEdit()->SetValue("");
  EXPECT_FALSE(slider.IsValidRange());
  EXPECT_EQ(slider.PromptText(), "Define Range");
}

// The picker hands each listener its own copy of the focused condition; a
// category row, no row or no listener hands out nothing.
TEST_F(FilterPanesTest, ThePickerHandsOutCopiesOfConditionsOnly) {
  struct Collect : ConditionListener {
    std::vector<FilterPtr> got;
    void on_condition_selected(FilterPtr condition) override { got.push_back(std::move(condition)); }
  } first, second;
  CConditionsDialog picker(frame_);
  picker.SetVolumeScale(100);
  picker.BuildConditionTree();
  kit::ReportControl& grid = *picker.Grid();
  ASSERT_EQ(picker.Conditions().size(), 36u);
  const auto row_of = [&](const std::string& name) {
    for (int row = 0; row < grid.GetRowCount(); ++row)
      if (grid.GetRowRecord(row)->GetCaption(CConditionsDialog::kConditionColumn) == name) return row;
    return -1;
  };
  const int volume = row_of("Volume");
  ASSERT_GE(volume, 0);
  grid.SetFocusedRow(volume);
  picker.OnSelectCondition();  // nobody listens yet
  picker.attach(&first);
  picker.attach(&second);
  picker.OnSelectCondition();
  picker.OnSelectCondition();
  ASSERT_EQ(first.got.size(), 2u);
  ASSERT_EQ(second.got.size(), 2u);
  EXPECT_NE(first.got[0], first.got[1]);
  EXPECT_NE(first.got[0], second.got[0]);
  EXPECT_TRUE(first.got[0]->IsSameCondition(*first.got[1]));
  for (const FilterPtr& handed : first.got)
    for (const FilterPtr& entry : picker.Conditions()) EXPECT_NE(handed, entry);
  EXPECT_EQ(std::dynamic_pointer_cast<CRangeFilter>(first.got[0])->GetLowerBound().GetPosfix(),
            " (x 100) Shares");
  EXPECT_EQ(grid.GetRowRecord(volume)->GetCaption(CConditionsDialog::kDescriptionColumn),
            "Traded volume today.");
  for (const char* category : {"Basic", "Financials", "Warrant"}) {
    ASSERT_GE(row_of(category), 0) << category;
    grid.SetFocusedRow(row_of(category));
    picker.OnSelectCondition();
  }
  EXPECT_EQ(first.got.size(), 2u);
  picker.detach(&first);
  picker.detach(&second);
}

}  // namespace
}  // namespace qv2
