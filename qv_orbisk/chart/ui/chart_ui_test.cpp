// The chart window on screen and the chart panel: input synthesised on the
// window reaches the chart, copy and print give the chart's picture, dropped
// codes switch the chart only when the frame can take them, and a panel's
// settings bring its instrument back.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/print.h>
#include <wx/scrolbar.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "kit/memory_prop_exchange.h"
#include "kit/standard_folders.h"
#include "kit/wx/command_bars.h"
#include "kit/wx/control_popup.h"
#include "kit/wx/cut_texts.h"
#include "kit/wx/message_box.h"
#include "kit/wx/print_pages.h"
#include "kit/wx/resource_bundle.h"
#include "kit/wx/screen_picture.h"
#include "kit/wx/shortcut_bar.h"
#include "kit/wx/task_panel.h"
#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/channels/channel_object.h"
#include "qv_orbisk/channels/instrument_command_fixture.h"
#include "qv_orbisk/channels/watchlist_channel.h"
#include "qv_orbisk/chart/canvas/chart_theme.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/drawing/drawing_tool_table.h"
#include "qv_orbisk/chart/frame/chart_frame_fixture.h"
#include "qv_orbisk/chart/ui/chart_frame_command_bars.h"
#include "qv_orbisk/chart/ui/chart_pro_frame.h"
#include "qv_orbisk/chart/ui/chart_window_ctrl.h"
#include "qv_orbisk/chart/ui/compare_task_panel.h"
#include "qv_orbisk/chart/ui/data_cycle_combo_box.h"
#include "qv_orbisk/chart/ui/drawing_task_panel.h"
#include "qv_orbisk/chart/ui/favourite_tools_bar.h"
#include "qv_orbisk/chart/ui/favourites_dialog.h"
#include "qv_orbisk/chart/ui/indicator_task_panel.h"
#include "qv_orbisk/chart/ui/input_text_dialog.h"
#include "qv_orbisk/chart/ui/symbol_list_task_panel.h"
#include "qv_orbisk/chart/window/chart_window_extras.h"
#include "qv_orbisk/chart/window/chart_window_fixture.h"
#include "qv_orbisk/common/market_settings.h"
#include "qv_orbisk/common/theme_color_table.h"
#include "qv_orbisk/common/ui/input_box.h"
#include "qv_orbisk/common/xml_prop_exchange.h"
#include "qv_orbisk/formula/formula_library.h"
#include "qv_orbisk/formula/script_formula.h"
#include "qv_orbisk/formula/ui/formula_dialog.h"
#include "qv_orbisk/session/template_store.h"
#include "qv_orbisk/session/user_options.h"
#include "qv_orbisk/session/user_privileges.h"
#include "qv_orbisk/widgets/ui/counter_search_combo.h"
#include "qv_orbisk/widgets/ui/drawing_toolbar.h"
#include "qv_orbisk/widgets/ui/property_items.h"
#include "testing/build_paths.h"
#include "testing/gui/gui_harness.h"

namespace {

namespace gui = qv::testing::gui;

// The fixture's chart window (a price pane over 200 bars, and a lower pane)
// shown in a frame through the window under test.
class ChartWindowCtrlTest : public qv::testing::ChartWindowFixture {
 protected:
  void SetUp() override {
    ChartWindowFixture::SetUp();
    lower = qv::testing::LinePane("Lower", 0, closes);
    window->AddPanel(lower);
    window->SetPanelHeight(lower, 0.4f);
    top = new wxFrame(nullptr, wxID_ANY, "Chart", wxPoint(20, 20), wxSize(820, 460));
    ctrl = new ChartWindowCtrl(top, *window);
    top->SetClientSize(800, 420);
    top->Layout();
    ASSERT_TRUE(gui::ShowAndWait(*top));
    gui::RunUntil([&] { return window->GetClientWidth() == 800; });
  }
  void TearDown() override {
    top->Destroy();
    gui::Flush();
    ChartWindowFixture::TearDown();
  }

  std::pair<int, int> Range() const {
    int first = 0, count = 0;
    window->GetVisibleRange(first, count);
    return {first, count};
  }
  // The mouse moved onto a client point of the window, as the pointer does.
  bool MoveTo(wxPoint client) {
    wxUIActionSimulator mouse;
    mouse.MouseMove(ctrl->ClientToScreen(client));
    return gui::RunUntil([&] {
      const PointF at = window->GetLastMousePosition();
      return static_cast<int>(at.X) == client.x && static_cast<int>(at.Y) == client.y;
    });
  }
  void DragTo(wxPoint from, wxPoint to) {
    ASSERT_TRUE(MoveTo(from));
    wxUIActionSimulator mouse;
    mouse.MouseDown();
    gui::Flush();
    for (int step = 1; step <= 4; ++step) {
      mouse.MouseMove(ctrl->ClientToScreen(from + (to - from) * step / 4));
      gui::Flush();
    }
    ASSERT_TRUE(MoveTo(to));
    mouse.MouseUp();
    gui::Flush();
  }
  float PaneBottom(const std::shared_ptr<FormulaPanel>& pane) const {
    const ChartWindow::PaneLayout* layout = window->GetPaneLayout(pane);
    return layout->rect.Y + layout->rect.Height;
  }

