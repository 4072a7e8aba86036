// The chart window's input: what lies under a point, the mouse actions
// (resizing panes, drawing, moving and reshaping figures, dragging axes,
// panning, selecting a range, erasing), keys and Alt shortcuts, the wheel
// and the scroll bar, the two timers, the crosshair and the cursors.
#include <wx/defs.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "qv_orbisk/chart/drawing/drawing_tool_table.h"
#include "qv_orbisk/chart/window/chart_window.h"
#include "qv_orbisk/formula/script_formula.h"
#include "qv_orbisk/session/user_options.h"

namespace {

// Half-open on both axes: the left and top edges belong to the rectangle, the right and bottom
// ones do not. With Y 0 and Height 100, y = 100 is already outside, so two rectangles that touch
// never both claim a point.
bool inside(const RectF& r, float x, float y) {
  return r.X <= x && x < r.X + r.Width && r.Y <= y && y < r.Y + r.Height;
}

PointF minus(PointF a, PointF b) { return {a.X - b.X, a.Y - b.Y}; }

// How far (in pixels, across and down) the pointer goes with the button
// down before a press and release is a drag rather than a click.
constexpr float kDragDistance = 4;

}  // namespace

// Walks the panes from the top and stops at the first that holds the point or starts below it,
// then adds figures, pattern marks and event markers as further flags. A point below the last pane
// keeps no pane. Callers test a flag before they use the pointer it goes with: kObject for object,
// kPatternMark for patternMark. Not a pure query, since it also opens and closes the markers'
// lists.
ChartHitInfo ChartWindow::HitTest(float x, float y) {
  ChartHitInfo hit;
  for (const PanePtr& pane : panes_) {
    const PaneLayout* layout = GetPaneLayout(pane);
    if (!layout) continue;
    const RectF& r = layout->rect;
    if (inside(r, x, y)) {
      hit.flags = ChartHitInfo::kPane;
      hit.pane = pane;
      hit.local = {x, y};
      const PaneHit paneHit = pane->HitTest(x, y);
      hit.flags |= paneHit.flags;
      hit.closeBox = paneHit.closeMark;
      // The formula, output and snapping point are filled only here; GetSnappedPoint relies on
      // series staying invalid for a hit on no output.
      if (paneHit.flags & ChartHitInfo::kOutput) {
        hit.output = paneHit.output;
        hit.series = paneHit.point;
        hit.formula = pane->GetFormulaOf(paneHit.output);
      }
      break;
    }
    // A gap is reported with the pane below it, which is the one OnMouseMove takes as the lower of
    // the two it resizes. The strip above the first pane also counts as a gap, but has no upper
    // neighbour to resize.
    if (y < r.Y) {
      hit.flags = ChartHitInfo::kGap;
      hit.pane = pane;
      hit.local = {x, y};
      break;
    }
  }
  // Figures are looked for only inside a plot, so an axis or a gap under the pointer never yields
  // one.
  if (hit.flags & ChartHitInfo::kPlot) {
    if (DrawingObjectPtr object = objects_.HitTest(hit.pane, x, y)) {
      hit.flags |= ChartHitInfo::kObject;
      hit.object = std::move(object);
    }
  }
  if (patterns_->IsEnabled()) {
    if (std::shared_ptr<Formula> mark = patterns_->HitTest({x, y})) {
      hit.flags |= ChartHitInfo::kPatternMark;
      hit.patternMark = std::move(mark);
    }
  }
  // Hovering over markers opens their list; leaving them closes it.
  for (ChartEventMarkers* markers : {news_.get(), transactions_.get()}) {
    if (!markers->IsShown()) continue;
    // An empty result is passed on as well: that is how a list closes when the pointer leaves its
    // markers.
    const ChartMarkerHits found = markers->HitTest({x, y});
    if (!found.empty()) hit.flags |= ChartHitInfo::kMarker;
    markers->ShowPopOut(found, {x, y}, *theme_);
  }
  return hit;
}

// With Shift held the point jumps to the output's own point under the pointer, otherwise it is the
// pointer itself. It reads modifiers_, so a handler has to store its flags there before it asks.
PointF ChartWindow::GetSnappedPoint(const ChartHitInfo& hit) const {
  if ((modifiers_ & kChartShift) && PointsDiffer(hit.series, kInvalidScreenPoint)) return hit.series;
  return hit.local;
}

