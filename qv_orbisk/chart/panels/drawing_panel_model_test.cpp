/*
 * Checks the drawing panel's row list and the panel on top of it by comparing what they announce
 * with expected lines of text. A single Recorder stands in for the list's listener, the chart
 * frame and the panel's windows, so calls to different interfaces land in one log in the order
 * they came. The row tests attach it to a bare DrawObjInstanceRows, while the panel tests pass it
 * to a DrawingPanelModel as both owner and view. Most checks clear the log, make one act and
 * compare the whole log, so an extra announcement fails as surely as a lacking one.
 */
#include "qv_orbisk/chart/panels/drawing_panel_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/session/template_store.h"
#include "qv_orbisk/session/template_store_fixture.h"

namespace {

constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kGreen = 0xFF00FF00;

// Every announcement of the list and every call on the frame and the
// windows, as one line each, in the order they came.
class Recorder : public DrawObjInstanceListListener,
                 public DrawingPanelOwner,
                 public DrawingPanelView {
 public:
  std::vector<std::string> log;
  // Empty stands for a palette without a window, which is also how each test starts unless it sets
  // a colour.
  std::optional<std::uint32_t> paletteColor;
  // What the grid and the save button were told last is kept as state, not logged, so refreshing
  // them adds no line to the exact log comparisons.
  DrawingObjectPtr shown;
  bool saveDefaultEnabled = false;

  // The name is read at the moment of the call, so a rename's end is logged under the new name. A
  // null drawing is written as "-".
  static std::string Name(const DrawingObjectPtr& o) { return o ? o->GetInstanceName() : "-"; }
  void OnObjectChecked(const DrawingObjectPtr& o, bool v) override {
    log.push_back("checked " + Name(o) + " " + std::to_string(v));
  }
  void OnObjectSelected(const DrawingObjectPtr& o, bool c) override {
    log.push_back("selected " + Name(o) + " " + std::to_string(c));
  }
  void OnObjectDeleteRequest(const DrawingObjectPtr& o) override {
    log.push_back("delete " + Name(o));
  }
  void OnRenameBegin(const DrawingObjectPtr& o) override { log.push_back("rename " + Name(o)); }
  void OnRenameEnd(const DrawingObjectPtr& o) override { log.push_back("renamed " + Name(o)); }
  void OnListHeightChanged(int h) override { log.push_back("height " + std::to_string(h)); }

  void BeginDrawing(const std::string& key) override { log.push_back("draw " + key); }
  void BeginErase() override { log.push_back("erase"); }
  void EraseAll() override { log.push_back("erase all"); }
  void Undo() override { log.push_back("undo"); }
  void Redo() override { log.push_back("redo"); }
  void ResetMouseState() override { log.push_back("reset mouse"); }
  void SelectDrawingObject(const DrawingObjectPtr& o) override {
    log.push_back("chart selects " + Name(o));
  }
  void DeleteDrawingObject(const DrawingObjectPtr& o) override {
    log.push_back("chart deletes " + Name(o));
  }
  void BeginModifyDrawingObject(const DrawingObjectPtr& o) override {
    log.push_back("begin " + Name(o));
  }
  void EndModifyDrawingObject(const DrawingObjectPtr& o) override {
    log.push_back("end " + Name(o));
  }
  void RedrawChart() override { log.push_back("redraw"); }

  std::optional<std::uint32_t> GetLineColor() const override { return paletteColor; }
  void SelectPointer() override { log.push_back("pointer"); }
  void ShowObject(const DrawingObjectPtr& o) override { shown = o; }
  void EnableSaveDefault(bool on) override { saveDefaultEnabled = on; }
  void RequestGroupHeight(int group, int h) override {
    log.push_back("group " + std::to_string(group) + " " + std::to_string(h));
  }
};

DrawingObjectPtr line(const std::string& name) {
  DrawingObjectPtr object = create_drawing_object("Line");
  object->SetInstanceName(name);
  return object;
}

TEST(InstanceListRows, ThePreferredHeightShowsFiveToFifteenRows) {
  struct Case {
    int rows;
    int expected;
  };
  // The count is clamped before it is multiplied: 0 rows count as 5 and give 5 * 17 + 2 = 87, 8
  // rows give 138, and 20 rows count as 15 and give 257.
  for (const Case c : {Case{0, 5 * 17 + 2}, Case{8, 8 * 17 + 2}, Case{20, 15 * 17 + 2}}) {
    DrawObjInstanceRows rows;
    rows.SetRowHeight(17);
    for (int i = 0; i < c.rows; ++i) rows.AddObject(line("L" + std::to_string(i)));
    EXPECT_EQ(rows.GetPreferredHeight(), c.expected) << c.rows << " rows";
  }
}

TEST(InstanceListRows, APointFallsOnTheCheckBoxTheTextOrTheDeleteSquare) {
  // The row covers x 0 to 199 and y 20 to 37. With a box 13 wide the check zone ends before x =
  // 15, and the delete square, as wide as the row is high, starts at 200 - 18 = 182. The cases sit
  // on both sides of these edges.
  const InstanceRowBox row{0, 20, 200, 18};
  struct Case {
    int x, y;
    bool deleteButtons;
    InstanceRowZone zone;
  };
  const Case cases[] = {
      {3, 25, true, InstanceRowZone::kCheckBox},  {14, 25, true, InstanceRowZone::kCheckBox},
      {15, 25, true, InstanceRowZone::kText},     {181, 25, true, InstanceRowZone::kText},
      {182, 25, true, InstanceRowZone::kDelete},  {199, 37, true, InstanceRowZone::kDelete},
      {190, 25, false, InstanceRowZone::kText},   {100, 19, true, InstanceRowZone::kOutside},
      {100, 38, true, InstanceRowZone::kOutside}, {200, 25, true, InstanceRowZone::kOutside},
  };
  for (const Case& c : cases)
    EXPECT_EQ(instance_row_zone(row, c.x, c.y, 13, c.deleteButtons), c.zone) << c.x << "," << c.y;
  // The editor leaves the box and the delete square clear.
  const InstanceRowBox editor = instance_rename_box(row, 13, 2);
  // The left edge is the box's 13, plus the zone's 2, plus the margin of 2, so 17. The right edge
  // stops 2 short of the delete square at 182, and the height is 18 plus 2 above and 2 below, so
  // 22.
  EXPECT_EQ(editor.x, 17);
  EXPECT_EQ(editor.x + editor.width, 200 - 18 - 2);
  EXPECT_EQ(editor.y, 18);
  EXPECT_EQ(editor.height, 22);
}

class InstanceRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rows.SetRowHeight(10);
    for (const char* name : {"A", "B", "C"}) rows.AddObject(line(name));
    // The recorder is attached after the three rows are in, which keeps the announcements of the
    // setup out of every test's log.
    rows.attach(&recorder);
  }
  // The recorder is declared after the rows and so destroyed before them; detaching here ends the
  // link while both still exist.
  void TearDown() override { rows.detach(&recorder); }

  DrawObjInstanceRows rows;
  Recorder recorder;
};

