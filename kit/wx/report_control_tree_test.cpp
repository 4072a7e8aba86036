// The grid's row hierarchy: child records under an expander in the tree
// column, folding in place, replacement, removal and re-parenting.
#include <gtest/gtest.h>

#include <wx/frame.h>

#include "kit/wx/report_control.h"
#include "testing/gui/gui_harness.h"

namespace kit {
namespace {

namespace gui = qv::testing::gui;

// Item 0 shows the name, item 1 a number that sorts; the rectangle each
// item was last drawn into is kept, so the indent of the tree column shows.
class NamedRecord : public ReportRecord {
 public:
  NamedRecord(std::string name, int number) : name_(std::move(name)), number_(number) {}
  std::string GetCaption(int item) const override {
    return item == 0 ? name_ : std::to_string(number_);
  }
  ReportSortValue GetSortValue(int item, std::string& caption) const override {
    if (item == 1) return ReportSortValue::OfInteger(number_);
    return ReportRecord::GetSortValue(item, caption);
  }
  void DrawItem(const ReportItemDraw& draw) const override {
    drawn[draw.item] = draw.rect;
    ReportRecord::DrawItem(draw);
  }
  mutable wxRect drawn[2];

 private:
  std::string name_;
  int number_;
};

std::unique_ptr<NamedRecord> Trade(const std::string& name, int number,
                                   std::vector<std::pair<std::string, int>> children = {}) {
  auto r = std::make_unique<NamedRecord>(name, number);
  for (auto& [n, v] : children) r->AddChild(std::make_unique<NamedRecord>(n, v));
  return r;
}

class ReportTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "Tree", wxDefaultPosition, wxSize(400, 300));
    control = new ReportControl(frame, wxID_ANY);
    for (int i = 0; i < 2; ++i) {
      ReportColumnInfo c;
      c.item = i;
      c.caption = i == 0 ? "Name" : "Vol";
      c.width = 120;
      control->AddColumn(c);
    }
    // a (children a2, a1), b (none), c (child c1)
    control->InsertRecord(0, Trade("a", 30, {{"a2", 2}, {"a1", 1}}));
    control->InsertRecord(1, Trade("b", 10));
    control->InsertRecord(2, Trade("c", 20, {{"c1", 5}}));
    control->Populate();
    ASSERT_TRUE(gui::ShowAndWait(*frame));
  }
  void TearDown() override {
    frame->Destroy();
    gui::Flush();
  }
  std::vector<std::string> Rows() const {
    std::vector<std::string> names;
    for (int r = 0; r < control->GetRowCount(); ++r) {
      names.push_back(std::string(control->GetRowDepth(r), ' ') +
                      control->GetRowRecord(r)->GetCaption(0));
    }
    return names;
  }
  ReportRecord& Top(int i) { return control->GetRecord(i); }
  void Paint() {
    OffscreenImage image(control->GetBody()->GetClientSize(), *wxWHITE);
    control->DrawBody(image);
  }

  wxFrame* frame = nullptr;
  ReportControl* control = nullptr;
};

TEST_F(ReportTreeTest, ChildrenShowUnderTheirParentOnlyWhileItIsExpanded) {
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a", "b", "c"}));
  control->Expand(Top(0), true);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a", " a2", " a1", "b", "c"}));
  EXPECT_EQ(Top(0).GetChild(1).GetParent(), &Top(0));
  EXPECT_EQ(Top(0).GetChild(1).GetDepth(), 1);
  // The summing and exporting views of the rows see the top level only.
  EXPECT_EQ(control->GetDataRecords().size(), 3u);
  // Sorting orders siblings by the same keys, each level on its own.
  control->SetSortOrder({{1, true}});
  control->Populate();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"b", "c", "a", " a1", " a2"}));
  control->ExpandAll(true);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"b", "c", " c1", "a", " a1", " a2"}));
  control->ExpandAll(false);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"b", "c", "a"}));
  // A record that starts expanded shows its children at once.
  auto d = Trade("d", 40, {{"d1", 1}});
  d->SetExpandedBeforeInsert(true);
  control->InsertRecord(3, std::move(d));
  control->Populate();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"b", "c", "a", "d", " d1"}));
}

TEST_F(ReportTreeTest, FoldingMovesFocusAndSelectionFromHiddenChildrenToTheParent) {
  control->Expand(Top(0), true);
  int focus_changes = 0;
  control->on_focused_row_changed = [&] { ++focus_changes; };
  control->SetFocusedRow(2);  // a1
  control->SelectRows({2});
  ASSERT_EQ(control->GetFocusedRecord(), &Top(0).GetChild(1));
  control->Expand(Top(0), false);
  EXPECT_EQ(control->GetFocusedRecord(), &Top(0));
  EXPECT_EQ(control->GetSelectedRows(), std::vector<int>{0});
  EXPECT_EQ(focus_changes, 2);
}