// The coordinates come back unchanged; what is really checked is that the pane still has a layout.
// Without one the result is kInvalidScreenPoint.
PointF ChartWindow::ToPaneCoordinates(const PanePtr& pane, float x, float y) const {
  // Panes share the window's coordinates (see RecalcLayout).
  return GetPaneLayout(pane) ? PointF{x, y} : kInvalidScreenPoint;
}

bool ChartWindow::InPlotOf(const ChartHitInfo& hit, const PanePtr& pane) const {
  return (hit.flags & ChartHitInfo::kPlot) && hit.pane && hit.pane == pane;
}

// Takes one hit test, clears the old selections and then acts by the current mode. From idle the
// press chooses the mode that the following moves and the release work in; while drawing it places
// one point, and while erasing it deletes the figure under it.
void ChartWindow::OnLeftDown(float x, float y, int flags) {
  modifiers_ = flags;
  if (host_) host_->SetFocus();
  const ChartHitInfo hit = HitTest(x, y);
  // Cleared for every press, so a branch below that wants its figure or output selected has to
  // select it again.
  objects_.SelectObject(nullptr);
  for (const PanePtr& pane : panes_) pane->SetSelectedOutput(nullptr);

  switch (mouse_.mode) {
    case ChartMouseState::kDrawing: {
      if (!objects_.IsVisible() || !(hit.flags & ChartHitInfo::kPlot) || !mouse_.object) break;
      DrawingObjectPtr object = mouse_.object;
      // Until its first point is placed the figure is held only by mouse_ and is not in the chart.
      // The first press fixes the pane that all its points must lie in.
      if (mouse_.pointIndex == 0) {
        mouse_.pane = hit.pane;
        objects_.AddObject(mouse_.pane, object, true);
      } else if (hit.pane != mouse_.pane) {
        break;  // the figure's next point belongs in its own pane
      }
      const PointF p = GetSnappedPoint(hit);
      const unsigned placed =
          object->MovePoint(static_cast<int>(mouse_.pointIndex), p.X, p.Y, true, provider_) ? 1 : 0;
      // The first point was refused: the figure added just above is taken out again, so no figure
      // without points stays in the chart.
      if (placed == 0 && mouse_.pointIndex == 0) {
        objects_.RemoveObject(object, true);
        break;
      }
      // pointIndex is the next point to place. For a two-point line the presses take it from 0 to
      // 1 and from 1 to 2, and OnLeftUp finishes the figure once it reaches the point count.
      mouse_.pointIndex = std::min(mouse_.pointIndex + placed,
                                   static_cast<unsigned>(object->GetPointCount()) + 1);
      // OnLeftUp measures from here whether the pointer was dragged far enough to place the next
      // point too.
      mouse_.start = hit.local;
      objects_.SelectObject(object);
      break;
    }
    case ChartMouseState::kErase:
      if ((hit.flags & ChartHitInfo::kObject) && objects_.IsVisible() && hit.object->IsVisible()) {
        DeleteSelectedDrawingObject(hit.object);
        // With the last figure gone there is nothing left to erase, so the mode ends by itself.
        if (objects_.CountObjects() == 0) ResetMouseState();
      }
      break;
    // The order of the tests is the priority where things overlap: a figure wins over a formula's
    // line beneath it, and both win over the plot, which would start a pan or a range selection.
    case ChartMouseState::kIdle: {
      const int f = hit.flags;
      if (f & ChartHitInfo::kGap) {
        mouse_.Reset();
        mouse_.mode = ChartMouseState::kResizePanes;
        mouse_.pane = hit.pane;
      } else if ((f & ChartHitInfo::kObject) && objects_.IsVisible() && hit.object->IsVisible()) {
        DrawingObjectPtr object = hit.object;
        mouse_.Reset();
        mouse_.pane = hit.pane;
        if (modifiers_ & kChartControl) {
          // A copy is dragged away; the original stays where it was.
          object = DrawingObjectPtr(hit.object->Clone());
          objects_.AddObject(hit.pane, object, true);
          // The addition is recorded at the press and no modification is begun for the copy, so
          // one undo removes it however far it was dragged.
          history_->RecordAdd(hit.pane, object);
          mouse_.mode = ChartMouseState::kMoveObject;
        } else {
          // Must come before the first movement, while the figure still has the state an undo
          // should return to.
          history_->BeginModify(hit.pane, object);
          const int handle = object->HitTestHandle(hit.local.X, hit.local.Y);
          // A negative handle means the press was on the figure's body, which moves the whole of
          // it. Otherwise the handle's number is the index of the point to move.
          if (handle < 0) {
            mouse_.mode = ChartMouseState::kMoveObject;
          } else {
            mouse_.mode = ChartMouseState::kMovePoint;
            mouse_.pointIndex = static_cast<unsigned>(handle);
          }
        }
        mouse_.object = object;
        mouse_.start = hit.local;
        // The press is snapped by the same rule as the later moves, so the distance between them
        // holds no jump from the snapping itself.
        mouse_.pressSnapped = GetSnappedPoint(hit);
        // A separate clone, because the figure itself changes during the drag and each move starts
        // again from this state.
        mouse_.moveOrigin = DrawingObjectPtr(object->Clone());
        mouse_.dragging = true;
        objects_.SelectObject(object);
      } else if (f & ChartHitInfo::kOutput) {
        if (frame_) frame_->OnFormulaClicked(hit.pane, hit.formula);
        // The press cleared the selected output of every pane above; this one is set again after
        // the frame has been told.
        hit.pane->SetSelectedOutput(hit.output);
        mouse_.Reset();
      } else if ((f & ChartHitInfo::kCloseBox) && hit.pane->IsCloseable()) {
        RemovePanel(hit.pane);
      } else if (f & (ChartHitInfo::kTimeAxis | ChartHitInfo::kValueAxis)) {
        // The pane notes where the drag starts; the DragScale calls in OnMouseMove continue from
        // it.
        hit.pane->BeginDrag(hit.local.X, hit.local.Y);
        mouse_.Reset();
        mouse_.mode = (f & ChartHitInfo::kTimeAxis) ? ChartMouseState::kDragTimeAxis
                                                    : ChartMouseState::kDragValueAxis;
        mouse_.pane = hit.pane;
        mouse_.dragging = true;
      } else if (f & ChartHitInfo::kPatternMark) {
        ShowConfigurationDialog(ChartHitInfo::kPatternMark, hit.patternMark->GetFullName());
      } else if (f & ChartHitInfo::kPlot) {
        mouse_.Reset();
        mouse_.pane = hit.pane;
        mouse_.dragging = true;
        // Pointer mode 1 pans the chart, any other mode marks a range that the release zooms to.
        if (pointerMode_ == 1) {
          mouse_.mode = ChartMouseState::kPan;
          hit.pane->BeginDrag(hit.local.X, hit.local.Y);
        } else {
          mouse_.mode = ChartMouseState::kSelectRange;
          mouse_.start = hit.local;
        }
      } else {
        mouse_.Reset();
      }
      break;
    }
    default: break;
  }
  RepaintNow();
}