TEST_F(InstanceRowsTest, RenamingAnnouncesItsBeginFirstAndSelectsTheRowAgainAtTheEnd) {
  // B is unchecked first, so that the check found after the rename proves that the row kept its
  // state and did not fall back to checked.
  rows.OnCheckChange(1, false);
  rows.OnSelChange(1);
  recorder.log.clear();
  ASSERT_TRUE(rows.BeginRename(rows.GetSelection()));
  EXPECT_EQ(recorder.log, std::vector<std::string>{"rename B"});
  EXPECT_EQ(rows.GetSelection(), -1);
  EXPECT_FALSE(rows.GetSelectedObject());

  rows.EndRename("Support");
  // The end is the last line in the log: selecting the row again is the program's act and is not
  // announced.
  EXPECT_EQ(recorder.log.back(), "renamed Support");
  EXPECT_EQ(rows.Rows()[1].text, "Support");
  EXPECT_EQ(rows.Rows()[1].object->GetInstanceName(), "Support");
  EXPECT_FALSE(rows.Rows()[1].checked);
  EXPECT_EQ(rows.GetSelection(), 1);
  EXPECT_FALSE(rows.IsRenaming());

  // The renamed row went while the editor was open: nothing is applied.
  ASSERT_TRUE(rows.BeginRename(2));
  // The drawing is held here because its row is about to go, and its name must still be readable
  // to show that "Lost" was not given to it.
  const DrawingObjectPtr c = rows.Rows()[2].object;
  rows.RemoveObject(c, false);
  recorder.log.clear();
  rows.EndRename("Lost");
  EXPECT_TRUE(recorder.log.empty());
  EXPECT_EQ(c->GetInstanceName(), "C");
}