TEST_F(ReportTreeTest, TheExpanderIsClickedAndPlusAndMinusFoldTheFocusedRow) {
  int told = 0;
  control->on_expanded_changed = [&](const ReportRecord& r) {
    EXPECT_EQ(&r, &Top(0));
    ++told;
  };
  // Only rows with children have an expander.
  EXPECT_TRUE(control->GetExpanderRect(1).IsEmpty());
  const wxRect expander = control->GetExpanderRect(0);
  ASSERT_FALSE(expander.IsEmpty());
  auto click = [&](wxPoint p) {
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetPosition(p);
    down.SetEventObject(control->GetBody());
    control->GetBody()->ProcessWindowEvent(down);
  };
  click(wxPoint(expander.x + expander.width / 2, expander.y + expander.height / 2));
  EXPECT_EQ(Rows().size(), 5u);
  EXPECT_EQ(told, 1);
  // A click beside the expander selects without folding.
  click(wxPoint(expander.GetRight() + 20, expander.y + 2));
  EXPECT_EQ(Rows().size(), 5u);
  auto key = [&](int code) {
    wxKeyEvent e(wxEVT_KEY_DOWN);
    e.m_keyCode = code;
    e.SetEventObject(control->GetBody());
    control->GetBody()->ProcessWindowEvent(e);
  };
  key('-');
  EXPECT_EQ(Rows().size(), 3u);
  key(WXK_NUMPAD_ADD);
  EXPECT_EQ(Rows().size(), 5u);
  EXPECT_EQ(told, 3);
}

TEST_F(ReportTreeTest, TheTreeColumnIndentsByDepthAndOtherColumnsDoNot) {
  control->Expand(Top(0), true);
  Paint();
  const auto& a = static_cast<const NamedRecord&>(Top(0));
  const auto& a2 = static_cast<const NamedRecord&>(Top(0).GetChild(0));
  const auto& b = static_cast<const NamedRecord&>(Top(1));
  const int cell = control->GetCellRect(0, 0).x;
  EXPECT_GT(a.drawn[0].x, cell);           // the expander's room
  EXPECT_GT(a2.drawn[0].x, a.drawn[0].x);  // one level deeper
  EXPECT_EQ(b.drawn[0].x, a.drawn[0].x);   // no children: the same room, aligned
  EXPECT_EQ(a2.drawn[1].x, a.drawn[1].x);  // other columns stay put
  // The first shown column carries the tree unless one is named.
  control->SetColumnVisible(0, false);
  EXPECT_EQ(control->GetShownTreeColumn(), 1);
  control->SetColumnVisible(0, true);
  control->SetTreeColumn(1);
  Paint();
  EXPECT_GT(a2.drawn[1].x, a.drawn[1].x);
  EXPECT_EQ(a2.drawn[0].x, a.drawn[0].x);
}

TEST_F(ReportTreeTest, AGridWithoutChildrenKeepsItsCellsWhereTheyWere) {
  control->RemoveAllRecords();
  control->InsertRecord(0, Trade("x", 1));
  control->Populate();
  Paint();
  const auto& x = static_cast<const NamedRecord&>(Top(0));
  EXPECT_EQ(x.drawn[0].x, control->GetCellRect(0, 0).x);
}

TEST_F(ReportTreeTest, ReplacingInPlaceKeepsChildrenFoldingSelectionAndFocus) {
  control->Expand(Top(0), true);
  control->SetFocusedRow(0);
  control->SelectRows({0});
  ReportRecord* child = &Top(0).GetChild(0);
  std::unique_ptr<ReportRecord> old = control->ReplaceRecord(Top(0), Trade("A", 31));
  ASSERT_NE(old, nullptr);
  EXPECT_FALSE(old->HasChildren());
  EXPECT_EQ(Rows(), (std::vector<std::string>{"A", " a2", " a1", "b", "c"}));
  EXPECT_EQ(&Top(0).GetChild(0), child);
  EXPECT_EQ(child->GetParent(), &Top(0));
  EXPECT_EQ(control->GetFocusedRecord(), &Top(0));
  EXPECT_EQ(control->GetSelectedRows(), std::vector<int>{0});
  // A child is replaced where it sits.
  control->ReplaceRecord(*child, Trade("a2'", 2));
  EXPECT_EQ(Rows()[1], " a2'");
  // Something the control does not hold is refused.
  NamedRecord stray("s", 0);
  EXPECT_EQ(control->ReplaceRecord(stray, Trade("t", 0)), nullptr);
}

