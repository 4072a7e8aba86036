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

#include "qv_orbisk/scanner/filter_conditions.h"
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

}  // namespace
}  // namespace qv2