TEST_F(InstanceRowsTest, RemovingAnnouncesTheHeightAndReselectsOnlyWhenAsked) {
  rows.OnSelChange(0);
  recorder.log.clear();
  rows.RemoveObject(rows.Rows()[0].object, false);
  // Two rows are left, but the height counts at least five: 5 * 10 + 2 = 52.
  EXPECT_EQ(recorder.log, std::vector<std::string>{"height 52"});
  EXPECT_EQ(rows.GetSelection(), -1);

  // The last row with reselect: the new last row is chosen and announced.
  recorder.log.clear();
  // The rows are now B and C. Taking C away leaves no row at place 1, so the last one, B at 0, is
  // selected, and this is announced before the height.
  rows.RemoveObject(rows.Rows()[1].object, true);
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"selected B 1", "height 52"}));
  EXPECT_EQ(rows.GetSelection(), 0);

  // A drawing without a row, and a delete request, change nothing.
  recorder.log.clear();
  rows.RemoveObject(line("X"), true);
  rows.OnDeleteRequest(0);
  EXPECT_EQ(recorder.log, std::vector<std::string>{"delete B"});
  EXPECT_EQ(rows.Rows().size(), 1u);
}

class DrawingPanelTest : public qv::testing::TemplateHomeTest {
 protected:
  // The recorder must be declared before the panel, which takes references to it: it is then built
  // first and destroyed last.
  Recorder recorder;
  DrawingPanelModel panel{recorder, recorder};
};

TEST_F(DrawingPanelTest, ADrawingTakesThePalettesColourOnlyWhereNoneWasSet) {
  recorder.paletteColor = kGreen;
  const DrawingObjectPtr fresh = line("fresh");
  const DrawingObjectPtr styled = line("styled");
  styled->SetProperty(kLineColorProperty, PropertyValue(kRed));
  const DrawingObjectPtr loaded = line("loaded");
  // The colour is noted before the drawing is added, since a drawing that is not interactive must
  // come out with whatever it had, even while the palette offers green.
  const std::uint32_t loadedColor = loaded->GetLineColor();
  panel.OnObjectAdded(fresh, true);
  panel.OnObjectAdded(styled, true);
  panel.OnObjectAdded(loaded, false);
  EXPECT_EQ(fresh->GetLineColor(), kGreen);
  EXPECT_EQ(styled->GetLineColor(), kRed);
  EXPECT_EQ(loaded->GetLineColor(), loadedColor);
  // Without a palette window nothing is given.
  recorder.paletteColor.reset();
  const DrawingObjectPtr bare = line("bare");
  panel.OnObjectAdded(bare, true);
  EXPECT_TRUE(bare->IsColorUnset());
  // Lacking a palette colour affects only the colour: the drawing is still shown in the grid and
  // selected in the list.
  EXPECT_EQ(recorder.shown, bare);
  EXPECT_EQ(panel.Rows().GetSelectedObject(), bare);
}

TEST_F(DrawingPanelTest, EditsAndTogglesAreEachOneStepAndTheButtonFollowsVisibility) {
  const DrawingObjectPtr a = line("A");
  panel.OnObjectAdded(a, true);
  EXPECT_TRUE(recorder.saveDefaultEnabled);
  recorder.log.clear();
  panel.OnPropertyChanged(kLineWidthProperty, PropertyValue(2.25f));
  // The begin and end calls around the change are what make an edit one undoable step. The toggle
  // of the check box below must give the same single pair.
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"begin A", "end A"}));
  EXPECT_FLOAT_EQ(property_as_float(a->GetProperty(kLineWidthProperty)), 2.25f);

  recorder.log.clear();
  panel.Rows().OnCheckChange(0, false);
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"begin A", "end A"}));
  EXPECT_FALSE(a->IsVisible());
  EXPECT_FALSE(recorder.saveDefaultEnabled);
  EXPECT_TRUE(panel.BuildTemplateMenu().empty());
  panel.Rows().OnCheckChange(0, true);
  EXPECT_TRUE(recorder.saveDefaultEnabled);

  // Selecting a checked row selects the drawing on the chart; a delete
  // request only asks the chart.
  recorder.log.clear();
  panel.Rows().OnSelChange(0);
  panel.Rows().OnDeleteRequest(0);
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"chart selects A", "chart deletes A"}));
  EXPECT_EQ(panel.Rows().Rows().size(), 1u);

  // Nothing selected: an edit goes nowhere.
  panel.Rows().BeginRename(0);
  recorder.log.clear();
  panel.OnPropertyChanged(kLineWidthProperty, PropertyValue(4.0f));
  EXPECT_TRUE(recorder.log.empty());
}