TEST_F(ReportTreeTest, RemovingAndReParentingKeepRowsSelectionAndFocusSound) {
  control->ExpandAll(true);
  control->SetFocusedRow(5);  // c1
  control->SelectRows({1, 5});
  std::unique_ptr<ReportRecord> gone = control->RemoveChildAt(Top(2), 0);
  ASSERT_NE(gone, nullptr);
  EXPECT_EQ(gone->GetParent(), nullptr);
  EXPECT_EQ(control->GetFocusedRecord(), nullptr);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a", " a2", " a1", "b", "c"}));
  EXPECT_EQ(control->GetSelectedRows(), std::vector<int>{1});
  // A removed parent takes its children's rows with it.
  control->RemoveRecordAt(0);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"b", "c"}));
  // b goes under c, then c (with b) under nothing else: c cannot go under b.
  ReportRecord& b = Top(0);
  ReportRecord& c = Top(1);
  EXPECT_TRUE(control->MoveRecord(b, &c, 0));
  control->Populate();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"c", " b"}));
  EXPECT_FALSE(control->MoveRecord(c, &b, 0));
  EXPECT_TRUE(control->MoveRecord(b, nullptr, 0));
  control->Populate();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(b.GetIndex(), 0);
}

// A run of records leaves in one go (a re-filled list drops a thousand):
// their rows and their children's go, and so do focus and selection on
// them; the rows left, a summary row among them, keep theirs. Put back, a
// record and its children are numbered and shown as any new one.
TEST_F(ReportTreeTest, ARunOfRecordsLeavesWithItsChildrenAndTheRestStays) {
  // The summary's caption row has no record.
  const auto rows = [&] {
    std::vector<std::string> names;
    for (int r = 0; r < control->GetRowCount(); ++r) {
      const ReportRecord* record = control->GetRowRecord(r);
      names.push_back(record ? std::string(control->GetRowDepth(r), ' ') + record->GetCaption(0)
                             : "-");
    }
    return names;
  };
  control->ExpandAll(true);
  control->AddGroupRow("Summary", Trade("total", 60));
  ASSERT_EQ(rows(), (std::vector<std::string>{"a", " a2", " a1", "b", "c", " c1", "-", "total"}));
  control->SetFocusedRow(2);    // a1
  control->SelectRows({1, 5});  // a2, c1
  std::vector<std::unique_ptr<ReportRecord>> removed = control->RemoveRecords(0, 2);
  ASSERT_EQ(removed.size(), 2u);
  EXPECT_EQ(rows(), (std::vector<std::string>{"c", " c1", "-", "total"}));
  EXPECT_EQ(control->GetFocusedRecord(), nullptr);
  EXPECT_EQ(control->GetSelectedRows(), std::vector<int>{1});
  EXPECT_EQ(removed[0]->GetIndex(), -1);
  EXPECT_EQ(removed[0]->GetChild(0).GetParent(), removed[0].get());
  EXPECT_EQ(Top(0).GetIndex(), 0);

  control->InsertRecords(1, removed);
  control->Populate();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"c", " c1", "a", " a2", " a1", "b"}));
  EXPECT_EQ(Top(1).GetCaption(0), "a");
  EXPECT_EQ(Top(1).GetIndex(), 1);
  EXPECT_EQ(Top(2).GetIndex(), 2);
}

TEST_F(ReportTreeTest, PrintedRowsAreTheShownOnesWithExpandedChildren) {
  control->Expand(Top(2), true);
  OffscreenImage page(wxSize(300, 200), *wxWHITE);
  page.Draw([&](Canvas& canvas) {
    for (int r = 0; r < control->GetRowCount(); ++r) {
      control->PrintRow(canvas, r, wxRect(0, r * 20, 300, 20));
    }
  });
  const auto& c1 = static_cast<const NamedRecord&>(Top(2).GetChild(0));
  const auto& c = static_cast<const NamedRecord&>(Top(2));
  EXPECT_EQ(c1.drawn[0].y, 3 * 20);
  EXPECT_GT(c1.drawn[0].x, c.drawn[0].x);
}

}  // namespace
}  // namespace kit

