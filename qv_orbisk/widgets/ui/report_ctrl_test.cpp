#include "qv_orbisk/widgets/ui/report_ctrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "kit/memory_prop_exchange.h"
#include "kit/wx/canvas.h"
#include "qv_orbisk/common/ui/change_arrow.h"
#include "qv_orbisk/widgets/depth_items.h"
#include "qv_orbisk/widgets/report_items_fixture.h"
#include "testing/gui/gui_harness.h"

namespace widget {
namespace {

namespace gui = qv::testing::gui;

enum Item {
  kSymbol,
  kLast,
  kChange,
  kVolume,
  kArrow,
  kTrend,
  kBid,
  kBuyBar,
  kSellBar,
  kChart,
  kTime,
  kItemCount
};

ReportDataModel::Row MakeRow(int i) {
  ReportDataModel::Row row(kItemCount);
  row[kSymbol] = std::string("SYM") + std::to_string(1000 + i);
  row[kLast] = i % 7 == 3 ? kMarketOrderPrice : 10.0 + i * 0.25;
  row[kChange] = (i % 3 - 1) * 0.05 * (i + 1);
  row[kVolume] = 1000.0 * (i + 1);
  row[kArrow] = std::int64_t{1 + i % 6};
  row[kTrend] = std::string(i % 2 ? "UUDUDDUUUDUD" : "DDUUDUUDDUUU");
  row[kBid] = PriceVolumeInfo(9.75 + i * 0.25, 100.0 * (i + 1), 0.0);
  row[kBuyBar] = (i % 10) / 10.0;
  row[kSellBar] = ((i + 5) % 10) / 10.0;
  row[kChart] = std::string("1;3;2;4;3;5;4;6");
  row[kTime] = i % 5 == 4 ? CTime{0} : CTime{1'700'000'000 + i * 60};
  return row;
}

class TestGrid : public ReportCtrl {
 public:
  TestGrid() : ReportCtrl("TestGrid") {}
  bool OnInitControl() override {
    ReportColumn symbol(std::make_unique<CTextRecordItem>(), kSymbol, "Symbol", 70);
    symbol.editable = editable_symbols;
    AddColumn(std::move(symbol), kAlignLeft, false);
    AddColumn(ReportColumn(std::make_unique<CPriceHighlightItem>(2), kLast, "Last", 70),
              kAlignRight, false);
    AddColumn(ReportColumn(std::make_unique<CChangeHighlightItem>(2), kChange, "Change", 60),
              kAlignRight, false);
    AddColumn(ReportColumn(std::make_unique<CVolumnHighlightItem>(), kVolume, "Volume", 80),
              kAlignRight, true);
    AddColumn(ReportColumn(std::make_unique<CArrowItem>(10, 10), kArrow, " #Arrow", 24),
              kAlignCenter, false);
    AddColumn(ReportColumn(std::make_unique<CTrendRecordItem>(), kTrend, "Trend", 90), kAlignLeft,
              false);
    AddColumn(ReportColumn(std::make_unique<CPriceVolumeHightlightItem>(), kBid, "Bid (Vol)", 120),
              kAlignRight, false);
    AddColumn(ReportColumn(std::make_unique<CPercentageVolRecordItem>(true), kBuyBar, "Buy", 70),
              kAlignLeft, false);
    AddColumn(ReportColumn(std::make_unique<CPercentageVolRecordItem>(false), kSellBar, "Sell", 70),
              kAlignLeft, false);
    AddColumn(ReportColumn(std::make_unique<CChartItem>(), kChart, "Chart", 80), kAlignLeft, false);
    AddColumn(ReportColumn(std::make_unique<CTimeRecordItem>("%H:%M:%S"), kTime, "Time", 70),
              kAlignCenter, false);
    return true;
  }
  bool CanEditCell(int row, int /*column*/) const override { return row != locked_row; }
  bool editable_symbols = false;
  int locked_row = -1;
};

class ReportCtrlTest : public widget::testing::ReportItemsTest {
 protected:
  void Open(int rows, wxSize size = wxSize(1000, 640)) {
    reset_theme_colors();  // the real colours: the screenshot is for people
    frame = new wxFrame(nullptr, wxID_ANY, "Report grid", wxDefaultPosition, size);
    ASSERT_TRUE(grid.Create(frame, wxID_ANY));
    control = grid.GetControl();
    model.add_listener(&grid);
    std::vector<ReportDataModel::Row> all;
    for (int i = 0; i < rows; ++i) all.push_back(MakeRow(i));
    model.insert_rows(0, all.begin(), all.end());
    ASSERT_TRUE(gui::ShowAndWait(*frame));
    Settle();
  }
  void TearDown() override {
    model.remove_listener(&grid);
    if (frame) frame->Destroy();
    gui::Flush();
    ReportItemsTest::TearDown();
  }
  // Waits until every change has been applied and painted.
  void Settle() {
    ASSERT_TRUE(gui::RunUntil([&] {
      return grid.GetQueuedChangeCount() == 0 && control->GetPaintCounters().paints > 0 &&
             !control->IsRepaintPending();
    }));
  }
  void SetCell(int row, int item, const CellValue& value) {
    ReportDataModel::Row r = model.get_row(static_cast<std::size_t>(row));
    r[static_cast<std::size_t>(item)] = value;
    model.update_row(static_cast<std::size_t>(row), r, item, item + 1);
  }
  double Last(int row) const {
    return cell_value_as_double(model.get_row(static_cast<std::size_t>(row))[kLast]);
  }
  wxImage Body() {
    kit::OffscreenImage image(control->GetBody()->GetClientSize(), *wxWHITE);
    control->DrawBody(image);
    return image.Image();
  }

  ReportDataModel model{kItemCount};
  TestGrid grid;
  wxFrame* frame = nullptr;
  kit::ReportControl* control = nullptr;
};

wxColour PixelOf(const wxImage& image, wxPoint p) {
  return wxColour(image.GetRed(p.x, p.y), image.GetGreen(p.x, p.y), image.GetBlue(p.x, p.y));
}

// A cell's own drawing never reaches past the cell, whether it is clipped
// to it or, where every operation stays inside it (a flash's fills, a
// frame, a mark that draws nothing), drawn without a clip while the texts
// of the cells before it wait to be drawn: the picture is the one drawn
// clipped to the cell.
TEST(DrawCellPaintTest, ACellsDrawingStaysInsideItWithOrWithoutAClip) {
  const wxRect cell(40, 4, 60, 16);  // left 40, top 4, right 100, bottom 20
  const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  const kit::ReportCellMetrics metrics{*wxBLACK, *wxWHITE, false, false};
  auto fill = [](PaintOp::Kind kind, CellRect r, ThemeColor colour) {
    PaintOp op;
    op.kind = kind;
    op.rect = r;
    op.color = colour;
    return op;
  };
  auto arrow = [](int kind, CellRect r) {
    PaintOp op;
    op.kind = PaintOp::kArrow;
    op.arrow_kind = kind;
    op.rect = r;
    return op;
  };
  const ThemeColor red = 0x0000FF, blue = 0xFF0000;
  const struct {
    const char* name;
    std::vector<PaintOp> ops;
  } cases[] = {
      {"a flash's two fills inside",
       {fill(PaintOp::kFill, {41, 5, 99, 18}, red), fill(PaintOp::kFill, {42, 6, 98, 17}, blue)}},
      {"a frame on the cell's edge", {fill(PaintOp::kFrame, {40, 4, 100, 20}, red)}},
      {"a fill past the right edge", {fill(PaintOp::kFill, {90, 6, 130, 12}, red)}},
      {"a fill above the top", {fill(PaintOp::kFill, {50, 0, 60, 10}, blue)}},
      {"a frame past the left edge", {fill(PaintOp::kFrame, {30, 6, 60, 18}, red)}},
      {"an inverted fill", {fill(PaintOp::kFill, {60, 18, 50, 8}, red)}},
      {"a mark that draws nothing", {arrow(0, {41, 6, 49, 14})}},
      {"a mark past the bottom", {arrow(ChangeArrow::kFilledArrowDown, {44, 14, 52, 26})}},
      {"a fill inside, then one past",
       {fill(PaintOp::kFill, {41, 5, 99, 18}, blue), fill(PaintOp::kFill, {95, 8, 110, 12}, red)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CellPaint paint;
    paint.ops = c.ops;
    paint.caption = "10.250";
    paint.text_rect = {41, 4, 99, 20};
    // The neighbours' texts, one waiting before the cell is drawn, one after.
    auto scene = [&](kit::Canvas& canvas, bool clip) {
      kit::Canvas::TextRun texts(canvas, kit::Canvas::TextOrder::Apart);
      const kit::ReportItemDraw left{
          canvas, wxRect(0, 4, 40, 16), 0, kit::ReportAlignment::Left, metrics, font};
      kit::DrawReportCaption(left, "9.750", left.rect, *wxBLACK);
      const kit::ReportItemDraw draw{canvas, cell, 0, kit::ReportAlignment::Right, metrics, font};
      if (clip) canvas.Clip(cell);
      DrawCellPaint(canvas, paint, draw, {}, *wxBLACK);
      if (clip) canvas.ResetClip();
      const kit::ReportItemDraw right{
          canvas, wxRect(100, 4, 40, 16), 0, kit::ReportAlignment::Left, metrics, font};
      kit::DrawReportCaption(right, "250", right.rect, *wxBLACK);
    };
    kit::OffscreenImage drawn({140, 24}, *wxWHITE), clipped({140, 24}, *wxWHITE);
    drawn.Draw([&](kit::Canvas& canvas) { scene(canvas, false); });
    clipped.Draw([&](kit::Canvas& canvas) { scene(canvas, true); });
    const wxImage a = drawn.Image(), b = clipped.Image();
    EXPECT_TRUE(
        std::equal(a.GetData(), a.GetData() + 3 * a.GetWidth() * a.GetHeight(), b.GetData()));
  }
}

TEST_F(ReportCtrlTest, ScreenshotShowsEveryItemKindAndAFlashWithItsFrame) {
  Open(30, wxSize(1040, 700));
  grid.ShowSummaryRow(true);
  // Flashes up (colour 8) and down (colour 9).
  SetCell(2, kLast, Last(2) + 1.0);
  SetCell(5, kLast, Last(5) - 1.0);
  SetCell(7, kVolume, 123456.0);
  Settle();
  EXPECT_EQ(control->GetRowCount(), 32);  // 30 rows, the summary's group and child rows

  const wxImage image = Body();
  gui::SaveImage(image, "report_grid_body");
  gui::SaveScreenshot(*frame, "report_grid");

  for (int row : {2, 5}) {
    const auto* item = dynamic_cast<const CHighlightRecordItem*>(
        grid.GetWindowBackend().GetRecord(row).GetItem(kLast));
    ASSERT_TRUE(item && item->IsHighlighting());
    const ThemeColor flash = item->GetHighlightColor();
    EXPECT_EQ(flash, get_theme_color(row == 2 ? 8 : 9));
    const wxRect cell = control->GetCellRect(row, kLast);
    // The item's rectangle leaves out the grid line; the flash is inset by
    // one pixel (two at the bottom), its frame one pixel wide in the darker
    // colour, the fill inside it.
    const int mid = cell.y + (cell.height - 1) / 2;
    EXPECT_EQ(PixelOf(image, {cell.x + 1, mid}), ThemeColour(darken_color(flash, 30)));
    EXPECT_EQ(PixelOf(image, {cell.x + 2, mid}), ThemeColour(flash));
    EXPECT_EQ(PixelOf(image, {cell.x + 3, cell.y + 1}), ThemeColour(darken_color(flash, 30)));
    EXPECT_EQ(PixelOf(image, {cell.x + 3, cell.y + 2}), ThemeColour(flash));
    EXPECT_NE(PixelOf(image, {cell.x, mid}), ThemeColour(flash));
  }
  // A cell that does not flash shows the row's background there.
  const wxRect quiet = control->GetCellRect(3, kLast);
  EXPECT_NE(PixelOf(image, {quiet.x + 2, quiet.y + quiet.height / 2}),
            ThemeColour(get_theme_color(8)));
}

// Each burst of changes is applied before the next paint tick: one paint,
// and only the changed cells in view are drawn.
// A view opened after its model already holds rows shows them: the grid
// linked to the model before its window was made, and one linked after.
TEST_F(ReportCtrlTest, AGridShowsTheRowsItsModelHeldBeforeTheGridWasMade) {
  std::vector<ReportDataModel::Row> rows;
  for (int i = 0; i < 5; ++i) rows.push_back(MakeRow(i));
  model.insert_rows(0, rows.begin(), rows.end());
  model.add_listener(&grid);  // before the window
  TestGrid linked_after;
  frame = new wxFrame(nullptr, wxID_ANY, "Report grid", wxDefaultPosition, wxSize(600, 400));
  ASSERT_TRUE(grid.Create(frame, wxID_ANY, wxPoint(0, 0), wxSize(600, 200)));
  ASSERT_TRUE(linked_after.Create(frame, wxID_ANY, wxPoint(0, 200), wxSize(600, 200)));
  control = grid.GetControl();
  ReportDataModel other{kItemCount};
  other.insert_rows(0, rows.begin(), rows.begin() + 3);
  other.add_listener(&linked_after);
  ASSERT_TRUE(gui::ShowAndWait(*frame));
  Settle();
  ASSERT_TRUE(gui::RunUntil([&] { return linked_after.GetQueuedChangeCount() == 0; }));
  EXPECT_EQ(control->GetRowCount(), 5);
  EXPECT_EQ(linked_after.GetControl()->GetRowCount(), 3);
  EXPECT_EQ(control->GetRecord(4).GetCaption(kSymbol), cell_value_as_text(rows[4][kSymbol]));
  other.remove_listener(&linked_after);
}

TEST_F(ReportCtrlTest, ChangesInOneTickPaintOnceAndOnlyTheChangedCellsInView) {
  Open(2000);
  struct Case {
    const char* name;
    std::function<void(int round)> change;  // new values in each round
    std::uint64_t cells;
  } cases[] = {
      {"three cells (and one out of view)",
       [&](int round) {
         SetCell(1, kLast, Last(1) + 1.0);
         SetCell(4, kVolume, 777.0 + round);
         SetCell(8, kSymbol, "NEW" + std::to_string(round));
         SetCell(1500, kLast, 1.0 + round);
       },
       3},
      {"a hundred updates of ten cells",
       [&](int round) {
         for (int k = 0; k < 100; ++k) SetCell(k % 10, kVolume, 5000.0 + k + 1000.0 * round);
       },
       10},
      {"a cell given the value it has",
       [&](int) { SetCell(12, kVolume, model.get_row(12)[kVolume]); }, 0},
  };
  for (const Case& c : cases) {
    // An expose the window system sends meanwhile (a busy machine maps the
    // frame late) may merge with the changes' paint: that round measures
    // nothing, so the change is made again.
    bool measured = false;
    for (int attempt = 0; attempt < 5 && !measured; ++attempt) {
      const auto before = control->GetPaintCounters();
      c.change(attempt);
      Settle();
      const auto after = control->GetPaintCounters();
      if (after.expose_paints != before.expose_paints) continue;
      measured = true;
      EXPECT_EQ(after.paints, before.paints + (c.cells ? 1 : 0)) << c.name;
      EXPECT_EQ(after.cells_drawn - before.cells_drawn, c.cells) << c.name;
    }
    EXPECT_TRUE(measured) << c.name << ": every round was disturbed by exposes";
  }
  // What the screen shows after these partial paints is the whole drawing:
  // the cells that were not drawn again kept their pixels.
  const std::filesystem::path shot = gui::SaveScreenshot(*control->GetBody(), "report_grid_cells");
  wxImage screen;
  ASSERT_TRUE(screen.LoadFile(shot.string(), wxBITMAP_TYPE_PNG));
  const wxImage drawn = Body();
  // The window's picture also holds its scroll bars, right and below.
  ASSERT_GE(screen.GetWidth(), drawn.GetWidth());
  ASSERT_GE(screen.GetHeight(), drawn.GetHeight());
  long differing = 0;
  for (int y = 0; y < drawn.GetHeight(); ++y) {
    for (int x = 0; x < drawn.GetWidth(); ++x) {
      const wxColour a = PixelOf(screen, {x, y}), b = PixelOf(drawn, {x, y});
      if (std::abs(a.Red() - b.Red()) + std::abs(a.Green() - b.Green()) +
              std::abs(a.Blue() - b.Blue()) >
          96) {
        ++differing;
      }
    }
  }
  // Text may be smoothed differently on screen; garbage would be areas.
  EXPECT_LT(differing, drawn.GetWidth() * drawn.GetHeight() / 100);
}

TEST_F(ReportCtrlTest, AChangeInTheSortedColumnRepaintsTheVisibleBody) {
  Open(2000);
  control->SortByColumn(kVolume, false);
  Settle();
  const auto before = control->GetPaintCounters();
  SetCell(0, kVolume, 1.0);
  Settle();
  const auto after = control->GetPaintCounters();
  EXPECT_GT(after.paints, before.paints);
  const wxSize client = control->GetBody()->GetClientSize();
  const int rows = (client.GetHeight() + control->GetRowHeight() - 1) / control->GetRowHeight();
  int columns = 0;
  for (int item = 0; item < kItemCount; ++item) {
    const wxRect r = control->GetCellRect(control->GetTopRow(), item);
    if (!r.IsEmpty() && r.x < client.GetWidth()) ++columns;
  }
  EXPECT_EQ(after.last_paint_cells, static_cast<std::uint64_t>(rows * columns));
  // The changed row moved to the top in ascending order.
  EXPECT_EQ(control->GetRowRecord(0)->GetIndex(), 0);
}

TEST_F(ReportCtrlTest, AnExpiredFlashDisappearsAtTheNextQuietTick) {
  Open(2000);
  // As above, an expose that lands in the round measures nothing: the next
  // round flashes another row.
  bool measured = false;
  for (int row = 3; row < 8 && !measured; ++row) {
    SetCell(row, kLast, Last(row) + 1.0);
    Settle();
    const wxRect cell = control->GetCellRect(row, kLast);
    const wxPoint inside(cell.x + 2, cell.y + (cell.height - 1) / 2);
    EXPECT_EQ(PixelOf(Body(), inside), ThemeColour(get_theme_color(8)));

    clock.Advance(std::chrono::milliseconds(3100));
    const auto before = control->GetPaintCounters();
    // The first tick after applied changes only notes the quiet period.
    grid.OnTimer(ReportCtrlBase::kRefreshTimer);
    grid.OnTimer(ReportCtrlBase::kRefreshTimer);
    Settle();
    const auto after = control->GetPaintCounters();
    EXPECT_NE(PixelOf(Body(), inside), ThemeColour(get_theme_color(8))) << "row " << row;
    if (after.expose_paints != before.expose_paints) continue;
    measured = true;
    EXPECT_EQ(after.paints, before.paints + 1);
    EXPECT_EQ(after.last_paint_cells, 1u);
  }
  EXPECT_TRUE(measured) << "every round was disturbed by exposes";
}

struct RecordingListener : ReportCellEventListener, ReportFocusedRowListener {
  void on_cell_click(int row, int column) override { clicks.emplace_back(row, column); }
  void on_row_enter(int row) override { entered.push_back(row); }
  void on_cell_value_changed(int row, int column, const std::string& text) override {
    edits.emplace_back(row, column, text);
  }
  std::vector<std::tuple<int, int, std::string>> edits;
  void on_focused_row_changed(int row) override { focused.push_back(row); }
  std::vector<std::pair<int, int>> clicks;
  std::vector<int> entered;
  std::vector<int> focused;
};

TEST_F(ReportCtrlTest, SortingByHeaderAndSeveralKeysAndListenersGetModelRows) {
  Open(20);
  // Two keys: the arrow kind (1..6, repeating), then the volume descending.
  control->SortByColumn(kArrow, false);
  control->SortByColumn(kVolume, true);
  control->SortByColumn(kVolume, true);
  const std::vector<kit::ReportSortKey> expected{{kArrow, true}, {kVolume, false}};
  EXPECT_EQ(control->GetSortOrder(), expected);
  EXPECT_EQ(grid.GetWindowBackend().GetSortOrder(), (std::vector<int>{kArrow, kVolume}));
  // Arrows have no caption and sort as equal: the second key decides.
  std::vector<int> first;
  for (int row = 0; row < 4; ++row) first.push_back(control->GetRowRecord(row)->GetIndex());
  EXPECT_EQ(first, (std::vector<int>{19, 18, 17, 16}));
  // A plain click on the first key turns it round and drops the others.
  control->SortByColumn(kArrow, false);
  EXPECT_EQ(control->GetSortOrder(), (std::vector<kit::ReportSortKey>{{kArrow, false}}));

  RecordingListener listener;
  grid.SubjectSourceImpl<ReportCellEventListener>::attach(&listener);
  grid.SubjectSourceImpl<ReportFocusedRowListener>::attach(&listener);
  control->SetFocusedRow(0);
  const int top_record = control->GetRowRecord(0)->GetIndex();
  EXPECT_EQ(listener.focused, (std::vector<int>{top_record}));
  control->on_click(0, kLast);
  EXPECT_EQ(listener.clicks, (std::vector<std::pair<int, int>>{{top_record, kLast}}));
  grid.SubjectSourceImpl<ReportCellEventListener>::detach(&listener);
  grid.SubjectSourceImpl<ReportFocusedRowListener>::detach(&listener);
}

// A sort by a column whose prototype reads sort values from cells makes no
// items for the rows out of view (a re-filled list sorts a thousand new
// rows at once); one whose prototype cannot makes the item of every row.
// Either way the rows come in the order of their values.
TEST_F(ReportCtrlTest, ASortReadsTheCellsOfItemsNotMadeYetAndMakesNone) {
  Open(200);
  ReportWindowBackend& backend = grid.GetWindowBackend();
  const auto order_of = [&](int item) {
    std::vector<double> values;
    for (int row = 0; row < control->GetRowCount(); ++row) {
      values.push_back(cell_value_as_double(model.get_row(static_cast<std::size_t>(
          control->GetRowRecord(row)->GetIndex()))[static_cast<std::size_t>(item)]));
    }
    return values;
  };
  const auto unmade = [&](int item) {
    int count = 0;
    for (int k = 0; k < backend.GetRecordCount(); ++k)
      count += backend.GetRecord(k).IsItemUnmade(static_cast<std::size_t>(item)) ? 1 : 0;
    return count;
  };
  ASSERT_GT(unmade(kLast), 150);  // only the rows in view were shown
  const int before = unmade(kLast);

  control->SortByColumn(kLast, false);
  control->SortByColumn(kLast, false);  // descending
  std::vector<double> last = order_of(kLast);
  EXPECT_TRUE(std::is_sorted(last.rbegin(), last.rend()));
  EXPECT_EQ(last.front(), kMarketOrderPrice);
  EXPECT_EQ(unmade(kLast), before);

  control->SortByColumn(kChange, false);
  std::vector<double> change = order_of(kChange);
  EXPECT_TRUE(std::is_sorted(change.begin(), change.end()));
  EXPECT_EQ(unmade(kChange), 0);
}

TEST_F(ReportCtrlTest, CellEditsReachTheListenersByModelRowAndLockedCellsStayShut) {
  grid.editable_symbols = true;
  grid.locked_row = 5;
  Open(8);
  control->SortByColumn(kVolume, false);
  control->SortByColumn(kVolume, false);  // descending: row 0 shows record 7
  RecordingListener listener;
  grid.SubjectSourceImpl<ReportCellEventListener>::attach(&listener);
  ASSERT_TRUE(control->EditCell(0, kSymbol));
  auto* box = dynamic_cast<wxTextCtrl*>(control->GetEditor());
  ASSERT_NE(box, nullptr);
  box->SetValue("NEW");
  control->CommitEdit();
  EXPECT_EQ(listener.edits, (std::vector<std::tuple<int, int, std::string>>{{7, kSymbol, "NEW"}}));
  EXPECT_FALSE(control->EditCell(2, kSymbol));  // record 5, which the owner locks
  EXPECT_FALSE(control->EditCell(1, kLast));    // not an editable column
  grid.SubjectSourceImpl<ReportCellEventListener>::detach(&listener);
}

TEST_F(ReportCtrlTest, SpaceOnTheLastRowMovesToTheFirstAndFocusLossClearsUnlessKept) {
  Open(5);
  RecordingListener listener;
  grid.SubjectSourceImpl<ReportCellEventListener>::attach(&listener);
  control->SetFocusedRow(4);
  control->on_key_down(WXK_SPACE);
  EXPECT_EQ(listener.entered, (std::vector<int>{4}));
  EXPECT_EQ(control->GetFocusedRow(), 0);
  control->on_key_down(WXK_RETURN);
  EXPECT_EQ(listener.entered, (std::vector<int>{4, 0}));
  grid.SubjectSourceImpl<ReportCellEventListener>::detach(&listener);

  control->SelectRows({1, 2});
  control->on_kill_focus();  // kept by default
  EXPECT_EQ(grid.GetSelectedRowIndices(), (std::vector<int>{1, 2}));
  grid.SetKeepSelection(false);
  control->on_kill_focus();
  EXPECT_TRUE(grid.GetSelectedRowIndices().empty());
  EXPECT_EQ(control->GetFocusedRow(), -1);
}

// Removals queued in one tick leave the grid together when they join into one
// span: the records left, the selection and the focus must come out as if
// each had gone alone.
TEST_F(ReportCtrlTest, RemovalsInOneTickKeepOrderSelectionAndFocus) {
  struct Case {
    const char* name;
    std::vector<int> removed;  // model rows, each removed after the one before
    int focused;               // a model row before the removals
    std::vector<int> selected;
  };
  const std::vector<Case> cases = {
      {"a run forward at one place", {3, 3, 3, 3}, 9, {2, 9, 15}},
      {"a run backward", {12, 11, 10}, 2, {2, 13}},
      {"runs apart and a lone row", {1, 1, 10, 9, 14}, 5, {0, 5, 19}},
      {"the focused and selected rows go", {4, 4, 4}, 5, {5, 6, 8}},
      {"every row one at a time", std::vector<int>(20, 0), 3, {3}},
  };
  Open(20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ReportDataModel::Row> all;
    for (int i = 0; i < 20; ++i) all.push_back(MakeRow(i));
    model.set_rows(all.begin(), all.end(), false);
    Settle();
    control->SetFocusedRow(c.focused);
    control->SelectRows(c.selected);
    std::vector<std::string> symbols;
    for (int i = 0; i < 20; ++i) symbols.push_back(cell_value_as_text(MakeRow(i)[kSymbol]));
    const std::string focused = symbols[static_cast<std::size_t>(c.focused)];
    std::vector<std::string> selected;
    for (const int r : c.selected) selected.push_back(symbols[static_cast<std::size_t>(r)]);
    for (const int r : c.removed) {
      const std::string gone = symbols[static_cast<std::size_t>(r)];
      symbols.erase(symbols.begin() + r);
      std::erase(selected, gone);
      model.remove_row(static_cast<std::size_t>(r));
    }
    Settle();
    std::vector<std::string> shown;
    for (int row = 0; row < control->GetRowCount(); ++row) {
      shown.push_back(cell_value_as_text(
          model.get_row(static_cast<std::size_t>(control->GetRowRecord(row)->GetIndex()))[kSymbol]));
    }
    EXPECT_EQ(shown, symbols);
    std::vector<std::string> kept;
    for (const int r : grid.GetSelectedRowIndices()) {
      kept.push_back(cell_value_as_text(model.get_row(static_cast<std::size_t>(r))[kSymbol]));
    }
    EXPECT_EQ(kept, selected);
    const auto at = std::find(symbols.begin(), symbols.end(), focused);
    EXPECT_EQ(grid.GetFocusedRowIndex(),
              at == symbols.end() ? -1 : static_cast<int>(at - symbols.begin()));
  }
}

TEST_F(ReportCtrlTest, ColumnStateRoundTripsThroughThePropertyExchange) {
  Open(10);
  control->SetColumnWidth(kTrend, 140);
  control->SetColumnVisible(kChart, false);
  std::vector<int> order = control->GetColumnOrder();
  std::swap(order[0], order[2]);
  control->SetColumnOrder(order);
  control->SetSortOrder({{kVolume, false}, {kSymbol, true}});
  auto node = std::make_shared<kit::PropNode>();
  {
    kit::MemoryPropExchange out(node, false);
    control->ExchangeColumnState(out);
  }
  control->SetColumnWidth(kTrend, 50);
  control->SetColumnVisible(kChart, true);
  control->SetColumnOrder(std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  control->SetSortOrder({});
  {
    kit::MemoryPropExchange in(node, true);
    control->ExchangeColumnState(in);
  }
  EXPECT_EQ(control->FindColumn(kTrend)->width, 140);
  EXPECT_FALSE(control->FindColumn(kChart)->visible);
  EXPECT_EQ(control->GetColumnOrder(), order);
  EXPECT_EQ(control->GetSortOrder(),
            (std::vector<kit::ReportSortKey>{{kVolume, false}, {kSymbol, true}}));
  // The column chooser lists the menu name where there is one.
  EXPECT_EQ(control->GetChooserColumns()[kArrow].second, "Arrow");
}

TEST_F(ReportCtrlTest, SettingsSectionRoundTripsAndASavedViewKeepsTheSort) {
  Open(10);
  control->SetFitIntoView(true);
  grid.ShowSummaryRow(true);
  control->SetColumnWidth(kTrend, 140);
  control->SetColumnVisible(kChart, false);
  control->SetSortOrder({{kVolume, false}});
  auto node = std::make_shared<kit::PropNode>();
  {
    kit::MemoryPropExchange out(node, false);
    grid.DoPropExchange(out, 0);
  }
  ASSERT_EQ(node->sections.count("ReportCtrl"), 1u);
  const kit::PropNode& section = *node->sections.at("ReportCtrl");
  EXPECT_EQ(section.values.at("HScrollBar"), kit::PropValue(true));
  EXPECT_EQ(section.values.at("SummaryRow"), kit::PropValue(true));
  EXPECT_EQ(section.sections.count("Columns"), 1u);  // the kit's state in the same section

  struct Case {
    const char* what;
    int mode;
    std::vector<kit::ReportSortKey> sort_after;
  } cases[] = {
      {"settings load: the stored sort", 0, {{kVolume, false}}},
      {"saved view: the current sort stays", SerializableUI::kTemplateMode, {{kSymbol, true}}},
  };
  for (const Case& c : cases) {
    control->SetFitIntoView(false);
    grid.ShowSummaryRow(false);
    control->SetColumnWidth(kTrend, 50);
    control->SetColumnVisible(kChart, true);
    control->SetSortOrder({{kSymbol, true}});
    grid.Populate();
    kit::MemoryPropExchange in(node, true);
    grid.DoPropExchange(in, c.mode);
    EXPECT_TRUE(control->IsFitIntoView()) << c.what;
    EXPECT_TRUE(grid.IsSummaryRowShown()) << c.what;
    EXPECT_EQ(control->FindColumn(kTrend)->width, 140) << c.what;
    EXPECT_FALSE(control->FindColumn(kChart)->visible) << c.what;
    EXPECT_EQ(control->GetSortOrder(), c.sort_after) << c.what;
    // The rows follow the sort that holds, and the summary rows are back.
    EXPECT_EQ(control->GetRowCount(), 12) << c.what;
    const int first = control->GetRowRecord(0)->GetIndex();
    EXPECT_EQ(first, c.mode == 0 ? 9 : 0) << c.what;
  }

  // An empty section gives the defaults: no fitting, no summary rows.
  kit::MemoryPropExchange empty(std::make_shared<kit::PropNode>(), true);
  grid.DoPropExchange(empty, 0);
  EXPECT_FALSE(control->IsFitIntoView());
  EXPECT_FALSE(grid.IsSummaryRowShown());
}

TEST_F(ReportCtrlTest, PlaceholderGivesItsPlaceAndIdAndAppearanceSetsHeights) {
  auto* dialog = new wxFrame(nullptr, wxID_ANY, "Layout");
  auto* placeholder = new wxWindow(dialog, 4711, wxPoint(10, 20), wxSize(300, 200));
  (void)placeholder;
  TestGrid placed;
  ASSERT_TRUE(placed.CreateFromPlaceholder(4711, dialog));
  EXPECT_EQ(placed.GetControl()->GetId(), 4711);
  EXPECT_EQ(placed.GetControl()->GetRect(), wxRect(10, 20, 300, 200));
  EXPECT_FALSE(TestGrid().CreateFromPlaceholder(4711, nullptr));
  EXPECT_FALSE(TestGrid().CreateFromPlaceholder(999, dialog));
  EXPECT_GE(placed.GetControl()->GetRowHeight(), 16);
  EXPECT_EQ(placed.OnGetItemsCaptionMaxWidth(0, 50), 50 + ReportCtrl::GetCaptionIndent());
  // In a laid-out window the grid takes the placeholder's sizer slot: it
  // grows with the window as the placeholder would have.
  auto* laid_out = new wxPanel(dialog, wxID_ANY);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(new wxWindow(laid_out, wxID_ANY, wxDefaultPosition, wxSize(50, 20)));
  sizer->Add(new wxWindow(laid_out, 4712, wxDefaultPosition, wxSize(200, 100)), 1,
             wxEXPAND | wxALL, 6);
  laid_out->SetSizer(sizer);
  TestGrid slotted;
  ASSERT_TRUE(slotted.CreateFromPlaceholder(4712, dialog));
  EXPECT_EQ(slotted.GetControl()->GetParent(), laid_out);
  ASSERT_EQ(sizer->GetItemCount(), 2u);
  const wxSizerItem* slot = sizer->GetItem(1);
  EXPECT_EQ(slot->GetWindow(), slotted.GetControl());
  EXPECT_EQ(slot->GetProportion(), 1);
  EXPECT_EQ(slot->GetFlag(), wxEXPAND | wxALL);
  EXPECT_EQ(slot->GetBorder(), 6);
  EXPECT_EQ(slotted.GetControl()->GetMinSize(), wxSize(200, 100));
  dialog->Destroy();
  gui::Flush();
}

}  // namespace
}  // namespace widget
