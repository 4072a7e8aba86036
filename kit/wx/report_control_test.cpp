#include "kit/wx/report_control.h"

#include <gtest/gtest.h>

#include <wx/checklst.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/headerctrl.h>
#include <wx/renderer.h>

#include <optional>

#include <gtk/gtk.h>

#include "kit/memory_prop_exchange.h"
#include "kit/wx/report_control_fixture.h"
#include "testing/gui/gui_harness.h"

namespace kit {
namespace {

namespace gui = qv::testing::gui;

// Cell (r, i) shows "r:i"; item 1 shows a long text in row 7.
class TextRecord : public ReportRecord {
 public:
  explicit TextRecord(int r) : r_(r) {}
  std::string GetCaption(int item) const override {
    if (item == 1 && r_ == 7) return "a much longer caption than the others";
    return std::to_string(r_) + ":" + std::to_string(item);
  }

 private:
  int r_;
};

class ReportControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "Grid", wxDefaultPosition, wxSize(500, 300));
    control = new ReportControl(frame, wxID_ANY);
    for (int i = 0; i < 4; ++i) {
      ReportColumnInfo c;
      c.item = i;
      c.caption = "Col" + std::to_string(i);
      c.width = 60;
      c.menu_name = i == 3 ? "Third" : "";
      c.in_menu = i != 2;
      control->AddColumn(c);
    }
    for (int r = 0; r < 50; ++r) control->InsertRecord(r, std::make_unique<TextRecord>(r));
    control->Populate();
    ASSERT_TRUE(gui::ShowAndWait(*frame));
  }
  void TearDown() override {
    frame->Destroy();
    gui::Flush();
  }
  wxFrame* frame = nullptr;
  ReportControl* control = nullptr;
};

TEST_F(ReportControlTest, FrozenColumnsStayWhileTheOthersScrollByWholeColumns) {
  control->SetFrozenColumns(1);
  const int w = control->GetColumnScreenWidth(0);
  control->SetLeftColumn(1);
  EXPECT_EQ(control->GetCellRect(0, 0).x, 0);         // frozen
  EXPECT_TRUE(control->GetCellRect(0, 1).IsEmpty());  // scrolled away
  EXPECT_EQ(control->GetCellRect(0, 2).x, w);         // follows the frozen one
  EXPECT_EQ(control->HitTestItem(wxPoint(w + 1, 1)), 2);
  control->SetLeftColumn(99);  // clamped to the last scrollable column
  EXPECT_EQ(control->GetCellRect(0, 3).x, w);
}

// Sideways as a trader reaches the columns on the right: the horizontal
// wheel and Shift with the wheel move a column a notch, Home goes back to the
// first column, and the sideways bar is a bar of its own, not an overlay
// that shows only under the pointer.
TEST_F(ReportControlTest, TheWheelScrollsSidewaysAndHomeGoesBackToTheFirstColumn) {
  wxWindow& body = *control->GetBody();
  const auto wheel = [&](wxMouseWheelAxis axis, int notches, bool shift) {
    wxMouseEvent event(wxEVT_MOUSEWHEEL);
    event.m_wheelAxis = axis;
    event.m_wheelRotation = notches * 120;
    event.m_wheelDelta = 120;
    event.m_linesPerAction = 3;
    event.SetShiftDown(shift);
    event.SetEventObject(&body);
    body.GetEventHandler()->ProcessEvent(event);
  };
  wheel(wxMOUSE_WHEEL_HORIZONTAL, 1, false);
  EXPECT_EQ(control->GetLeftColumn(), 1);
  wheel(wxMOUSE_WHEEL_VERTICAL, -1, true);  // Shift and the wheel down: to the right
  EXPECT_EQ(control->GetLeftColumn(), 2);
  EXPECT_EQ(control->GetTopRow(), 0);  // the rows stay
  wheel(wxMOUSE_WHEEL_HORIZONTAL, -1, false);
  EXPECT_EQ(control->GetLeftColumn(), 1);
  wheel(wxMOUSE_WHEEL_VERTICAL, -1, false);  // the plain wheel still scrolls the rows
  EXPECT_EQ(control->GetTopRow(), 3);
  EXPECT_EQ(control->GetLeftColumn(), 1);
  wxKeyEvent home(wxEVT_KEY_DOWN);
  home.m_keyCode = WXK_HOME;
  home.SetEventObject(&body);
  body.GetEventHandler()->ProcessEvent(home);
  EXPECT_EQ(control->GetLeftColumn(), 0);
  EXPECT_EQ(control->GetTopRow(), 0);
  auto* scrolled = GTK_SCROLLED_WINDOW(body.GetHandle());
  ASSERT_TRUE(GTK_IS_SCROLLED_WINDOW(scrolled));
  EXPECT_FALSE(gtk_scrolled_window_get_overlay_scrolling(scrolled));
}