  std::shared_ptr<FormulaPanel> lower;
  wxFrame* top = nullptr;
  ChartWindowCtrl* ctrl = nullptr;
};

TEST_F(ChartWindowCtrlTest, TheWheelZoomsARangeDragZoomsInAndTheLeftArrowStepsOneBar) {
  ASSERT_TRUE(MoveTo({400, 150}));
  EXPECT_EQ(Range(), std::pair(100, 100));
  // The wheel as the display sends it: one notch towards the user zooms out.
  wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
  wheel.m_wheelRotation = -120;
  wheel.m_wheelDelta = 120;
  wheel.SetPosition({400, 150});
  ctrl->GetEventHandler()->ProcessEvent(wheel);
  const auto zoomed = Range();
  EXPECT_NE(zoomed, std::pair(100, 100));
  window->SetVisibleRange(100, 100);

  DragTo({200, 150}, {400, 150});  // a quarter of the plot: about 25 bars
  const auto [first, count] = Range();
  EXPECT_GE(first, 100);
  EXPECT_LT(count, 40);
  EXPECT_GT(count, 10);

  gui::KeyboardFocus focus(*top);
  ASSERT_TRUE(focus.Ok());
  ctrl->SetFocus();
  ASSERT_TRUE(MoveTo({400, 150}));
  const float before = window->GetLastMousePosition().X;
  wxUIActionSimulator keys;
  keys.Char(WXK_LEFT);
  ASSERT_TRUE(gui::RunUntil([&] { return window->GetLastMousePosition().X < before; }));
  // One bar of the plot to the left, whether the pointer itself moved or not.
  const float barWidth = window->GetLastMousePosition().X - before;
  EXPECT_LT(barWidth, 0);
  EXPECT_GT(barWidth, -3.0f * 800 / static_cast<float>(Range().second));
  gui::SaveScreenshot(*top, "chart_frame_window");
}

TEST_F(ChartWindowCtrlTest, TheCursorFollowsWhatIsUnderThePointer) {
  // A point of the price pane's plot away from its line.
  int emptyY = -1;
  for (int y = 20; y < 250 && emptyY < 0; y += 5) {
    const int id = window->GetCursorId(400, static_cast<float>(y));
    if (id == kCursorSystemCross || id == kCursorSystemArrow) emptyY = y;
  }
  ASSERT_GE(emptyY, 0);
  const int gapY = static_cast<int>(PaneBottom(window->GetPanels().front())) + 1;
  struct Case {
    const char* where;
    wxPoint at;
    std::vector<int> ids;
  };
  const Case cases[] = {
      {"the plot", {400, emptyY}, {kCursorSystemCross, kCursorSystemArrow}},
      {"the value axis", {790, 100}, {kCursorMove}},
      {"the gap", {400, gapY}, {kCursorResize}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    ASSERT_TRUE(MoveTo(c.at));
    EXPECT_NE(std::find(c.ids.begin(), c.ids.end(), ctrl->GetShownCursorId()), c.ids.end())
        << ctrl->GetShownCursorId();
  }
  // Dragging the gap down gives the lower pane less of the height.
  const float lowerHeight = window->GetPaneLayout(lower)->rect.Height;
  DragTo({400, gapY}, {400, gapY + 30});
  EXPECT_LT(window->GetPaneLayout(lower)->rect.Height, lowerHeight - 10);

  // Over a drawn line: its own cursor, and Ctrl with a drag copies it.
  PlaceLine(main, {200, static_cast<float>(emptyY)}, {500, static_cast<float>(emptyY)});
  ASSERT_TRUE(MoveTo({350, emptyY}));
  EXPECT_TRUE(ctrl->GetShownCursorId() == kCursorMove || ctrl->GetShownCursorId() == kCursorHandle)
      << ctrl->GetShownCursorId();
  wxUIActionSimulator sim;
  sim.KeyDown(WXK_CONTROL);
  DragTo({350, emptyY}, {350, emptyY + 40});
  sim.KeyUp(WXK_CONTROL);
  gui::Flush();
  EXPECT_EQ(window->DrawingObjects().CountObjects(), 2);
}

TEST_F(ChartWindowCtrlTest, EscapeEndsDrawingAndALineIsDrawnByDragging) {
  gui::KeyboardFocus focus(*top);
  ASSERT_TRUE(focus.Ok());
  ctrl->SetFocus();
  window->BeginDrawing("Line");
  DragTo({200, 100}, {500, 160});
  EXPECT_EQ(window->DrawingObjects().CountObjects(), 1);
  window->BeginDrawing("Line");
  ASSERT_TRUE(MoveTo({300, 120}));
  wxUIActionSimulator keys;
  keys.Char(WXK_ESCAPE);
  ASSERT_TRUE(gui::RunUntil([&] { return !frame.modes.empty() && frame.modes.back().first == 0; }));
  EXPECT_EQ(window->DrawingObjects().CountObjects(), 1);
}

TEST_F(ChartWindowCtrlTest, CopyAndPrintGiveTheChartWithItsCaptionStrip) {
  ASSERT_TRUE(ctrl->CopyToClipboard());
  {
    wxClipboardLocker lock;
    ASSERT_TRUE(!!lock);
    wxBitmapDataObject data;
    ASSERT_TRUE(wxTheClipboard->GetData(data));
    EXPECT_EQ(data.GetBitmap().GetSize(), wxSize(800, 420 + 25));
  }
  std::unique_ptr<wxPrintout> printout(ctrl->MakePrintout());
  const kit::ImagePrintResult printed = kit::PrintToImages(*printout, {});
  ASSERT_EQ(printed.images.size(), 1u);
  EXPECT_EQ(printed.pages, std::vector<int>{1});
  // One page, the chart inside 0.4 inch of white on every edge (40 pixels
  // at the page's 100 an inch), as wide as the margins leave.
  const wxImage& page = printed.images.front();
  int left = page.GetWidth(), right = -1, top = page.GetHeight(), bottom = -1;
  for (int y = 0; y < page.GetHeight(); ++y)
    for (int x = 0; x < page.GetWidth(); ++x)
      if (page.GetRed(x, y) != 255 || page.GetGreen(x, y) != 255 || page.GetBlue(x, y) != 255) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  EXPECT_GE(left, 40);
  EXPECT_LE(left, 43);
  EXPECT_GE(top, 40);
  EXPECT_LE(right, 787);
  EXPECT_GE(right, 780);
  EXPECT_LE(bottom, 1169 - 40);
  gui::SaveImage(printed.images.front(), "chart_frame_printed");
}

TEST_F(ChartWindowCtrlTest, TheScrollBarFollowsTheVisibleBarsAndMovesThem) {
  window->SetVisibleRange(100, 50);
  gui::Flush();
  EXPECT_FALSE(ctrl->IsScrollBarShown());  // a chart without one
  window->EnableScrollBar(true);
  window->SetVisibleRange(100, 50);
  ASSERT_TRUE(gui::RunUntil([&] { return ctrl->IsScrollBarShown(); }));
  wxScrollBar* bar = ctrl->ScrollBar();
  const int extent = window->GetScrollExtent();
  ASSERT_GE(extent, 200);
  EXPECT_EQ(bar->GetThumbPosition(), 100);
  EXPECT_EQ(bar->GetThumbSize(), 50);
  EXPECT_EQ(bar->GetRange(), extent);
  // The chart has the client area above the bar.
  EXPECT_EQ(window->GetClientHeight() + bar->GetSize().y, 420);
  EXPECT_EQ(bar->GetPosition().y, window->GetClientHeight());

  struct Case {
    const char* what;
    wxEventType type;
    int track;
    int first;
  };
  const Case cases[] = {
      {"line left", wxEVT_SCROLL_LINEUP, 0, 99},
      {"line right", wxEVT_SCROLL_LINEDOWN, 0, 100},
      {"page left", wxEVT_SCROLL_PAGEUP, 0, 50},
      {"page right", wxEVT_SCROLL_PAGEDOWN, 0, 100},
      {"thumb dragged", wxEVT_SCROLL_THUMBTRACK, 30, 30},
      {"left end", wxEVT_SCROLL_TOP, 0, 0},
      {"right end", wxEVT_SCROLL_BOTTOM, 0, extent - 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    wxScrollEvent event(c.type, bar->GetId(), c.track, wxHORIZONTAL);
    event.SetEventObject(bar);
    bar->ProcessWindowEvent(event);
    EXPECT_EQ(Range(), std::pair(c.first, 50));
    EXPECT_EQ(bar->GetThumbPosition(), c.first);
  }
  // With every bar in view there is nothing to scroll: the bar goes and the
  // chart takes the whole height back.
  window->SetVisibleRange(0, extent);
  ASSERT_TRUE(gui::RunUntil([&] { return !ctrl->IsScrollBarShown(); }));
  EXPECT_EQ(window->GetClientHeight(), 420);
}

// A chart panel over the test's data source.
class ChartProFrameTest : public qv::testing::ChartFrameTest {
 protected:
  void SetUp() override {
    ChartFrameTest::SetUp();
    CChartProFrame::SetServicesMaker([this] { return Services(); });
    top = new wxFrame(nullptr, wxID_ANY, "Charts", wxPoint(40, 40), wxSize(820, 500));
  }
  void TearDown() override {
    top->Destroy();
    gui::Flush();
    CChartProFrame::SetServicesMaker({});
    ChartFrameTest::TearDown();
  }
  CChartProFrame* NewFrame() {
    auto* frame = new CChartProFrame();
    EXPECT_TRUE(frame->Create(top, wxID_ANY, wxDefaultPosition, wxSize(800, 460), 0));
    gui::Flush();  // the starting layout
    return frame;
  }
  void DeliverBars() {
    std::vector<double> times;
    for (int i = 0; i < 60; ++i) times.push_back(qv::testing::kMonday - 59 + i);
    source->last->Deliver(times);
  }
  // A frame filling the window, shown with its option bar open and its bars
  // delivered.
  CChartProFrame* ShownFrameWithBars() {
    CChartProFrame* frame = NewFrame();
    frame->SetSize(top->GetClientSize());
    EXPECT_TRUE(gui::ShowAndWait(*top));
    EXPECT_TRUE(gui::RunUntil([&] { return frame->OptionBarPanel()->is_open(); }));
    DeliverBars();
    return frame;
  }

  // The panel as a dynamic chart's pane in the window, showing D05.SI.
  void ShowDynamicChartOfD05(CChartProPanel& panel) {
    panel.set_caption("Dynamic Charts");
    panel.show_window(top, true);
    ASSERT_TRUE(panel.window());
    gui::Flush();
    panel.attach_code("D05.SI");
  }

  wxFrame* top = nullptr;
};

TEST_F(ChartProFrameTest, DroppedCodesSwitchTheChartOnlyWhenTheFrameCanTakeThem) {
  CChartProFrame* frame = NewFrame();
  frame->show_code("D05.SI");
  ASSERT_EQ(frame->GetSymbol(), "D05.SI");
  struct Case {
    std::string text;
    bool taken;
    const char* symbol;
  };
  const Case cases[] = {
      {"INSTCODE:SI0042.SI", true, "SI0042.SI"},
      {"INSTCODE:SI0042.SI", false, "SI0042.SI"},                // the same again
      {"INSTCODE:" + std::string(55, 'A'), false, "SI0042.SI"},  // 64 characters
      {"INSTCODE:../x", false, "SI0042.SI"},
      {"SI0043.SI", false, "SI0042.SI"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::size_t requests = source->requests.size();
    EXPECT_EQ(frame->DropText(c.text), c.taken);
    EXPECT_EQ(frame->GetSymbol(), c.symbol);
    if (!c.taken) {
      EXPECT_EQ(source->requests.size(), requests);
    }
  }
}

TEST_F(ChartProFrameTest, APanelsSettingsBringItsInstrumentAndBarsBack) {
  auto stored = std::make_shared<kit::PropNode>();
  {
    CChartProPanel panel(30, 109001);
    panel.show_window(top, true);
    ASSERT_TRUE(panel.window());
    gui::Flush();
    panel.attach_code("D05.SI");
    DeliverBars();
    EXPECT_EQ(panel.window()->BarCount(), 60u);
    kit::MemoryPropExchange save(stored, false);
    panel.DoPropExchange(save, 0);
  }
  CChartProPanel again(30, 109002);
  kit::MemoryPropExchange load(stored, true);
  again.DoPropExchange(load, 0);
  again.show_window(top, true);
  ASSERT_TRUE(again.window());
  gui::Flush();
  EXPECT_EQ(again.window()->GetSymbol(), "D05.SI");
  EXPECT_EQ(source->last->GetText(DataProvider::kCode), "D05.SI");
  DeliverBars();
  again.window()->SetSize(top->GetClientSize());
  ASSERT_TRUE(gui::ShowAndWait(*top));
  gui::Flush();
  gui::SaveScreenshot(*top, "chart_frame_panel");
}

// Squeezed to its least width the option bar's symbol list still shows a
// 14-character index code whole beside its whole names caption (at 180 px
// the code column had 73 px for the 110 the code needs).
TEST_F(ChartProFrameTest, TheOptionBarAtItsLeastWidthShowsALongCodeBesideTheWholeNamesCaption) {
  CChartProFrame* frame = ShownFrameWithBars();
  kit::ShortcutBar* bar = frame->OptionBar();
  ASSERT_TRUE(bar);
  auto* symbols =
      dynamic_cast<CSymbolListTaskPanel*>(bar->GetPage(CChartProFrame::kSymbolListItem));
  ASSERT_TRUE(symbols);
  widget::CCounterList& list = symbols->List();
  const std::string code = "IDX0000000A.SI";
  list.SetChannelScope("Watchlist");
  list.OnChannelContentsChanged({"D05.SI", code});
  const int least = frame->OptionBarPanel()->get_min_track_size().cx;
  bar->SetSize(least, bar->GetSize().y);
  kit::ReportControl& grid = *list.GetReport().GetControl();
  ASSERT_TRUE(gui::RunUntil([&] { return bar->GetSize().x == least && grid.GetSize().x < least; }));
  gui::Flush();
  wxClientDC dc(grid.GetBody());
  dc.SetFont(grid.GetGridFont());
  EXPECT_GE(grid.GetColumnScreenWidth(widget::CCounterList::kCode),
            dc.GetTextExtent(code).x + grid.FromDIP(6))
      << "the bar at " << least << " px, its list at " << grid.GetSize().x;
  EXPECT_EQ(kit::DescribeCutTexts(kit::FindCutTexts(*bar)), "");
  gui::SaveScreenshot(*top, "chart_frame_option_bar_least");
}

// The option bar docks at the frame's left with the task panels its
// features bring, in bar order; a panel that lands later joins the frames
// made after it.
TEST_F(ChartProFrameTest, TheOptionBarHoldsTheTaskPanelsAndTheSymbolListPicksCodes) {
  // A panel that makes no window leaves its item out.
  CChartProFrame::SetTaskPanelMaker(CChartProFrame::kCompareItem,
                                    [](CChartProFrame&, wxWindow&, int) { return nullptr; });
  CChartProFrame* frame = NewFrame();
  CChartProFrame::SetTaskPanelMaker(CChartProFrame::kCompareItem, {});
  frame->SetSize(top->GetClientSize());
  ASSERT_TRUE(gui::ShowAndWait(*top));
  ASSERT_TRUE(gui::RunUntil([&] { return frame->OptionBarPanel()->is_open(); }));
  kit::ShortcutBar* bar = frame->OptionBar();
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->GetItems(),
            (std::vector<int>{CChartProFrame::kSymbolListItem, CChartProFrame::kIndicatorItem,
                              CChartProFrame::kDrawingItem}));
  EXPECT_EQ(bar->GetSelectedItem(), CChartProFrame::kSymbolListItem);
  EXPECT_EQ(bar->GetExpandedLinesCount(), 3);
  EXPECT_EQ(frame->OptionBarPanel()->get_flags(), CChartProFrame::kOptionBarFlags);
  // Beside the chart, not over it.
  const wxRect barRect(frame->ScreenToClient(bar->GetScreenPosition()), bar->GetSize());
  const wxRect chartRect(frame->ScreenToClient(frame->Ctrl().GetScreenPosition()),
                         frame->Ctrl().GetSize());
  EXPECT_GE(barRect.width, 180);
  EXPECT_LE(barRect.GetRight(), chartRect.GetLeft());
  EXPECT_EQ(chartRect.GetRight(), frame->GetClientSize().x - 1);

  // A code picked in the symbol list switches the chart, then is told.
  auto* symbols =
      dynamic_cast<CSymbolListTaskPanel*>(bar->GetPage(CChartProFrame::kSymbolListItem));
  ASSERT_TRUE(symbols);
  EXPECT_EQ(symbols->GetGroupCaption(), "All Counters");
  qv::testing::RecordingListener listener;
  frame->Model().attach(&listener);
  symbols->on_counter_selected("D05.SI");
  EXPECT_EQ(frame->GetSymbol(), "D05.SI");
  ASSERT_FALSE(listener.events.empty());
  EXPECT_EQ(listener.events.back(), "selected D05.SI");
  frame->Model().detach(&listener);
  // An item the bar does not hold selects nothing.
  frame->SelectTaskPanelGroup(CChartProFrame::kCompareItem);
  EXPECT_EQ(bar->GetSelectedItem(), CChartProFrame::kSymbolListItem);
  DeliverBars();
  gui::Flush();
  // At the frame's size every caption and label reads whole.
  EXPECT_EQ(kit::DescribeCutTexts(kit::FindCutTexts(*top)), "");
  gui::SaveScreenshot(*top, "chart_frame_option_bar");

  // Another compare panel lands: the next frame has it as its last item.
  CChartProFrame::SetTaskPanelMaker(
      CChartProFrame::kCompareItem,
      [](CChartProFrame&, wxWindow& parent, int id) { return new wxPanel(&parent, id); });
  CChartProFrame* second = NewFrame();
  CChartProFrame::SetTaskPanelMaker(CChartProFrame::kCompareItem, {});
  ASSERT_TRUE(second->OptionBar());
  EXPECT_EQ(second->OptionBar()->GetItems(),
            (std::vector<int>{CChartProFrame::kSymbolListItem, CChartProFrame::kIndicatorItem,
                              CChartProFrame::kDrawingItem, CChartProFrame::kCompareItem}));
  EXPECT_EQ(second->OptionBar()->GetExpandedLinesCount(), 4);
  EXPECT_EQ(second->OptionBar()->GetPage(CChartProFrame::kCompareItem)->GetId(),
            CChartProFrame::kCompareItem);
  EXPECT_EQ(second->OptionBar()->GetPage(CChartProFrame::kIndicatorItem)->GetId(),
            CChartProFrame::kIndicatorItem);
  second->SelectTaskPanelGroup(CChartProFrame::kIndicatorItem);
  EXPECT_EQ(second->OptionBar()->GetSelectedItem(), CChartProFrame::kIndicatorItem);
}

TEST_F(ChartProFrameTest, AClosedOptionBarStaysClosedInTheSettings) {
  auto stored = std::make_shared<kit::PropNode>();
  {
    CChartProFrame* frame = NewFrame();
    ASSERT_TRUE(gui::RunUntil([&] { return frame->OptionBarPanel()->is_open(); }));
    frame->OptionBarPanel()->show(false);
    kit::MemoryPropExchange save(stored, false);
    frame->DoPropExchange(save, 0);
    frame->Destroy();
  }
  CChartProFrame* again = NewFrame();
  ASSERT_TRUE(gui::RunUntil([&] { return again->OptionBarPanel()->is_open(); }));
  kit::MemoryPropExchange load(stored, true);
  again->DoPropExchange(load, 0);
  EXPECT_FALSE(again->OptionBarPanel()->is_open());
}

// What a restart of the program brings back of a chart panel: the screen
// layout keeps its code and data cycle, and its drawing, saved as the code's
// studies while the program closed (before any window went), comes back on
// the chart the layout brings back.
TEST_F(ChartProFrameTest, ARestartBringsBackTheCodeTheCycleAndTheDrawing) {
  studiesOption = 1;  // save without asking
  const std::filesystem::path studies =
      std::filesystem::path(CTemplateGroupHelper::GetRootFolder()) / "StockChartStudy" /
      "D05.SI.xml";
  auto stored = std::make_shared<kit::PropNode>();
  {
    CChartProPanel panel(30, 109004);
    panel.show_window(top, true);
    ASSERT_TRUE(panel.window());
    gui::Flush();
    panel.attach_code("D05.SI");
    DeliverBars();
    // The data-cycle box's message, as the user picks the weekly cycle.
    panel.window()->Model().OnEditBoxText("CycleEdit", "1WEEK");
    ASSERT_EQ(source->last->GetDataCycle(), (DataCycle{WEEK, 1}));
    DeliverBars();
    ChartWindow& chart = panel.window()->Chart();
    DrawingObjectPtr line = create_drawing_object("Line");
    chart.DrawingObjects().AddObject(chart.FindPanel("Main", 0), line, true);
    line->MovePoint(0, 100, 100, true, chart.GetDataProvider());
    line->MovePoint(1, 300, 150, false, chart.GetDataProvider());
    chart.UndoHistory().RecordAdd(chart.FindPanel("Main", 0), line);
    // The program closes: the panes' step, the layout, then the windows.
    EXPECT_FALSE(std::filesystem::exists(studies));
    panel.on_container_closing();
    EXPECT_TRUE(std::filesystem::exists(studies));
    kit::MemoryPropExchange save(stored, false);
    panel.DoPropExchange(save, 0);
    panel.destroy_window();
  }

  // As a layout loads a pane: its window is made, then given its settings
  // at once, before the frame's starting layout.
  CChartProPanel again(30, 109005);
  again.show_window(top, false);
  ASSERT_TRUE(again.window());
  kit::MemoryPropExchange load(stored, true);
  again.DoPropExchange(load, 0);
  again.show_window(top, true);
  gui::Flush();
  EXPECT_EQ(again.window()->GetSymbol(), "D05.SI");
  EXPECT_EQ(source->last->GetText(DataProvider::kCode), "D05.SI");
  EXPECT_EQ(source->last->GetDataCycle(), (DataCycle{WEEK, 1}));
  DeliverBars();
  EXPECT_EQ(again.window()->Chart().DrawingObjects().CountObjects(), 1);
  // The price pane and the volume pane, once each.
  EXPECT_EQ(again.window()->Chart().GetPanels().size(), 2u);
}

// The pane's caption follows the chart's code however it changes: through
// the panel's link, a code picked inside the frame (its symbol list or its
// search box) and a code dropped on it, each with the period of its bars.
TEST_F(ChartProFrameTest, ThePanelsCaptionFollowsTheChartsCodeAndPeriod) {
  CChartProPanel panel(30, 109006);
  ShowDynamicChartOfD05(panel);
  ASSERT_FALSE(HasFatalFailure());
  CChartProFrame& frame = *panel.window();
  const std::string period = " [1 Day]";
  EXPECT_EQ(panel.get_caption(), "D05.SI" + period + "--Dynamic Charts");
  frame.PickSymbol("SI0042.SI");
  EXPECT_EQ(frame.GetSymbol(), "SI0042.SI");
  EXPECT_EQ(panel.code(), "SI0042.SI");
  EXPECT_EQ(panel.get_caption(), "SI0042.SI" + period + "--Dynamic Charts");
  ASSERT_TRUE(frame.DropText("INSTCODE:SI0043.SI"));
  EXPECT_EQ(panel.code(), "SI0043.SI");
  EXPECT_EQ(panel.get_caption(), "SI0043.SI" + period + "--Dynamic Charts");
  // Another period retitles the pane with the same code.
  frame.Model().OnEditBoxText("CycleEdit", "5MINUTE");
  EXPECT_EQ(panel.get_caption(), "SI0043.SI [5 Minute]--Dynamic Charts");
}

// A code the user has no right to chart, handed to the panel (a linked
// caption's, a layout's), picked in the symbol list or dropped, leaves the
// chart, the panel's code and the pane's caption as they were: none of them
// takes a code the chart never shows.
TEST_F(ChartProFrameTest, ACodeTheChartRefusesLeavesThePanelsCodeAndCaption) {
  CChartProPanel panel(30, 109006);
  ShowDynamicChartOfD05(panel);
  ASSERT_FALSE(HasFatalFailure());
  CChartProFrame& frame = *panel.window();
  const std::string caption = "D05.SI [1 Day]--Dynamic Charts";
  ASSERT_EQ(panel.get_caption(), caption);
  const std::string refused = "HK0009.HK";
  deniedMarket = qv::market_of_instrument(refused);
  panel.attach_code(refused);
  frame.PickSymbol(refused);
  EXPECT_FALSE(frame.DropText("INSTCODE:" + refused));
  EXPECT_EQ(frame.GetSymbol(), "D05.SI");
  EXPECT_EQ(panel.code(), "D05.SI");
  EXPECT_EQ(panel.get_caption(), caption);
}

// The studies of a chart are offered when its pane closes, while its window
// and its drawings are still there: the panel's close step, not the
// window's destruction, asks.
TEST_F(ChartProFrameTest, ClosingThePanelSavesTheStudiesBeforeTheWindowGoes) {
  studiesOption = 1;  // save without asking
  CChartProPanel panel(30, 109003);
  panel.show_window(top, true);
  ASSERT_TRUE(panel.window());
  gui::Flush();
  panel.attach_code("D05.SI");
  DeliverBars();
  ChartWindow& chart = panel.window()->Chart();
  DrawingObjectPtr line = create_drawing_object("Line");
  chart.DrawingObjects().AddObject(chart.FindPanel("Main", 0), line, true);
  line->MovePoint(0, 100, 100, true, chart.GetDataProvider());
  line->MovePoint(1, 300, 150, false, chart.GetDataProvider());
  chart.UndoHistory().RecordAdd(chart.FindPanel("Main", 0), line);
  ASSERT_TRUE(chart.CanUndo());
  const std::filesystem::path studies =
      std::filesystem::path(CTemplateGroupHelper::GetRootFolder()) / "StockChartStudy" /
      "D05.SI.xml";
  EXPECT_FALSE(std::filesystem::exists(studies));
  panel.destroy_window();
  EXPECT_FALSE(panel.window());
  EXPECT_TRUE(std::filesystem::exists(studies));
}

// The chart frame's toolbars over the kit's command bars.
// The drawing panel reached as a user does: "Setup..." of the chart's menu,
// a line drawn with the palette's tool, its colour and width changed in the
// grid, then hidden through its box.
// The indicators panel on a chart: "Setup..." shows it with the chart's
// indicators; a typed parameter reaches the chart's line, one out of its
// range is refused at the row and the indicator keeps its value; hiding and
// moving reach the chart's panes.
TEST_F(ChartProFrameTest, TheIndicatorPanelEditsTheChartsIndicatorsInPlace) {
  CChartProFrame* frame = ShownFrameWithBars();
  ASSERT_TRUE(frame->OptionBarPanel()->is_open());
  frame->Model().AddFormula("MA(13)");
  frame->Model().AddFormula("RSI");
  frame->Model().OnContextMenuChoice(frame->Model().BuildContextMenu(), kMenuSetupIndicators);
  ASSERT_EQ(frame->OptionBar()->GetSelectedItem(), CChartProFrame::kIndicatorItem);
  CIndTaskPanel* panel = frame->IndicatorPanel();
  ASSERT_TRUE(panel);
  gui::Flush();
  chart_panels::IndicatorInstanceRows& rows = panel->Model().Rows();
  std::vector<std::string> texts;
  for (int i = 0; i < panel->List().GetCount(); ++i) texts.push_back(panel->List().GetString(i));
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts.front(), "MA(Close,13)") << "main pane indicators first";
  EXPECT_NE(std::find(texts.begin(), texts.end(), "RSI(14)"), texts.end());
  EXPECT_TRUE(panel->Toolbar().GetToolEnabled(chart_panels::kIndicatorAddMore));
  EXPECT_TRUE(panel->Toolbar().GetToolEnabled(chart_panels::kIndicatorMoveDown));

  // MA selected: its page; periods typed as 21 reach the chart's line.
  panel->List().SetSelection(0);
  rows.OnSelChange(0);
  gui::Flush();
  CIndProperties& grid = panel->Properties();
  auto* periods = dynamic_cast<CCustomItemSpin*>(grid.Row("N"));
  ASSERT_TRUE(periods);
  std::string refused;
  grid.Grid().SetErrorHandler([&](const std::string& message) { refused = message; });
  const chart_panels::FormulaRow ma = rows.Rows()[0];
  periods->SetValueFromString("21");
  grid.Changed(periods);
  EXPECT_TRUE(refused.empty()) << refused;
  EXPECT_EQ(panel->List().GetString(0), "MA(Close,21)");
  EXPECT_EQ(ma.formula->GetDescription(), "MA(Close,21)");
  // Out of the declared 1..250: refused at the row, the value kept.
  periods->SetValueFromString("300");
  grid.Changed(periods);
  EXPECT_EQ(refused, "\"N\" takes a number from 1 to 250.");
  EXPECT_EQ(ma.formula->GetDescription(), "MA(Close,21)");
  EXPECT_EQ(periods->GetNumber(), 21);

  // RSI hidden: its pane leaves the chart; shown again, it comes back.
  const int rsi =
      static_cast<int>(std::find(texts.begin(), texts.end(), "RSI(14)") - texts.begin());
  const std::size_t panes = frame->Chart().GetPanels().size();
  panel->List().SetSelection(rsi);
  rows.OnCheckChange(rsi, false);
  EXPECT_EQ(frame->Chart().GetPanels().size(), panes - 1);
  rows.OnCheckChange(rsi, true);
  EXPECT_EQ(frame->Chart().GetPanels().size(), panes);
  gui::Flush();
  gui::SaveScreenshot(*top, "chart_frame_indicator_panel");
}

// The keys as the keyboard sends them: Alt+R, shown as the retracement's
// shortcut, arms its tool on the focused chart; the indicator's period is
// typed into its editor, which shows the number while it is edited.
TEST_F(ChartProFrameTest, AltRArmsTheRetracementAndPeriodsAreTypedIntoTheirEditor) {
  CChartProFrame* frame = ShownFrameWithBars();
  gui::KeyboardFocus focus(frame->Ctrl());
  ASSERT_TRUE(focus.Ok());
  wxUIActionSimulator keys;
  keys.Char('r', wxMOD_ALT);
  EXPECT_TRUE(gui::RunUntil([&] {
    const ChartMouseState& state = frame->Chart().GetMouseState();
    return state.mode == ChartMouseState::kDrawing && state.object &&
           state.object->GetTypeKey() == "FiboRetracement";
  }));
  frame->Chart().ResetMouseState();

  frame->Model().AddFormula("MA(13)");
  frame->Model().OnContextMenuChoice(frame->Model().BuildContextMenu(), kMenuSetupIndicators);
  CIndTaskPanel* panel = frame->IndicatorPanel();
  ASSERT_TRUE(panel);
  gui::Flush();
  panel->List().SetSelection(0);
  panel->Model().Rows().OnSelChange(0);
  gui::Flush();
  CIndProperties& grid = panel->Properties();
  auto* periods = dynamic_cast<CCustomItemSpin*>(grid.Row("N"));
  ASSERT_TRUE(periods);
  grid.Grid().SelectProperty(periods, true);
  gui::Flush();
  auto* edit = dynamic_cast<wxTextCtrl*>(grid.Grid().GetEditorControl());
  ASSERT_NE(edit, nullptr);
  wxWindow* arrows = grid.Grid().GetEditorControlSecondary();
  ASSERT_NE(arrows, nullptr);
  EXPECT_EQ(edit->GetValue(), "13");
  EXPECT_TRUE(edit->IsShownOnScreen());
  // The number's box keeps the cell but for the arrows at its right: the
  // toolkit's spin button took the whole cell and the box had no width.
  const wxRect cell = grid.Grid().GetPropertyRect(periods, periods);
  const wxRect box = edit->GetRect(), buttons = arrows->GetRect();
  EXPECT_GE(box.width, edit->GetTextExtent("8888").x) << box.width;
  EXPECT_LE(buttons.width, box.width / 2) << buttons.width;
  EXPECT_LE(box.GetRight(), buttons.GetLeft()) << box.GetRight() << " " << buttons.GetLeft();
  EXPECT_LE(buttons.GetRight(), cell.GetRight() + 2) << buttons.GetRight() << " " << cell.GetRight();
  // A click into the box, as the user's: digits typed over the number.
  wxUIActionSimulator mouse;
  mouse.MouseMove(edit->ClientToScreen(wxPoint(box.width / 2, box.height / 2)));
  mouse.MouseClick();
  ASSERT_TRUE(gui::RunUntil([&] { return wxWindow::FindFocus() == edit; }));
  edit->SelectAll();
  keys.Text("20");
  EXPECT_TRUE(gui::RunUntil([&] { return edit->GetValue() == "20"; })) << edit->GetValue();
  gui::SaveScreenshot(*top, "chart_frame_indicator_typing");
  keys.Char(WXK_RETURN);
  EXPECT_TRUE(gui::RunUntil([&] { return periods->GetNumber() == 20; })) << periods->GetNumber();
  EXPECT_EQ(panel->List().GetString(0), "MA(Close,20)");
  // The upper arrow steps up once, the lower one down.
  grid.Grid().SelectProperty(periods, true);
  gui::Flush();
  arrows = grid.Grid().GetEditorControlSecondary();
  ASSERT_NE(arrows, nullptr);
  mouse.MouseMove(arrows->ClientToScreen(wxPoint(arrows->GetSize().x / 2, 2)));
  mouse.MouseClick();
  EXPECT_TRUE(gui::RunUntil([&] { return periods->GetNumber() == 21; })) << periods->GetNumber();
  arrows = grid.Grid().GetEditorControlSecondary();
  ASSERT_NE(arrows, nullptr);
  mouse.MouseMove(arrows->ClientToScreen(wxPoint(arrows->GetSize().x / 2, arrows->GetSize().y - 3)));
  mouse.MouseClick();
  EXPECT_TRUE(gui::RunUntil([&] { return periods->GetNumber() == 20; })) << periods->GetNumber();
  gui::SaveScreenshot(*top, "chart_frame_indicator_typed");
}

// The compare panel: "% Relative" shows it; a counter chosen in its chooser
// row is compared; deleting the only comparison takes the chart back to
// "Linear".
TEST_F(ChartProFrameTest, AddMoreOpensTheFormulaManagerAndItsPickJoinsTheChart) {
  CChartProFrame* frame = ShownFrameWithBars();
  ASSERT_TRUE(frame->OptionBarPanel()->is_open());
  frame->Model().OnContextMenuChoice(frame->Model().BuildContextMenu(), kMenuSetupIndicators);
  CIndTaskPanel* panel = frame->IndicatorPanel();
  ASSERT_TRUE(panel);
  // In the manager's own loop: RSI picked with OK twice (the dialog stays
  // open for more), then closed.
  std::string shown;
  panel->CallAfter([&] {
    CFormulaDialog* dialog = CFormulaDialog::Current();
    if (!dialog) return;
    shown = dialog->GetTitle().utf8_string();
    dialog->SelectFormula("RSI");
    dialog->OnOk();
    dialog->OnOk();
    dialog->EndModal(wxID_CANCEL);
  });
  panel->OnCommand(chart_panels::kIndicatorAddMore);
  EXPECT_EQ(shown, "Formula Manager");
  gui::Flush();
  int rsi = 0;
  for (int i = 0; i < panel->List().GetCount(); ++i)
    rsi += panel->List().GetString(i).starts_with("RSI") ? 1 : 0;
  EXPECT_EQ(rsi, 2);
  EXPECT_EQ(CFormulaDialog::Current(), nullptr);
}

// A script saved in the formula manager under its own name with other inputs:
// the indicator panel drops the rows of the old formula and lists the new
// one, with the new inputs, as the chart shows it.
TEST_F(ChartProFrameTest, AScriptSavedWithOtherInputsIsListedAnewInTheIndicatorPanel) {
  const auto define = [](const std::string& params, const std::string& code) {
    FormulaLibrary::instance().ReadNamespaces(
        "<Namespaces><Namespace Name=\"PanelTest\" GroupType=\"3\"><Program Name=\"MYIND\">"
        "<FullName>Mine</FullName><Description>d</Description><Code IsEnabled=\"true\">" +
        code + "</Code><Params>" + params + "</Params></Program></Namespace></Namespaces>");
    FormulaLibrary::instance().RemoveCompiled("MYIND");
  };
  const std::string n = "<FormulaParam Name=\"N\" DefaultValue=\"5\" ParamType=\"integer\"/>";
  define(n, "X : MA(C, N);");
  CChartProFrame* frame = ShownFrameWithBars();
  frame->Model().AddFormula("MYIND");
  frame->Model().OnContextMenuChoice(frame->Model().BuildContextMenu(), kMenuSetupIndicators);
  CIndTaskPanel* panel = frame->IndicatorPanel();
  ASSERT_TRUE(panel);
  gui::Flush();
  const auto listed = [&] {
    std::vector<std::string> mine;
    for (int i = 0; i < panel->List().GetCount(); ++i) {
      const std::string text = panel->List().GetString(i);
      if (text.starts_with("MYIND")) mine.push_back(text);
    }
    return mine;
  };
  ASSERT_EQ(listed(), (std::vector<std::string>{"MYIND(5)"}));

  // Saved in the manager with a second input.
  panel->CallAfter([&] {
    CFormulaDialog* dialog = CFormulaDialog::Current();
    if (!dialog) return;
    define(n + "<FormulaParam Name=\"M\" DefaultValue=\"3\" ParamType=\"integer\"/>",
           "X : MA(C, N) + M;");
    dialog->Model().TellChanged("MYIND", "MYIND", true);
    dialog->EndModal(wxID_CANCEL);
  });
  panel->OnCommand(chart_panels::kIndicatorAddMore);
  gui::Flush();
  EXPECT_EQ(listed(), (std::vector<std::string>{"MYIND(5,3)"}));
  const chart_panels::IndicatorInstanceRows& rows = panel->Model().Rows();
  for (const auto& row : rows.Rows()) {
    if (row.formula && row.formula->GetName() == "MYIND") {
      EXPECT_EQ(row.formula->GetParameters().size(), 2u);
    }
  }
  gui::SaveScreenshot(*top, "chart_frame_indicator_panel_script_saved");
}

TEST_F(ChartProFrameTest, TheComparePanelAddsCountersAndTheLastDeletionEndsTheRelativeScale) {
  CChartProFrame* frame = ShownFrameWithBars();
  ASSERT_TRUE(frame->OptionBarPanel()->is_open());
  frame->Model().OnScaleCommand(12164);
  ASSERT_EQ(frame->OptionBar()->GetSelectedItem(), CChartProFrame::kCompareItem);
  CCompTaskPanel* panel = frame->ComparePanel();
  ASSERT_TRUE(panel);
  const chart_panels::CompInstanceRows& rows = panel->Model().Rows();
  ASSERT_EQ(rows.Rows().size(), 2u) << "the main row and the chooser";
  EXPECT_EQ(panel->List().GetCount(), 2);

  // A press on the chooser opens the search over it and selects nothing.
  panel->List().OpenCounterChooser();
  ASSERT_TRUE(panel->List().Chooser());
  EXPECT_EQ(panel->List().GetSelection(), 0);
  const std::string own = frame->GetSymbol();
  panel->List().OnCounterChosen("O39.SI");
  ASSERT_EQ(rows.ItemCount(), 2);
  EXPECT_EQ(rows.Rows()[1].formula->GetName(), "Compare");
  EXPECT_EQ(frame->Model().GetScaleCommand(), 12164);
  EXPECT_EQ(frame->GetSymbol(), own) << "the chart keeps its own instrument";

  panel->Model().Rows().OnDeleteRequest(1);
  EXPECT_EQ(rows.ItemCount(), 1);
  EXPECT_EQ(frame->Model().GetScaleCommand(), 12165);
}

TEST_F(ChartProFrameTest, TheDrawingPanelListsTheDrawingsAndEditsThemAsUndoableSteps) {
  reset_theme_colors();
  get_theme_color(3) = 0x00EEEEEE;
  get_theme_color(4) = 0x00DDDDDD;
  get_theme_color(18) = 0x00FFCC99;
  OptionManagerImpl::instance().SetDefaultColourOfDrawingTools(0x00123456);
  CChartProFrame* frame = ShownFrameWithBars();
  ASSERT_TRUE(frame->OptionBarPanel()->is_open());
  frame->Model().OnContextMenuChoice(frame->Model().BuildContextMenu(), kMenuSetupDrawings);
  ASSERT_EQ(frame->OptionBar()->GetSelectedItem(), CChartProFrame::kDrawingItem);
  CDrawObjTaskPanel* panel = frame->DrawingPanel();
  ASSERT_TRUE(panel);
  gui::Flush();

  // The 45 tools in command order, the pointer highlighted; tool keys are
  // matched as written.
  kit::TaskPanel& icons = panel->Tools().Panel();
  const int tools = icons.FindGroup(CDrawObjList::kToolsGroup);
  wxRect before;
  int count = 0;
  for (const DrawingToolEntry& tool : drawing_tool_table()) {
    const wxRect rect = icons.GetIconRect(tools, tool.command);
    ASSERT_FALSE(rect.IsEmpty()) << tool.command;
    EXPECT_EQ(icons.IconTooltip(tools, tool.command), tool.caption);
    if (count++ > 0) {
      EXPECT_TRUE(rect.y > before.y || (rect.y == before.y && rect.x > before.x)) << tool.command;
    }
    before = rect;
  }
  EXPECT_EQ(count, 45);
  EXPECT_EQ(panel->Tools().GetHighlighted(), kPointerToolCommand);
  panel->Tools().SelectTool("Line");
  EXPECT_EQ(panel->Tools().GetHighlighted(), 13004);
  panel->Tools().SelectPointer();
  panel->Tools().SelectTool("line");
  EXPECT_EQ(panel->Tools().GetHighlighted(), kPointerToolCommand);

  // The picker: a stored colour outside the swatches marks none; red at
  // alpha 128 marks swatch 6; a swatch click alone writes nothing.
  CDrawObjColorPicker& picker = *panel->Tools().Picker();
  EXPECT_TRUE(picker.SelectedSwatches().empty());
  picker.SetColor(0x80FF0000);
  EXPECT_EQ(picker.SelectedSwatches(), std::vector<int>{6});
  EXPECT_EQ(picker.GetColor(), 0xFFFF0000u);
  picker.ClickSwatch(8);  // green, 008000
  EXPECT_EQ(OptionManagerImpl::instance().GetDefaultColourOfDrawingTools(), 0x000000FFu);
  EXPECT_EQ(picker.GetColor(), 0xFF008000u);
  picker.ClickLargeButton();
  EXPECT_EQ(OptionManagerImpl::instance().GetDefaultColourOfDrawingTools(), 0x00008000u);

  // A line from the palette, drawn across the chart: listed, green.
  panel->Tools().Click(13004);
  EXPECT_EQ(panel->Tools().GetHighlighted(), 13004);
  const wxSize size = frame->Ctrl().GetClientSize();
  const auto send = [&](wxEventType type, wxPoint at, bool down) {
    wxMouseEvent event(type);
    event.SetPosition(at);
    event.SetLeftDown(down);
    event.SetEventObject(&frame->Ctrl());
    frame->Ctrl().GetEventHandler()->ProcessEvent(event);
  };
  const auto draw = [&](wxPoint from, wxPoint to) {
    send(wxEVT_MOTION, from, false);
    send(wxEVT_LEFT_DOWN, from, true);
    send(wxEVT_LEFT_UP, from, false);
    send(wxEVT_MOTION, to, false);
    send(wxEVT_LEFT_DOWN, to, true);
    send(wxEVT_LEFT_UP, to, false);
  };
  draw({size.x / 4, size.y / 4}, {size.x * 2 / 3, size.y / 2});
  gui::Flush();
  CDrawObjInstanceList& list = panel->Instances();
  ASSERT_EQ(list.GetCount(), 1);
  const DrawingObjectPtr line = panel->Model().Rows().Rows()[0].object;
  EXPECT_EQ(line->GetLineColor(), 0xFF008000u);
  panel->Tools().Click(13004);
  draw({size.x / 3, size.y / 3}, {size.x / 2, size.y * 2 / 3});
  gui::Flush();
  ASSERT_EQ(list.GetCount(), 2);
  // Row 0 now plain, row 1 the new selection.
  EXPECT_EQ(list.RowBackground(0), wxColour(0xEE, 0xEE, 0xEE));
  EXPECT_EQ(list.RowBackground(1), wxColour(0x99, 0xCC, 0xFF));
  list.SetSelection(0);
  EXPECT_EQ(list.RowBackground(1), wxColour(0xDD, 0xDD, 0xDD));
  list.SetSelection(1);

  // The second line's colour and width in the grid: each one undo step.
  CDrawObjProperties& grid = panel->Properties();
  const DrawingObjectPtr second = panel->Model().Rows().Rows()[1].object;
  ASSERT_EQ(grid.GetObject(), second);
  auto* colour = dynamic_cast<CCustomItemColor*>(grid.Row(kLineColorProperty));
  ASSERT_TRUE(colour);
  colour->OnColorPicked(0xFFFF0000, 0);
  EXPECT_EQ(second->GetLineColor(), 0xFFFF0000u);
  grid.Grid().ChangePropertyValue(grid.Row(kLineWidthProperty), 2.25);
  EXPECT_FLOAT_EQ(second->GetLineWidth(), 2.25f);
  frame->Chart().Undo();
  EXPECT_FLOAT_EQ(property_as_float(second->GetProperty(kLineWidthProperty)), 1.0f);
  EXPECT_EQ(second->GetLineColor(), 0xFFFF0000u);
  gui::Flush();
  gui::SaveScreenshot(*top, "chart_frame_drawing_panel");

  // Hidden through its box: the grid empties, asks height 0 and the save
  // button goes off.
  list.ToggleByUser(1);
  gui::Flush();
  EXPECT_FALSE(second->IsVisible());
  EXPECT_FALSE(grid.GetObject());
  EXPECT_EQ(grid.ContentHeight(), 0);
  EXPECT_FALSE(panel->IsCaptionButtonEnabled(kDrawingPropertiesGroup, kSaveDefaultCommand));
  list.ToggleByUser(1);
  EXPECT_TRUE(panel->IsCaptionButtonEnabled(kDrawingPropertiesGroup, kSaveDefaultCommand));

  // Deleting both through the chart selects the pointer.
  frame->Chart().DeleteSelectedDrawingObject(line);
  frame->Chart().DeleteSelectedDrawingObject(second);
  gui::Flush();
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_FALSE(grid.GetObject());
  EXPECT_EQ(panel->Tools().GetHighlighted(), kPointerToolCommand);
  reset_theme_colors();
}

// A text drawing's first placement: the dialog's sizes, an empty OK kept
// open with the note, Cancel leaving no drawing.
// The grid's editors by kind over real drawings: a ratio list takes the
// line colour where a level has none, a choice sends its caption's name with
// the choice's number, and a spin at its end sends the number, not the "-"
// it shows.
// The Drawing Toolkit alone on the screen, its owner counting the steps.
class DrawingPropertiesTest : public ::testing::Test {
 protected:
  struct Owner : DrawingPanelOwner {
    int steps = 0;
    void EndModifyDrawingObject(const DrawingObjectPtr&) override { ++steps; }
  };
  void SetUp() override {
    top = new wxFrame(nullptr, wxID_ANY, "Drawing Toolkit", wxPoint(40, 40), wxSize(260, 700));
    panel = new CDrawObjTaskPanel(top, wxID_ANY, owner);
    ASSERT_TRUE(gui::ShowAndWait(*top));
  }
  void TearDown() override {
    top->Destroy();
    gui::Flush();
  }

  Owner owner;
  wxFrame* top = nullptr;
  CDrawObjTaskPanel* panel = nullptr;
};

TEST_F(DrawingPropertiesTest, EditorsSendTheNamesAndNumbersTheDrawingsTake) {
  CDrawObjProperties& grid = panel->Properties();

  const DrawingObjectPtr fibo = create_drawing_object("FiboRetracement");
  fibo->SetProperty(kLineColorProperty, PropertyValue(std::uint32_t{0xFF00FF00}));
  panel->OnObjectAdded(fibo, false);
  auto* ratios = dynamic_cast<CCustomItemChilds*>(grid.Row("Ratios"));
  ASSERT_TRUE(ratios);
  const std::vector<widget::LevelList::DoubleLevel> levels = ratios->GetDoubleLevels();
  ASSERT_FALSE(levels.empty());
  EXPECT_EQ(ratios->Levels().DefaultColor(), 0xFF00FF00u);
  int uncoloured = 0;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    if (ratios->Levels().StoredColor(i) != 0x00FFFFFF) continue;
    ++uncoloured;
    EXPECT_EQ(ratios->Levels().ShownColor(i), 0xFF00FF00u) << i;
  }
  EXPECT_GT(uncoloured, 0);

  const DrawingObjectPtr fork = create_drawing_object("AndrewPitchFork");
  panel->OnObjectAdded(fork, false);
  const auto schiff = [&] {
    wxPGProperty* row = grid.Row("Pitchfork");
    row->SetValue(1L);
    return grid.ValueOf(row);
  }();
  ASSERT_TRUE(schiff);
  EXPECT_EQ(schiff->first, "Pitchfork");
  EXPECT_EQ(schiff->second, PropertyValue(1));
  grid.Grid().ChangePropertyValue(grid.Row("Pitchfork"), 1L);
  EXPECT_EQ(property_as_int(fork->GetProperty("Pitchfork")), 1);

  const DrawingObjectPtr cycle = create_drawing_object("CycleBrackets");
  panel->OnObjectAdded(cycle, false);
  auto* period = dynamic_cast<CCustomItemSpin*>(grid.Row("Period"));
  ASSERT_TRUE(period);
  const int before = owner.steps;
  grid.Grid().ChangePropertyValue(period, 32767.0);
  EXPECT_EQ(period->GetValueAsString(), "-");
  EXPECT_EQ(property_as_int(cycle->GetProperty("Period")), 32767);
  EXPECT_EQ(owner.steps, before + 1);
}

// A text drawing's "Font" row reads the size the text was typed at in the
// text dialog, not the toolkit's points of that pixel height ("9" for 14),
// and a size typed into its "Size" row gives the font the dialog would.
TEST_F(DrawingPropertiesTest, TheFontRowShowsTheSizeTheTextWasTypedAt) {
  CDrawObjProperties& page = panel->Properties();
  const int dpi = top->FromDIP(96);
  const auto font_of_size = [&](int size) {
    return ChartFontPtr(std::make_shared<const wxFont>(
        wxSize(0, CInputTextDlg::HeightOfSize(size, dpi)), wxFONTFAMILY_DEFAULT,
        wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Sans"));
  };
  const DrawingObjectPtr note = create_drawing_object("Text");
  note->SetProperty("Text", PropertyValue(std::string("Gap")));
  // The sizes whose font the toolkit makes exactly that many pixels high
  // (it makes a pixel height by trying whole point sizes, and may fall a
  // pixel short).
  std::vector<int> sizes;
  for (int size = 8; size <= 36; ++size)
    if (font_of_size(size)->GetPixelSize().y == CInputTextDlg::HeightOfSize(size, dpi))
      sizes.push_back(size);
  ASSERT_GE(sizes.size(), 3u);
  for (const int size : {sizes.front(), sizes[sizes.size() / 2], sizes.back()}) {
    SCOPED_TRACE(size);
    note->SetProperty("Font", PropertyValue(font_of_size(size)));
    panel->OnObjectAdded(note, false);
    wxPGProperty* row = page.Row("Font");
    ASSERT_TRUE(row);
    ASSERT_GT(row->GetChildCount(), 0u);
    EXPECT_EQ(row->Item(0)->GetLabel(), "Size");
    EXPECT_EQ(row->Item(0)->GetValue().GetLong(), size);
    EXPECT_TRUE(row->GetValueAsString().StartsWith(wxString::Format("%d;", size)))
        << row->GetValueAsString();
  }
  wxPGProperty* row = page.Row("Font");
  page.Grid().ChangePropertyValue(row->Item(0), 18L);
  const auto changed = page.ValueOf(row);
  ASSERT_TRUE(changed);
  const auto* font = std::get_if<ChartFontPtr>(&changed->second);
  ASSERT_TRUE(font && *font);
  EXPECT_EQ((*font)->GetPixelSize().y, font_of_size(18)->GetPixelSize().y);
  EXPECT_EQ(row->Item(0)->GetValue().GetLong(), 18);
}

// A text drawing's text is shown and typed over five lines under the grid's
// rows, as the grid's own row would be: leaving the box is one step, Escape
// gives the drawing's text back, another drawing takes what was typed first.
TEST_F(DrawingPropertiesTest, TheTextIsEditedOverFiveLinesUnderTheGridAsOneStep) {
  CDrawObjProperties& page = panel->Properties();
  wxTextCtrl& box = page.TextBox();
  const auto text_of = [](const DrawingObjectPtr& object) {
    const PropertyValue value = object->GetProperty("Text");
    const auto* text = std::get_if<std::string>(&value);
    return text ? *text : std::string("(none)");
  };
  const auto leave = [&] {
    wxFocusEvent lost(wxEVT_KILL_FOCUS, box.GetId());
    lost.SetEventObject(&box);
    box.ProcessWindowEvent(lost);
  };

  const DrawingObjectPtr note = create_drawing_object("Text");
  note->SetProperty("Text", PropertyValue(std::string("Support zone\nheld twice")));
  panel->OnObjectAdded(note, false);
  gui::Flush();
  ASSERT_TRUE(page.HasTextBox());
  EXPECT_TRUE(box.IsShown());
  EXPECT_EQ(box.GetValue().utf8_string(), "Support zone\nheld twice");
  // Not also a one-line row of the grid.
  EXPECT_EQ(page.Row("Text"), nullptr);
  EXPECT_TRUE(page.Row("Text Color"));
  // Five lines tall, under the grid's rows, inside the page the panel gave.
  EXPECT_GE(box.GetClientSize().y, CDrawObjProperties::kTextLines * box.GetCharHeight());
  const wxRect grid = page.Grid().GetRect();
  EXPECT_GE(box.GetPosition().y, grid.GetBottom());
  EXPECT_LE(box.GetRect().GetBottom(), page.GetClientSize().y);
  EXPECT_GE(page.ContentHeight(), grid.height + box.GetSize().y);

  // Typed, then left: one step; left again unchanged: none.
  box.SetFocus();
  box.ChangeValue("Resistance\nbroken\non volume");
  EXPECT_EQ(text_of(note), "Support zone\nheld twice");
  leave();
  EXPECT_EQ(text_of(note), "Resistance\nbroken\non volume");
  EXPECT_EQ(owner.steps, 1);
  leave();
  EXPECT_EQ(owner.steps, 1);
  // Escape takes the typing back; nothing is sent.
  box.ChangeValue("typo");
  wxKeyEvent escape(wxEVT_CHAR_HOOK);
  escape.m_keyCode = WXK_ESCAPE;
  box.ProcessWindowEvent(escape);
  EXPECT_EQ(box.GetValue().utf8_string(), "Resistance\nbroken\non volume");
  leave();
  EXPECT_EQ(owner.steps, 1);
  // The drawing changed elsewhere (an undo): the box shows it.
  note->SetProperty("Text", PropertyValue(std::string("Undone")));
  panel->OnObjectChanged(note);
  EXPECT_EQ(box.GetValue().utf8_string(), "Undone");

  // Typed and another drawing chosen: the typing is the text's step first;
  // a drawing without a text has no box.
  box.ChangeValue("Kept");
  const DrawingObjectPtr line = create_drawing_object("Line");
  panel->OnObjectAdded(line, false);
  EXPECT_EQ(text_of(note), "Kept");
  EXPECT_EQ(owner.steps, 2);
  EXPECT_FALSE(page.HasTextBox());
  EXPECT_FALSE(box.IsShown());
}

TEST_F(ChartProFrameTest, TheTextDialogNeedsATextAndCancelLeavesNoDrawing) {
  EXPECT_EQ(CInputTextDlg::HeightOfSize(12, 96), 12);
  EXPECT_EQ(CInputTextDlg::SizeOfHeight(12, 96), 9);
  install_text_entry_dialog();
  CChartProFrame* frame = NewFrame();
  frame->SetSize(top->GetClientSize());
  ASSERT_TRUE(gui::ShowAndWait(*top));
  DeliverBars();
  gui::Flush();
  std::vector<std::string> seen;
  int answer = wxID_CANCEL;
  CInputTextDlg::SetShower([&](CInputTextDlg& dialog) {
    dialog.Show();
    gui::Flush();
    dialog.PressOk();
    seen.push_back(dialog.IsShown() && dialog.IsNoteShown() ? "kept open with note" : "closed");
    dialog.TextBox()->SetValue("Support");
    dialog.SizeBox()->SetValue("12");
    if (answer == wxID_OK) dialog.PressOk();
    return answer;
  });
  const wxPoint at(frame->Ctrl().GetClientSize().x / 3, frame->Ctrl().GetClientSize().y / 3);
  const auto place = [&] {
    frame->Chart().BeginDrawing("Text");
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetPosition(at);
    down.SetLeftDown(true);
    frame->Ctrl().GetEventHandler()->ProcessEvent(down);
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetPosition(at);
    frame->Ctrl().GetEventHandler()->ProcessEvent(up);
    gui::Flush();
  };
  place();
  EXPECT_EQ(frame->Chart().DrawingObjects().CountObjects(), 0);
  answer = wxID_OK;
  place();
  CInputTextDlg::SetShower({});
  EXPECT_EQ(seen, (std::vector<std::string>{"kept open with note", "kept open with note"}));
  ASSERT_EQ(frame->Chart().DrawingObjects().CountObjects(), 1);
  ASSERT_TRUE(frame->DrawingPanel());
  const DrawingObjectPtr text = frame->DrawingPanel()->Model().Rows().Rows()[0].object;
  EXPECT_EQ(property_as_color(text->GetProperty("Text Color")) >> 24, 0xFFu);
  const PropertyValue fontValue = text->GetProperty("Font");
  const auto* font = std::get_if<ChartFontPtr>(&fontValue);
  ASSERT_TRUE(font && *font);
  EXPECT_EQ((*font)->GetPixelSize().y, CInputTextDlg::HeightOfSize(12, frame->FromDIP(96)));
}

class ChartFrameBarsTest : public ChartProFrameTest {
 protected:
  void SetUp() override {
    ChartProFrameTest::SetUp();
    kit::ResourceBundle::SetCurrent(
        kit::ResourceBundle::Load(::qv::testing::BuildPath("resource_bundle")));
  }
  void TearDown() override {
    kit::ResourceBundle::SetCurrent(nullptr);
    ChartFrameCommandBars::SetFeaturedBrokerCounter({});
    ChartFrameCommandBars::SetMailProgramCheck({});
    qv::channels::ChannelRepository::instance().clear();
    ChartProFrameTest::TearDown();
  }
  CChartProFrame* FrameWith(std::uint32_t features) {
    auto* frame = new CChartProFrame();
    frame->SetFeatures(features);
    EXPECT_TRUE(frame->Create(top, wxID_ANY, wxDefaultPosition, wxSize(800, 460), 0));
    gui::Flush();
    return frame;
  }
  static std::vector<int> Tools(kit::CommandBars& bars, int bar) {
    std::vector<int> ids;
    wxAuiToolBar* toolbar = bars.GetToolBar(bar);
    if (!toolbar) return ids;
    for (std::size_t i = 0; i < toolbar->GetToolCount(); ++i) {
      const wxAuiToolBarItem* item = toolbar->FindToolByIndex(static_cast<int>(i));
      if (item->GetKind() != wxITEM_SEPARATOR) ids.push_back(item->GetId());
    }
    return ids;
  }
  // A full frame filling the window at that size, a chart in it.
  CChartProFrame* ShownFrame(const wxSize& client) {
    top->SetClientSize(client);
    CChartProFrame* frame = FrameWith(CChartProFrame::kDynamicChartFeatures);
    frame->SetSize(top->GetClientSize());
    EXPECT_TRUE(gui::ShowAndWait(*top));
    frame->show_code("D05.SI");
    DeliverBars();
    gui::Flush();
    return frame;
  }
  static bool Has(const std::vector<std::string>& entries, const std::string& text) {
    return std::find(entries.begin(), entries.end(), text) != entries.end();
  }
  // The frame takes a layout from the text of its document.
  static void LoadLayout(CChartProFrame& frame, const std::string& text) {
    XmlDocument doc;
    EXPECT_TRUE(doc.set_document(text));
    doc.reset_position();
    EXPECT_TRUE(doc.find_element());
    XmlPropExchange load(doc, doc.current(), true);
    frame.DoPropExchange(load, 0);
  }
  // The icon of the command shows the picture of the resource bundle.
  static bool ShowsPicture(kit::TaskPanel& panel, int group, int command, int picture) {
    const auto bundle = kit::ResourceBundle::Current();
    if (!bundle) return false;
    const wxImage shown = panel.GetIcon(group, command).GetBitmap(wxSize(16, 16)).ConvertToImage();
    const wxImage wanted = kit::CommandIcons::Load(picture, *bundle).ConvertToImage();
    return shown.IsOk() && wanted.IsOk() &&
           std::equal(shown.GetData(), shown.GetData() + 16 * 16 * 3, wanted.GetData());
  }
  // The state the frame's command routing gives a control of the command.
  static wxUpdateUIEvent UpdateOf(CChartProFrame& frame, int command) {
    wxUpdateUIEvent event(command);
    event.SetEventObject(&frame);
    frame.ProcessWindowEvent(event);
    return event;
  }
};

TEST_F(ChartFrameBarsTest, TheFeaturesChooseTheBarsAndTheirControls) {
  ChartFrameCommandBars::SetMailProgramCheck([] { return false; });
  CChartProFrame* intraday = FrameWith(kFeatureIndicators);
  kit::CommandBars& few = intraday->CommandBars()->Bars();
  EXPECT_EQ(few.GetBarIds(), (std::vector<int>{20, 24, 25}));
  EXPECT_EQ(Tools(few, 20), (std::vector<int>{12216, 12243, 12042, 12041, 12045, 12225, 12049}));
  EXPECT_EQ(Tools(few, 25), (std::vector<int>{12227, 57607}));
  EXPECT_EQ(Tools(few, 24), (std::vector<int>{12160, 12123, 12206, 12234, 12235, 12229}));
  const std::vector<std::string> more = intraday->CommandBars()->PopupEntries(12049);
  EXPECT_TRUE(Has(more, "Show/Hide Gridline"));
  EXPECT_FALSE(Has(more, "Config News"));
  EXPECT_FALSE(Has(more, "Config Transactions [off]"));
  EXPECT_FALSE(Has(more, "Config Patterns..."));
  // No mail program: three image entries.
  EXPECT_EQ(intraday->CommandBars()->PopupEntries(57607),
            (std::vector<std::string>{"Print Image", "Copy Image", "Save Image"}));
  intraday->Destroy();

  ChartFrameCommandBars::SetMailProgramCheck([] { return true; });
  CChartProFrame* full = FrameWith(CChartProFrame::kDynamicChartFeatures);
  kit::CommandBars& all = full->CommandBars()->Bars();
  EXPECT_EQ(all.GetBarIds(), (std::vector<int>{20, 21, 22, 23, 24, 25}));
  EXPECT_EQ(Tools(all, 20), (std::vector<int>{12216, 12243, 12042, 12041, 12045, 12225, 12237,
                                              12240, 12279, 12049}));
  EXPECT_EQ(Tools(all, 25), (std::vector<int>{12227, 12088, 57607, 12167}));
  // A fresh profile's drawing bar: "Favourites", then the eleven defaults.
  EXPECT_EQ(Tools(all, 21), (std::vector<int>{12320, 13001, 13004, 13003, 13005, 13007, 13008,
                                              13033, 13042, 13043, 13044, 13045}));
  EXPECT_TRUE(all.Icons().Get(13004).IsOk());
  EXPECT_EQ(full->CommandBars()->PopupEntries(57607).back(), "Email Image");
  // No featured broker: the quick links start with "Add to Alert".
  EXPECT_EQ(Tools(all, 23), (std::vector<int>{12277, 12278}));
  // The pattern entry is there, disabled while there is no pattern page.
  EXPECT_TRUE(Has(full->CommandBars()->PopupEntries(12049), "Config Patterns... [off]"));
  // Icons registered for the commands the bars show.
  EXPECT_TRUE(all.Icons().Get(12042).IsOk());
  EXPECT_TRUE(all.Icons().Get(12320).IsOk());
  EXPECT_EQ(all.Icons().IconOf(12089), 10086);
  full->Destroy();

  ChartFrameCommandBars::SetFeaturedBrokerCounter([] { return 1; });
  CChartProFrame* trading = FrameWith(CChartProFrame::kDynamicChartFeatures);
  EXPECT_EQ(Tools(trading->CommandBars()->Bars(), 23), (std::vector<int>{12276, 12277, 12278}));
}

TEST_F(ChartFrameBarsTest, PopupListsAreBuiltAfreshAtEachOpening) {
  // Two watchlists, one of them full.
  auto root = std::make_shared<qv::channels::ChannelObject>("WATCHLISTS.ALL", "Watchlists");
  auto roomy = std::make_shared<qv::channels::ChannelObject>("WL1", "Banks");
  roomy->set_contents({"D05.SI"});
  auto full = std::make_shared<qv::channels::ChannelObject>("WL2", "Tech");
  qv::channels::CodeList codes;
  for (int i = 0; i < UserPrivileges::instance().GetMaxWatchlistEntries(); ++i)
    codes.push_back("C" + std::to_string(i) + ".SI");
  full->set_contents(codes);
  root->push_back(roomy);
  root->push_back(full);
  qv::channels::ChannelRepository::instance().add_root(root);

  CChartProFrame* frame = FrameWith(CChartProFrame::kDynamicChartFeatures);
  ChartFrameCommandBars& bars = *frame->CommandBars();
  EXPECT_EQ(bars.PopupEntries(12278), (std::vector<std::string>{"Banks", "Tech (Full) [off]"}));
  // Opened twice, nothing doubles.
  EXPECT_EQ(bars.PopupEntries(12278).size(), 2u);

  // Only the shown code among the recent ones: nothing to list.
  frame->show_code("D05.SI");
  EXPECT_TRUE(bars.PopupEntries(12126).empty());
  frame->show_code("Z74.SI");
  const std::vector<std::string> recent = bars.PopupEntries(12126);
  ASSERT_EQ(recent.size(), 1u);
  EXPECT_NE(recent[0].find("1  "), std::string::npos);
  EXPECT_EQ(bars.PopupEntries(12126), recent);
  // Its entry goes back to the code.
  EXPECT_TRUE(bars.OnCommand(ChartFrameCommandBars::kFirstRecentCode));
  EXPECT_EQ(frame->GetSymbol(), "D05.SI");

  // The fixed entries of the layouts and studies, and the durations with the
  // current one checked.
  const std::vector<std::string> layouts = bars.PopupEntries(12227);
  ASSERT_GE(layouts.size(), 5u);
  EXPECT_EQ(layouts[0], "Save as Default");
  const std::vector<std::string> studies = bars.PopupEntries(12088);
  EXPECT_EQ(studies[0], "Hide studies");
  EXPECT_EQ(bars.PopupEntries(12088).size(), studies.size());
}

TEST_F(ChartFrameBarsTest, TheDurationPopupHoldsTheUnitsBoxWhichReadsOnlyNumbersInRange) {
  CChartProFrame* frame = ShownFrame(wxSize(900, 640));
  ChartFrameCommandBars& bars = *frame->CommandBars();
  ASSERT_TRUE(bars.DropPopup(12234));
  kit::ControlPopup* popup = kit::ControlPopup::Current();
  ASSERT_TRUE(popup);
  ASSERT_TRUE(popup->NumberText());
  gui::SaveScreenshot(*top, "chart_toolbar_duration_popup");
  const struct {
    const char* typed;
    const char* shown;
  } cases[] = {{"0", "1"}, {"-5", "1"}, {"99999999999", "1"}, {"abc", "1"}, {"12", "12"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    popup->NumberText()->ChangeValue(c.typed);
    popup->EnterNumber();
    EXPECT_EQ(popup->NumberText()->GetValue(), c.shown);
    EXPECT_EQ(frame->Model().GetDuration().kind, ChartDuration::kBars);
    EXPECT_EQ(frame->Model().GetDuration().bars, std::stoi(c.shown));
  }
  // A spin click steps one bar either way.
  popup->SpinNumber(+1);
  EXPECT_EQ(popup->NumberText()->GetValue(), "13");
  popup->SpinNumber(-1);
  popup->SpinNumber(-1);
  EXPECT_EQ(popup->NumberText()->GetValue(), "11");
  EXPECT_EQ(frame->Model().GetDuration().bars, 11);

  // An entry chosen runs its duration and closes the popup.
  const CDurationItemInfo::Item& first = frame->Model().Durations().Items().front();
  EXPECT_TRUE(popup->ChooseEntry(first.id));
  EXPECT_EQ(frame->Model().Durations().FindId(frame->Model().GetDuration()), first.id);
  gui::Flush();
  EXPECT_EQ(kit::ControlPopup::Current(), nullptr);
}

TEST_F(ChartFrameBarsTest, TheCycleBoxSendsWhatIsPickedOrTypedAndShowsTheChartsCycle) {
  CChartProFrame* frame = FrameWith(CChartProFrame::kDynamicChartFeatures);
  CDataCycleComboBox* box = frame->CommandBars()->DataCycleBox();
  ASSERT_TRUE(box);
  ASSERT_EQ(box->GetCount(), 17u);
  std::vector<std::string> sent;
  CDataCycleComboBox probe(top, wxID_ANY, {"01 Minute", "15 Minute", "01 Day"},
                           [&](const std::string& source, const std::string& text) {
                             sent.push_back(source + ":" + text);
                           });
  probe.PickEntry(1);
  probe.PickEntry(2);
  EXPECT_EQ(sent, (std::vector<std::string>{"CycleEdit:15MINUTE", "CycleEdit:01DAY"}));

  // The unit stays; the count positions take digits only.
  probe.SetDataCycle({MINUTE, 5});
  EXPECT_EQ(probe.GetValue(), "05 Minute");
  EXPECT_EQ(probe.GetMask(), "90 Minute");
  EXPECT_EQ(probe.GetLiteral(), "__ Minute");
  probe.SetInsertionPoint(0);
  probe.TypeChar(WXK_DELETE);
  probe.TypeChar('x');
  probe.TypeChar('3');
  probe.TypeChar('7');  // past the count: refused
  EXPECT_EQ(probe.GetValue(), "_3 Minute");
  probe.PressEnter();
  EXPECT_EQ(sent.back(), "CycleEdit:3MINUTE");
  probe.SetDataCycle({MINUTE, 30});
  EXPECT_EQ(probe.GetMaskChanges(), 1);
  probe.SetDataCycle({TICK, 120});
  EXPECT_EQ(probe.GetValue(), "120 Tick");
  EXPECT_EQ(probe.GetMask(), "90 Tick");
  EXPECT_EQ(probe.GetMaskChanges(), 2);

  // Typed 3 in the frame's box loads three-minute bars.
  frame->show_code("D05.SI");
  DeliverBars();
  box->SetDataCycle({MINUTE, 5});
  box->SetInsertionPoint(0);
  box->TypeChar('0');
  box->TypeChar('3');
  box->PressEnter();
  ASSERT_TRUE(frame->Model().GetDataProvider());
  EXPECT_EQ(frame->Model().GetDataProvider()->GetDataCycle(), (DataCycle{MINUTE, 3}));
}

TEST_F(ChartFrameBarsTest, TheBarsStateTravelsInTheFramesSettings) {
  CChartProFrame* frame = FrameWith(CChartProFrame::kDynamicChartFeatures);
  frame->SetSize(top->GetClientSize());
  ASSERT_TRUE(gui::ShowAndWait(*top));
  kit::CommandBars& bars = frame->CommandBars()->Bars();
  wxAuiManager& aui = *wxAuiManager::GetManager(bars.GetToolBar(23));
  aui.GetPane(bars.GetToolBar(23)).Hide();
  aui.GetPane(bars.GetToolBar(25)).Row(3);
  aui.Update();
  auto stored = std::make_shared<kit::PropNode>();
  {
    kit::MemoryPropExchange save(stored, false);
    frame->DoPropExchange(save, 0);
  }
  ASSERT_TRUE(stored->sections.count("CommandBars"));
  const auto& section = *stored->sections.at("CommandBars");
  ASSERT_TRUE(section.values.count("Version"));

  CChartProFrame* again = FrameWith(CChartProFrame::kDynamicChartFeatures);
  kit::CommandBars& fresh = again->CommandBars()->Bars();
  wxAuiManager& freshAui = *wxAuiManager::GetManager(fresh.GetToolBar(23));
  EXPECT_TRUE(freshAui.GetPane(fresh.GetToolBar(23)).IsShown());
  kit::MemoryPropExchange load(stored, true);
  again->DoPropExchange(load, 0);
  EXPECT_FALSE(freshAui.GetPane(fresh.GetToolBar(23)).IsShown());
  EXPECT_EQ(freshAui.GetPane(fresh.GetToolBar(25)).dock_row, 3);
}

TEST_F(ChartFrameBarsTest, TheViewCommandsChangeTheChartAndTheBarsShowWhatIsOn) {
  CChartProFrame* frame = ShownFrame(wxSize(1180, 560));
  ChartFrameCommandBars& bars = *frame->CommandBars();
  ChartWindow& chart = frame->Chart();
  const auto checked = [&](int command) {
    const wxUpdateUIEvent event = UpdateOf(*frame, command);
    return event.GetSetChecked() && event.GetChecked();
  };

  // Zoom in shows fewer bars, zoom out more.
  int first = 0, shown = 0;
  chart.GetVisibleRange(first, shown);
  ASSERT_TRUE(bars.OnCommand(12042));
  int zoomed = 0;
  chart.GetVisibleRange(first, zoomed);
  EXPECT_LT(zoomed, shown);
  ASSERT_TRUE(bars.OnCommand(12041));
  chart.GetVisibleRange(first, shown);
  EXPECT_GT(shown, zoomed);

  // The statistic mode shown hides the pop-out; the other switches to it;
  // the popup's icon and check marks follow.
  kit::CommandBars& kit_bars = bars.Bars();
  ASSERT_TRUE(bars.OnCommand(12244));
  EXPECT_EQ(chart.GetStatisticMode(), 1);
  EXPECT_EQ(bars.PopupEntries(12243),
            (std::vector<std::string>{"Statistic Info [on]", "Clip Statistic Info"}));
  ASSERT_TRUE(bars.OnCommand(12245));
  EXPECT_EQ(chart.GetStatisticMode(), 2);
  EXPECT_EQ(kit_bars.Icons().IconOf(12243), 10156);
  ASSERT_TRUE(bars.OnCommand(12245));
  EXPECT_EQ(chart.GetStatisticMode(), 0);

  // Cross-hair and line weight change the chart's theme, the menu checks
  // the one in force.
  ASSERT_TRUE(bars.OnCommand(12221));
  ASSERT_TRUE(bars.OnCommand(12169));
  ASSERT_TRUE(chart.GetTheme());
  EXPECT_EQ(chart.GetTheme()->CrosshairStyle, 0);
  EXPECT_EQ(chart.GetTheme()->LineWidth, 3.0f);
  const std::vector<std::string> more = bars.PopupEntries(12049);
  EXPECT_TRUE(Has(more, "  None [on]"));
  EXPECT_TRUE(Has(more, "  Cross"));
  EXPECT_TRUE(Has(more, "  Thick [on]"));
  // Grid lines: only the vertical ones (1) turn all off, then both on.
  auto vertical = std::make_shared<ChartTheme>(*chart.GetTheme());
  vertical->GridMode = 1;
  chart.SetTheme(vertical);
  // The entry pictures the lines struck through while they are off.
  for (const auto& [mode, icon] : {std::pair{0, 10137}, {3, 10146}, {0, 10137}}) {
    ASSERT_TRUE(bars.OnCommand(12241));
    EXPECT_EQ(chart.GetTheme()->GridMode, mode);
    EXPECT_EQ(kit_bars.Icons().IconOf(12241), icon) << "grid mode " << mode;
  }
  // A theme set another way shows its own grid state at the next opening.
  auto gridded = std::make_shared<ChartTheme>(*chart.GetTheme());
  gridded->GridMode = 2;
  chart.SetTheme(gridded);
  bars.PopupEntries(12049);
  EXPECT_EQ(kit_bars.Icons().IconOf(12241), 10146);
  const wxMenuItem* gridEntry = kit_bars.GetPopup(12049)->menu().FindItem(12241);
  ASSERT_NE(gridEntry, nullptr);
  EXPECT_TRUE(gridEntry->GetBitmap().IsOk());

  // Adjusted prices are checked as the chart's data shows them, and toggle.
  const std::shared_ptr<DataProvider> provider = frame->Model().GetDataProvider();
  ASSERT_TRUE(provider);
  for (const bool adjusted : {true, false, true}) {
    EXPECT_EQ(provider->IsAdjusted(), adjusted);
    EXPECT_EQ(checked(12219), adjusted);
    EXPECT_TRUE(UpdateOf(*frame, 12219).GetSetChecked());
    ASSERT_TRUE(bars.OnCommand(12219));
  }
  // The watchlist popup can always be opened, also before a code is shown.
  CChartProFrame* empty = FrameWith(CChartProFrame::kDynamicChartFeatures);
  for (CChartProFrame* shown : {frame, empty}) {
    const wxUpdateUIEvent watchlists = UpdateOf(*shown, 12278);
    EXPECT_TRUE(watchlists.GetSetEnabled() && watchlists.GetEnabled());
  }
  empty->Destroy();

  // News and transaction markers are toggled and checked, never both on.
  EXPECT_FALSE(checked(12240));
  ASSERT_TRUE(bars.OnCommand(12240));
  EXPECT_TRUE(chart.IsNewsShown());
  EXPECT_TRUE(checked(12240));
  ASSERT_TRUE(bars.OnCommand(12279));
  EXPECT_TRUE(chart.IsTransactionsShown());
  EXPECT_FALSE(chart.IsNewsShown());
  EXPECT_TRUE(checked(12279));
  EXPECT_FALSE(checked(12240));
  // Transactions off bring the news back no more.
  ASSERT_TRUE(bars.OnCommand(12279));
  EXPECT_FALSE(chart.IsTransactionsShown());
  EXPECT_FALSE(chart.IsNewsShown());
  ASSERT_TRUE(bars.OnCommand(12216));
  EXPECT_TRUE(checked(12216));

  // The chart style's popup shows the style's picture.
  ASSERT_TRUE(bars.OnCommand(12055));
  EXPECT_EQ(kit_bars.Icons().IconOf(12225), 10166);
  EXPECT_EQ(frame->Model().GetChartStyleIcon(), 10166);
  ASSERT_TRUE(bars.OnCommand(12051));
  EXPECT_EQ(kit_bars.Icons().IconOf(12225), 10143);

  // The layout and studies captions follow their names.
  frame->Model().SetTemplateName("Morning momentum scan");
  EXPECT_EQ(kit_bars.GetButtonText(12227), "Morning momentu...");
  frame->Model().SetDefaultTemplateName();
  EXPECT_EQ(kit_bars.GetButtonText(12227), "Template");
  frame->Model().SetStudiesName("Breakout");
  EXPECT_EQ(kit_bars.GetButtonText(12088), "Breakout");
  DrawingObjectPtr line = create_drawing_object("Line");
  chart.DrawingObjects().AddObject(chart.FindPanel("Main", 0), line, true);
  chart.UndoHistory().RecordAdd(chart.FindPanel("Main", 0), line);
  frame->Model().TellStudiesCaption();
  EXPECT_EQ(kit_bars.GetButtonText(12088), "Breakout*");
}

TEST_F(ChartFrameBarsTest, WatchlistFilterAndSearchEntriesActOnTheChart) {
  auto root = std::make_shared<qv::channels::ChannelObject>("WATCHLISTS.ALL", "Watchlists");
  const auto watchlist = [](int id, const std::string& caption) {
    return std::make_shared<qv::channels::WatchlistChannel>(
        id, "SGD", qv::channels::make_watchlist_code(id), caption, id, 1001);
  };
  auto banks = watchlist(1, "Banks");
  auto tech = watchlist(2, "Tech");
  root->push_back(banks);
  root->push_back(tech);
  qv::channels::ChannelRepository::instance().add_root(root);
  CChartProFrame* frame = ShownFrame(wxSize(1180, 560));
  ChartFrameCommandBars& bars = *frame->CommandBars();
  // The second entry adds the chart's code to the second watchlist.
  ASSERT_TRUE(bars.OnCommand(ChartFrameCommandBars::kFirstWatchlist + 1));
  EXPECT_TRUE(banks->contents().empty());
  EXPECT_EQ(tech->contents(), (qv::channels::CodeList{"D05.SI"}));
  // Past the last watchlist nothing changes.
  ASSERT_TRUE(bars.OnCommand(ChartFrameCommandBars::kFirstWatchlist + 2));
  EXPECT_EQ(tech->contents().size(), 1u);

  // The filters' entries hide and show the sources and kinds by their place.
  source->last->news = {{"Reuters", {}}, {"SGX", {}}};
  source->last->transactions = {{0, {}}, {3, {}}};
  ASSERT_TRUE(bars.OnCommand(ChartFrameCommandBars::kFirstNewsSource + 1));
  ASSERT_TRUE(bars.OnCommand(ChartFrameCommandBars::kFirstTransactionKind + 1));
  EXPECT_EQ(frame->Chart().GetNewsSettings().Sources, std::vector<std::string>{"SGX"});
  EXPECT_EQ(frame->Chart().GetTransactionSettings().Types, std::vector<int>{3});
  const std::vector<std::string> more = bars.PopupEntries(12049);
  for (const char* entry : {"  Reuters [on]", "  SGX", "  Buy [on]", "  Dividend"})
    EXPECT_TRUE(Has(more, entry)) << entry;
  // Chosen again, each shows as before; a place past the list is nothing.
  ASSERT_TRUE(bars.OnCommand(ChartFrameCommandBars::kFirstNewsSource + 1));
  ASSERT_TRUE(bars.OnCommand(ChartFrameCommandBars::kFirstTransactionKind + 1));
  ASSERT_TRUE(bars.OnCommand(ChartFrameCommandBars::kFirstNewsSource + 5));
  EXPECT_TRUE(frame->Chart().GetNewsSettings().Sources.empty());
  EXPECT_TRUE(frame->Chart().GetTransactionSettings().Types.empty());

  // The search box's choice switches the chart as message 9 "StockSearch";
  // another kind of choice changes nothing.
  qv2::CCounterSearchCombo* search = bars.SearchBox();
  ASSERT_TRUE(search);
  kit::GridComboChoiceEvent other(kit::EVT_GRID_COMBO_CHOICE, 12228, "Elsewhere", "Z74.SI");
  frame->ProcessWindowEvent(other);
  EXPECT_EQ(frame->GetSymbol(), "D05.SI");
  kit::GridComboChoiceEvent choice(kit::EVT_GRID_COMBO_CHOICE, 12228, "StockSearch", "Z74.SI");
  frame->ProcessWindowEvent(choice);
  EXPECT_EQ(frame->GetSymbol(), "Z74.SI");
}

// The "Quick Search" bar's market button: its menu lists the markets the
// user sees, checks the one its caption names, and the choice names the
// search box's market.
TEST_F(ChartFrameBarsTest, TheMarketFilterMenuNamesTheSearchBoxsMarket) {
  const std::vector<MarketInfo> saved = MarketSettings::instance().get_markets();
  MarketSettings::instance().set_markets({MarketInfo(8, "JPX", "", "", "", 100, 1),
                                          MarketInfo(2, "HKEX", "", "", "", 100, 1),
                                          MarketInfo(9, "ASX", "", "", "", 100, 0)});
  std::string data(128, '0');
  for (int bit : {81, 113, 33}) data[static_cast<std::size_t>(bit)] = '1';
  UserPrivileges::instance().SetPrivileges(std::string(128, '0'), data, "");
  CChartProFrame* frame = ShownFrame(wxSize(1180, 560));
  ChartFrameCommandBars& bars = *frame->CommandBars();
  ASSERT_TRUE(bars.SearchBox());
  // The menu as shown ("caption [on]" for a checked item), and the item of
  // `choice` chosen.
  std::vector<std::string> shown;
  std::string choice;
  ChartFrameCommandBars::SetMarketMenuTracker([&](wxMenu& menu) {
    shown.clear();
    int chosen = 0;
    for (wxMenuItem* item : menu.GetMenuItems()) {
      const std::string label = item->GetItemLabelText().utf8_string();
      shown.push_back(item->IsSeparator() ? "-" : label + (item->IsChecked() ? " [on]" : ""));
      if (!item->IsSeparator() && label == choice) chosen = item->GetId();
    }
    return chosen;
  });
  const auto press = [&](const std::string& pick) {
    choice = pick;
    return bars.OnCommand(ChartFrameCommandBars::kMarketFilter);
  };
  kit::CommandBars& kit_bars = bars.Bars();
  EXPECT_EQ(kit_bars.GetButtonText(12290), "All");
  ASSERT_TRUE(press("HKEX"));
  EXPECT_EQ(shown, (std::vector<std::string>{"All [on]", "-", "JPX", "HKEX"}));
  EXPECT_EQ(kit_bars.GetButtonText(12290), "HKEX");
  EXPECT_EQ(bars.SearchBox()->GetPopupList().GetMarketFilter(), 2);
  // Dismissed: nothing changes.
  ASSERT_TRUE(press(""));
  EXPECT_EQ(shown, (std::vector<std::string>{"All", "-", "JPX", "HKEX [on]"}));
  EXPECT_EQ(kit_bars.GetButtonText(12290), "HKEX");
  ASSERT_TRUE(press("All"));
  EXPECT_EQ(kit_bars.GetButtonText(12290), "All");
  EXPECT_EQ(bars.SearchBox()->GetPopupList().GetMarketFilter(), 2046);
  ChartFrameCommandBars::SetMarketMenuTracker({});
  UserPrivileges::instance().SetPrivileges(std::string(128, '0'), std::string(128, '0'), "");
  MarketSettings::instance().set_markets(saved);
}

TEST_F(ChartFrameBarsTest, SaveAsAndOrganizeGoThroughTheTemplateDialog) {
  CChartProFrame* frame = ShownFrame(wxSize(1180, 560));
  ChartFrameCommandBars& bars = *frame->CommandBars();
  // Without the program's dialog the entries stay off.
  SetTemplateDialogHooks({});
  EXPECT_TRUE(Has(bars.PopupEntries(12227), "Save as... [off]"));
  std::vector<std::string> organized;
  SetTemplateDialogHooks({[&](TemplateList& list) { organized.push_back(list.GetKind()); },
                          [](TemplateList&) { return std::optional<std::string>("Swing"); }});
  EXPECT_TRUE(Has(bars.PopupEntries(12227), "Save as..."));
  // Saved, the layout asks whether every chart of it takes the change.
  gui::RunModal([&] { return bars.OnCommand(12120) ? 1 : 0; },
                [&] {
                  auto* question = gui::WaitForModal<wxDialog>();
                  ASSERT_NE(question, nullptr);
                  EXPECT_EQ(question->GetTitle(),
                            "Apply changes to all charts using this template");
                  gui::PressButton(*question, CCountDownMessageDlg::kCancel);
                });
  EXPECT_EQ(frame->Model().GetTemplateName(), "Swing");
  EXPECT_EQ(bars.Bars().GetButtonText(12227), "Swing");
  EXPECT_TRUE(Has(bars.PopupEntries(12227), "Swing [on]"));
  ASSERT_TRUE(bars.OnCommand(12121));
  EXPECT_EQ(frame->Model().GetStudiesName(), "Swing");
  ASSERT_TRUE(bars.OnCommand(12158));
  ASSERT_TRUE(bars.OnCommand(12159));
  EXPECT_EQ(organized, (std::vector<std::string>{"StockChart", "StockChartStudy"}));
  SetTemplateDialogHooks({});
}

TEST_F(ChartFrameBarsTest, ANarrowChartWrapsTheBarThatPassesItsEdgeOntoTheNextRow) {
  CChartProFrame* frame = ShownFrame(wxSize(1180, 560));
  kit::CommandBars& bars = frame->CommandBars()->Bars();
  wxAuiManager& aui = *wxAuiManager::GetManager(bars.GetToolBar(25));
  const auto row_of = [&](int id) { return aui.GetPane(bars.GetToolBar(id)).dock_row; };
  EXPECT_EQ(std::tuple(row_of(24), row_of(20), row_of(25), row_of(23)), std::tuple(0, 0, 0, 1));
  // At 800 pixels the "Template" bar goes down and the second row's bars
  // follow it where they fit: three rows of bars, not four.
  top->SetClientSize(800, 560);
  ASSERT_TRUE(gui::RunUntil([&] { return top->GetClientSize().x == 800; }));
  frame->SetSize(top->GetClientSize());
  gui::Flush();
  EXPECT_EQ(std::tuple(row_of(24), row_of(20), row_of(25), row_of(23)), std::tuple(0, 0, 1, 1));
  EXPECT_EQ(bars.DockedRows().size(), 3u);
  for (const auto& row : bars.DockedRows())
    for (int id : row)
      EXPECT_LE(bars.GetToolBar(id)->GetScreenRect().GetRight(), frame->GetScreenRect().GetRight())
          << id;
  wxAuiToolBar* layouts = bars.GetToolBar(25);
  EXPECT_LE(layouts->GetScreenRect().GetRight(), frame->GetScreenRect().GetRight());
  gui::SaveScreenshot(*top, "chart_toolbar_narrow");
}

// The favourites dialog, opened from the "Drawing" bar's first button as the
// user clicks it: every tool with the picture of its place, a click taking a
// tool off the bar or appending it at the end.
TEST_F(ChartFrameBarsTest, TheFavouritesDialogPutsToolsOnTheDrawingBarAndTakesThemOff) {
  CChartProFrame* frame = ShownFrame(wxSize(1180, 520));
  kit::CommandBars& bars = frame->CommandBars()->Bars();
  auto* drawing = dynamic_cast<DrawingToolbar*>(bars.GetToolBar(21));
  ASSERT_TRUE(drawing);
  const std::vector<int> defaults = {12320, 13001, 13004, 13003, 13005, 13007,
                                     13008, 13033, 13042, 13043, 13044, 13045};
  ASSERT_EQ(Tools(bars, 21), defaults);
  // Every tool button shows its own picture.
  for (int command : defaults) {
    SCOPED_TRACE(command);
    EXPECT_NE(bars.Icons().IconOf(command), -1);
  }

  EXPECT_EQ(FavouritesDialog::Current(), nullptr);
  wxUIActionSimulator mouse;
  const wxRect button = drawing->GetToolRect(12320);
  const wxPoint at = drawing->ClientToScreen(button.GetPosition() + button.GetSize() / 2);
  mouse.MouseMove(at);
  ASSERT_TRUE(gui::RunUntil([&] { return wxGetMousePosition() == at; }));
  gui::Flush();
  mouse.MouseClick();
  ASSERT_TRUE(gui::RunUntil([] { return FavouritesDialog::Current() != nullptr; }));
  FavouritesDialog* dialog = FavouritesDialog::Current();
  ASSERT_TRUE(gui::ShowAndWait(*dialog));
  kit::TaskPanel& panel = dialog->Panel();
  const int group = panel.FindGroup(FavouritesDialog::kToolsGroup);
  ASSERT_GE(group, 0);
  EXPECT_EQ(panel.GetHighlightedIcon(group), 13001);
  const auto shows = [&](int command, int picture) {
    return dialog->IconOf(command) == picture && ShowsPicture(panel, group, command, picture);
  };
  // All 45 tools in command order, a favourite's picture for those on the bar.
  for (const DrawingToolEntry& tool : drawing_tool_table()) {
    SCOPED_TRACE(tool.command);
    const bool favourite = std::count(defaults.begin(), defaults.end(), tool.command) > 0;
    EXPECT_TRUE(shows(tool.command, favourite ? tool.favouriteIcon : tool.icon));
    EXPECT_EQ(panel.IconTooltip(group, tool.command), tool.caption);
  }
  gui::Flush();
  gui::SaveImage(kit::ReadScreenArea(top->GetScreenRect().Union(dialog->GetScreenRect())),
                 "favourites_dialog");

  // Opened again: the same dialog, brought forward.
  EXPECT_TRUE(bars.ClickButton(12320));
  gui::Flush();
  EXPECT_EQ(FavouritesDialog::Current(), dialog);
  int dialogs = 0;
  for (wxWindow* window : wxTopLevelWindows)
    dialogs += dynamic_cast<FavouritesDialog*>(window) ? 1 : 0;
  EXPECT_EQ(dialogs, 1);

  // A click on an icon, as the grid receives it.
  wxWindow* grid = panel.GetGroupClient(group);
  const auto click = [&](int command) {
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetPosition(panel.GetIconRect(group, command).GetPosition() + wxPoint(3, 3));
    grid->ProcessWindowEvent(down);
  };
  std::vector<int> expected = defaults;
  // A favourite taken off the bar shows its normal picture ...
  click(13004);
  std::erase(expected, 13004);
  EXPECT_EQ(Tools(bars, 21), expected);
  EXPECT_TRUE(shows(13004, 10115));
  // ... and clicked again goes to the end of the bar, not back to its place.
  click(13004);
  expected.push_back(13004);
  EXPECT_EQ(Tools(bars, 21), expected);
  EXPECT_TRUE(shows(13004, 12351));
  // A tool that was no favourite joins with its picture on the bar.
  click(13021);
  expected.push_back(13021);
  EXPECT_EQ(Tools(bars, 21), expected);
  EXPECT_TRUE(shows(13021, 12365));
  EXPECT_TRUE(bars.FindButton(13021)->GetBitmapBundle().IsOk());
  EXPECT_EQ(bars.Icons().IconOf(13021), 10121);
  // The clicks stay in the dialog: the chart did not start drawing.
  EXPECT_EQ(frame->Chart().GetMouseState().mode, ChartMouseState::kIdle);

  // Closed, it is gone; the next "Favourites" makes a new one.
  dialog->Close();
  gui::Flush();
  EXPECT_EQ(FavouritesDialog::Current(), nullptr);
  EXPECT_TRUE(bars.ClickButton(12320));
  ASSERT_TRUE(FavouritesDialog::Current());
  EXPECT_EQ(FavouritesDialog::Current()->IconOf(13021), 12365);
  // Escape closes it too.
  wxKeyEvent escape(wxEVT_CHAR_HOOK);
  escape.m_keyCode = WXK_ESCAPE;
  FavouritesDialog::Current()->ProcessWindowEvent(escape);
  gui::Flush();
  EXPECT_EQ(FavouritesDialog::Current(), nullptr);
  EXPECT_TRUE(bars.ClickButton(12320));
  ASSERT_TRUE(FavouritesDialog::Current());
  // The dialog goes with its chart.
  frame->Destroy();
  gui::Flush();
  EXPECT_EQ(FavouritesDialog::Current(), nullptr);
}

// The Drawing Toolkit's tools show the favourite pictures of the bar a loaded
// layout brings, and their own pictures once they are no favourites.
TEST_F(ChartFrameBarsTest, TheDrawingPanelsPicturesFollowTheFavouritesOfALoadedLayout) {
  CChartProFrame* frame = ShownFrame(wxSize(1180, 620));
  ASSERT_TRUE(gui::RunUntil([&] { return frame->OptionBarPanel()->is_open(); }));
  frame->Model().OnContextMenuChoice(frame->Model().BuildContextMenu(), kMenuSetupDrawings);
  CDrawObjTaskPanel* panel = frame->DrawingPanel();
  ASSERT_TRUE(panel);
  kit::TaskPanel& icons = panel->Tools().Panel();
  const int group = icons.FindGroup(CDrawObjList::kToolsGroup);
  const auto shows = [&](int command, int picture) {
    return panel->Tools().ToolIcon(command) == picture &&
           ShowsPicture(icons, group, command, picture);
  };
  // A fresh profile: "Line" (13004) is a favourite, "Gann Fan" (13021) not.
  EXPECT_TRUE(shows(13004, 12351));
  EXPECT_TRUE(shows(13021, 10121));

  const auto load = [&](const std::string& text) {
    LoadLayout(*frame, text);
    gui::Flush();
  };
  load(
      "<Settings><FavouriteDrawingTools Version=\"2\"><DrawingTool ID=\"13021\"/>"
      "</FavouriteDrawingTools></Settings>");
  ASSERT_EQ(frame->DrawingPanel(), panel);
  EXPECT_EQ(Tools(frame->CommandBars()->Bars(), 21), (std::vector<int>{12320, 13021}));
  EXPECT_TRUE(shows(13004, 10115));
  EXPECT_TRUE(shows(13021, 12365));
  // A layout from before favourites were kept brings the defaults back.
  load("<Settings/>");
  EXPECT_TRUE(shows(13004, 12351));
  EXPECT_TRUE(shows(13021, 10121));
}

// The favourites in the user's order (reordered by dragging, one taken off,
// one added) come back from the layout file after a restart; a layout from
// before favourites were kept gives the default ones.
TEST_F(ChartFrameBarsTest, TheFavouritesOrderSurvivesARestart) {
  const std::filesystem::path layout = Home() / "layout.xml";
  {
    CChartProFrame* frame = FrameWith(CChartProFrame::kDynamicChartFeatures);
    kit::CommandBars& bars = frame->CommandBars()->Bars();
    auto* drawing = dynamic_cast<DrawingToolbar*>(bars.GetToolBar(21));
    ASSERT_TRUE(drawing);
    ASSERT_TRUE(drawing->MoveButton(13045, 13001));
    FavouriteToolsBar favourites(bars);
    EXPECT_FALSE(favourites.Toggle(13033));
    EXPECT_TRUE(favourites.Toggle(13020));
    ASSERT_EQ(Tools(bars, 21), (std::vector<int>{12320, 13045, 13001, 13004, 13003, 13005, 13007,
                                                 13008, 13042, 13043, 13044, 13020}));
    XmlDocument doc;
    ASSERT_TRUE(doc.set_document("<Settings/>"));
    doc.reset_position();
    ASSERT_TRUE(doc.find_element());
    XmlPropExchange save(doc, doc.current(), false);
    frame->DoPropExchange(save, 0);
    ASSERT_TRUE(doc.save_file(layout.string()));
    frame->Destroy();
    gui::Flush();
  }
  const auto restored = [&](const std::string& text) {
    CChartProFrame* frame = FrameWith(CChartProFrame::kDynamicChartFeatures);
    LoadLayout(*frame, text);
    std::vector<int> tools = Tools(frame->CommandBars()->Bars(), 21);
    frame->Destroy();
    gui::Flush();
    return tools;
  };
  XmlDocument stored;
  ASSERT_TRUE(stored.load_file(layout.string()));
  EXPECT_NE(stored.text().find("Caption=\"Standard Error Channel\""), std::string::npos);
  EXPECT_EQ(restored(stored.text()), (std::vector<int>{12320, 13045, 13001, 13004, 13003, 13005,
                                                       13007, 13008, 13042, 13043, 13044, 13020}));
  // Before favourites were kept, and a list of an older version: the defaults.
  const std::vector<int> defaults = {12320, 13001, 13004, 13003, 13005, 13007,
                                     13008, 13033, 13042, 13043, 13044, 13045};
  EXPECT_EQ(restored("<Settings/>"), defaults);
  EXPECT_EQ(restored("<Settings><FavouriteDrawingTools Version=\"1\"><DrawingTool ID=\"13020\"/>"
                     "</FavouriteDrawingTools></Settings>"),
            defaults);
}

// The "More" menu's themes recolour the chart and keep the view settings;
// "FactSheet" asks for the code's fact sheet; "Add to Alert" and "Config
// Patterns..." open their editors, and are disabled, saying why, while the
// program has none.
TEST_F(ChartFrameBarsTest, ThemesFactSheetAlertAndPatternCommandsReachTheirWindows) {
  qv::channels::testing::RecordingCommandHost host;
  auto& channels = qv::channels::CChannelManager::instance();
  channels.SetInstrumentCommandHost(&host);
  std::vector<std::string> alerts;
  bool editor = false;
  ChartFrameCommandBars::SetAlertEditor(
      {[&] { return editor; }, [&](const std::string& code) { alerts.push_back(code); }});
  auto& factories = chart_window_extra_factories();
  // What the test sets goes back however it ends.
  struct Restore {
    ChartWindowExtraFactories& factories;
    decltype(ChartWindowExtraFactories::patternPage) page = factories.patternPage;
    ~Restore() {
      factories.patternPage = page;
      ChartFrameCommandBars::SetAlertEditor({});
      qv::channels::CChannelManager::instance().SetInstrumentCommandHost(nullptr);
    }
  } restore{factories};
  factories.patternPage = {};

  CChartProFrame* frame = ShownFrame(wxSize(1180, 560));
  ChartFrameCommandBars& bars = *frame->CommandBars();
  ChartWindow& chart = frame->Chart();
  const auto update = [&](int command) { return UpdateOf(*frame, command); };

  // A theme from the menu: the colours change, the line weight and
  // cross-hair stay, the menu checks it.
  ASSERT_TRUE(bars.OnCommand(12169));
  ASSERT_TRUE(bars.OnCommand(12222));
  ASSERT_TRUE(bars.OnCommand(12252));
  ASSERT_TRUE(chart.GetTheme());
  EXPECT_EQ(chart.GetTheme()->BackgroundColor, 0xFF000000u);
  EXPECT_EQ(chart.GetTheme()->LineWidth, 3.0f);
  EXPECT_EQ(chart.GetTheme()->CrosshairStyle, 2);
  std::vector<std::string> more = bars.PopupEntries(12049);
  EXPECT_TRUE(Has(more, "  BlackRed [on]"));
  EXPECT_TRUE(Has(more, "  BlackGreen"));
  ASSERT_TRUE(bars.OnCommand(12254));
  EXPECT_EQ(chart.GetTheme()->BackgroundColor, 0xFFF5F5F5u);
  EXPECT_TRUE(Has(bars.PopupEntries(12049), "  WhiteBlack [on]"));

  // The fact sheet of the chart's code, its first page.
  ASSERT_TRUE(bars.OnCommand(12206));
  ASSERT_EQ(host.calls.size(), 1u);
  EXPECT_EQ(host.calls[0].rfind("fact sheet D05.SI 0", 0), 0u) << host.calls[0];
  EXPECT_TRUE(update(12206).GetEnabled());

  // Without an editor "Add to Alert" is disabled and its tooltip says why;
  // a click then opens nothing.
  wxAuiToolBar* links = bars.Bars().GetToolBar(ChartFrameCommandBars::kQuickLinksBar);
  ASSERT_TRUE(links);
  wxUpdateUIEvent alert = update(12277);
  EXPECT_TRUE(alert.GetSetEnabled());
  EXPECT_FALSE(alert.GetEnabled());
  EXPECT_NE(links->GetToolShortHelp(12277).Find("not available"), wxNOT_FOUND);
  ASSERT_TRUE(bars.OnCommand(12277));
  EXPECT_TRUE(alerts.empty());
  // Once there is one, the button opens it on the chart's code.
  editor = true;
  EXPECT_TRUE(update(12277).GetEnabled());
  EXPECT_EQ(links->GetToolShortHelp(12277), "An alert on the counter");
  ASSERT_TRUE(bars.OnCommand(12277));
  EXPECT_EQ(alerts, std::vector<std::string>{"D05.SI"});

  // "Trade" hands the chart's code to what the program set.
  std::vector<std::string> trades;
  ChartFrameCommandBars::SetTradeOpener([&](const std::string& code) { trades.push_back(code); });
  ASSERT_TRUE(bars.OnCommand(12276));
  ChartFrameCommandBars::SetTradeOpener({});
  EXPECT_EQ(trades, std::vector<std::string>{"D05.SI"});

  // "Config Patterns..." waits for the pattern page, then opens it.
  EXPECT_TRUE(Has(bars.PopupEntries(12049), "Config Patterns... [off]"));
  EXPECT_FALSE(update(12232).GetEnabled());
  int pages = 0;
  factories.patternPage = [&](ChartWindow& on, const std::string& pattern, const CandlePatterns&,
                              const CandlePatternColors&, PatternDialogListener&) {
    EXPECT_EQ(&on, &chart);
    EXPECT_EQ(pattern, "");
    ++pages;
  };
  EXPECT_TRUE(Has(bars.PopupEntries(12049), "Config Patterns..."));
  EXPECT_TRUE(update(12232).GetEnabled());
  ASSERT_TRUE(bars.OnCommand(12232));
  EXPECT_EQ(pages, 1);
}

// A right click on the chart opens the frame's menu; its entries act as the
// toolbars' do, the menu's own ones at once, the others as frame commands
// once it closed, and the frame's updates check what is on.
TEST_F(ChartFrameBarsTest, TheRightClickMenuActsAsTheToolbarsDo) {
  CChartProFrame* frame = ShownFrame(wxSize(1180, 560));
  ChartWindow& chart = frame->Chart();
  ChartFrameCommandBars& bars = *frame->CommandBars();
  struct Reset {
    ~Reset() { CChartProFrame::SetContextMenuTracker({}); }
  } reset;
  int menus = 0;
  std::string pick;
  std::vector<std::string> checked;
  CChartProFrame::SetContextMenuTracker([&](wxMenu& menu) {
    ++menus;
    // The states as the shown menu would take them from the frame.
    menu.UpdateUI(frame->GetEventHandler());
    checked.clear();
    std::function<void(const wxMenu&)> walk = [&](const wxMenu& m) {
      for (const wxMenuItem* item : m.GetMenuItems()) {
        if (item->IsCheckable() && item->IsChecked())
          checked.push_back(item->GetItemLabelText().utf8_string());
        if (item->GetSubMenu()) walk(*item->GetSubMenu());
      }
    };
    walk(menu);
    const int id = pick.empty() ? wxNOT_FOUND : menu.FindItem(wxString::FromUTF8(pick));
    return id == wxNOT_FOUND ? static_cast<int>(wxID_NONE) : id;
  });
  const auto choose = [&](const std::string& label) {
    pick = label;
    frame->ShowChartContextMenu();
    gui::Flush();
  };
  const auto on = [&](const std::string& label) {
    return std::find(checked.begin(), checked.end(), label) != checked.end();
  };

  // The right button let go over the chart.
  wxUIActionSimulator mouse;
  const wxPoint at = frame->Ctrl().ClientToScreen(wxPoint(300, 150));
  mouse.MouseMove(at);
  ASSERT_TRUE(gui::RunUntil([&] { return wxGetMousePosition() == at; }));
  gui::Flush();
  mouse.MouseClick(wxMOUSE_BTN_RIGHT);
  ASSERT_TRUE(gui::RunUntil([&] { return menus == 1; }));
  EXPECT_TRUE(on("Toolbars"));
  EXPECT_TRUE(on("BlackGreen"));
  EXPECT_TRUE(on("01 Day"));

  // A theme (a frame command), grid lines, a cycle and the studies toggle.
  choose("BlackRed");
  EXPECT_EQ(frame->Model().GetThemeCommand(), 12252);
  EXPECT_EQ(chart.GetTheme()->BackgroundColor, 0xFF000000u);
  const int grid = chart.GetTheme()->GridMode;
  choose("Show/Hide Gridline");
  EXPECT_EQ(chart.GetTheme()->GridMode, grid == 0 ? 3 : 0);
  choose("01 Week");
  EXPECT_EQ(frame->Model().GetDataProvider()->GetDataCycle(), (DataCycle{WEEK, 1}));
  choose("Hide Indicator Name(s)");
  EXPECT_EQ(chart.GetTheme()->HideLabel, 1);
  choose("");
  EXPECT_TRUE(on("BlackRed"));
  EXPECT_TRUE(on("01 Week"));
  EXPECT_TRUE(on("Hide Indicator Name(s)"));
  EXPECT_FALSE(on("BlackGreen"));

  // "Setup Bars" twice gives the option bar back as it was.
  const bool open = frame->OptionBarPanel()->is_open();
  choose("Setup Bars");
  EXPECT_NE(frame->OptionBarPanel()->is_open(), open);
  choose("Setup Bars");
  EXPECT_EQ(frame->OptionBarPanel()->is_open(), open);

  // "Toolbars" hides every bar and shows them again.
  ASSERT_TRUE(bars.AllToolbarsShown());
  choose("Toolbars");
  EXPECT_FALSE(bars.AllToolbarsShown());
  EXPECT_FALSE(bars.Bars().IsToolBarShown(ChartFrameCommandBars::kStandardBar));
  choose("Toolbars");
  EXPECT_TRUE(bars.AllToolbarsShown());

  // A double click with one bar hidden shows them all with the option bar;
  // the next hides them all.
  bars.Bars().ShowToolBars({ChartFrameCommandBars::kDrawingBar}, false);
  frame->OptionBarPanel()->show(false);
  frame->ToggleToolbars();
  EXPECT_TRUE(bars.AllToolbarsShown());
  EXPECT_TRUE(frame->OptionBarPanel()->is_open());
  frame->ToggleToolbars();
  for (int id : bars.Bars().GetBarIds()) EXPECT_FALSE(bars.Bars().IsToolBarShown(id)) << id;
  EXPECT_FALSE(frame->OptionBarPanel()->is_open());
}

// The right click's menu as the toolkit shows it checks each display that
// is on: the candlestick patterns, the news and transaction markers.
TEST_F(ChartFrameBarsTest, TheShownMenuChecksEveryDisplayThatIsOn) {
  CChartProFrame* frame = ShownFrame(wxSize(1000, 520));
  ChartWindow& chart = frame->Chart();
  chart.EnablePatternMarking(true);
  chart.ShowNews(true);
  std::map<std::string, bool> seen;
  wxTimer look;
  look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    wxMenu* menu = CChartProFrame::ShownContextMenu();
    if (!menu || kit::ShownMenuScreenRect(*menu).IsEmpty()) return;
    for (const wxMenuItem* item : menu->GetMenuItems())
      if (item->IsCheckable()) seen[item->GetItemLabelText().utf8_string()] = item->IsChecked();
    look.Stop();
    kit::CloseShownMenu(*menu);
  });
  look.Start(50);
  frame->ShowChartContextMenu();
  look.Stop();
  ASSERT_FALSE(seen.empty()) << "the menu did not show";
  EXPECT_TRUE(seen["Candlestick Patterns"]);
  EXPECT_TRUE(seen["News"]);
  EXPECT_FALSE(seen["Transactions"]);
}

// "Save Image" writes the format the name or the chosen filter asks for; a
// folder it cannot write into gives one "Error" box naming the file and
// leaves no file; "Email Image" hands a private GIF to the mail program.
TEST_F(ChartFrameBarsTest, TheChartsPictureIsSavedAndMailed) {
  CChartProFrame* frame = ShownFrame(wxSize(900, 500));
  struct Reset {
    ~Reset() { CChartProFrame::SetImagePathChooser({}); }
  } reset;
  const std::filesystem::path dir = Home() / "pictures";
  std::filesystem::create_directories(dir);
  const auto starts = [](const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    char head[4] = {};
    in.read(head, 4);
    return std::string(head, static_cast<std::size_t>(in.gcount()));
  };
  struct Case {
    std::string typed;
    int format;
    std::string written;
    std::string magic;
  };
  std::string proposed;
  for (const Case& c :
       {Case{"a.png", 2, "a.png", "\x89PNG"}, Case{"b", 1, "b.jpeg", "\xFF\xD8\xFF"},
        Case{"c.GIF", 0, "c.GIF", "GIF8"}, Case{"D05.SI", 2, "D05.SI.gif", "GIF8"}}) {
    SCOPED_TRACE(c.typed);
    CChartProFrame::SetImagePathChooser(
        [&](const std::string& name, const std::string&, int& format) {
          proposed = name;
          format = c.format;
          return (dir / c.typed).string();
        });
    frame->SaveImage();
    EXPECT_EQ(starts(dir / c.written).substr(0, c.magic.size()), c.magic);
  }
  EXPECT_EQ(proposed, "D05.SI.png");

  // A folder nothing can be written into (a file stands where it should be
  // when the tests run with every right).
  std::filesystem::path locked = dir / "locked";
  std::filesystem::create_directories(locked);
  std::filesystem::permissions(
      locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  if (::geteuid() == 0) {
    locked = dir / "a.png";
  }
  {
    kit::ScopedMessageBoxCapture boxes(wxID_OK);
    CChartProFrame::SetImagePathChooser(
        [&](const std::string&, const std::string&, int&) { return (locked / "x.png").string(); });
    frame->SaveImage();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].caption, "Error");
    EXPECT_NE(boxes.Shown()[0].text.find((locked / "x.png").string()), std::string::npos)
        << boxes.Shown()[0].text;
  }
  EXPECT_FALSE(std::filesystem::exists(locked / "x.png"));
  std::filesystem::permissions(dir / "locked", std::filesystem::perms::owner_all);
  EXPECT_TRUE(std::filesystem::is_empty(dir / "locked"));

  // A mail program first on the PATH that writes down what it was given.
  const std::filesystem::path bin = Home() / "bin";
  std::filesystem::create_directories(bin);
  const std::filesystem::path record = bin / "mail.txt";
  {
    std::ofstream script(bin / "xdg-email");
    script << "#!/bin/sh\n"
              "printf '%s\\n' \"$@\" > \"$0.tmp\"\n"
              "stat -c %a \"$4\" >> \"$0.tmp\"\n"
              "mv \"$0.tmp\" \"$(dirname \"$0\")/mail.txt\"\n";
  }
  std::filesystem::permissions(bin / "xdg-email", std::filesystem::perms::owner_all);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
  struct Path {
    std::string saved;
    ~Path() { ::setenv("PATH", saved.c_str(), 1); }
  } restore_path{path};
  const auto mail = [&] {
    std::filesystem::remove(record);
    frame->EmailImage();
    EXPECT_TRUE(gui::RunUntil([&] { return std::filesystem::exists(record); }));
    std::ifstream in(record);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  };
  const std::vector<std::string> first = mail();
  ASSERT_EQ(first.size(), 5u);
  EXPECT_EQ(first[0], "--subject");
  EXPECT_EQ(first[1].rfind("Chart - ", 0), 0u) << first[1];
  EXPECT_EQ(first[2], "--attach");
  const std::filesystem::path attachment = first[3];
  EXPECT_EQ(attachment.parent_path(),
            kit::GetStandardFolder(kit::FolderKind::Runtime) / "Quorvex Orbisk" / "mail");
  EXPECT_EQ(attachment.filename().string().rfind("D05.SI-", 0), 0u) << attachment;
  EXPECT_EQ(attachment.extension(), ".gif");
  EXPECT_EQ(first[4], "600");
  EXPECT_EQ(starts(attachment), "GIF8");
  // The next mail takes a new file; the one before is gone.
  const std::vector<std::string> second = mail();
  ASSERT_EQ(second.size(), 5u);
  EXPECT_NE(second[3], first[3]);
  EXPECT_FALSE(std::filesystem::exists(attachment));
  EXPECT_TRUE(std::filesystem::exists(second[3]));
}

TEST_F(ChartFrameBarsTest, TheBarsInAPicture) {
  ShownFrame(wxSize(1180, 520));
  gui::SaveScreenshot(*top, "chart_toolbar_bars");
}

}  // namespace