namespace kit {
namespace {

TEST_F(ReportTreeTest, RecordsPutOnTopShowAtOnceKeepingEveryNumberAndTheSort) {
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    for (int i = 0; i < control->GetRecordCount(); ++i)
      EXPECT_EQ(control->GetRecord(i).GetIndex(), i);
  };
  int n = 100;
  for (int round = 0; round < 3; ++round) {
    std::vector<std::unique_ptr<ReportRecord>> batch;
    batch.push_back(Trade("n" + std::to_string(n), n, {{"p", 1}}));
    batch.push_back(Trade("n" + std::to_string(n + 1), n + 1));
    n += 2;
    control->InsertRecords(0, batch);
    EXPECT_TRUE(batch.empty());
    control->Populate();
    check("on top");
  }
  EXPECT_EQ(Rows(), (std::vector<std::string>{"n104", "n105", "n102", "n103", "n100", "n101", "a",
                                              "b", "c"}));
  // Children given to a record already shown, and a sort, rebuild the rows.
  control->GetRecord(1).AddChild(Trade("late", 0));
  control->GetRecord(1).SetExpandedBeforeInsert(true);
  control->Populate();
  EXPECT_EQ(Rows()[2], " late");
  control->SetSortOrder({{1, false}});
  control->Populate();
  EXPECT_EQ(Rows().front(), "n105");
  EXPECT_EQ(Rows()[1], " late");
  std::vector<std::unique_ptr<ReportRecord>> more;
  more.push_back(Trade("z", 1));
  control->InsertRecords(0, more);
  control->Populate();
  EXPECT_EQ(Rows().back(), "z");  // sorted in, not put on top
  control->SetSortOrder({});
  control->Populate();
  EXPECT_EQ(Rows().front(), "z");
  check("unsorted again");
  // A record in the middle renumbers those below it.
  control->InsertRecord(3, Trade("m", 2));
  control->Populate();
  check("in the middle");
  EXPECT_EQ(control->RemoveRecordAt(0)->GetIndex(), -1);
  check("after a removal");
}

// Grouping by a column: a caption row per value over the records of that
// value, one level down, folded and opened by a click on the caption row.
class ReportGroupTest : public ReportTreeTest {
 protected:
  std::vector<std::string> GroupedRows() const {
    std::vector<std::string> rows;
    for (int r = 0; r < control->GetRowCount(); ++r) {
      if (control->IsGroupByRow(r)) {
        rows.push_back("[group]");
        continue;
      }
      rows.push_back(std::string(control->GetRowDepth(r), ' ') +
                     control->GetRowRecord(r)->GetCaption(0));
    }
    return rows;
  }
};

TEST_F(ReportGroupTest, RecordsGroupUnderACaptionRowPerValueAndFoldInPlace) {
  control->InsertRecord(3, Trade("d", 30));
  control->SetGroupOrder({1});
  control->Populate();
  // 30 (a, d), 10 (b), 20 (c): the groups in the order their values first show.
  EXPECT_EQ(GroupedRows(),
            (std::vector<std::string>{"[group]", " a", " d", "[group]", " b", "[group]", " c"}));
  EXPECT_EQ(control->GetDataRecords().size(), 4u);
  // A parent's children go with it, a level further down.
  control->Expand(Top(0), true);
  EXPECT_EQ(GroupedRows(), (std::vector<std::string>{"[group]", " a", "  a2", "  a1", " d",
                                                     "[group]", " b", "[group]", " c"}));
  // A click on a caption row folds its group.
  std::vector<std::string> told;
  control->on_group_expanded_changed = [&](const std::string& caption) { told.push_back(caption); };
  control->SetFocusedRow(1);
  const wxRect caption_row = control->GetCellRect(0, 0);
  ASSERT_FALSE(caption_row.IsEmpty());
  wxMouseEvent down(wxEVT_LEFT_DOWN);
  down.SetPosition(caption_row.GetPosition() + wxPoint(30, 4));
  down.SetEventObject(control->GetBody());
  control->GetBody()->ProcessWindowEvent(down);
  EXPECT_EQ(told, std::vector<std::string>{"30"});
  EXPECT_FALSE(control->IsGroupExpanded("30"));
  EXPECT_EQ(GroupedRows(), (std::vector<std::string>{"[group]", "[group]", " b", "[group]", " c"}));
  EXPECT_EQ(control->GetFocusedRecord(), nullptr);  // it folded away
  Paint();
  control->ExpandGroup("30", true);
  EXPECT_EQ(GroupedRows().size(), 9u);
  // No group order: the plain rows again.
  control->SetGroupOrder({});
  control->Populate();
  EXPECT_EQ(GroupedRows(), (std::vector<std::string>{"a", " a2", " a1", "b", "c", "d"}));
}

}  // namespace
}  // namespace kit
