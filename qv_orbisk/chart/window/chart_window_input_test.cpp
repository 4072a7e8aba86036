/*
 * Drives a chart window with mouse, key, wheel and timer calls and checks what comes out: the
 * visible bars, pane shares, figures, undo steps, cursors and the events its frame receives. The
 * fixture supplies the window, its main pane, the recording host and frame and hand-driven timers,
 * and its Drag makes a whole press, move and release. Positions are taken from the plot's present
 * rectangle, so they must be read again after a change of layout or range. Many checks depend on
 * the order of calls, because the mouse mode left by one call decides what the next one does.
 */
#include <gtest/gtest.h>
#include <wx/defs.h>

#include <chrono>
#include <cmath>
#include <string>

#include "qv_orbisk/chart/window/chart_window_fixture.h"
#include "qv_orbisk/chart/drawing/default_object_settings.h"
#include "qv_orbisk/session/template_store.h"
#include "qv_orbisk/session/user_options.h"

namespace {

using qv::testing::ChartWindowFixture;
using qv::testing::LinePane;

class ChartWindowInputTest : public ChartWindowFixture {
 protected:
  // The option belongs to a process-wide object, so it is switched off here or it would carry over
  // into the next test.
  void TearDown() override {
    OptionManagerImpl::instance().SetEnableSyncCrosshair(0);
    ChartWindowFixture::TearDown();
  }
  RectF Plot() const { return main->GetPlotRect(); }
  float MidY() const { return Plot().Y + Plot().Height / 2; }
};

TEST_F(ChartWindowInputTest, RangeDragsZoomOnlyBeyondFifteenPixelsAndBackwardsShowEverything) {
  window->SetVisibleRange(50, 100);
  const float x = Plot().X + 200;
  // The release demands more than 15 pixels, so exactly 15 in either direction must leave the
  // range alone.
  for (float dx : {15.0f, -15.0f}) {
    Drag({x, MidY()}, {x + dx, MidY()});
    EXPECT_EQ(First(), 50) << dx;
    EXPECT_EQ(Count(), 100) << dx;
  }
  // Read before the drag: the zoom changes which bar lies under a given pixel.
  const int i1 = main->XToIndex(x), i2 = main->XToIndex(x + 100);
  Drag({x, MidY()}, {x + 100, MidY()});
  EXPECT_EQ(First(), i1);
  // Both end bars are shown, hence the 1: bars 70 to 90 would make 21.
  EXPECT_EQ(Count(), i2 - i1 + 1);
  // The marked range is only a preview and is cleared at the release.
  EXPECT_EQ(main->GetSelectedCount(), 0);

  // The same distance to the left shows all the bars instead of zooming.
  Drag({x + 100, MidY()}, {x, MidY()});
  EXPECT_EQ(First(), 0);
  EXPECT_EQ(Count(), kBars);
  EXPECT_EQ(window->GetMouseState().mode, ChartMouseState::kIdle);
}

TEST_F(ChartWindowInputTest, TheGapDraggedToTheTopLeavesTheUpperPaneItsLeastShare) {
  auto sub = LinePane("Sub", 0, closes);
  window->AddPanel(sub);
  // A little above the lower pane's top edge, which lies in the gap and is reported with that
  // lower pane.
  const float gapY = window->GetPaneLayout(sub)->rect.Y - 1.5f;
  EXPECT_EQ(window->HitTest(400, gapY).flags, ChartHitInfo::kGap);
  EXPECT_EQ(window->GetCursorId(400, gapY), kCursorResize);
  Drag({400, gapY}, {400, 0});
  // Dragging to y = 0 makes the upper height negative, so its share is held at the minimum of 0.1.
  // The shares add up to 2 and the lower pane gets the remaining 1.9.
  EXPECT_FLOAT_EQ(window->GetPaneLayout(main)->share, 0.1f);
  EXPECT_FLOAT_EQ(window->GetPaneLayout(sub)->share, 1.9f);
  // The gap has moved with the first drag, so its place is asked for again. This time the upper
  // bound, 2 - 0.1, is the limit.
  Drag({400, window->GetPaneLayout(sub)->rect.Y - 1.5f}, {400, 399});
  EXPECT_FLOAT_EQ(window->GetPaneLayout(main)->share, 1.9f);
  EXPECT_FLOAT_EQ(window->GetPaneLayout(sub)->share, 0.1f);
}

TEST_F(ChartWindowInputTest, AMoveEndsAtTheNextMoveWithoutTheButtonAfterAReleaseOutside) {
  const PointF a{Plot().X + 100, MidY() - 40}, b{Plot().X + 300, MidY() + 40};
  const DrawingObjectPtr line = PlaceLine(main, a, b);
  // The middle of the line is far from both end points, so the press takes hold of the body and
  // not of a handle.
  const PointF grip{(a.X + b.X) / 2, (a.Y + b.Y) / 2};
  ASSERT_EQ(window->HitTest(grip.X, grip.Y).object, line);
  window->OnMouseMove(grip.X, grip.Y, 0);
  window->OnLeftDown(grip.X, grip.Y, kChartLeftButton);
  EXPECT_EQ(window->GetMouseState().mode, ChartMouseState::kMoveObject);
  window->OnMouseMove(grip.X + 30, grip.Y, kChartLeftButton);
  const ValuePoint moved = line->GetValuePoints()[0];
  // Compared within a pixel, because the position has been through data values and back.
  EXPECT_NEAR(line->DataToScreen(moved).X, a.X + 30, 1);
  EXPECT_EQ(frame.events.back(), "changed");
  // The button went up outside the window: the next move ends the drag.
  window->OnMouseMove(grip.X + 60, grip.Y, 0);
  // The move without the button is handled as a release, which resets the mouse but does not move
  // the figure; hence the unchanged point below.
  EXPECT_EQ(window->GetMouseState().mode, ChartMouseState::kIdle);
  window->OnMouseMove(grip.X + 90, grip.Y, 0);
  EXPECT_EQ(line->GetValuePoints()[0], moved);
  // The move is one undo step.
  window->Undo();
  EXPECT_NEAR(line->DataToScreen(line->GetValuePoints()[0]).X, a.X, 1);
}

TEST_F(ChartWindowInputTest, AFigureThatMovesByWholeBarsFollowsTheDragSinceThePress) {
  // 100 bars over the plot: several pixels a bar, so each one-pixel step
  // is below half a bar.
  const float x = main->IndexToX(150);
  const DrawingObjectPtr zone = PlaceLine(main, {x, MidY()}, {main->IndexToX(160), MidY()},
                                          "FiboTimeZone");
  const float barWidth = main->IndexToX(151) - main->IndexToX(150);
  // Half a bar is then more than 1.25 pixels, so a single pixel could never move this figure if
  // each step were applied alone.
  ASSERT_GT(barWidth, 2.5f);
  // Its lines are laid out when it is first drawn.
  window->Paint();
  // On its line away from the handle: the whole figure moves.
  const float y = MidY() + 50;
  ASSERT_EQ(window->HitTest(x, y).object, zone);
  // A negative result means no handle is under the point; on a handle the press would move a point
  // and not the figure.
  ASSERT_LT(zone->HitTestHandle(x, y), 0);
  window->OnMouseMove(x, y, 0);
  window->OnLeftDown(x, y, kChartLeftButton);
  ASSERT_EQ(window->GetMouseState().mode, ChartMouseState::kMoveObject);
  // Rounded up to cover at least three bars: a bar of 7.5 pixels gives 23 steps.
  const int steps = static_cast<int>(std::ceil(barWidth * 3));
  for (int i = 1; i <= steps; ++i) window->OnMouseMove(x + i, y, kChartLeftButton);
  window->OnLeftUp(x + steps, y, 0);
  // Bars are compared instead of pixels, since this figure rests only on whole bars.
  EXPECT_EQ(main->XToIndex(zone->DataToScreen(zone->GetValuePoints()[0]).X),
            main->XToIndex(x + steps));
}

TEST_F(ChartWindowInputTest, ACtrlDragMovesARecordedCopyThatOneUndoTakesAway) {
  const PointF a{Plot().X + 100, MidY() - 40}, b{Plot().X + 300, MidY() + 40};
  const DrawingObjectPtr line = PlaceLine(main, a, b);
  const auto before = line->GetValuePoints();
  const PointF grip{(a.X + b.X) / 2, (a.Y + b.Y) / 2};
  EXPECT_EQ(window->GetCursorId(grip.X, grip.Y), kCursorMove);
  // The cursor depends on the stored modifiers, so the key has to be reported before the copy
  // cursor can show.
  window->OnKeyDown(WXK_CONTROL, kChartControl);
  EXPECT_EQ(window->GetCursorId(grip.X, grip.Y), kCursorCopy);
  Drag(grip, {grip.X + 50, grip.Y + 20}, kChartControl);
  ASSERT_EQ(window->DrawingObjects().CountObjects(), 2);
  EXPECT_EQ(line->GetValuePoints(), before);
  // The copy was added after the line and is therefore the last of the pane's figures.
  const DrawingObjectPtr copy = window->DrawingObjects().GetPaneObjects(main).back();
  EXPECT_NE(copy, line);
  EXPECT_NEAR(copy->DataToScreen(copy->GetValuePoints()[0]).X, a.X + 50, 1);
  // The copy's addition is its only undo step although it was also moved, so one undo is enough.
  window->Undo();
  ASSERT_EQ(window->DrawingObjects().CountObjects(), 1);
  EXPECT_EQ(window->DrawingObjects().GetPaneObjects(main).front(), line);
  EXPECT_EQ(line->GetValuePoints(), before);
}

TEST_F(ChartWindowInputTest, RightClicksTakeBackAThreePointToolPointByPointThenEndTheTool) {
  window->BeginDrawing("AndrewPitchFork");
  ASSERT_EQ(window->GetMouseState().mode, ChartMouseState::kDrawing);
  const DrawingObjectPtr fork = window->GetMouseState().object;
  ASSERT_EQ(fork->GetPointCount(), 3);
  EXPECT_EQ(frame.modes.back(), (std::pair<int, std::string>{1, "AndrewPitchFork"}));
  // Each click places one of the three points and raises the index by one. The pointer does not
  // move between press and release, so the release places nothing.
  for (float x : {200.0f, 300.0f}) {
    window->OnLeftDown(x, MidY(), kChartLeftButton);
    window->OnLeftUp(x, MidY(), 0);
  }
  EXPECT_EQ(window->GetMouseState().pointIndex, 2u);
  // Previews the third point without placing it; the index stays at 2.
  window->OnMouseMove(350, MidY() + 30, 0);
  EXPECT_EQ(window->DrawingObjects().CountObjects(), 1);

  // Clears the previewed point 2 and the placed point 1, which leaves index 1 and the first point
  // in place.
  window->OnRightUp(350, MidY(), 0);
  EXPECT_EQ(window->GetMouseState().pointIndex, 1u);
  EXPECT_EQ(fork->GetValuePoints()[1], kUnsetValuePoint);
  EXPECT_NE(fork->GetValuePoints()[0], kUnsetValuePoint);
  EXPECT_EQ(window->DrawingObjects().CountObjects(), 1);

  // Clears the first point too, so the figure leaves the chart while the tool stays on.
  window->OnRightUp(350, MidY(), 0);
  EXPECT_EQ(window->GetMouseState().pointIndex, 0u);
  EXPECT_EQ(window->DrawingObjects().CountObjects(), 0);
  EXPECT_EQ(window->GetMouseState().mode, ChartMouseState::kDrawing);

  // With no point left to take back, the click ends the tool itself.
  window->OnRightUp(350, MidY(), 0);
  EXPECT_EQ(window->GetMouseState().mode, ChartMouseState::kIdle);
  EXPECT_EQ(frame.modes.back(), (std::pair<int, std::string>{0, ""}));
  // A figure is recorded when its last point is placed, and this one never got that far.
  EXPECT_FALSE(window->CanUndo());
}

// A figure finished by clicks or by a drag stays through the right-click
// that ends the tool, and one undo takes it away.
TEST_F(ChartWindowInputTest, ARightClickAfterAFinishedFigureOnlyEndsTheTool) {
  // Clicking places each point with its own press; dragging places the first at the press and the
  // second at the release. Both must end in the same state.
  struct Case {
    const char* tool;
    bool dragged;
  };
  for (const Case c : {Case{"FiboRetracement", false}, Case{"FiboRetracement", true},
                       Case{"Line", true}}) {
    SCOPED_TRACE(std::string(c.tool) + (c.dragged ? " dragged" : " clicked"));
    window->BeginDrawing(c.tool);
    // Kept now, because finishing the figure puts a new one in the mouse state.
    const DrawingObjectPtr figure = window->GetMouseState().object;
    ASSERT_TRUE(figure);
    const PointF a{Plot().X + 120, MidY() - 40}, b{Plot().X + 320, MidY() + 40};
    if (c.dragged) {
      Drag(a, b);
    } else {
      for (const PointF p : {a, b}) {
        window->OnMouseMove(p.X, p.Y, 0);
        window->OnLeftDown(p.X, p.Y, kChartLeftButton);
        window->OnLeftUp(p.X, p.Y, 0);
      }
    }
    // Finished: the tool is on again with a new figure, none of its points placed.
    ASSERT_EQ(window->GetMouseState().mode, ChartMouseState::kDrawing);
    EXPECT_NE(window->GetMouseState().object, figure);
    EXPECT_EQ(window->GetMouseState().pointIndex, 0u);
    EXPECT_NEAR(figure->DataToScreen(figure->GetValuePoints()[1]).X, b.X, 6);

    // The new figure has no points yet, so the right-click ends the tool and must not touch the
    // finished figure.
    window->OnRightUp(b.X + 20, b.Y, 0);
    EXPECT_EQ(window->GetMouseState().mode, ChartMouseState::kIdle);
    ASSERT_EQ(window->DrawingObjects().CountObjects(), 1);
    EXPECT_EQ(window->DrawingObjects().GetPaneObjects(main).front(), figure);
    ASSERT_TRUE(window->CanUndo());
    window->Undo();
    EXPECT_EQ(window->DrawingObjects().CountObjects(), 0);
    // Each case ends with an empty chart and nothing to undo, which is what the next one starts
    // from.
    EXPECT_FALSE(window->CanUndo());
  }
}

TEST_F(ChartWindowInputTest, ANewFigureTakesTheUsersDefaultStyleOfItsTool) {
  // Saved under the tool's name as the template "Default", the style that BeginDrawing is expected
  // to give a new figure of that tool.
  DrawingObjectPtr styled = create_drawing_object("Line");
  styled->SetProperty(kLineColorProperty, PropertyValue(std::uint32_t{0xFFFF0000}));
  TemplateList list(DefaultDrawObjSetting::kTemplateKind);
  CTemplateGroupHelper group(&list, "Line", get_template_extension());
  group.Enumerate();
  ASSERT_TRUE(group.SaveAs(styled.get(), "Default"));
  window->BeginDrawing("Line");
  ASSERT_TRUE(window->GetMouseState().object);
  EXPECT_EQ(window->GetMouseState().object->GetLineColor(), 0xFFFF0000u);
  // Another tool has no such style.
  window->BeginDrawing("ArrowLine");
  EXPECT_NE(window->GetMouseState().object->GetLineColor(), 0xFFFF0000u);
  // An unknown tool ends the drawing.
  window->BeginDrawing("NoSuchTool");
  EXPECT_EQ(window->GetMouseState().mode, ChartMouseState::kIdle);
  EXPECT_EQ(frame.modes.back(), (std::pair<int, std::string>{0, ""}));
}

TEST_F(ChartWindowInputTest, APlacedFigureIsOneUndoAndTheToolStaysOn) {
  window->BeginDrawing("Line");
  window->OnLeftDown(200, MidY(), kChartLeftButton);
  window->OnLeftUp(200, MidY(), 0);
  window->OnMouseMove(300, MidY() - 20, 0);
  window->OnLeftDown(300, MidY() - 20, kChartLeftButton);
  window->OnLeftUp(300, MidY() - 20, 0);
  EXPECT_EQ(window->DrawingObjects().CountObjects(), 1);
  EXPECT_EQ(window->GetMouseState().mode, ChartMouseState::kDrawing);
  // The mouse holds a fresh figure for the next use of the tool, not the one just placed.
  EXPECT_NE(window->GetMouseState().object, window->DrawingObjects().GetPaneObjects(main).front());
  window->Undo();
  EXPECT_EQ(window->DrawingObjects().CountObjects(), 0);
  window->Redo();
  EXPECT_EQ(window->DrawingObjects().CountObjects(), 1);
}

TEST_F(ChartWindowInputTest, TheCrosshairIsPublishedOnlyWithTheOptionAndClearedAfterLeaving) {
  const PointF p{Plot().X + 200, MidY()};
  window->OnMouseMove(p.X, p.Y, 0);
  EXPECT_TRUE(frame.crosshairs.empty());

  OptionManagerImpl::instance().SetEnableSyncCrosshair(1);
  // One pixel further on, because a move to the same point is ignored and would publish nothing.
  window->OnMouseMove(p.X + 1, p.Y, 0);
  ASSERT_EQ(frame.crosshairs.size(), 1u);
  const ValuePoint at = frame.crosshairs.back();
  EXPECT_FALSE(std::isnan(at.X));
  // The published value is read from the main pane's value scale at the height of the pointer.
  EXPECT_NEAR(at.Y, main->AxisY().YToValue(p.Y), 1e-6);

  window->OnMouseLeave();
  // Leaving publishes nothing by itself; the timer does so at its tick, here exactly at 1500
  // milliseconds.
  timers->Advance(std::chrono::milliseconds(1499));
  EXPECT_EQ(frame.crosshairs.size(), 1u);
  timers->Advance(std::chrono::milliseconds(1));
  ASSERT_EQ(frame.crosshairs.size(), 2u);
  EXPECT_TRUE(std::isnan(frame.crosshairs.back().X) && std::isnan(frame.crosshairs.back().Y));
  // {0, 0} marks that there is no pointer position, which is why the later ticks stay silent.
  EXPECT_FALSE(PointsDiffer(window->GetLastMousePosition(), {0, 0}));
  // Once left, later ticks publish nothing more.
  timers->Advance(std::chrono::milliseconds(3000));
  EXPECT_EQ(frame.crosshairs.size(), 2u);

  // A linked chart's crosshair is shown until the mouse moves here.
  window->MoveCrosshairTo(provider->fields[DataProvider::kBarTime][150], 55);
  EXPECT_TRUE(PointsDiffer(window->GetCrosshairPoint(), kInvalidScreenPoint));
  // The remembered position was reset, so this point counts as a new one and the move clears the
  // linked crosshair.
  window->OnMouseMove(p.X, p.Y, 0);
  EXPECT_FALSE(PointsDiffer(window->GetCrosshairPoint(), kInvalidScreenPoint));
}

TEST_F(ChartWindowInputTest, TheWheelMovesTwelveBarsANotchAndNeverBeforeTheFirstBar) {
  window->SetVisibleRange(30, 50);
  // -120 / 10 = -12, so the range goes from bar 30 to 18; half a notch further down moves 6 bars,
  // from 30 to 24.
  window->OnMouseWheel(-120);
  EXPECT_EQ(First(), 18);
  window->OnMouseWheel(120);
  EXPECT_EQ(First(), 30);
  window->OnMouseWheel(-60);
  EXPECT_EQ(First(), 24);
  // Four notches back from bar 24 would lead to -24. The start is held at 0 and the number of bars
  // stays the same.
  for (int i = 0; i < 4; ++i) window->OnMouseWheel(-120);
  EXPECT_EQ(First(), 0);
  EXPECT_EQ(Count(), 50);
  // The wheel's delta is a signed 16-bit word.
  window->OnMouseWheel(0xFF88);
  // 0xFF88 read as a signed word is -120; taken as the plain number 65416 it would scroll 6541
  // bars forward.
  EXPECT_EQ(First(), 0);
}

TEST_F(ChartWindowInputTest, CursorsFollowWhatLiesUnderThePointer) {
  const PointF a{Plot().X + 100, MidY() - 40}, b{Plot().X + 300, MidY() + 40};
  PlaceLine(main, a, b);
  const RectF valueAxis = main->GetValueAxisRect();
  const RectF timeAxis = main->GetTimeAxisRect();
  struct Case {
    const char* what;
    PointF at;
    int mode;  // pointer mode
    int cursor;
  };
  // The line's own end point must show the handle and its middle the move cursor. The same empty
  // spot of the plot is tried in both pointer modes.
  const Case cases[] = {
      {"a figure's handle", a, 0, kCursorHandle},
      {"a figure", {(a.X + b.X) / 2, (a.Y + b.Y) / 2}, 0, kCursorMove},
      {"the plot", {Plot().X + 20, Plot().Y + 10}, 0, kCursorSystemCross},
      {"the plot in pan mode", {Plot().X + 20, Plot().Y + 10}, 1, kCursorPanReady},
      {"the value axis", {valueAxis.X + 5, valueAxis.Y + valueAxis.Height / 2}, 0, kCursorMove},
      {"the time axis", {timeAxis.X + 50, timeAxis.Y + 2}, 0, kCursorMove},
  };
  for (const Case& c : cases) {
    window->SetPointerMode(c.mode);
    EXPECT_EQ(window->GetCursorId(c.at.X, c.at.Y), c.cursor) << c.what;
  }
  // Back to the normal pointer first. A drawing tool and the eraser then fix the cursor whatever
  // lies under it.
  window->SetPointerMode(0);
  window->BeginDrawing("Line");
  EXPECT_EQ(window->GetCursorId(400, MidY()), kCursorDraw);
  window->BeginErase();
  EXPECT_EQ(window->GetCursorId(400, MidY()), kCursorErase);
  window->ResetMouseState();
  // The plot with a theme without crosshair lines: the arrow.
  auto theme = qv::testing::ProbeTheme();
  theme->CrosshairStyle = 0;
  window->SetTheme(theme);
  EXPECT_EQ(window->GetCursorId(Plot().X + 20, Plot().Y + 10), kCursorSystemArrow);
}

TEST_F(ChartWindowInputTest, AltRBeginsTheRetracementAndUndoAfterItsPaneWentChangesNothing) {
  auto sub = LinePane("Sub", 0, closes);
  window->AddPanel(sub);
  EXPECT_TRUE(window->OnSysKeyDown('R'));
  ASSERT_EQ(window->GetMouseState().mode, ChartMouseState::kDrawing);
  EXPECT_EQ(window->GetMouseState().object->GetTypeKey(), "FiboRetracement");
  const RectF plot = sub->GetPlotRect();
  const float y = plot.Y + plot.Height / 2;
  window->OnLeftDown(plot.X + 100, y, kChartLeftButton);
  window->OnLeftUp(plot.X + 100, y, 0);
  window->OnMouseMove(plot.X + 200, y - 20, 0);
  window->OnLeftDown(plot.X + 200, y - 20, kChartLeftButton);
  window->OnLeftUp(plot.X + 200, y - 20, 0);
  ASSERT_EQ(window->DrawingObjects().GetPaneObjects(sub).size(), 1u);
  ASSERT_TRUE(window->CanUndo());

  // The tool is still on after the finished figure, so it is ended before its pane goes.
  window->ResetMouseState();
  window->RemovePanel(sub);
  // The shortcut reaches undo through the frame. The removed pane must not come back as an owner
  // of figures.
  EXPECT_TRUE(frame.window->OnSysKeyDown('Z'));
  EXPECT_EQ(window->DrawingObjects().CountObjects(), 0);
  EXPECT_FALSE(window->DrawingObjects().HasPane(sub));

  // Without a frame the shortcuts do nothing.
  window->SetFrameHooks(nullptr);
  EXPECT_FALSE(window->OnSysKeyDown('R'));
}

TEST_F(ChartWindowInputTest, ArrowKeysStepThePointerAndScrollAtTheEdges) {
  window->SetVisibleRange(50, 100);
  const float barWidth = Plot().Width / 100;
  window->OnMouseMove(Plot().X + 200, MidY(), 0);
  window->OnKeyDown(WXK_RIGHT, 0);
  // A step inside the plot moves only the pointer, by the bar's width cut to whole pixels; the
  // range stays.
  EXPECT_NEAR(host.pointer.X, Plot().X + 200 + static_cast<int>(barWidth), 0.01);
  EXPECT_EQ(First(), 50);
  // Two pixels from the edge, ten bars to the left go well past it: the pointer stops at the edge
  // and the rest becomes scrolling.
  window->OnMouseMove(Plot().X + 2, MidY(), 0);
  window->OnKeyDown(WXK_LEFT, kChartControl);
  EXPECT_NEAR(host.pointer.X, Plot().X, 0.01);
  EXPECT_LT(First(), 50);
  window->OnKeyDown(WXK_UP, 0);
  EXPECT_LT(Count(), 100);
  window->OnKeyDown(WXK_ESCAPE, 0);
  EXPECT_EQ(window->GetPointerMode(), 0);
}

}  // namespace
