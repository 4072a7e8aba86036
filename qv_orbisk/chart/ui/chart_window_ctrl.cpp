/*
 * Joins a toolkit window to a ChartWindow in both directions. Toolkit events become calls on the
 * chart, while the nested Host carries the chart's own requests (redraw, scroll bar, cursor,
 * pointer, focus) back to the window. Size changes and scroll bar toggles meet in LayoutChart,
 * which splits the client area, tells the chart its size and queues the repaint that OnPaint
 * answers. The chart is held by reference and must outlive the window, whose destructor detaches
 * the host. Printing and copying render a separate image instead of using the painted picture.
 */
#include "qv_orbisk/chart/ui/chart_window_ctrl.h"

#include <algorithm>
#include <memory>

#include <wx/cursor.h>
#include <wx/image.h>
#include <wx/dcclient.h>
#include <wx/print.h>
#include <wx/printdlg.h>
#include <wx/scrolbar.h>

#include "kit/wx/canvas.h"
#include "kit/wx/clipboard_image.h"
#include "qv_orbisk/chart/ui/chart_image_export.h"
#include "qv_orbisk/chart/window/chart_window.h"

namespace {

// The printed chart: one page, the picture scaled to the page's width with
// its aspect kept (as the chart's own RenderImage scales it).
class ChartPrintout : public wxPrintout {
 public:
  explicit ChartPrintout(ChartWindow& chart) : wxPrintout("Quorvex Orbisk"), chart_(chart) {}

  bool HasPage(int page) override { return page == 1; }
  void GetPageInfo(int* minPage, int* maxPage, int* from, int* to) override {
    *minPage = *maxPage = *from = *to = 1;
  }
  // Returning false makes the toolkit cancel the print job, so a missing DC, an invalid picture or
  // an area without width ends it here.
  bool OnPrintPage(int page) override {
    if (page != 1) return false;
    wxDC* dc = GetDC();
    if (!dc) return false;
    const wxImage picture = chart_.RenderToImage();
    if (!picture.IsOk()) return false;
    // The page less 0.4 inch on every edge, the picture scaled into it
    // keeping its proportions.
    int pageWidth = 0, pageHeight = 0, ppiX = 0, ppiY = 0;
    GetPageSizePixels(&pageWidth, &pageHeight);
    GetPPIPrinter(&ppiX, &ppiY);
    const ChartPrintArea area =
        chart_print_area(pageWidth, pageHeight, ppiX, ppiY, kChartPrintMarginInches);
    if (area.width <= 0) return false;
    int dcWidth = 0, dcHeight = 0;
    dc->GetSize(&dcWidth, &dcHeight);
    // The device may be smaller than the page (a preview): scaled alike.
    const double device = pageWidth > 0 ? static_cast<double>(dcWidth) / pageWidth : 1.0;
    // The smaller ratio makes both sides fit. A 1000x500 picture in a 4000x3000 area gives 4 and
    // 6, so 4 is used; on a device half as wide as the page that becomes 2.
    const double scale = std::min(static_cast<double>(area.width) / picture.GetWidth(),
                                  static_cast<double>(area.height) / picture.GetHeight()) *
                         device;
    dc->SetUserScale(scale, scale);
    // The origin is in device units, which the user scale does not touch, so only the
    // page-to-device ratio applies: x = 240 becomes 120 at a ratio of 0.5.
    dc->SetDeviceOrigin(static_cast<wxCoord>(area.x * device),
                        static_cast<wxCoord>(area.y * device));
    dc->DrawBitmap(wxBitmap(picture), 0, 0);
    return true;
  }

 private:
  ChartWindow& chart_;
};

}  // namespace

// The chart's way back to the window. Being nested, it can reach the control's private scroll bar,
// LayoutChart and ShowCursor.
class ChartWindowCtrl::Host : public ChartWindowHost {
 public:
  explicit Host(ChartWindowCtrl& ctrl) : ctrl_(ctrl) {}