// The sideways bar is there only while a column is out of view: a list whose
// columns all fit showed an empty bar under its rows.
TEST_F(ReportControlTest, TheSidewaysBarShowsOnlyWhileAColumnIsOutOfView) {
  wxWindow& body = *control->GetBody();
  const auto bar = [&] { return body.GetScrollRange(wxHORIZONTAL) > 1; };
  EXPECT_FALSE(bar()) << "4 columns of 60 px in " << body.GetClientSize().x;
  control->SetColumnWidth(2, 600);  // one column wider than the view
  EXPECT_TRUE(bar());
  control->SetColumnWidth(2, 60);
  EXPECT_FALSE(bar());
  gui::ResizeAndSettle(*frame, 150, 300);
  ASSERT_TRUE(gui::RunUntil([&] { return body.GetClientSize().x < 200; }));
  EXPECT_TRUE(bar());
  control->SetLeftColumn(1);
  gui::ResizeAndSettle(*frame, 500, 300);
  ASSERT_TRUE(gui::RunUntil([&] { return body.GetClientSize().x > 300; }));
  EXPECT_TRUE(bar()) << "scrolled: the bar leads back to the first column";
  control->SetLeftColumn(0);
  EXPECT_FALSE(bar());
}

// A grid squeezed smaller than its bars (a sliver of a pane, a window in its
// first layout) shows none rather than bars shorter than their sliders,
// which the toolkit logs as criticals; given room again, its bars are back.
TEST_F(ReportControlTest, AGridSqueezedSmallerThanItsBarsShowsNoneAndTheToolkitLogsNothing) {
  auto* scrolled = GTK_SCROLLED_WINDOW(control->GetBody()->GetHandle());
  ASSERT_TRUE(GTK_IS_SCROLLED_WINDOW(scrolled));
  const int before = gui::ToolkitCriticals();
  for (const wxSize size : {wxSize(20, 200), wxSize(60, 60), wxSize(300, 30), wxSize(20, 30),
                            wxSize(1, 1), wxSize(500, 300)}) {
    gui::ResizeAndSettle(*frame, size.x, size.y);
    EXPECT_EQ(gui::ToolkitCriticals(), before) << size.x << " x " << size.y;
  }
  // The last size reaches the grid when the frame's layout runs, which a
  // busy machine may leave to a later round of the event loop.
  GtkPolicyType horizontal = GTK_POLICY_NEVER, vertical = GTK_POLICY_NEVER;
  gui::RunUntil([&] {
    gtk_scrolled_window_get_policy(scrolled, &horizontal, &vertical);
    return horizontal == GTK_POLICY_AUTOMATIC && vertical == GTK_POLICY_AUTOMATIC;
  });
  EXPECT_EQ(horizontal, GTK_POLICY_AUTOMATIC);
  EXPECT_EQ(vertical, GTK_POLICY_AUTOMATIC);
  EXPECT_TRUE(gtk_widget_get_visible(gtk_scrolled_window_get_vscrollbar(scrolled)));
}

// Columns brought into view with the least scrolling: as many columns
// before them as fit stay, and of a block wider than the view its last
// column shows.
TEST_F(ReportControlTest, ColumnsBroughtIntoViewScrollTheLeastThatShowsThem) {
  frame->SetClientSize(wxSize(control->GetColumnScreenWidth(0) * 2 + 40, 300));
  control->SetSize(frame->GetClientSize());
  gui::Flush();
  const auto in_view = [&](int item) {
    const wxRect cell = control->GetCellRect(0, item);
    return !cell.IsEmpty() && cell.GetRight() < control->GetBody()->GetClientSize().GetWidth();
  };
  control->EnsureColumnsVisible(2, 3);
  EXPECT_EQ(control->GetLeftColumn(), 2);
  EXPECT_TRUE(in_view(2) && in_view(3));
  control->EnsureColumnsVisible(1, 2);  // back to the left, no further than needed
  EXPECT_EQ(control->GetLeftColumn(), 1);
  control->EnsureColumnsVisible(0, 0);
  EXPECT_EQ(control->GetLeftColumn(), 0);
  // With a frozen column the block is wider than the room beside it: its
  // last column shows.
  control->SetFrozenColumns(1);
  control->EnsureColumnsVisible(2, 3);
  EXPECT_EQ(control->GetLeftColumn(), 2);
  EXPECT_TRUE(in_view(0) && in_view(3));
}

