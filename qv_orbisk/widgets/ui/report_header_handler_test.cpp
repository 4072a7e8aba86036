/*
 * Right-clicks the headers and body of a real grid in a frame and checks what the menu offers and
 * what its commands do. The fixture's Open builds grid and model and puts a recording tracker in
 * place of the popup. A right click then goes in as a header event, the tracker copies the menu's
 * entries and answers with the command the test picked, and the grid runs it. The tests read the
 * result from the kit control: columns, widths, sort and rows. Open has to come before a right
 * click, and Close undoes it, so one test can open grids of several sizes.
 */
#include "qv_orbisk/widgets/ui/report_header_handler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <wx/checklst.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/headerctrl.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/session/template_store_fixture.h"
#include "qv_orbisk/widgets/ui/column_chooser.h"
#include "qv_orbisk/widgets/ui/report_ctrl.h"
#include "testing/gui/gui_harness.h"
#include "testing/build_paths.h"

namespace widget {
namespace {

namespace gui = qv::testing::gui;
namespace fs = std::filesystem;
namespace cmd = header_command;

constexpr const char* kGridName = "HeaderTestGrid";
// An item's number is also its column position, since OnInitControl adds the columns in this
// order. RightClickHeader and the kFirstColumn entries rely on it.
enum Item { kSymbol, kArrow, kProfit, kVolume, kLast };
// Eleven captions, so a grid can have at most 11 columns. Two of them test the caption handling: "
// #Arrow" reads "[Arrow]" in the menu and "Arrow" in the chooser, and "P&L" gets its ampersand
// doubled in the menu.
constexpr const char* kCaptions[] = {"Symbol", " #Arrow", "P&L", "Volume", "Last", "Bid",
                                     "Ask",    "High",    "Low", "Open",   "Close"};

// A grid of `count` columns: the arrow column cannot sort, volume is a
// number aligned right; the default layout is sorted by symbol.
class HeaderGrid : public ReportCtrl {
 public:
  explicit HeaderGrid(int count) : ReportCtrl(kGridName), count_(count) {}
  // The order matters: first the columns, then the sort, then the capture that makes both the
  // default layout. The view is loaded last, as it may have to fall back on that default.
  bool OnInitControl() override {
    for (int i = 0; i < count_; ++i) {
      std::unique_ptr<CDyncReportItem> prototype;
      if (i == kVolume) {
        prototype = std::make_unique<CVolumnRecordItem>(0);
      } else {
        prototype = std::make_unique<CTextRecordItem>();
      }
      AddColumn(ReportColumn(std::move(prototype), i, kCaptions[i], 80, false, -1, i != kArrow),
                i == kVolume ? widget::kAlignRight : widget::kAlignLeft, false);
    }
    GetControl()->SetSortOrder({{kSymbol, true}});
    CaptureColumnLayout();
    // View 0 is the saved Default. Without its file the call returns false but, with the fallback
    // on, applies the layout just captured, so the result is not checked here.
    LoadTemplateView(0, true);
    return true;
  }
  void OnColumnsChanged() override { ++columns_changed; }
  int columns_changed = 0;

