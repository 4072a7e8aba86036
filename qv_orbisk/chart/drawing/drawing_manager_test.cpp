/*
 * Checks which object a hit test returns, what gets painted and in which order, which notices a
 * listener hears, and how a saved chart loads back. The fixture attaches a recorder to a manager
 * before each test; the tests then put segments on two panes and compare painter strokes, recorded
 * notices or saved XML with expected values. Saving and loading run through the manager's one
 * Serialize call, and the direction comes from the exchange it is given. On loading, a finder
 * turns the saved pane name and index into a live pane.
 */
#include "qv_orbisk/chart/drawing/drawing_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/chart/drawing/drawing_pane_fixture.h"
#include "qv_orbisk/chart/drawing/root_exchange_document.h"

namespace {

using qv::testing::ManagerNotice;
using qv::testing::NoticeRecorder;
using qv::testing::RecordingPainter;
using qv::testing::TestManager;
using qv::testing::TestPane;
using qv::testing::TestPanePtr;

// A segment from (10, 95) to (20, 90): on the test pane from (100, 50) to
// (200, 100), through (150, 75).
DrawingObjectPtr MakeSegment(std::uint32_t color, const std::string& key = "LineSegment") {
  // The object comes from the factory, so it carries the type key it was asked for, which the
  // saved entries and the load tests rely on.
  DrawingObjectPtr object = create_drawing_object(key);
  EXPECT_TRUE(object) << key;
  object->SetValuePoint(0, {10, 95});
  // One-point tools such as HorizontalLine keep just the first position.
  if (object->GetPointCount() > 1) object->SetValuePoint(1, {20, 90});
  object->SetProperty(kLineColorProperty, color);
  return object;
}

// Lists the colours in the order of the strokes. Each test object has its own colour, so one
// comparison checks both which objects were painted and in what order.
std::vector<std::uint32_t> StrokeColors(const RecordingPainter& painter) {
  std::vector<std::uint32_t> colors;
  for (const auto& stroke : painter.strokes) colors.push_back(stroke.pen.Color);
  return colors;
}

// The saved form in an XML document with the root "Chart".
std::string SaveXml(TestManager& manager) {
  // The false flag opens the document for storing. No finder is passed, because a saved entry
  // takes its name and index from the pane that holds the object.
  RootExchangeDocument saved("<Chart/>", false);
  manager.Serialize(*saved.Exchange(), nullptr);
  return saved.Document().text();
}

void LoadXml(TestManager& manager, const std::string& markup,
             const TestManager::PaneFinder& finder) {
  RootExchangeDocument input(markup, true);
  // A failed ASSERT leaves this helper but not the calling test, so after bad markup the manager
  // keeps its old objects and the test runs on.
  ASSERT_TRUE(input.Exchange()) << markup;
  manager.Serialize(*input.Exchange(), finder);
}

// The search restarts one character after each match, so overlapping matches count too: "aa"
// occurs twice in "aaa".
std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The two panes differ in both name and index, the pair by which a saved object finds its pane
// again.
class DrawingManagerTest : public ::testing::Test {
 protected:
  TestManager manager;
  TestPanePtr main = std::make_shared<TestPane>("MAIN", 0);
  TestPanePtr lower = std::make_shared<TestPane>("VOL", 1);
  // Takes the manager in its constructor. Members are built in the order they are declared, so the
  // manager must stay above this line.
  NoticeRecorder recorder{manager};