  void Invalidate() override { ctrl_.Refresh(false); }
  // Draws at once, whereas Invalidate only queues a paint event.
  void Present(const wxBitmap& picture) override {
    if (!picture.IsOk()) return;
    wxClientDC dc(&ctrl_);
    dc.DrawBitmap(picture, 0, 0);
  }
  void SetScrollBar(bool shown, int maximum, int page, int position) override {
    wxScrollBar* bar = ctrl_.scroll_;
    if (!bar) return;
    // The maximum is the last valid position, hence the range of one more. With maximum 99 and
    // page 20 the range is 100 and the thumb's position stops at 80.
    bar->SetScrollbar(position, std::max(page, 1), maximum + 1, std::max(page, 1));
    // LayoutChart calls the chart's OnSize, so laying out only on a real change keeps a repeated
    // request from going round in circles. The bar is shown first because LayoutChart looks at its
    // visibility.
    if (bar->IsShown() != shown) {
      bar->Show(shown);
      ctrl_.LayoutChart();
    }
  }
  void SetCursor(int cursorId) override { ctrl_.ShowCursor(cursorId); }
  void MovePointer(PointF client) override {
    // Where the display refuses to move the pointer, the crosshair the chart
    // already moved is all that changes.
    ctrl_.WarpPointer(static_cast<int>(client.X), static_cast<int>(client.Y));
  }
  void SetFocus() override { ctrl_.SetFocus(); }
  wxWindow* Window() override { return &ctrl_; }

 private:
  ChartWindowCtrl& ctrl_;
};

ChartWindowCtrl::ChartWindowCtrl(wxWindow* parent, ChartWindow& chart, wxWindowID id,
                                 const wxPoint& pos, const wxSize& size)
    : chart_(chart), host_(std::make_unique<Host>(*this)) {
  // The chart paints every pixel from its back buffer: no erase, no flicker.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // Creation in two steps lets the background style be set before the native window exists.
  // wxWANTS_CHARS brings in keys such as the arrows that dialog navigation would otherwise take.
  Create(parent, id, pos, size, wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE);
  scroll_ = new wxScrollBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_HORIZONTAL);
  scroll_->Hide();
  // Attached once the scroll bar exists and before OnCreate, so requests the chart makes while
  // being created have a window to act on.
  chart_.SetHost(host_.get());

  Bind(wxEVT_PAINT, [this](wxPaintEvent&) { OnPaint(); });
  Bind(wxEVT_SIZE, [this](wxSizeEvent&) { OnSize(); });
  for (const auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MOTION, wxEVT_LEAVE_WINDOW,
                          wxEVT_RIGHT_UP, wxEVT_LEFT_DCLICK})
    Bind(type, &ChartWindowCtrl::OnMouse, this);
  Bind(wxEVT_MOUSEWHEEL, &ChartWindowCtrl::OnWheel, this);
  // The toolkit requires this handler of a window that captures the mouse. The button release may
  // never arrive after the loss, so the chart drops its mouse state here.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { chart_.ResetMouseState(); });
  Bind(wxEVT_KEY_DOWN, &ChartWindowCtrl::OnKeyDown, this);
  Bind(wxEVT_KEY_UP, &ChartWindowCtrl::OnKeyUp, this);
  Bind(wxEVT_CHAR_HOOK, &ChartWindowCtrl::OnCharHook, this);
  scroll_->Bind(wxEVT_SCROLL_LINEUP, &ChartWindowCtrl::OnScroll, this);
  scroll_->Bind(wxEVT_SCROLL_LINEDOWN, &ChartWindowCtrl::OnScroll, this);
  scroll_->Bind(wxEVT_SCROLL_PAGEUP, &ChartWindowCtrl::OnScroll, this);
  scroll_->Bind(wxEVT_SCROLL_PAGEDOWN, &ChartWindowCtrl::OnScroll, this);
  scroll_->Bind(wxEVT_SCROLL_THUMBTRACK, &ChartWindowCtrl::OnScroll, this);
  scroll_->Bind(wxEVT_SCROLL_TOP, &ChartWindowCtrl::OnScroll, this);
  scroll_->Bind(wxEVT_SCROLL_BOTTOM, &ChartWindowCtrl::OnScroll, this);

  const wxSize client = GetClientSize();
  // A window without a size yet still gives the chart at least 1x1.
  chart_.OnCreate(std::max(client.x, 1), std::max(client.y, 1));
  // Set last: until then LayoutChart sends the chart no OnSize.
  created_ = true;
}