 private:
  int count_;
};

class ReportHeaderHandlerTest : public qv::testing::TemplateHomeTest {
 protected:
  void SetUp() override {
    // The bundle is current before a grid opens, since the column chooser takes its dialog layout
    // from it.
    TemplateHomeTest::SetUp();
    kit::ResourceBundle::SetCurrent(kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
  }
  void TearDown() override {
    Close();
    kit::ResourceBundle::SetCurrent(nullptr);
    TemplateHomeTest::TearDown();
  }
  // Can run twice, as TearDown calls it again after a test that closed its grid: the null checks
  // skip what is gone. The listener is removed first, so that the model keeps no pointer to a
  // deleted grid.
  void Close() {
    if (model && grid) model->remove_listener(grid.get());
    if (frame) frame->Destroy();
    frame = nullptr;
    // In wx, Destroy on a frame only queues its deletion; the pending work is done here, while the
    // grid object still exists.
    gui::Flush();
    grid.reset();
    model.reset();
    menus = 0;
  }
  // Builds frame, grid and model, fills in ten rows and waits until the grid has taken them, so
  // that a test can read the rows straight away.
  void Open(int columns) {
    frame = new wxFrame(nullptr, wxID_ANY, "Header menu", wxDefaultPosition, wxSize(1000, 400));
    grid = std::make_unique<HeaderGrid>(columns);
    ASSERT_TRUE(grid->Create(frame, wxID_ANY));
    control = grid->GetControl();
    model = std::make_unique<ReportDataModel>(static_cast<std::size_t>(columns));
    model->add_listener(grid.get());
    std::vector<ReportDataModel::Row> rows;
    for (int i = 0; i < 10; ++i) {
      ReportDataModel::Row row(static_cast<std::size_t>(columns));
      for (int c = 0; c < columns; ++c) row[static_cast<std::size_t>(c)] = std::string("x");
      // Symbols run in another order than the volumes.
      row[kSymbol] = std::string(1, static_cast<char>('A' + (i * 3) % 10));
      // From 1000 to 10000 in record order, so an ascending sort by volume gives the records as 0
      // to 9.
      row[kVolume] = 1000.0 * (i + 1);
      rows.push_back(std::move(row));
    }
    model->insert_rows(0, rows.begin(), rows.end());
    // A real popup would wait for a user. The entries are copied here, because the menu need not
    // outlive the call.
    grid->GetHeaderHandler().SetMenuTracker([this](wxMenu& menu) {
      ++menus;
      last_menu.clear();
      Collect(menu, last_menu);
      return next_command;
    });
    ASSERT_TRUE(gui::ShowAndWait(*frame));
    // Row changes reach the grid through a queue; without this wait a test could read a
    // half-filled grid.
    ASSERT_TRUE(gui::RunUntil([&] { return grid->GetQueuedChangeCount() == 0; }));
  }
  // Every entry of the menu and its submenus: id, label, checked, enabled.
  struct Entry {
    int id;
    std::string label;
    bool checked;
    bool enabled;
  };
  // Goes depth first, with an entry ahead of its submenu's entries. The "Column Selection" label
  // therefore stands right before the first entry of that submenu, where a test looks for it by
  // position.
  static void Collect(wxMenu& menu, std::vector<Entry>& out) {
    for (wxMenuItem* item : menu.GetMenuItems()) {
      out.push_back({item->GetId(), item->GetItemLabel().ToStdString(),
                     item->IsCheckable() && item->IsChecked(), item->IsEnabled()});
      if (wxMenu* sub = item->GetSubMenu()) Collect(*sub, out);
    }
  }
  // Gives the first entry with the id, or null. The pointer goes into last_menu and holds until
  // the next menu refills that list.
  const Entry* Find(int id) const {
    for (const Entry& e : last_menu) {
      if (e.id == id) return &e;
    }
    return nullptr;
  }
  // A right click on the column header of the item, answered by `command`.
  void RightClickHeader(int item, int command = 0) {
    next_command = command;
    wxHeaderCtrlEvent event(wxEVT_HEADER_RIGHT_CLICK, control->GetHeader()->GetId());
    event.SetEventObject(control->GetHeader());
    event.SetColumn(item);  // columns were added in item order
    // ProcessEvent runs the handlers before it returns, so a test can check the command's effect
    // right after the click.
    control->GetHeader()->GetEventHandler()->ProcessEvent(event);
  }
  std::vector<int> RowRecords() const {
    std::vector<int> out;
    for (int r = 0; r < control->GetRowCount(); ++r)
      out.push_back(control->GetRowRecord(r)->GetIndex());
    return out;
  }
  std::vector<bool> Visibility() const {
    std::vector<bool> out;
    for (int i = 0; i < control->GetColumnCount(); ++i)
      out.push_back(control->GetColumn(i)->visible);
    return out;
  }

  wxFrame* frame = nullptr;
  std::unique_ptr<HeaderGrid> grid;
  std::unique_ptr<ReportDataModel> model;
  // Belongs to the grid, so it may be used between Open and Close.
  kit::ReportControl* control = nullptr;
  int next_command = 0;
  int menus = 0;
  std::vector<Entry> last_menu;
};

// Eight and nine columns are the two sides of the limit: the chooser entry appears with the ninth.
TEST_F(ReportHeaderHandlerTest, TheMenuListsTheColumnsAndOffersTheChooserAboveEight) {
  struct Case {
    int columns;
    bool chooser;
  } cases[] = {{8, false}, {9, true}};
  for (const Case& c : cases) {
    Open(c.columns);
    RightClickHeader(kVolume);
    ASSERT_EQ(menus, 1) << c.columns;
    EXPECT_EQ(Find(cmd::kColumnChooser) != nullptr, c.chooser) << c.columns;
    // The column entries follow the chooser and its separator, or come first.
    auto first_column = std::find_if(last_menu.begin(), last_menu.end(),
                                     [](const Entry& e) { return e.id == cmd::kFirstColumn; });
    ASSERT_NE(first_column, last_menu.end());
    if (c.chooser) {
      EXPECT_EQ((first_column - 2)->id, cmd::kColumnChooser);
      EXPECT_EQ((first_column - 1)->id, wxID_SEPARATOR);
    } else {
      EXPECT_EQ((first_column - 1)->label, "Column Selection");
    }
    EXPECT_EQ(Find(cmd::kFirstColumn + kArrow)->label, "[Arrow]");
    EXPECT_EQ(Find(cmd::kFirstColumn + kProfit)->label, "P&&L");
    EXPECT_EQ(Find(cmd::kFirstColumn + c.columns - 1)->label, kCaptions[c.columns - 1]);
    EXPECT_EQ(Find(cmd::kFirstColumn + c.columns), nullptr);
    // The clicked column's alignment is the checked one.
    EXPECT_TRUE(Find(cmd::kAlignRight)->checked);
    EXPECT_FALSE(Find(cmd::kAlignLeft)->checked);
    EXPECT_EQ(Find(cmd::kFirstView)->label, "&1 Default");
    EXPECT_FALSE(Find(cmd::kSaveAs)->enabled);
    EXPECT_FALSE(Find(cmd::kOrganize)->enabled);
    Close();
  }
}

// The entry is offered while fitting is off and the columns leave room: 8 columns of 80 take 640
// pixels in a frame 1000 wide, while 8 of 200 take 1600 and run past it.
TEST_F(ReportHeaderHandlerTest, FitColumnsIntoViewOnlyWhenTheColumnsDoNotFitAlready) {
  Open(8);
  struct Case {
    const char* what;
    bool fit_on;
    int width;
    bool offered;
  } cases[] = {
      {"narrow columns", false, 80, true},
      {"columns fitted already", true, 80, false},
      {"columns wider than the view", false, 200, false},
  };
  for (const Case& c : cases) {
    control->SetFitIntoView(c.fit_on);
    for (int i = 0; i < control->GetColumnCount(); ++i) control->SetColumnWidth(i, c.width);
    RightClickHeader(kSymbol);
    EXPECT_EQ(Find(cmd::kFitIntoView) != nullptr, c.offered) << c.what;
  }
  // Without a column there is no menu.
  const int before = menus;
  RightClickHeader(-1);
  EXPECT_EQ(menus, before);
}

// The caption of row 0's cell of the item: where its leftmost dark pixel is.
int TextStart(kit::ReportControl& control, int item) {
  kit::OffscreenImage image(control.GetBody()->GetClientSize(), *wxWHITE);
  control.DrawBody(image);
  const wxImage pixels = image.Image();
  const wxRect cell = control.GetCellRect(0, item);
  for (int x = cell.x; x < cell.GetRight(); ++x) {
    for (int y = cell.y; y < cell.GetBottom(); ++y) {
      // Dark means a channel sum under 300 out of 765: black gives 0, while a mid grey of 128
      // gives 384 and is passed over. The scan goes column by column from the left, so the first
      // hit is the leftmost.
      if (pixels.GetRed(x, y) + pixels.GetGreen(x, y) + pixels.GetBlue(x, y) < 300) {
        return x - cell.x;
      }
    }
  }
  return -1;
}

// The cases run in order on one grid and build on each other: "remove" hides the P&L column that a
// later column entry shows again, and the cancelled menu must leave on the fit that the case
// before it turned on.
TEST_F(ReportHeaderHandlerTest, CommandsActOnTheGrid) {
  Open(8);
  const int changed_at_start = grid->columns_changed;
  control->SetColumnWidth(kSymbol, 120);
  const std::vector<int> by_volume_up = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  const std::vector<int> by_volume_down = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  // Record i has the letter 'A' + (i * 3) % 10: record 0 gets A, record 7 gets B (21 % 10 = 1),
  // record 4 gets C (12 % 10 = 2), and so on to record 3 with J.
  const std::vector<int> by_symbol = {0, 7, 4, 1, 8, 5, 2, 9, 6, 3};
  EXPECT_EQ(RowRecords(), by_symbol);

  struct Case {
    const char* what;
    int item;
    int command;
    std::function<void()> check;
  } cases[] = {
      {"sort ascending", kVolume, cmd::kSortAscending,
       [&] {
         EXPECT_EQ(control->GetSortOrder(), (std::vector<kit::ReportSortKey>{{kVolume, true}}));
         EXPECT_EQ(RowRecords(), by_volume_up);
       }},
      {"sort descending", kVolume, cmd::kSortDescending,
       [&] { EXPECT_EQ(RowRecords(), by_volume_down); }},
      {"a column made unsortable keeps the sort", kArrow, cmd::kSortAscending,
       [&] { EXPECT_EQ(RowRecords(), by_volume_down); }},
      {"remove", kProfit, cmd::kRemove,
       [&] {
         EXPECT_FALSE(control->FindColumn(kProfit)->visible);
         EXPECT_TRUE(control->GetCellRect(0, kProfit).IsEmpty());
       }},
      {"align right", kSymbol, cmd::kAlignRight,
       [&] {
         EXPECT_EQ(control->FindColumn(kSymbol)->alignment, kit::ReportAlignment::Right);
         EXPECT_GT(TextStart(*control, kSymbol), control->GetCellRect(0, kSymbol).width / 2);
       }},
      {"align centre", kSymbol, cmd::kAlignCenter,
       [&] { EXPECT_EQ(control->FindColumn(kSymbol)->alignment, kit::ReportAlignment::Center); }},
      {"align left", kSymbol, cmd::kAlignLeft,
       [&] { EXPECT_LT(TextStart(*control, kSymbol), 10); }},
      {"a column entry shows a hidden column", kSymbol, cmd::kFirstColumn + kProfit,
       [&] {
         EXPECT_TRUE(control->FindColumn(kProfit)->visible);
         EXPECT_FALSE(control->GetCellRect(0, kProfit).IsEmpty());
       }},
      {"and hides a shown one", kSymbol, cmd::kFirstColumn + kLast,
       [&] { EXPECT_FALSE(control->FindColumn(kLast)->visible); }},
      {"fit columns into view", kSymbol, cmd::kFitIntoView,
       [&] { EXPECT_TRUE(control->IsFitIntoView()); }},
      {"a cancelled menu", kSymbol, 0, [&] { EXPECT_TRUE(control->IsFitIntoView()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RightClickHeader(c.item, c.command);
    c.check();
  }
  // Only the column entries tell that the columns changed.
  EXPECT_EQ(grid->columns_changed, changed_at_start + 2);
}

// Starts with one column too narrow, one too wide and one hidden, with fit-into-view on. Best fit
// must size the first two, leave the third alone and turn the fitting off, since fitted columns
// would not keep their own widths.
TEST_F(ReportHeaderHandlerTest, BestFitSizesTheVisibleColumnsToTheirContent) {
  Open(8);
  grid->ShowSummaryRow(true);
  control->SetFitIntoView(true);
  control->SetColumnWidth(kVolume, 10);
  control->SetColumnWidth(kSymbol, 300);
  control->SetColumnVisible(kLast, false);
  control->SetColumnWidth(kLast, 10);
  RightClickHeader(kSymbol, cmd::kBestFitAll);
  EXPECT_FALSE(control->IsFitIntoView());
  EXPECT_TRUE(grid->IsSummaryRowShown());
  EXPECT_EQ(control->GetRowCount(), 12);  // the summary rows are back
  // Wide enough for "Volume" and "10,000", no longer as wide as set.
  EXPECT_GT(control->FindColumn(kVolume)->width, 40);
  EXPECT_LT(control->FindColumn(kSymbol)->width, 120);
  EXPECT_EQ(control->FindColumn(kLast)->width, 10);  // hidden: left alone
}

// Loading a view brings back widths and visibility but leaves the sort alone. The view is saved
// while sorted by volume; then sort, width and visibility are all changed, so that a load that did
// nothing would show.
TEST_F(ReportHeaderHandlerTest, AViewSavedWhileSortedByAnotherColumnLoadsWithoutChangingTheSort) {
  Open(8);
  RightClickHeader(kVolume, cmd::kSortDescending);
  control->SetColumnWidth(kLast, 150);
  RightClickHeader(kProfit, cmd::kRemove);
  RightClickHeader(kVolume, cmd::kSaveAsDefault);
  const fs::path file = KindFolder(kGridName) / "Default.xml";
  ASSERT_TRUE(fs::exists(file));
  if (std::system("xmllint --version >/dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(("xmllint --noout '" + file.string() + "' 2>&1").c_str()), 0);
  }

  RightClickHeader(kSymbol, cmd::kSortAscending);
  control->SetColumnWidth(kLast, 60);
  RightClickHeader(kSymbol, cmd::kFirstColumn + kProfit);
  // Taken after the column entry above, which counts as a change itself; loading the view must add
  // exactly one more.
  const int changed = grid->columns_changed;
  RightClickHeader(kSymbol, cmd::kFirstView);
  EXPECT_EQ(control->FindColumn(kLast)->width, 150);
  EXPECT_FALSE(control->FindColumn(kProfit)->visible);
  EXPECT_EQ(control->GetSortOrder(), (std::vector<kit::ReportSortKey>{{kSymbol, true}}));
  EXPECT_EQ(RowRecords(), (std::vector<int>{0, 7, 4, 1, 8, 5, 2, 9, 6, 3}));
  EXPECT_EQ(grid->columns_changed, changed + 1);

  // A new grid of the kind starts with the saved view, sorted as it was set up.
  HeaderGrid other(8);
  // Creating the grid runs OnInitControl, which loads view 0, and that now has a file. The sort
  // stays the one set before the load.
  ASSERT_TRUE(other.Create(frame, wxID_ANY));
  EXPECT_EQ(other.GetControl()->FindColumn(kLast)->width, 150);
  EXPECT_FALSE(other.GetControl()->FindColumn(kProfit)->visible);
  EXPECT_EQ(other.GetControl()->GetSortOrder(), (std::vector<kit::ReportSortKey>{{kSymbol, true}}));
}

// The call returns false in all four cases, even where the fallback applied the default layout.
// The result tells whether a saved view was loaded, not whether the columns changed.
TEST_F(ReportHeaderHandlerTest, AViewPastTheListsEndAppliesTheDefaultOnlyWithTheFallback) {
  Open(8);
  struct Case {
    const char* what;
    std::size_t view;
    bool fallback;
    bool restored;
  } cases[] = {
      {"Default without a file, with fallback", 0, true, true},
      {"past the end, with fallback", 1, true, true},
      {"far past the end, with fallback", 50, true, true},
      {"past the end, without", 1, false, false},
  };
  for (const Case& c : cases) {
    // Each case starts from a changed layout, so that a restored one can be told apart: width 80
    // against 33, and symbol ascending against last descending.
    control->SetColumnVisible(kVolume, false);
    control->SetColumnWidth(kSymbol, 33);
    control->SetSortOrder({{kLast, false}});
    EXPECT_FALSE(grid->LoadTemplateView(c.view, c.fallback)) << c.what;
    EXPECT_EQ(control->FindColumn(kVolume)->visible, c.restored) << c.what;
    EXPECT_EQ(control->FindColumn(kSymbol)->width, c.restored ? 80 : 33) << c.what;
    EXPECT_EQ(control->GetSortOrder(),
              (std::vector<kit::ReportSortKey>{{c.restored ? kSymbol : kLast, c.restored}}))
        << c.what;
  }
  // The menu's view entry past the list does nothing.
  control->SetColumnVisible(kVolume, false);
  RightClickHeader(kSymbol, cmd::kFirstView + 1);
  EXPECT_FALSE(control->FindColumn(kVolume)->visible);
}

TEST_F(ReportHeaderHandlerTest, HidingEveryColumnThenRightClickingTheGridRestoresTheDefault) {
  Open(8);
  const ColumnLayout defaults = grid->GetDefaultLayout();
  ASSERT_EQ(defaults.size(), 8u);
  // Moved away from its default of 80, so that the end of the test sees the width restored and not
  // just the visibility.
  control->SetColumnWidth(kVolume, 200);
  // The click stays on kSymbol even after the first round has hidden that column: the menu goes by
  // the item, not by what is on screen.
  for (int i = 0; i < 8; ++i) RightClickHeader(kSymbol, cmd::kFirstColumn + i);
  RightClickHeader(kSymbol, cmd::kFirstColumn + kSymbol);  // already hidden: shown again
  RightClickHeader(kSymbol, cmd::kFirstColumn + kSymbol);

  // A click outside the grid's rows area, or while a column shows, does nothing.
  grid->GetHeaderHandler().OnContextMenu(control->GetBody()->ClientToScreen(wxPoint(-5, -5)));
  EXPECT_EQ(Visibility(), std::vector<bool>(8, false));
  control->SetColumnVisible(kLast, true);
  // A keyboard menu has no place that could lie outside the rows, so here the visible column alone
  // must keep the default from being applied.
  grid->GetHeaderHandler().OnContextMenu(wxDefaultPosition);
  EXPECT_EQ(Visibility(),
            (std::vector<bool>{false, false, false, false, true, false, false, false}));
  control->SetColumnVisible(kLast, false);

  // The user's right click on the empty grid, through the display.
  {
    gui::KeyboardFocus display(*control->GetBody());
    const wxSize size = control->GetBody()->GetClientSize();
    wxUIActionSimulator mouse;
    mouse.MouseMove(control->GetBody()->ClientToScreen(wxPoint(size.x / 2, size.y / 2)));
    gui::Flush();
    mouse.MouseClick(wxMOUSE_BTN_RIGHT);
    // The simulated click arrives through the event loop, so the test has to wait for its effect.
    EXPECT_TRUE(gui::RunUntil([&] { return control->FindColumn(kSymbol)->visible; }));
  }
  EXPECT_EQ(Visibility(), std::vector<bool>(8, true));
  EXPECT_EQ(control->FindColumn(kVolume)->width, 80);
  EXPECT_EQ(control->GetSortOrder(), (std::vector<kit::ReportSortKey>{{kSymbol, true}}));
  // Captures the restored columns as the default once more; comparing it with the first capture
  // checks the whole layout at once.
  grid->CaptureColumnLayout();
  EXPECT_EQ(grid->GetDefaultLayout(), defaults);
}

TEST_F(ReportHeaderHandlerTest, TheColumnChooserListsNineColumnsAndShowsOrHidesThem) {
  Open(9);
  RightClickHeader(kSymbol, cmd::kColumnChooser);
  ColumnChooser* chooser = grid->GetHeaderHandler().GetColumnChooser();
  ASSERT_NE(chooser, nullptr);
  wxDialog* dialog = chooser->GetDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->GetTitle(), "Field Chooser");  // the bundle's layout
  EXPECT_EQ(dialog->GetParent(), control);
  EXPECT_FALSE(dialog->IsModal());
  wxCheckListBox* list = chooser->GetList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetId(), ColumnChooser::kListId);
  EXPECT_EQ(control->GetSubListCtrl(), list);
  ASSERT_EQ(list->GetCount(), 9u);
  EXPECT_EQ(list->GetString(kArrow), "Arrow");
  // A list box shows an ampersand as it is, so the caption is not doubled here as it is in the
  // menu.
  EXPECT_EQ(list->GetString(kProfit), "P&L");

  // Hidden in the menu, unchecked in the list; unchecked in the list, hidden.
  RightClickHeader(kSymbol, cmd::kFirstColumn + kVolume);
  EXPECT_FALSE(list->IsChecked(kVolume));
  list->Check(kLast, false);
  // Check() sends no event in wx, so the event of a user's click is made by hand, with the item's
  // index as its int.
  wxCommandEvent toggle(wxEVT_CHECKLISTBOX, list->GetId());
  toggle.SetEventObject(list);
  toggle.SetInt(kLast);
  const int changed = grid->columns_changed;
  list->GetEventHandler()->ProcessEvent(toggle);
  EXPECT_FALSE(control->FindColumn(kLast)->visible);
  EXPECT_EQ(grid->columns_changed, changed + 1);

  ASSERT_TRUE(gui::RunUntil([&] { return dialog->IsShownOnScreen(); }));
  gui::SaveScreenshot(*dialog, "column_chooser");
  gui::SaveScreenshot(*frame, "column_chooser_grid");

  // Closed and asked for again: the same dialog comes back.
  dialog->Close();
  gui::Flush();
  EXPECT_FALSE(dialog->IsShown());
  RightClickHeader(kSymbol, cmd::kColumnChooser);
  EXPECT_EQ(chooser->GetDialog(), dialog);
  EXPECT_TRUE(dialog->IsShown());
}

TEST_F(ReportHeaderHandlerTest, WithoutTheBundleTheChooserHasAListOfItsOwn) {
  // With no bundle from the start, the chooser cannot take its dialog layout from there. Its list
  // must still hold the nine columns and be the control's sub list.
  kit::ResourceBundle::SetCurrent(nullptr);
  Open(9);
  grid->GetHeaderHandler().ShowColumnChooser();
  ColumnChooser* chooser = grid->GetHeaderHandler().GetColumnChooser();
  ASSERT_NE(chooser->GetList(), nullptr);
  EXPECT_EQ(chooser->GetList()->GetCount(), 9u);
  EXPECT_EQ(control->GetSubListCtrl(), chooser->GetList());
}

}  // namespace
}  // namespace widget