// Continues what OnLeftDown began, or follows the pointer for previews and highlights. Cases that
// break go on to publish the crosshair and repaint; resizing, panning and dragging an axis return
// before that.
void ChartWindow::OnMouseMove(float x, float y, int flags) {
  modifiers_ = flags;
  pointerInside_ = true;
  // A repeated event at the same place does nothing, so a linked chart's crosshair survives while
  // the pointer rests.
  if (!PointsDiffer({x, y}, lastMouse_)) return;
  lastMouse_ = {x, y};
  crosshair_ = kInvalidScreenPoint;
  // The window does not capture the mouse: a release outside the window
  // shows as a move without the button.
  if (mouse_.dragging && !(flags & kChartLeftButton)) {
    OnLeftUp(x, y, flags);
    return;
  }
  switch (mouse_.mode) {
    case ChartMouseState::kResizePanes: {
      const int i = IndexOfPane(mouse_.pane);
      // Covers a pane that is no longer in the window and the topmost pane, which has nothing
      // above it to trade height with.
      if (i <= 0) return;
      PaneLayout& upper = layouts_[panes_[static_cast<std::size_t>(i - 1)]];
      PaneLayout& lower = layouts_[panes_[static_cast<std::size_t>(i)]];
      // The gap is kept centred on the pointer: a and b are the heights the two panes would have
      // if half the gap lay on either side of y.
      const float g = kPaneGap / 2;
      const float a = y - upper.rect.Y - g;
      const float b = lower.rect.Y + lower.rect.Height - y - g;
      const float s = upper.share + lower.share;
      // The two shares keep their sum, so the other panes are not affected. With a sum of 2, a =
      // 100 and b = 300 give the upper pane 0.5 and the lower 1.5.
      float share = a + b > 0 ? s * a / (a + b) : upper.share;
      // A pointer above the upper pane makes a negative, and the clamp turns that into the
      // minimum. The inner max keeps the upper bound from falling below the lower one, which
      // std::clamp requires, when both shares together are under twice the minimum.
      share = std::clamp(share, kMinimumShare, std::max(kMinimumShare, s - kMinimumShare));
      upper.share = share;
      lower.share = s - share;
      RecalcLayout();
      return;
    }
    case ChartMouseState::kDrawing: {
      const ChartHitInfo hit = HitTest(x, y);
      // Previews the next point in the figure's own pane. At index 0 there is nothing to preview,
      // as the figure is not in the chart yet.
      if (mouse_.object && InPlotOf(hit, mouse_.pane) && mouse_.pointIndex != 0) {
        const PointF p = GetSnappedPoint(hit);
        mouse_.object->MovePoint(static_cast<int>(mouse_.pointIndex), p.X, p.Y, true, provider_);
      }
      break;
    }
    case ChartMouseState::kMoveObject:
    case ChartMouseState::kMovePoint: {
      const ChartHitInfo hit = HitTest(x, y);
      // Outside the plot of its own pane the figure stays where the last valid move left it.
      if (!mouse_.object || !InPlotOf(hit, mouse_.pane)) break;
      const PointF p = GetSnappedPoint(hit);
      if (mouse_.mode == ChartMouseState::kMoveObject) {
        // By the drag since the press, from the state at the press: figures
        // that move by whole bars would lose each step's part below half a
        // bar if moved step by step.
        if (mouse_.moveOrigin) mouse_.object->CopyFrom(*mouse_.moveOrigin);
        // The whole distance since the press, not since the last move. With bars 8 pixels wide,
        // ten moves of one pixel reach MoveBy as 1, 2 and so on up to 10, enough for a bar, where
        // ten separate single pixels would each round to nothing.
        const PointF d = minus(p, mouse_.pressSnapped);
        mouse_.object->MoveBy(d.X, d.Y, provider_);
        mouse_.start = p;
      } else {
        mouse_.object->MovePoint(static_cast<int>(mouse_.pointIndex), p.X, p.Y, false, provider_);
      }
      // Done at every move because the release only resets the mouse state: the undo record has to
      // be complete after each step.
      history_->EndModify(mouse_.pane, mouse_.object);
      if (frame_) frame_->OnDrawingObjectChanged(mouse_.object, true);
      break;
    }
    case ChartMouseState::kDragTimeAxis:
    case ChartMouseState::kDragValueAxis:
    case ChartMouseState::kPan: {
      const PointF p = ToPaneCoordinates(mouse_.pane, x, y);
      const int kind = mouse_.mode == ChartMouseState::kDragTimeAxis    ? PaneGeometry::kDragTimeAxis
                       : mouse_.mode == ChartMouseState::kDragValueAxis ? PaneGeometry::kDragValueAxis
                                                                        : PaneGeometry::kDragPlot;
      // Only the dragged pane has changed after this. For the time axis and a pan its bar range is
      // then handed to SetVisibleRange for the whole window; a value axis concerns its own pane
      // alone.
      mouse_.pane->DragScale(p.X, p.Y, kind);
      Invalidate();
      if (mouse_.mode != ChartMouseState::kDragValueAxis)
        SetVisibleRange(mouse_.pane->GetFirstBar(), mouse_.pane->GetBarShown());
      return;
    }
    case ChartMouseState::kSelectRange: {
      const PointF p = ToPaneCoordinates(mouse_.pane, x, y);
      // Sorted, so a drag to the left is marked as well, although the release treats the two
      // directions differently.
      const float lo = std::min(mouse_.start.X, p.X), hi = std::max(mouse_.start.X, p.X);
      const int i1 = mouse_.pane->XToIndex(lo), i2 = mouse_.pane->XToIndex(hi);
      SetSelectionRange(i1, i2 - i1);
      break;
    }
    case ChartMouseState::kErase: {
      const ChartHitInfo hit = HitTest(x, y);
      if ((hit.flags & ChartHitInfo::kObject) && objects_.IsVisible() && hit.object->IsVisible()) {
        // The figure under the eraser is shown as selected. Reset also clears the mode, so kErase
        // has to be set again right after it.
        mouse_.Reset();
        mouse_.mode = ChartMouseState::kErase;
        mouse_.pane = hit.pane;
        mouse_.object = hit.object;
        if (objects_.GetSelectedObject() != hit.object) objects_.SelectObject(hit.object);
      } else if (objects_.GetSelectedObject()) {
        objects_.SelectObject(nullptr);
      }
      break;
    }
    case ChartMouseState::kIdle: {
      // With the option off no hit test is made here, so idle moves do not open the markers' lists
      // either.
      if (!OptionManagerImpl::instance().IsEnableIndicatorHighlight()) break;
      const ChartHitInfo hit = HitTest(x, y);
      bool changed = false;
      if (hit.pane && (hit.flags & ChartHitInfo::kPane)) {
        // Null when the pointer is on no output, which takes the pane's highlight away.
        const auto output = (hit.flags & ChartHitInfo::kOutput) ? hit.output : nullptr;
        changed = hit.pane->GetHighlightedOutput() != output;
        hit.pane->SetHighlightedOutput(output);
      }
      // The pointer went to another pane or off the panes: the pane it left would otherwise keep
      // its highlight.
      if (highlightedPane_ && highlightedPane_ != hit.pane && highlightedPane_->GetHighlightedOutput()) {
        highlightedPane_->SetHighlightedOutput(nullptr);
        changed = true;
      }
      highlightedPane_ = hit.pane;
      // The highlight is part of the chart layers: the next paint shows it.
      if (changed) Invalidate();
      break;
    }
    default: break;
  }
  PublishCrosshair();
  RepaintNow();
}