TEST_F(ReportControlTest, RowsScrollHitTestAndOnlyCellsInViewHaveRectangles) {
  control->SetTopRow(10);
  EXPECT_EQ(control->GetTopRow(), 10);
  EXPECT_EQ(control->HitTestRow(wxPoint(1, control->GetRowHeight() * 2 + 1)), 12);
  EXPECT_TRUE(control->GetCellRect(3, 0).IsEmpty());
  control->SetTopRow(1000);  // clamped: the last rows fill the view
  EXPECT_EQ(control->GetTopRow(), 50 - control->GetVisibleRowCount());
  control->EnsureVisible(0);
  EXPECT_EQ(control->GetTopRow(), 0);
}

TEST_F(ReportControlTest, BestFitFitIntoViewAndTheChooser) {
  control->BestFit(1);
  EXPECT_GT(control->FindColumn(1)->width, 150);
  control->SetFitIntoView(true);
  int total = 0;
  for (int i = 0; i < 4; ++i) total += control->GetColumnScreenWidth(i);
  EXPECT_NEAR(total, control->GetBody()->GetClientSize().GetWidth(), 4);
  const std::vector<std::pair<int, std::string>> chooser{{0, "Col0"}, {1, "Col1"}, {3, "Third"}};
  EXPECT_EQ(control->GetChooserColumns(), chooser);
  control->SetColumnVisible(1, false);
  EXPECT_TRUE(control->GetCellRect(0, 1).IsEmpty());
  // An order that is no permutation of the columns is refused.
  control->SetColumnOrder({0, 0, 1, 2});
  EXPECT_EQ(control->GetColumnOrder(), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(ReportControlTest, SelectionMovesWithKeysAndGroupRowsFollowTheData) {
  control->AddGroupRow("Total", std::make_unique<TextRecord>(99));
  EXPECT_EQ(control->GetRowCount(), 52);
  EXPECT_TRUE(control->IsGroupRow(50));
  EXPECT_EQ(control->GetDataRecords().size(), 50u);
  int focus_changes = 0;
  control->on_focused_row_changed = [&] { ++focus_changes; };
  control->SetFocusedRow(3);
  control->SelectRows({3, 5});
  EXPECT_EQ(control->GetSelectedRows(), (std::vector<int>{3, 5}));
  control->SortByColumn(0, false);
  control->SortByColumn(0, false);  // descending by caption: the focus stays on its record
  EXPECT_EQ(control->GetFocusedRecord()->GetIndex(), 3);
  EXPECT_EQ(focus_changes, 1);
  std::unique_ptr<ReportRecord> gone = control->RemoveRecordAt(3);
  EXPECT_EQ(control->GetFocusedRecord(), nullptr);
  EXPECT_EQ(gone->GetIndex(), -1);
  EXPECT_EQ(control->GetRecord(3).GetIndex(), 3);
}

TEST_F(ReportControlTest, RowsBuiltAgainKeepNothingOfTheGroupsBefore) {
  // Rows are written over in place when each record is a row; what group
  // and summary rows held must not show through.
  control->SetGroupOrder({2});
  control->Populate();
  control->AddGroupRow("Total", std::make_unique<TextRecord>(99));
  ASSERT_TRUE(control->IsGroupByRow(0));
  ASSERT_EQ(control->GetRowDepth(1), 1);
  control->SetGroupOrder({});
  control->SortByColumn(0, false);
  ASSERT_EQ(control->GetRowCount(), 50);
  std::string previous;
  for (int row = 0; row < 50; ++row) {
    SCOPED_TRACE(row);
    EXPECT_FALSE(control->IsGroupRow(row));
    EXPECT_FALSE(control->IsGroupByRow(row));
    EXPECT_EQ(control->GetRowDepth(row), 0);
    ASSERT_NE(control->GetRowRecord(row), nullptr);
    const std::string caption = control->GetRowRecord(row)->GetCaption(0);
    EXPECT_LT(previous, caption);
    previous = caption;
  }
}

TEST_F(ReportControlTest, HeaderClicksSortAndRightClicksNameTheColumn) {
  auto send = [&](wxEventType type, int column) {
    wxHeaderCtrlEvent event(type, control->GetHeader()->GetId());
    event.SetEventObject(control->GetHeader());
    event.SetColumn(column);
    control->GetHeader()->GetEventHandler()->ProcessEvent(event);
  };
  int right_clicked = -1;
  control->on_header_right_click = [&](int item) { right_clicked = item; };
  send(wxEVT_HEADER_RIGHT_CLICK, 2);
  EXPECT_EQ(right_clicked, 2);
  send(wxEVT_HEADER_CLICK, 0);
  EXPECT_EQ(control->GetSortOrder(), (std::vector<ReportSortKey>{{0, true}}));
  send(wxEVT_HEADER_CLICK, 0);
  EXPECT_EQ(control->GetSortOrder(), (std::vector<ReportSortKey>{{0, false}}));
  // Captions descending: "9:0" before "8:0" ... ("49:0" sorts after "4:0").
  EXPECT_EQ(control->GetRowRecord(0)->GetCaption(0), "9:0");
}

TEST_F(ReportControlTest, HeaderPermissionsSwitchedOffStopTheirGestures) {
  auto send = [&](wxEventType type, int column, int value) {
    wxHeaderCtrlEvent event(type, control->GetHeader()->GetId());
    event.SetEventObject(control->GetHeader());
    event.SetColumn(column);
    event.SetWidth(value);
    event.SetNewOrder(value);
    control->GetHeader()->GetEventHandler()->ProcessEvent(event);
    return event.IsAllowed();
  };
  int right_clicked = -1;
  control->on_header_right_click = [&](int item) { right_clicked = item; };
  const int width = control->GetColumn(0)->width;
  const std::vector<int> order = control->GetColumnOrder();
  control->SetHeaderPermissions({false, false, false, false});
  send(wxEVT_HEADER_RIGHT_CLICK, 2, 0);
  send(wxEVT_HEADER_CLICK, 0, 0);
  EXPECT_FALSE(send(wxEVT_HEADER_BEGIN_RESIZE, 0, 0));
  EXPECT_FALSE(send(wxEVT_HEADER_BEGIN_REORDER, 0, 0));
  send(wxEVT_HEADER_END_RESIZE, 0, control->FromDIP(width + 30));
  send(wxEVT_HEADER_END_REORDER, 0, 1);
  gui::Flush();
  EXPECT_EQ(right_clicked, -1);
  EXPECT_TRUE(control->GetSortOrder().empty());
  EXPECT_EQ(control->GetColumn(0)->width, width);
  EXPECT_EQ(control->GetColumnOrder(), order);
  // Each one back on its own.
  control->SetHeaderPermissions({true, false, false, true});
  send(wxEVT_HEADER_RIGHT_CLICK, 2, 0);
  send(wxEVT_HEADER_CLICK, 0, 0);
  EXPECT_EQ(right_clicked, 2);
  EXPECT_EQ(control->GetSortOrder().size(), 1u);
  EXPECT_FALSE(send(wxEVT_HEADER_BEGIN_RESIZE, 0, 0));
  control->SetHeaderPermissions({});
  EXPECT_TRUE(send(wxEVT_HEADER_BEGIN_RESIZE, 0, 0));
}

// Whether the header shows a caption whole in a column `width` screen pixels
// wide, sorted by it (the arrow takes room too): the header's renderer draws
// the caption as the header does and tells how wide the drawn label came
// out; an abbreviated one comes out narrower than the whole one.
bool ShowsWhole(wxWindow& header, const std::string& caption, int width) {
  wxBitmap scratch(1, 1);
  wxMemoryDC dc(scratch);
  wxHeaderButtonParams params;
  params.m_labelText = wxString::FromUTF8(caption);
  const auto drawn = [&](int w) {
    return wxRendererNative::Get().DrawHeaderButton(&header, dc, wxRect(0, 0, w, 20), 0,
                                                    wxHDR_SORT_ICON_UP, &params);
  };
  return drawn(width) == drawn(10000);
}

TEST_F(ReportControlTest, ANewColumnStartsWideEnoughForItsCaptionInTheHeader) {
  struct Case {
    const char* caption;
    int width;  // the column's default
    bool widened;
  };
  const Case cases[] = {
      {"Price", 20, true},     {"Last Price", 30, true},  {"% Change", 12, true},
      {"Buy Volume", 4, true}, {"Sell Volume", 50, true}, {"Change", 40, true},
      {"Qty", 90, false},  // wide enough already: as it is
      {"", 10, false},     // no caption to fit
      {" ", 12, false},    // a blank one (a column of arrows) neither
  };
  wxWindow& header = *control->GetHeader();
  int item = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    ReportColumnInfo column;
    column.item = ++item;
    column.caption = c.caption;
    column.width = c.width;
    control->AddColumn(column);
    const int width = control->FindColumn(item)->width;
    const int screen = control->GetColumnScreenWidth(item);
    // An owner's default layout given later starts the column the same way.
    control->SetColumnWidth(item, 4);
    control->SetColumnDefaultWidth(item, c.width);
    EXPECT_EQ(control->FindColumn(item)->width, width);
    if (!c.widened) {
      EXPECT_EQ(width, c.width);
      continue;
    }
    EXPECT_GT(width, c.width);
    EXPECT_EQ(width, control->GetCaptionWidth(item));
    EXPECT_TRUE(ShowsWhole(header, c.caption, screen));
    EXPECT_FALSE(ShowsWhole(header, c.caption, screen - 1));  // and no wider
  }
}

TEST_F(ReportControlTest, WidthsSetAfterTheStartStayNarrowerThanTheCaptionAndFitIntoViewShares) {
  ReportColumnInfo column;
  column.item = 10;
  column.caption = "Buy Volume";
  column.width = 20;
  control->AddColumn(column);
  const int start = control->FindColumn(10)->width;
  ASSERT_GT(start, 20);
  auto width = [&] { return control->FindColumn(10)->width; };

  // A settings section without the column's width leaves the start width;
  // one with a width restores it as it is.
  auto node = std::make_shared<PropNode>();
  {
    MemoryPropExchange in(node, true);
    control->ExchangeColumnState(in);
  }
  EXPECT_EQ(width(), start);
  control->SetColumnWidth(10, 14);
  {
    MemoryPropExchange out(node, false);
    control->ExchangeColumnState(out);
  }
  control->SetColumnWidth(10, 200);
  {
    MemoryPropExchange in(node, true);
    control->ExchangeColumnState(in);
  }
  EXPECT_EQ(width(), 14);

  // A saved view's width and the user's drag of the separator are kept too,
  // and so is the width of a column that is replaced (a new tooltip).
  control->SetColumnWidth(10, 16);
  EXPECT_EQ(width(), 16);
  wxHeaderCtrlEvent resize(wxEVT_HEADER_END_RESIZE, control->GetHeader()->GetId());
  resize.SetEventObject(control->GetHeader());
  resize.SetColumn(4);  // the fifth column added
  resize.SetWidth(control->FromDIP(12));
  control->GetHeader()->GetEventHandler()->ProcessEvent(resize);
  EXPECT_EQ(width(), 12);
  ReportColumnInfo replaced = *control->FindColumn(10);
  replaced.tooltip = "Volume ('000)";
  control->AddColumn(replaced);
  EXPECT_EQ(width(), 12);

  // Fit into view: the auto-size columns share the client width.
  control->SetFitIntoView(true);
  int total = 0;
  for (int item : {0, 1, 2, 3, 10}) total += control->GetColumnScreenWidth(item);
  EXPECT_NEAR(total, control->GetBody()->GetClientSize().GetWidth(), 5);
  EXPECT_EQ(width(), 12);
}

// In a grid that fits its columns into view, a column the user sized keeps
// its width and the others share what is left, also in the grid the next
// start makes from the saved state.
TEST_F(ReportControlTest, AColumnTheUserSizedInAFittedGridKeepsItsWidthAfterARestart) {
  control->SetFitIntoView(true);
  wxHeaderCtrlEvent resize(wxEVT_HEADER_END_RESIZE, control->GetHeader()->GetId());
  resize.SetEventObject(control->GetHeader());
  resize.SetColumn(1);
  resize.SetWidth(control->FromDIP(150));
  control->GetHeader()->GetEventHandler()->ProcessEvent(resize);
  const int sized = control->GetColumnScreenWidth(1);
  EXPECT_EQ(sized, control->FromDIP(150));
  auto node = std::make_shared<PropNode>();
  {
    MemoryPropExchange out(node, false);
    control->ExchangeColumnState(out);
  }

  auto* next_frame = new wxFrame(nullptr, wxID_ANY, "Grid", wxDefaultPosition, wxSize(500, 300));
  auto* next = new ReportControl(next_frame, wxID_ANY);
  testing::AddPlainColumns(*next, 4, 60);
  next->SetFitIntoView(true);
  {
    MemoryPropExchange in(node, true);
    next->ExchangeColumnState(in);
  }
  ASSERT_TRUE(gui::ShowAndWait(*next_frame));
  EXPECT_EQ(next->GetColumnScreenWidth(1), sized);
  int total = 0;
  for (int item = 0; item < 4; ++item) total += next->GetColumnScreenWidth(item);
  EXPECT_NEAR(total, next->GetBody()->GetClientSize().GetWidth(), 5);
  next_frame->Destroy();
  gui::Flush();
}

TEST(ReportControlFitTest,
     FittedColumnsNeverGoUnderTheirCaptionsAndScrollWhenCaptionsAloneAreWider) {
  const std::vector<std::string> captions{"Pos", "Instrument Name", "Application", "Status"};
  struct Case {
    const char* what;
    int frame_width;
    std::vector<int> wants;    // the columns' own widths
    std::vector<bool> pinned;  // at exactly their caption's width
    bool scrolls;              // captions alone wider than the room
  };
  const Case cases[] = {
      {"room enough", 700, {60, 180, 130, 80}, {false, false, false, false}, false},
      {"one squeezed under its caption",
       420,
       {200, 20, 200, 20},
       {false, true, false, true},
       false},
      {"captions alone wider than the room",
       150,
       {60, 180, 130, 80},
       {true, true, true, true},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* frame =
        new wxFrame(nullptr, wxID_ANY, "Fit", wxDefaultPosition, wxSize(c.frame_width, 200));
    auto* control = new ReportControl(frame, wxID_ANY);
    for (std::size_t i = 0; i < captions.size(); ++i) {
      ReportColumnInfo column;
      column.item = static_cast<int>(i);
      column.caption = captions[i];
      control->AddColumn(column);
      control->SetColumnWidth(column.item, c.wants[i]);
    }
    for (int r = 0; r < 5; ++r) control->InsertRecord(r, std::make_unique<TextRecord>(r));
    control->Populate();
    control->SetFitIntoView(true);
    ASSERT_TRUE(gui::ShowAndWait(*frame));
    wxWindow& header = *control->GetHeader();
    const int room = control->GetBody()->GetClientSize().GetWidth();
    int total = 0;
    std::vector<int> widths;
    for (std::size_t i = 0; i < captions.size(); ++i) {
      const int w = control->GetColumnScreenWidth(static_cast<int>(i));
      widths.push_back(w);
      total += w;
      EXPECT_TRUE(ShowsWhole(header, captions[i], w)) << captions[i];
      if (c.pinned[i]) {
        EXPECT_FALSE(ShowsWhole(header, captions[i], w - 1)) << captions[i];
      }
    }
    if (c.scrolls) {
      EXPECT_GT(total, room);
      // Sideways by whole columns: the first scrolls away, the second leads.
      EXPECT_GT(control->GetBody()->GetScrollRange(wxHORIZONTAL), 1);
      control->SetLeftColumn(1);
      EXPECT_TRUE(control->GetCellRect(0, 0).IsEmpty());
      EXPECT_EQ(control->GetCellRect(0, 1).x, 0);
      EXPECT_EQ(control->GetCellRect(0, 1).width, widths[1]);
    } else {
      EXPECT_NEAR(total, room, 4);
    }
    // The unpinned ones share what is left in proportion to their own widths.
    for (std::size_t i = 0; i < captions.size(); ++i) {
      for (std::size_t j = i + 1; j < captions.size(); ++j) {
        if (c.pinned[i] || c.pinned[j]) continue;
        EXPECT_NEAR(static_cast<double>(widths[i]) / widths[j],
                    static_cast<double>(c.wants[i]) / c.wants[j], 0.03)
            << captions[i] << " : " << captions[j];
      }
    }
    // A larger header font measures the captions anew.
    wxFont larger = header.GetFont();
    larger.SetPointSize(larger.GetPointSize() * 2);
    control->SetGridFont(larger);
    for (std::size_t i = 0; i < captions.size(); ++i) {
      EXPECT_TRUE(
          ShowsWhole(header, captions[i], control->GetColumnScreenWidth(static_cast<int>(i))))
          << "larger font: " << captions[i];
    }
    frame->Destroy();
    gui::Flush();
  }
}

// Item 0 sorts by a number, missing in rows without one; each read of a
// sort value is counted.
class NumberRecord : public ReportRecord {
 public:
  NumberRecord(int name, std::optional<double> number, int& reads)
      : name_(name), number_(number), reads_(reads) {}
  std::string GetCaption(int) const override { return std::to_string(name_); }
  ReportSortValue GetSortValue(int item, std::string& caption) const override {
    if (item != 0) return ReportRecord::GetSortValue(item, caption);
    ++reads_;
    return number_ ? ReportSortValue::OfNumber(*number_) : ReportSortValue::Missing();
  }

 private:
  int name_;
  std::optional<double> number_;
  int& reads_;
};

TEST_F(ReportControlTest, AHeaderClickSortsOnceByTheSortValuesMissingCellsFirst) {
  control->RemoveAllRecords();
  int reads = 0;
  const std::vector<std::optional<double>> numbers = {2.5, std::nullopt, -1, 2.5, std::nullopt, 0};
  for (std::size_t r = 0; r < numbers.size(); ++r) {
    control->InsertRecord(static_cast<int>(r),
                          std::make_unique<NumberRecord>(static_cast<int>(r), numbers[r], reads));
  }
  // The owner rebuilds the rows when told, as the program's grids do.
  control->on_sort_changed = [&] { control->Populate(); };
  auto names = [&] {
    std::string shown;
    for (int row = 0; row < control->GetRowCount(); ++row) {
      shown += control->GetRowRecord(row)->GetCaption(0);
    }
    return shown;
  };
  control->SortByColumn(0, false);
  EXPECT_EQ(reads, 6);  // one read a row: the click sorted once
  EXPECT_EQ(names(), "142503");
  control->SortByColumn(0, false);
  EXPECT_EQ(names(), "035214");
}

TEST_F(ReportControlTest, TheFieldChooserListFollowsTheColumnsAndShowsOrHidesThem) {
  auto* list = new wxCheckListBox(frame, wxID_ANY);
  int told = 0;
  control->on_columns_changed = [&] { ++told; };
  control->SetSubListCtrl(list);
  auto entries = [&] {
    std::vector<std::pair<std::string, bool>> out;
    for (unsigned i = 0; i < list->GetCount(); ++i) {
      out.emplace_back(list->GetString(i).ToStdString(), list->IsChecked(i));
    }
    return out;
  };
  using Entries = std::vector<std::pair<std::string, bool>>;
  // The in-menu columns (not item 2), by the name the menu shows.
  EXPECT_EQ(entries(), (Entries{{"Col0", true}, {"Col1", true}, {"Third", true}}));

  // Changes made elsewhere show in the list; a renamed column renames its entry.
  control->SetColumnVisible(1, false);
  ReportColumnInfo renamed = *control->FindColumn(0);
  renamed.caption = "Code";
  control->AddColumn(renamed);
  EXPECT_EQ(entries(), (Entries{{"Code", true}, {"Col1", false}, {"Third", true}}));
  EXPECT_EQ(told, 0);

  // A toggle in the list shows or hides its column at once and is told.
  auto toggle = [&](unsigned i, bool on) {
    list->Check(i, on);
    wxCommandEvent event(wxEVT_CHECKLISTBOX, list->GetId());
    event.SetEventObject(list);
    event.SetInt(static_cast<int>(i));
    list->GetEventHandler()->ProcessEvent(event);
  };
  toggle(2, false);
  EXPECT_FALSE(control->FindColumn(3)->visible);
  toggle(1, true);
  EXPECT_TRUE(control->FindColumn(1)->visible);
  EXPECT_EQ(told, 2);

  // The list's end ends the link; the control goes on without it.
  list->Destroy();
  EXPECT_EQ(control->GetSubListCtrl(), nullptr);
  control->SetColumnVisible(0, false);
  EXPECT_FALSE(control->FindColumn(0)->visible);
}

}  // namespace
}  // namespace kit
