// For tests of the chart window: a frame and a host that record what the
// window tells them, a manual clock for its timers, and a window of 800 by
// 400 pixels over 200 bars with a price pane.
#pragma once

#include <gtest/gtest.h>
#include <wx/bitmap.h>

#include <memory>
#include <string>
#include <vector>

#include <algorithm>
#include <cmath>

#include "kit/timer_service.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/canvas/chart_canvas_fixture.h"
#include "qv_orbisk/chart/canvas/formula_panel_fixture.h"
#include "qv_orbisk/chart/window/chart_window.h"
#include "testing/temp_folder.h"

namespace qv::testing {

struct RecordingFrame : ChartFrameHooks {
  ChartWindow* window = nullptr;
  std::vector<std::string> events;
  std::vector<ValuePoint> crosshairs;
  std::vector<std::pair<int, std::string>> modes;
  // The frame's default range: the last `defaultCount` bars.
  int defaultCount = 100;

  void OnFormulaAdded(const PanePtr&, const FormulaPtr&) override { events.push_back("added"); }
  void OnFormulaRemoved(const PanePtr&, const FormulaPtr&) override { events.push_back("removed"); }
  void OnFormulaClicked(const PanePtr&, const FormulaPtr&) override { events.push_back("clicked"); }
  void OnDrawingObjectChanged(const DrawingObjectPtr&, bool) override { events.push_back("changed"); }
  void OnDrawingModeChanged(int mode, const std::string& key) override { modes.emplace_back(mode, key); }
  void PublishCrosshair(const ValuePoint& p) override { crosshairs.push_back(p); }
  bool ComputeVisibleRange(int bars, int& first, int& count) override {
    count = std::min(bars, defaultCount);
    first = bars - count;
    return true;
  }
  void ShowChartContextMenu(int, PointF) override { events.push_back("menu"); }
  void BeginDrawing(const std::string& key) override {
    if (window) window->BeginDrawing(key);
  }
  void OnUndo() override {
    if (window) window->Undo();
  }
  void OnRedo() override {
    if (window) window->Redo();
  }
  void OnErase() override {
    if (window) window->BeginErase();
  }
};

struct RecordingHost : ChartWindowHost {
  int invalidations = 0;
  int presents = 0;
  bool scrollShown = false;
  int scrollMaximum = -1, scrollPage = -1, scrollPosition = -1;
  int cursor = 0;
  PointF pointer = kInvalidScreenPoint;
  void Invalidate() override { ++invalidations; }
  wxBitmap shown;
  void Present(const wxBitmap& picture) override {
    ++presents;
    // A copy of its own: the window draws into the picture again.
    shown = picture.GetSubBitmap({0, 0, picture.GetWidth(), picture.GetHeight()});
  }
  void SetScrollBar(bool shown, int maximum, int page, int position) override {
    scrollShown = shown;
    scrollMaximum = maximum;
    scrollPage = page;
    scrollPosition = position;
  }
  void SetCursor(int id) override { cursor = id; }
  void MovePointer(PointF p) override { pointer = p; }
};

inline std::vector<double> SwingingCloses(int count) {
  std::vector<double> closes;
  for (int i = 0; i < count; ++i) closes.push_back(50 + 10 * std::sin(i * 0.1) + i * 0.05);
  return closes;
}

// A pane with one line output over the closes.
inline std::shared_ptr<FormulaPanel> LinePane(const std::string& name, int index,
                                              const std::vector<double>& closes) {
  auto pane = make_formula_panel(name, index);
  pane->AddFormula(std::make_shared<StubFormula>("CLOSE", std::vector<FormulaData>{Output("C", closes)}));
  return pane;
}

class ChartWindowFixture : public ::testing::Test {
 protected:
  static constexpr int kBars = 200;

  void SetUp() override {
    timers = std::make_shared<kit::TimerService>(nullptr, kit::TimerService::ClockKind::Manual);
    window = std::make_unique<ChartWindow>();
    frame.window = window.get();
    window->SetTimerService(timers);
    window->SetFrameHooks(&frame);
    window->SetHost(&host);
    window->SetTheme(ProbeTheme());
    window->OnCreate(800, 400);
    closes = SwingingCloses(kBars);
    provider = SeriesProvider::FromCloses(closes);
    main = LinePane("Main", 0, closes);
    window->AddPanel(main);
    window->SetDataProvider(provider);
  }

  void TearDown() override { window.reset(); }

  // A two-point line placed on the pane between two screen points.
  DrawingObjectPtr PlaceLine(const std::shared_ptr<FormulaPanel>& pane, PointF a, PointF b,
                             const std::string& key = "Line") {
    DrawingObjectPtr line = create_drawing_object(key);
    EXPECT_TRUE(line) << key;
    window->DrawingObjects().AddObject(pane, line, true);
    line->MovePoint(0, a.X, a.Y, true, provider);
    if (line->GetPointCount() > 1) line->MovePoint(1, b.X, b.Y, false, provider);
    return line;
  }

  // A left-button drag from a to b in steps of one pixel along x.
  void Drag(PointF a, PointF b, int flags = 0) {
    window->OnMouseMove(a.X, a.Y, flags);
    window->OnLeftDown(a.X, a.Y, flags | kChartLeftButton);
    window->OnMouseMove(b.X, b.Y, flags | kChartLeftButton);
    window->OnLeftUp(b.X, b.Y, flags);
  }

  int First() const {
    int first = 0, count = 0;
    window->GetVisibleRange(first, count);
    return first;
  }
  int Count() const {
    int first = 0, count = 0;
    window->GetVisibleRange(first, count);
    return count;
  }

  // The tools' stored defaults are read from a home of the test's own.
  ScopedTempHome home;
  std::shared_ptr<kit::TimerService> timers;
  RecordingFrame frame;
  RecordingHost host;
  std::unique_ptr<ChartWindow> window;
  std::vector<double> closes;
  std::shared_ptr<SeriesProvider> provider;
  std::shared_ptr<FormulaPanel> main;
};

}  // namespace qv::testing