// A window must not be destroyed while it holds the capture. The host is detached here because
// host_ is freed right after this body.
ChartWindowCtrl::~ChartWindowCtrl() {
  if (HasCapture()) ReleaseMouse();
  chart_.SetHost(nullptr);
}

bool ChartWindowCtrl::IsScrollBarShown() const { return scroll_ && scroll_->IsShown(); }

void ChartWindowCtrl::LayoutChart() {
  const wxSize client = GetClientSize();
  int chartHeight = client.y;
  if (IsScrollBarShown()) {
    const int barHeight = scroll_->GetBestSize().y;
    // A client area of 800x600 with a bar 17 high leaves the chart 800x583 and puts the bar at y =
    // 583. A window lower than the bar gives the chart height 0.
    chartHeight = std::max(client.y - barHeight, 0);
    scroll_->SetSize(0, chartHeight, client.x, barHeight);
  }
  if (created_) chart_.OnSize(client.x, chartHeight);
  Refresh(false);
}

void ChartWindowCtrl::OnSize() { LayoutChart(); }

void ChartWindowCtrl::OnPaint() {
  // Constructed even if there is nothing to draw, since it is what marks the damaged region as
  // painted.
  wxPaintDC dc(this);
  const wxBitmap picture = chart_.Paint();
  if (!picture.IsOk()) return;
  kit::Canvas canvas(dc);
  canvas.Picture(picture, 0, 0);
}

int ChartWindowCtrl::FlagsOf(const wxMouseState& state) {
  int flags = 0;
  if (state.LeftIsDown()) flags |= kChartLeftButton;
  if (state.RightIsDown()) flags |= kChartRightButton;
  if (state.ShiftDown()) flags |= kChartShift;
  if (state.ControlDown()) flags |= kChartControl;
  return flags;
}

void ChartWindowCtrl::OnMouse(wxMouseEvent& event) {
  const auto x = static_cast<float>(event.GetX());
  const auto y = static_cast<float>(event.GetY());
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_LEFT_DOWN) {
    SetFocus();
    // Capture keeps moves and the release coming when a drag leaves the window.
    if (!HasCapture()) CaptureMouse();
    // The button's own bit is forced on for a press and off for a release, whatever state the
    // event reports.
    chart_.OnLeftDown(x, y, FlagsOf(event) | kChartLeftButton);
  } else if (type == wxEVT_LEFT_UP) {
    // The release after a double click finds no capture, as the second press arrives as a double
    // click and takes none.
    if (HasCapture()) ReleaseMouse();
    chart_.OnLeftUp(x, y, FlagsOf(event) & ~kChartLeftButton);
  } else if (type == wxEVT_MOTION) {
    chart_.OnMouseMove(x, y, FlagsOf(event));
    // Asked after the move, so the cursor follows the state the move has left.
    ShowCursor(chart_.GetCursorId(x, y));
  } else if (type == wxEVT_LEAVE_WINDOW) {
    // Leaving during a captured drag does not end it.
    if (!HasCapture()) chart_.OnMouseLeave();
  } else if (type == wxEVT_RIGHT_UP) {
    chart_.OnRightUp(x, y, FlagsOf(event));
  } else if (type == wxEVT_LEFT_DCLICK) {
    chart_.OnDoubleClick(x, y, FlagsOf(event));
  }
  event.Skip();
}

void ChartWindowCtrl::OnWheel(wxMouseEvent& event) { chart_.OnMouseWheel(event.GetWheelRotation()); }