// Only takes note. The next tick of the crosshair timer forgets the position and tells the linked
// charts.
void ChartWindow::OnMouseLeave() { pointerInside_ = false; }

// Finishes the action of the current mode. Moved figures, axes and panes were already updated by
// the moves, so for them only the state is reset; drawing and range selection do their real work
// here. OnMouseMove also calls it for a release it never saw.
void ChartWindow::OnLeftUp(float x, float y, int flags) {
  modifiers_ = flags;
  switch (mouse_.mode) {
    case ChartMouseState::kDrawing:
      if (mouse_.object && mouse_.pointIndex != 0 &&
          static_cast<int>(mouse_.pointIndex) < mouse_.object->GetPointCount()) {
        // A drag from the point placed: the release places the next one
        // where the figure's preview already shows it.
        const ChartHitInfo hit = HitTest(x, y);
        const PointF d = minus(hit.local, mouse_.start);
        // The distance is the sum of both directions and must exceed 4: 3 across and 1 down is
        // still a click, 3 across and 2 down is a drag.
        if (InPlotOf(hit, mouse_.pane) && std::fabs(d.X) + std::fabs(d.Y) > kDragDistance) {
          const PointF p = GetSnappedPoint(hit);
          if (mouse_.object->MovePoint(static_cast<int>(mouse_.pointIndex), p.X, p.Y, true,
                                       provider_))
            ++mouse_.pointIndex;
          mouse_.start = hit.local;
        }
      }
      // The figure has all its points. Only now is it recorded, so one given up halfway leaves
      // nothing to undo.
      if (mouse_.object &&
          mouse_.object->GetPointCount() <= static_cast<int>(mouse_.pointIndex)) {
        history_->RecordAdd(mouse_.pane, mouse_.object);
        // Copied first, because Reset lets go of the figure the key is read from.
        const std::string key = mouse_.object->GetTypeKey();
        mouse_.Reset();
        // The tool stays on for the next figure.
        BeginDrawing(key);
      }
      break;
    case ChartMouseState::kSelectRange: {
      SetSelectionRange(0, 0);
      // Pane and start are copied out before Reset clears them; the zoom below then runs with the
      // mouse already idle.
      const PanePtr pane = mouse_.pane;
      const PointF p = ToPaneCoordinates(pane, x, y);
      const PointF start = mouse_.start;
      mouse_.Reset();
      // A drag to the right of more than 15 pixels shows the bars from start to end, both
      // included: bars 10 to 19 make 10. The same drag to the left calls Zoom(0), which shows
      // everything.
      if (pane && std::fabs(start.X - p.X) > 15) {
        if (p.X > start.X) {
          const int i1 = pane->XToIndex(start.X), i2 = pane->XToIndex(p.X);
          SetVisibleRange(i1, i2 - i1 + 1);
        } else {
          Zoom(0);
        }
      }
      break;
    }
    case ChartMouseState::kResizePanes:
    case ChartMouseState::kMoveObject:
    case ChartMouseState::kMovePoint:
    case ChartMouseState::kDragTimeAxis:
    case ChartMouseState::kDragValueAxis:
    case ChartMouseState::kPan: mouse_.Reset(); break;
    default: break;
  }
  Invalidate();
}