TEST_F(DrawingPanelTest, RemovingTheLastDrawingEmptiesTheGridAndSelectsThePointer) {
  const DrawingObjectPtr a = line("A");
  const DrawingObjectPtr b = line("B");
  panel.OnObjectAdded(a, true);
  panel.OnObjectAdded(b, true);
  recorder.log.clear();
  panel.OnObjectRemoved(a, true);
  // B still has a row and becomes the selection, so the drawing tool is not changed. Only the
  // removal that empties the list selects the pointer, and the mouse state is reset last.
  EXPECT_EQ(std::count(recorder.log.begin(), recorder.log.end(), "pointer"), 0);
  panel.OnObjectRemoved(b, true);
  EXPECT_FALSE(recorder.shown);
  EXPECT_EQ(recorder.log.back(), "reset mouse");
  EXPECT_EQ(std::count(recorder.log.begin(), recorder.log.end(), "pointer"), 1);
}

TEST_F(DrawingPanelTest, SavingAsDefaultTwiceListsTheStyleOnceAndATemplateMovesNoPoint) {
  const DrawingObjectPtr a = line("A");
  a->SetValuePoint(0, {10, 1.5});
  a->SetValuePoint(1, {20, 2.5});
  a->SetProperty(kLineColorProperty, PropertyValue(kRed));
  panel.OnObjectAdded(a, true);
  const std::vector<DrawingTemplateMenuEntry> menu = panel.BuildTemplateMenu();
  // Without a stored template the menu has its six fixed entries. One template adds a seventh at
  // index 6, and its id is the first template id, 50003.
  ASSERT_EQ(menu.size(), 6u);
  EXPECT_EQ(menu[0].text, "Save as Default");
  EXPECT_FALSE(menu[2].enabled);
  EXPECT_FALSE(menu[4].enabled);

  ASSERT_TRUE(panel.OnTemplateChoice(kTemplateSaveDefault));
  // The second save replaces the first under the same name, so the tool's list still holds one
  // "Default".
  ASSERT_TRUE(panel.OnTemplateChoice(kTemplateSaveDefault));
  EXPECT_EQ(panel.TemplateNames(), std::vector<std::string>{"Default"});
  EXPECT_TRUE(std::filesystem::exists(KindFolder("DefaultDrawObjSetting") / "Line.xml"));
  const std::vector<DrawingTemplateMenuEntry> listed = panel.BuildTemplateMenu();
  ASSERT_EQ(listed.size(), 7u);
  EXPECT_EQ(listed[6].id, kFirstTemplateEntry);
  EXPECT_EQ(listed[6].text, "&1 Default");

  // Another line, elsewhere and green, takes the red style and keeps its place.
  const DrawingObjectPtr b = line("B");
  b->SetValuePoint(0, {30, 3.5});
  b->SetValuePoint(1, {40, 4.5});
  b->SetProperty(kLineColorProperty, PropertyValue(kGreen));
  panel.OnObjectAdded(b, true);
  // The points are copied before the template is applied, to be compared with those the drawing
  // has afterwards.
  const std::vector<ValuePoint> points = b->GetValuePoints();
  recorder.log.clear();
  ASSERT_TRUE(panel.OnTemplateChoice(kFirstTemplateEntry));
  EXPECT_EQ(b->GetLineColor(), kRed);
  EXPECT_EQ(b->GetValuePoints(), points);
  // A template is applied outside the undo history, so there is no begin and end pair, only the
  // request to draw the chart again.
  EXPECT_EQ(recorder.log, std::vector<std::string>{"redraw"});
  // Past the list, or a dismissed menu: nothing.
  EXPECT_FALSE(panel.OnTemplateChoice(kFirstTemplateEntry + 1));
  EXPECT_FALSE(panel.OnTemplateChoice(0));
}

}  // namespace