  void SetUp() override { manager.attach(&recorder); }
};

TEST_F(DrawingManagerTest, OlderObjectsAreHitFirstAndDrawnFirst) {
  const DrawingObjectPtr older = MakeSegment(0xFF0000FF);
  const DrawingObjectPtr newer = MakeSegment(0xFFFF0000);
  manager.AddObject(main, older, true);
  manager.AddObject(main, newer, true);

  // Both segments have the same end points, so (150, 75) lies on both and the order of adding
  // decides.
  EXPECT_EQ(manager.HitTest(main, 150, 75), older);
  EXPECT_EQ(manager.HitTest(lower, 150, 75), nullptr) << "a pane without entry hits nothing";
  RecordingPainter painter;
  manager.DrawPaneObjects(main, painter, nullptr, nullptr);
  // The newer object is painted last and so covers the older one, although a click goes to the
  // older.
  EXPECT_EQ(StrokeColors(painter), (std::vector<std::uint32_t>{0xFF0000FF, 0xFFFF0000}));
  EXPECT_EQ(older->GetScreenTranslator(), main) << "the pane is the object's mapping";
  EXPECT_EQ(manager.FindObject(newer), main);

  const std::string saved = SaveXml(manager);
  // Colours are saved as unsigned decimals: 0xFF0000FF is 4278190335 and 0xFFFF0000 is 4294901760.
  // Their positions in the text show that saving keeps the order of adding.
  EXPECT_LT(saved.find("4278190335"), saved.find("4294901760")) << saved;
}

TEST_F(DrawingManagerTest, HiddenObjectsAndAHiddenManager) {
  const DrawingObjectPtr hidden = MakeSegment(0xFF0000FF);
  const DrawingObjectPtr shown = MakeSegment(0xFFFF0000);
  hidden->SetVisible(false);
  manager.AddObject(main, hidden, true);
  manager.AddObject(main, shown, true);

  // The hidden object is the older and would win the hit, so getting the other one shows that
  // hidden objects are passed over.
  EXPECT_EQ(manager.HitTest(main, 150, 75), shown);
  RecordingPainter painter;
  manager.DrawPaneObjects(main, painter, nullptr, nullptr);
  EXPECT_EQ(StrokeColors(painter), std::vector<std::uint32_t>{0xFFFF0000});
  EXPECT_EQ(manager.CountObjects(), 2);
  EXPECT_EQ(Occurrences(SaveXml(manager), "<Object "), 2U) << "hidden objects are saved";

  manager.SetVisible(false);
  // A second painter is needed because the first still holds the stroke recorded above.
  RecordingPainter nothing;
  manager.DrawPaneObjects(main, nothing, nullptr, nullptr);
  EXPECT_TRUE(nothing.strokes.empty());
  EXPECT_EQ(manager.HitTest(main, 150, 75), shown) << "hit tests do not ask the manager's flag";
}

TEST_F(DrawingManagerTest, OnlyTheSelectedObjectDrawsItsHandles) {
  const DrawingObjectPtr first = MakeSegment(0xFF0000FF);
  const DrawingObjectPtr second = MakeSegment(0xFFFF0000);
  manager.AddObject(main, first, true);
  manager.AddObject(main, second, true);
  manager.SelectObject(first);
  RecordingPainter painter;
  manager.DrawPaneObjects(main, painter, nullptr, nullptr);
  // The unselected segment adds no circle, so the total is the two points of the selected one.
  EXPECT_EQ(painter.ellipses.size(), 2U) << "one circle per point of the selected segment";
  EXPECT_EQ(StrokeColors(painter), (std::vector<std::uint32_t>{0xFF0000FF, 0xFFFF0000}));
}

TEST_F(DrawingManagerTest, ListenersHearOfEveryChangeWithTheCallersFlag) {
  const DrawingObjectPtr a = MakeSegment(1), b = MakeSegment(2), c = MakeSegment(3);
  manager.AddObject(main, a, true);
  manager.AddObject(lower, b, false);
  // A null object or a null pane is refused without a notice; the expected list below has no entry
  // for either call.
  manager.AddObject(main, nullptr, true);
  manager.AddObject(nullptr, c, true);
  manager.SelectObject(b);
  manager.SelectObject(nullptr);
  // The notice still names the object, but its pane is null.
  manager.SelectObject(c);  // held by no pane
  manager.SelectObject(a);
  // Clearing the selection this way sends no "selected" notice of its own: the "removed" notice is
  // the last one expected.
  EXPECT_TRUE(manager.RemoveObject(a, false));
  EXPECT_FALSE(manager.RemoveObject(a, true));
  EXPECT_EQ(manager.GetSelectedObject(), nullptr) << "removing the selection clears it";

  // The last number in a row fits the manager's object count when the notice arrives: 1 and 2
  // after the two adds, and 1 after the removal, so RemoveObject notifies once the object is gone.
  const std::vector<ManagerNotice> expected{
      {"added", main, a, true, 1},       {"added", lower, b, false, 2},
      {"selected", lower, b, true, 2},   {"selected", nullptr, nullptr, true, 2},
      {"selected", nullptr, c, true, 2}, {"selected", main, a, true, 2},
      {"removed", main, a, false, 1},
  };
  EXPECT_EQ(recorder.notices, expected);
}

TEST_F(DrawingManagerTest, RemovingAPaneOrEverythingTellsOfEachObjectWhileItIsStillThere) {
  const DrawingObjectPtr a = MakeSegment(1), b = MakeSegment(2), c = MakeSegment(3);
  manager.AddObject(main, a, true);
  manager.AddObject(main, b, true);
  manager.AddObject(lower, c, true);
  manager.SelectObject(b);
  // Drops the notices of the three adds and the selection, so the comparison starts with the
  // removals.
  recorder.notices.clear();

  // Both notices carry a count of 3, so the pane's list is still whole when the second one is
  // sent. This differs from RemoveObject, whose notice comes after the removal.
  manager.RemovePanelObjects(main, true);
  EXPECT_FALSE(manager.HasPane(main));
  EXPECT_EQ(manager.GetSelectedObject(), nullptr);
  manager.RemovePanelObjects(main, true);  // no entry: no notices
  manager.RemoveAll(false);
  EXPECT_EQ(manager.CountObjects(), 0);
  EXPECT_FALSE(manager.HasPane(lower));

  const std::vector<ManagerNotice> expected{{"removed", main, a, true, 3},
                                            {"removed", main, b, true, 3},
                                            {"removed", lower, c, false, 1}};
  EXPECT_EQ(recorder.notices, expected);
}

TEST_F(DrawingManagerTest, AnObjectAddedTwiceIsHeldTwiceAndRemovedOnceAtATime) {
  const DrawingObjectPtr a = MakeSegment(1);
  manager.AddObject(main, a, true);
  manager.AddObject(main, a, true);
  EXPECT_EQ(manager.CountObjects(), 2);
  // One call takes away one of the two entries for the same pointer, so the count goes from 2 to 1
  // and a second call still succeeds.
  EXPECT_TRUE(manager.RemoveObject(a, true));
  EXPECT_EQ(manager.CountObjects(), 1);
  EXPECT_TRUE(manager.HasPane(main));
  EXPECT_TRUE(manager.RemoveObject(a, true));
  EXPECT_TRUE(manager.HasPane(main)) << "an emptied list stays until its pane goes";
}

TEST_F(DrawingManagerTest, ASavedChartLoadsBackOntoThePanesOfTheSameNameAndIndex) {
  manager.AddObject(main, MakeSegment(1), true);
  manager.AddObject(lower, MakeSegment(2, "HorizontalLine"), true);
  // Added after the object on the other pane, so that the load below must keep the order within a
  // pane even when entries of another pane lie between.
  manager.AddObject(main, MakeSegment(3, "Line"), true);
  const std::string saved = SaveXml(manager);
  // Each entry begins with its type, its pane's name and index.
  EXPECT_EQ(Occurrences(saved, "<Object Type=\"LineSegment\" Panel=\"MAIN\" PIndex=\"0\" "), 1U)
      << saved;
  EXPECT_EQ(Occurrences(saved, "<Object Type=\"Line\" Panel=\"MAIN\" PIndex=\"0\" "), 1U);
  EXPECT_EQ(Occurrences(saved, "<Object Type=\"HorizontalLine\" Panel=\"VOL\" PIndex=\"1\" "), 1U);

  TestManager loaded;
  // A second manager with its own recorder. It gets an object and a selection first, to show that
  // loading replaces both.
  NoticeRecorder heard(loaded);
  loaded.attach(&heard);
  const DrawingObjectPtr old = MakeSegment(9);
  loaded.AddObject(main, old, true);
  loaded.SelectObject(old);
  heard.notices.clear();
  // New pane objects with the old names and indexes: a match can come from the finder's comparison
  // alone, not from pointer identity.
  const TestPanePtr main2 = std::make_shared<TestPane>("MAIN", 0);
  const TestPanePtr lower2 = std::make_shared<TestPane>("VOL", 1);
  LoadXml(loaded, saved, [&](const std::string& name, int index) -> TestPanePtr {
    for (const auto& pane : {main2, lower2})
      if (pane->GetName() == name && pane->GetIndex() == index) return pane;
    return nullptr;
  });

  EXPECT_EQ(loaded.GetSelectedObject(), nullptr);
  EXPECT_FALSE(loaded.HasPane(main)) << "the old objects went";
  ASSERT_EQ(loaded.GetPaneObjects(main2).size(), 2U);
  EXPECT_EQ(loaded.GetPaneObjects(main2)[0]->GetTypeKey(), "LineSegment");
  EXPECT_EQ(loaded.GetPaneObjects(main2)[1]->GetTypeKey(), "Line");
  EXPECT_EQ(loaded.GetPaneObjects(main2)[0]->GetLineColor(), 1U);
  // The second point went through the coordinate text and came back as 90, the value MakeSegment
  // gave it.
  EXPECT_EQ(loaded.GetPaneObjects(main2)[0]->GetValuePoints()[1].Y, 90);
  ASSERT_EQ(loaded.GetPaneObjects(lower2).size(), 1U);
  EXPECT_EQ(loaded.GetPaneObjects(lower2)[0]->GetScreenTranslator(), lower2);
  ASSERT_EQ(heard.notices.size(), 3U) << "no notices of the old objects going";
  for (const auto& notice : heard.notices) {
    EXPECT_EQ(notice.event, "added");
    EXPECT_FALSE(notice.flag);
  }
}

TEST_F(DrawingManagerTest, LoadingSkipsWhatItCannotPlace) {
  // A pane named "MAIN" of index 0 and one named "VOL" of index 1.
  const auto finder = [&](const std::string& name, int index) -> TestPanePtr {
    if (name == "MAIN" && index == 0) return main;
    if (name == "VOL" && index == 1) return lower;
    return nullptr;
  };
  // Each row holds one entry and how many objects it adds to each pane. An entry without PIndex
  // lands on MAIN, index 0, but not on VOL, index 1, so a missing index counts as 0.
  const struct {
    const char* entry;
    int mainCount, lowerCount;
  } cases[] = {
      {"<Object Type=\"Line\" Panel=\"MAIN\" PIndex=\"0\"/>", 1, 0},
      {"<Object Type=\"NoSuchTool\" Panel=\"MAIN\" PIndex=\"0\"/>", 0, 0},
      {"<Object Type=\"line\" Panel=\"MAIN\" PIndex=\"0\"/>", 0, 0},
      {"<Object Type=\"Empty Circle\" Panel=\"MAIN\" PIndex=\"0\"/>", 0, 0},
      {"<Object Panel=\"MAIN\" PIndex=\"0\"/>", 0, 0},
      {"<Object Type=\"Line\" Panel=\"GONE\" PIndex=\"0\"/>", 0, 0},
      {"<Object Type=\"Line\" Panel=\"main\" PIndex=\"0\"/>", 0, 0},
      {"<Object Type=\"Line\" Panel=\"MAIN\"/>", 1, 0},
      {"<Object Type=\"Line\" Panel=\"VOL\"/>", 0, 0},
      {"<Object Type=\"Line\" Panel=\"VOL\" PIndex=\"1\"/>", 0, 1},
      {"<Object Type=\"Line\" Panel=\"VOL\" PIndex=\"-7\"/>", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    // Each bad entry sits between two good ones, which still load.
    LoadXml(manager,
            std::string("<Chart><QvObjects><Object Type=\"LineSegment\" Panel=\"MAIN\"/>") +
                c.entry + "<Object Type=\"VerticalLine\" Panel=\"MAIN\"/></QvObjects></Chart>",
            finder);
    // The 2 are the good entries around the tested one. The number does not grow from row to row,
    // because each load first drops what the last one left.
    EXPECT_EQ(manager.GetPaneObjects(main).size(), 2U + c.mainCount);
    EXPECT_EQ(manager.GetPaneObjects(lower).size(), static_cast<std::size_t>(c.lowerCount));
    // Finding the second good entry at the end shows that a skipped entry does not stop the load.
    EXPECT_EQ(manager.GetPaneObjects(main).back()->GetTypeKey(), "VerticalLine");
  }
  // The two keys of the empty circle make one kind of object, and each comes
  // back under the key it was saved with.
  for (const std::string key : {"EmptyOval", "EmptyCircle"}) {
    LoadXml(manager,
            "<Chart><QvObjects><Object Type=\"" + key + "\" Panel=\"MAIN\"/></QvObjects></Chart>",
            finder);
    ASSERT_EQ(manager.GetPaneObjects(main).size(), 1U) << key;
    EXPECT_EQ(manager.GetPaneObjects(main).front()->GetTypeKey(), key);
  }
  // The manager still holds the object from the last pass above, so a count of 0 means that the
  // load cleared it.
  LoadXml(manager, "<Chart/>", finder);
  EXPECT_EQ(manager.CountObjects(), 0) << "no section leaves no objects";
}

}  // namespace