// Steps back by one: from pan mode to the normal pointer, from a figure to its previous point,
// from a tool without points to idle. The context menu opens only when there is nothing to step
// back from.
void ChartWindow::OnRightUp(float x, float y, int flags) {
  modifiers_ = flags;
  switch (mouse_.mode) {
    case ChartMouseState::kIdle:
      if (pointerMode_ == 1)
        SetPointerMode(0);
      else if (frame_)
        frame_->ShowChartContextMenu(flags, {x, y});
      break;
    case ChartMouseState::kDrawing: {
      if (mouse_.pointIndex == 0) {
        ResetMouseState();
        break;
      }
      if (!objects_.IsVisible() || !mouse_.object) break;
      // Takes back the point being placed and the last point placed; the
      // figure leaves the chart with its first point. The tool stays on.
      DrawingObjectPtr object = mouse_.object;
      // The index equals the point count between the press that places the last point and its
      // release; there is then no previewed point to clear.
      if (static_cast<int>(mouse_.pointIndex) < object->GetPointCount())
        object->SetValuePoint(static_cast<int>(mouse_.pointIndex), kUnsetValuePoint);
      // With two of three points placed the index is 2: point 2 is cleared as the preview, then
      // point 1, and the index stays at 1. The next click clears points 1 and 0 and takes the
      // figure out.
      --mouse_.pointIndex;
      object->SetValuePoint(static_cast<int>(mouse_.pointIndex), kUnsetValuePoint);
      if (mouse_.pointIndex == 0) objects_.RemoveObject(object, true);
      RepaintNow();
      break;
    }
    case ChartMouseState::kErase: ResetMouseState(); break;
    default: break;
  }
}

