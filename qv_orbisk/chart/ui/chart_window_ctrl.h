// The chart window on screen: a toolkit window that forwards mouse, wheel,
// keys (Alt shortcuts through the char hook), its scroll bar and its size to
// the headless ChartWindow, paints the window's pictures without erasing,
// shows its cursors and moves the pointer for the arrow keys' steps. It also
// puts the chart on the clipboard and prints it.
#pragma once

#include <memory>

#include <wx/window.h>

#include "qv_orbisk/chart/window/chart_frame_hooks.h"

class ChartWindow;
class wxCursor;
class wxImage;
class wxPrintout;
class wxScrollBar;

class ChartWindowCtrl : public wxWindow {
 public:
  ChartWindowCtrl(wxWindow* parent, ChartWindow& chart, wxWindowID id = wxID_ANY,
                  const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
  ~ChartWindowCtrl() override;

  ChartWindow& Chart() { return chart_; }
  // The cursor id the window shows now.
  int GetShownCursorId() const { return cursorId_; }
  // The cursor of a chart cursor id (the chart's own and the system's).
  static wxCursor CursorOf(int cursorId);
  // Whether the scroll bar is shown; the chart gets the client area above it.
  bool IsScrollBarShown() const;
  wxScrollBar* ScrollBar() const { return scroll_; }

  // A bitmap of the chart with its caption strip on the clipboard: false when
  // the clipboard could not be opened or there is nothing to copy.
  bool CopyToClipboard();
  // The chart as one printed page, scaled to the page's width.
  wxPrintout* MakePrintout();
  // The print dialog, then the printout on the chosen printer.
  void Print();

 private:
  class Host;

  void OnPaint();
  void OnSize();
  void OnMouse(wxMouseEvent& event);
  void OnWheel(wxMouseEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnKeyUp(wxKeyEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void OnScroll(wxScrollEvent& event);
  void LayoutChart();
  void ShowCursor(int cursorId);
  static int FlagsOf(const wxMouseState& state);

  ChartWindow& chart_;
  std::unique_ptr<Host> host_;
  wxScrollBar* scroll_ = nullptr;
  int cursorId_ = 0;
  bool created_ = false;
};