void ChartWindowCtrl::OnKeyDown(wxKeyEvent& event) {
  int flags = 0;
  if (event.ShiftDown()) flags |= kChartShift;
  if (event.ControlDown()) flags |= kChartControl;
  // A key the chart handles is not skipped, so no further processing follows.
  if (!chart_.OnKeyDown(event.GetKeyCode(), flags)) event.Skip();
}

void ChartWindowCtrl::OnKeyUp(wxKeyEvent& event) {
  int flags = 0;
  if (event.ShiftDown()) flags |= kChartShift;
  if (event.ControlDown()) flags |= kChartControl;
  if (!chart_.OnKeyUp(event.GetKeyCode(), flags)) event.Skip();
}

// Ctrl+Alt is left out, as AltGr can be reported that way while typing characters.
void ChartWindowCtrl::OnCharHook(wxKeyEvent& event) {
  // Alt shortcuts never reach the key-down handler on every platform: the
  // menu bar would take them first.
  if (event.AltDown() && !event.ControlDown() && chart_.OnSysKeyDown(event.GetKeyCode())) return;
  event.Skip();
}

void ChartWindowCtrl::OnScroll(wxScrollEvent& event) {
  const wxEventType type = event.GetEventType();
  int kind = ChartWindow::kThumbTrack;
  if (type == wxEVT_SCROLL_LINEUP)
    kind = ChartWindow::kLineLeft;
  else if (type == wxEVT_SCROLL_LINEDOWN)
    kind = ChartWindow::kLineRight;
  else if (type == wxEVT_SCROLL_PAGEUP)
    kind = ChartWindow::kPageLeft;
  else if (type == wxEVT_SCROLL_PAGEDOWN)
    kind = ChartWindow::kPageRight;
  else if (type == wxEVT_SCROLL_TOP)
    kind = ChartWindow::kLeftEnd;
  else if (type == wxEVT_SCROLL_BOTTOM)
    kind = ChartWindow::kRightEnd;
  chart_.OnScroll(kind, event.GetPosition());
}

wxCursor ChartWindowCtrl::CursorOf(int cursorId) {
  switch (cursorId) {
    case kCursorSnap:
    case kCursorDraw: return wxCursor(wxCURSOR_PENCIL);
    case kCursorResize:
    case kCursorSystemSizeNS: return wxCursor(wxCURSOR_SIZENS);
    case kCursorSystemSizeWE: return wxCursor(wxCURSOR_SIZEWE);
    case kCursorHandle: return wxCursor(wxCURSOR_HAND);
    case kCursorMove: return wxCursor(wxCURSOR_SIZING);
    case kCursorErase: return wxCursor(wxCURSOR_NO_ENTRY);
    case kCursorPan: return wxCursor(wxCURSOR_CLOSED_HAND);
    case kCursorPanReady: return wxCursor(wxCURSOR_OPEN_HAND);
    case kCursorCopy: return wxCursor(wxCURSOR_BULLSEYE);
    case kCursorSystemCross: return wxCursor(wxCURSOR_CROSS);
    default: return wxCursor(wxCURSOR_ARROW);
  }
}

void ChartWindowCtrl::ShowCursor(int cursorId) {
  // Runs on every mouse move, so an unchanged id costs nothing.
  if (cursorId == cursorId_) return;
  cursorId_ = cursorId;
  SetCursor(CursorOf(cursorId));
}

bool ChartWindowCtrl::CopyToClipboard() {
  return kit::CopyImageToClipboard(chart_.RenderToImage());
}

// The caller owns the result, which refers to the chart and must not outlive it.
wxPrintout* ChartWindowCtrl::MakePrintout() { return new ChartPrintout(chart_); }

void ChartWindowCtrl::Print() {
  wxPrinter printer;
  std::unique_ptr<wxPrintout> printout(MakePrintout());
  // The printer does not take ownership, so the printout is freed here even when the dialog is
  // cancelled.
  printer.Print(this, printout.get(), true);
}