void ChartWindow::OnDoubleClick(float x, float y, int flags) {
  if (frame_) frame_->ToggleToolbars(flags, {x, y});
}

// Returns true for the keys it uses, even when they change nothing, such as Delete without a
// selection.
bool ChartWindow::OnKeyDown(int keyCode, int flags) {
  modifiers_ = flags;
  const bool ctrl = flags & kChartControl;
  switch (keyCode) {
    case WXK_ESCAPE:
      ResetMouseState();
      SetPointerMode(0);
      return true;
    case WXK_SPACE:
      // Space pans for as long as it is held, and OnKeyUp switches back. Repeated key-down events
      // find pointer mode 1 and do nothing.
      if (mouse_.mode == ChartMouseState::kIdle && pointerMode_ == 0) {
        SetPointerMode(1);
        if (host_) host_->SetCursor(GetCursorId(lastMouse_.X, lastMouse_.Y));
      }
      return true;
    case WXK_SHIFT:
    case WXK_CONTROL:
      // The key's own bit is set here, whether or not the flags already hold it, because
      // GetCursorId reads modifiers_ just below.
      modifiers_ |= keyCode == WXK_SHIFT ? kChartShift : kChartControl;
      if (host_) host_->SetCursor(GetCursorId(lastMouse_.X, lastMouse_.Y));
      return true;
    case WXK_LEFT: ArrowStep(ctrl ? -10 : -1); return true;
    case WXK_RIGHT: ArrowStep(ctrl ? 10 : 1); return true;
    case WXK_UP:
    case WXK_NUMPAD_ADD:
    case '=':
    // The factor scales the number of bars shown: 0.8 shows fewer and so zooms in, 1.5 below shows
    // more.
    case '+': Zoom(0.8); return true;
    case WXK_DOWN:
    case WXK_NUMPAD_SUBTRACT:
    case '-':
    case '_': Zoom(1.5); return true;
    case WXK_DELETE:
      if (const DrawingObjectPtr selected = objects_.GetSelectedObject()) {
        DeleteSelectedDrawingObject(selected);
        if (objects_.CountObjects() == 0) ResetMouseState();
      }
      return true;
    default: return false;
  }
}

