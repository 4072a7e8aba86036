// What a chart window tells the chart frame that owns it, and what it asks
// of the window on screen that shows it. The chart window itself has no
// window: the frame's window forwards mouse, keyboard, size and paint events
// as calls, and receives the pictures and the scroll and cursor state
// through ChartWindowHost. Without a frame or a host set, the window's
// notices are dropped. Every slot is optional.
#pragma once

#include <memory>
#include <string>

#include "qv_orbisk/chart/drawing/drawing_object.h"
#include "qv_orbisk/chart/drawing/geometry.h"

class Formula;
class FormulaPanel;
class wxBitmap;
class wxWindow;

class ChartFrameHooks {
 public:
  using PanePtr = std::shared_ptr<FormulaPanel>;
  using FormulaPtr = std::shared_ptr<Formula>;
  // Drawing modes of OnDrawingModeChanged.
  enum DrawingMode : int { kPointerMode = 0, kDrawingMode = 1, kEraseMode = 2 };

  virtual ~ChartFrameHooks() = default;
  virtual void OnFormulaAdded(const PanePtr& /*pane*/, const FormulaPtr& /*formula*/) {}
  virtual void OnFormulaReplaced(const PanePtr& /*pane*/, const FormulaPtr& /*old*/,
                                 const FormulaPtr& /*replacement*/) {}
  virtual void OnFormulaRemoved(const PanePtr& /*pane*/, const FormulaPtr& /*formula*/) {}
  virtual void OnFormulaClicked(const PanePtr& /*pane*/, const FormulaPtr& /*formula*/) {}
  virtual void UpdateTaskPanels() {}
  virtual void OnDrawingObjectAdded(const DrawingObjectPtr& /*object*/, bool /*flag*/) {}
  virtual void OnDrawingObjectRemoved(const DrawingObjectPtr& /*object*/, bool /*flag*/) {}
  virtual void OnDrawingObjectSelected(const DrawingObjectPtr& /*object*/, bool /*flag*/) {}
  // Sent while an object is dragged or reshaped by the mouse.
  virtual void OnDrawingObjectChanged(const DrawingObjectPtr& /*object*/, bool /*flag*/) {}
  virtual void OnDrawingModeChanged(int /*mode*/, const std::string& /*toolKey*/) {}
  // The (time, value) under the mouse; both NaN when the mouse left.
  virtual void PublishCrosshair(const ValuePoint& /*point*/) {}
  // The default visible range of the frame's duration over that many bars;
  // false leaves the window's range as it is.
  virtual bool ComputeVisibleRange(int /*barCount*/, int& /*first*/, int& /*count*/) {
    return false;
  }
  virtual void ToggleToolbars(int /*flags*/, PointF /*point*/) {}
  virtual void ShowChartContextMenu(int /*flags*/, PointF /*point*/) {}
  virtual void BeginDrawing(const std::string& /*toolKey*/) {}
  virtual void OnErase() {}
  virtual void OnUndo() {}
  virtual void OnRedo() {}
};

// The window on screen that shows a chart window.
class ChartWindowHost {
 public:
  virtual ~ChartWindowHost() = default;
  // A paint is due (the window calls DrawChart and then draws the overlay).
  virtual void Invalidate() {}
  // Puts the finished picture (the chart with its overlay) on screen now;
  // the picture is drawn over by the next one.
  virtual void Present(const wxBitmap& /*picture*/) {}
  // The horizontal scroll bar: shown or not, range 0 .. maximum, page, position.
  virtual void SetScrollBar(bool /*shown*/, int /*maximum*/, int /*page*/, int /*position*/) {}
  // A cursor by the id ChartWindow::GetCursorId gives.
  virtual void SetCursor(int /*cursorId*/) {}
  // Moves the mouse pointer to a client point (the arrow keys' steps).
  virtual void MovePointer(PointF /*client*/) {}
  virtual void SetFocus() {}
  // The toolkit window the chart is drawn in: the parent of its pop-outs.
  // Null without one.
  virtual wxWindow* Window() { return nullptr; }
};