bool ChartWindow::OnKeyUp(int keyCode, int flags) {
  modifiers_ = flags;
  switch (keyCode) {
    case WXK_SPACE:
      if (mouse_.mode == ChartMouseState::kIdle && pointerMode_ == 1) {
        SetPointerMode(0);
        if (host_) host_->SetCursor(GetCursorId(lastMouse_.X, lastMouse_.Y));
      }
      return true;
    case WXK_SHIFT:
    case WXK_CONTROL:
      modifiers_ &= keyCode == WXK_SHIFT ? ~kChartShift : ~kChartControl;
      if (host_) host_->SetCursor(GetCursorId(lastMouse_.X, lastMouse_.Y));
      return true;
    default: return false;
  }
}

// Drawing tools are started through the frame by command number, and erase, undo and redo go to
// the frame too; without a frame no shortcut is taken.
bool ChartWindow::OnSysKeyDown(int keyCode) {
  if (!frame_) return false;
  int command = 0;
  switch (keyCode) {
    case 'A': command = 13002; break;
    case 'M': command = 13003; break;
    case 'N': command = 13007; break;
    case 'R': command = 13010; break;
    case 'P': command = 13011; break;
    case 'S': command = 13025; break;
    case 'C': command = 13032; break;
    case 'D': command = 13033; break;
    case 'B': frame_->OnErase(); return true;
    case 'X': frame_->OnRedo(); return true;
    case 'Z': frame_->OnUndo(); return true;
    default: return false;
  }
  frame_->BeginDrawing(drawing_tool_key(command));
  return true;
}

// Moves the pointer by whole bars and, once it would pass the plot's edge, holds it there and
// scrolls by the rest. With a plot from 0 to 800, 100 bars and the pointer at 20, ten bars left
// lead to -60: the pointer stops at 0 and the range moves back int(-7.5) - 1 = -8 bars.
void ChartWindow::ArrowStep(int bars) {
  if (panes_.empty() || barCount_ <= 0) return;
  const RectF plot = panes_.front()->GetPlotRect();
  const float x0 = plot.X, right = plot.X + plot.Width;
  if (lastMouse_.X < x0 || lastMouse_.X > right) return;
  const float barWidth = plot.Width / static_cast<float>(barCount_);
  // Written as a negation so that a NaN width is turned away along with zero and negative ones.
  if (!(barWidth > 0)) return;
  float x = lastMouse_.X + static_cast<float>(static_cast<int>(static_cast<float>(bars) * barWidth));
  int shift = 0;
  if (x < x0) {
    // The division cuts toward zero, so the extra bar makes sure that even a step just past the
    // edge scrolls by one.
    shift = static_cast<int>((x - x0) / barWidth) - 1;
    x = x0;
  } else if (x > right) {
    shift = static_cast<int>((x - right) / barWidth) + 1;
    x = right;
  }
  // Stored before the pointer is moved, so a mouse move reported back for the same point is
  // ignored by OnMouseMove.
  lastMouse_.X = x;
  if (host_) host_->MovePointer(lastMouse_);
  if (shift == 0)
    RepaintNow();
  else
    SetVisibleRange(firstBar_ + shift, barCount_);
}

void ChartWindow::OnMouseWheel(int delta) {
  // A notch of 120 moves 12 bars; forward moves to later bars.
  const int notch = static_cast<std::int16_t>(delta) / 10;
  // The cast above turns 0xFF88 into -120, which is 12 bars back. SetVisibleRange is left to deal
  // with a start before the first bar.
  SetVisibleRange(firstBar_ + notch, barCount_);
}

void ChartWindow::OnScroll(int kind, int trackPosition) {
  int position = firstBar_;
  switch (kind) {
    case kLineLeft: position -= 1; break;
    case kLineRight: position += 1; break;
    case kPageLeft: position -= barCount_; break;
    case kPageRight: position += barCount_; break;
    case kThumbTrack: position = trackPosition; break;
    case kLeftEnd: position = 0; break;
    // The last full page: with an extent of 300 and 50 bars shown it starts at 250.
    case kRightEnd: position = scrollExtent_ - barCount_; break;
    default: return;
  }
  SetVisibleRange(position, barCount_);
}

void ChartWindow::OnTimer(int timerId) {
  if (timerId == kCrosshairTimer) {
    // The position {0, 0} stands for no pointer. It is set below once the mouse has left, so the
    // linked charts are told once and later ticks stop here.
    if (!PointsDiffer(lastMouse_, {0, 0})) return;
    if (!pointerInside_) {
      // The mouse left the chart: linked charts drop its crosshair.
      lastMouse_ = {0, 0};
      PublishCrosshair();
    } else {
      crosshair_ = kInvalidScreenPoint;
    }
    Invalidate();
  } else if (timerId == kStatisticTimer) {
    // A pop-out whose window could not be made yet (a chart loaded before
    // its window exists) makes it at a tick.
    if (statistics_->IsWindow() || statistics_->GetMode() != 0)
      statistics_->OnTimer(panes_, lastMouse_,
                           {0, 0, static_cast<float>(clientWidth_), static_cast<float>(clientHeight_)});
  }
}

// Sends the pointer as time and value rather than pixels, since a linked chart has its own scale.
// Without a position or panes the point goes out as constructed, which tells the others to drop
// their crosshair.
void ChartWindow::PublishCrosshair() {
  if (!OptionManagerImpl::instance().IsEnableSyncCrosshair() || !frame_) return;
  ValuePoint point;
  if (PointsDiffer(lastMouse_, {0, 0}) && !panes_.empty()) {
    const PanePtr& first = panes_.front();
    float y = lastMouse_.Y;
    // Over another pane the time still follows x, but y is replaced by the first pane's top edge,
    // as its value scale does not reach there.
    if (const PaneLayout* layout = GetPaneLayout(first); layout && !inside(layout->rect, lastMouse_.X, y))
      y = layout->rect.Y;
    point = first->PointToData(lastMouse_.X, y);
  }
  frame_->PublishCrosshair(point);
}

// The receiving side of PublishCrosshair: a NaN time removes the crosshair, other points are
// placed by the first pane's scales. A point equal to this window's own pointer is not taken.
void ChartWindow::MoveCrosshairTo(double time, double value) {
  if (std::isnan(time)) {
    crosshair_ = kInvalidScreenPoint;
  } else if (!panes_.empty()) {
    const PointF p = panes_.front()->DataToPoint(time, value);
    if (PointsDiffer(p, lastMouse_)) crosshair_ = p;
  }
  RepaintNow();
}

// Drawing, erasing, panning and resizing decide the cursor by mode alone; for the other modes it
// depends on what is under the point. It calls HitTest, so it can also open or close the markers'
// lists.
int ChartWindow::GetCursorId(float x, float y) {
  const bool shift = modifiers_ & kChartShift;
  switch (mouse_.mode) {
    case ChartMouseState::kResizePanes: return kCursorResize;
    case ChartMouseState::kDrawing: {
      if (shift && PointsDiffer(HitTest(x, y).series, kInvalidScreenPoint)) return kCursorSnap;
      return kCursorDraw;
    }
    case ChartMouseState::kDragTimeAxis: return kCursorSystemSizeWE;
    case ChartMouseState::kDragValueAxis: return kCursorSystemSizeNS;
    case ChartMouseState::kPan: return kCursorPan;
    case ChartMouseState::kErase: return kCursorErase;
    default: break;
  }
  const ChartHitInfo hit = HitTest(x, y);
  const bool snaps = shift && PointsDiffer(hit.series, kInvalidScreenPoint);
  const bool shown = objects_.IsVisible();
  if (hit.flags & ChartHitInfo::kGap) return kCursorResize;
  if (hit.flags & ChartHitInfo::kPlot) {
    // Outside its own pane a dragged figure does not follow the pointer, so the moving cursor is
    // not shown there either.
    if (mouse_.mode == ChartMouseState::kMoveObject && hit.pane == mouse_.pane && shown)
      return snaps ? kCursorSnap : kCursorMove;
    if (mouse_.mode == ChartMouseState::kMovePoint && hit.pane == mouse_.pane && shown)
      return snaps ? kCursorSnap : kCursorHandle;
    if ((hit.flags & ChartHitInfo::kObject) && shown) {
      if (modifiers_ & kChartControl) return kCursorCopy;
      return hit.object->HitTestHandle(hit.local.X, hit.local.Y) >= 0 ? kCursorHandle : kCursorMove;
    }
    if (hit.flags & ChartHitInfo::kOutput)
      return theme_->CrosshairStyle != 0 ? kCursorMove : kCursorSystemArrow;
    if (hit.flags & (ChartHitInfo::kPatternMark | ChartHitInfo::kMarker)) return kCursorMove;
    if (pointerMode_ == 1) return kCursorPanReady;
    return theme_->CrosshairStyle != 0 ? kCursorSystemCross : kCursorSystemArrow;
  }
  if (hit.flags & (ChartHitInfo::kTimeAxis | ChartHitInfo::kValueAxis)) return kCursorMove;
  return kCursorSystemArrow;
}
