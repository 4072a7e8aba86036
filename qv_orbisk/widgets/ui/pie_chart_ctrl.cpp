/*
 * Draws a pie from a list of slices and lets a horizontal mouse drag turn it. Adding a slice,
 * clearing or setting the title changes stored state and asks for a repaint. Render then walks the
 * slices in the order added, each starting at the angle where the one before ended, beginning at
 * the rotation angle. The paint event and the image export share that one drawing routine. The
 * pie's square comes from the client size and the title's height, so it is worked out again when
 * either changes. A handler registered once lets dialog layouts create the control.
 */
#include "qv_orbisk/widgets/ui/pie_chart_ctrl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <wx/dcbuffer.h>
#include <wx/xml/xml.h>
#include <wx/xrc/xmlres.h>

#include "kit/wx/canvas.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/common/theme_color_table.h"
#include "qv_orbisk/common/ui/theme_colors.h"
#include "qv_orbisk/widgets/ui/analytic_chart.h"

namespace {

// The pie slice as a polygon: the centre, then points along the arc from
// start to end clockwise, one at least every two degrees.
std::vector<wxPoint> SlicePolygon(const widget::ChartRect& pie, double start, double sweep) {
  // Angles are in degrees with 0 at the top: x takes the sine and y subtracts the cosine because y
  // grows downwards. A sweep of 90 gives 45 steps, so 46 arc points and the centre; a sweep of 1
  // still gets 2 steps.
  std::vector<wxPoint> points;
  const double cx = (pie.left + pie.right) * 0.5, cy = (pie.top + pie.bottom) * 0.5;
  const double r = pie.height() * 0.5;
  points.emplace_back(static_cast<int>(cx + 0.5), static_cast<int>(cy + 0.5));
  const int steps = std::max(2, static_cast<int>(std::ceil(sweep / 2)));
  for (int i = 0; i <= steps; ++i) {
    const double a = (start + sweep * i / steps) * 3.1415926535 / 180;
    points.emplace_back(static_cast<int>(cx + std::sin(a) * r + 0.5),
                        static_cast<int>(cy - std::cos(a) * r + 0.5));
  }
  return points;
}

}  // namespace

CPieChartCtrl::CPieChartCtrl()
    : title_font_(widget::ChartFont(15)), label_font_(widget::ChartFont(13)) {}

CPieChartCtrl::~CPieChartCtrl() { slices_.clear(); }

bool CPieChartCtrl::Create(long style, const wxRect& rect, wxWindow* parent, wxWindowID id) {
  if (!wxWindow::Create(parent, id, rect.GetPosition(), rect.GetSize(), style, "Pie Chart"))
    return false;
  // The buffered paint context used in OnPaint requires this background style on the window.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CPieChartCtrl::OnPaint, this);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    LayoutPie();
    Refresh(true);
    event.Skip();
  });
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { PressAt(e.GetPosition()); });
  Bind(wxEVT_MOTION, [this](wxMouseEvent& e) { DragTo(e.GetPosition()); });
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { Release(); });
  // The capture is already gone when this arrives, so just the drag state is reset and nothing is
  // released.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { rotating_ = false; });
  return true;
}

bool CPieChartCtrl::AddSlice(std::uint32_t fill, std::uint32_t text, double sweep,
                             const std::string& label) {
  slices_.push_back({fill, text, sweep, label});
  // Slices may be added before the window is created: they are stored, and the first paint shows
  // them.
  if (GetHandle()) Refresh(false);
  return true;
}

void CPieChartCtrl::Clear() {
  // Swapping with an empty vector gives up the storage as well, which clear() alone would keep.
  // Title and rotation stay.
  std::vector<PieSlice>().swap(slices_);
  if (GetHandle()) Refresh(false);
}

void CPieChartCtrl::SetTitle(const std::string& text) {
  title_ = text;
  LayoutPie();
  if (GetHandle()) Refresh(false);
}

void CPieChartCtrl::LayoutPie() {
  const wxSize size = GetClientSize();
  int title_height = 0;
  if (!title_.empty()) {
    // The title must be measured outside any paint, so a one-pixel image lends its canvas. Without
    // a title the height stays 0.
    kit::OffscreenImage probe(wxSize(1, 1), *wxWHITE);
    probe.Draw([&](kit::Canvas& canvas) {
      canvas.SetFont(title_font_, *wxBLACK);
      title_height = canvas.TextExtent(title_).y;
    });
  }
  pie_ = widget::pie_rect({0, 0, size.x, size.y}, title_height);
}

void CPieChartCtrl::Render(kit::Canvas& canvas) {
  // Covers a render that comes before any layout has given the pie a size.
  if (pie_.width() <= 0) LayoutPie();
  const wxSize size = GetClientSize();
  canvas.FillRect(wxRect(size), colorref_to_colour(get_theme_color(19)));
  canvas.SetNoPen();
  canvas.SetAntialias(true);
  // Sweeps are used as given, not scaled to a full circle: slices of 90 and 180 leave a gap of 90
  // degrees.
  double start = rotation_;
  widget::PiePoint p0 = widget::point_on_circle(pie_, start, false);
  int k = 0;
  for (const PieSlice& slice : slices_) {
    const double end = start + slice.sweep;
    const widget::PiePoint p1 = widget::point_on_circle(pie_, end, false);
    canvas.SetBrush(colorref_to_colour(slice.fill));
    // Equal end points mean either a full circle or a slice too thin to see. The full circle is
    // drawn as an ellipse, the thin one is left out, though its label still gets a legend line.
    if (p1 == p0) {
      if (is_zero(slice.sweep - 360))
        canvas.Ellipse(wxRect(pie_.left, pie_.top, pie_.width(), pie_.height()));
    } else if (slice.sweep > 0) {
      canvas.Polygon(SlicePolygon(pie_, start, slice.sweep));
    }
    canvas.SetFont(label_font_, colorref_to_colour(get_theme_color(kThemeColorText)));
    if (!slice.label.empty()) {
      const wxSize e = canvas.TextExtent(slice.label);
      const int h = e.y;
      const int top = widget::pie_legend_top(k, h);
      // The legend is aligned to the right. With a client width of 300, a text height of 16 and a
      // text width of 50, the square starts at 283 and the text at 230, ending 3 pixels before the
      // square.
      canvas.FillRect(wxRect(size.x - h - 1, top, h, h), colorref_to_colour(slice.fill));
      canvas.Text(slice.label, size.x - h - 1 - 3 - e.x, top);
      // Counts labelled slices alone, so one without a label leaves no hole in the legend.
      ++k;
    }
    if (widget::pie_shows_percentage(pie_.width(), slice.sweep)) {
      char text[32];
      // The share is of the full circle, not of the slices' sum: a sweep of 90 reads 25.0%.
      std::snprintf(text, sizeof text, "%.1f%%", slice.sweep * 100 / 360);
      canvas.SetFont(label_font_, colorref_to_colour(slice.text));
      const wxSize e = canvas.TextExtent(text);
      const widget::PiePoint c = widget::point_on_circle(pie_, end - slice.sweep / 2, true);
      canvas.Text(text, c.x - e.x / 2, c.y - e.y / 2);
    }
    start = end;
    p0 = p1;
  }
  canvas.SetAntialias(false);
  if (!title_.empty()) {
    canvas.SetFont(title_font_, colorref_to_colour(get_theme_color(kThemeColorText)));
    canvas.Text(title_, 1, 1);
  }
}

wxImage CPieChartCtrl::RenderImage() {
  const wxSize size = GetClientSize();
  // At least one pixel each way, since a bitmap cannot have an empty size.
  kit::OffscreenImage image(wxSize(std::max(size.x, 1), std::max(size.y, 1)), *wxWHITE);
  image.Draw([this](kit::Canvas& canvas) { Render(canvas); });
  return image.Image();
}

void CPieChartCtrl::PressAt(wxPoint p) {
  if (IsShownOnScreen() && !HasCapture()) CaptureMouse();
  rotating_ = true;
  last_ = p;
}

void CPieChartCtrl::DragTo(wxPoint p) {
  if (!rotating_) return;
  // One pixel sideways is one degree, and vertical movement is ignored: from x 100 to 130 turns
  // the pie by 30. Moving last_ along makes each event add its own distance.
  rotation_ = widget::fold_angle(rotation_ + (p.x - last_.x));
  last_ = p;
  // Title and legend do not depend on the rotation, so the pie's square is all that needs
  // painting.
  if (GetHandle()) RefreshRect(wxRect(pie_.left, pie_.top, pie_.width(), pie_.height()), false);
}

void CPieChartCtrl::Release() {
  if (GetHandle() && HasCapture()) ReleaseMouse();
  rotating_ = false;
}

void CPieChartCtrl::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  kit::Canvas canvas(dc);
  Render(canvas);
}

namespace {

// Creates the control in two steps, the object first and its window second, then applies the
// layout's common window attributes.
class PieChartXmlHandler : public wxXmlResourceHandler {
 public:
  wxObject* DoCreateResource() override {
    auto* pie = new CPieChartCtrl();
    pie->Create(GetStyle(), wxRect(GetPosition(), GetSize()), m_parentAsWindow, GetID());
    SetupWindow(pie);
    return pie;
  }
  bool CanHandle(wxXmlNode* node) override {
    return IsOfClass(node, CPieChartCtrl::kClassName);
  }
};

}  // namespace

void RegisterPieChartXmlHandler() {
  // Further calls return early, so one handler maker is registered however often this runs.
  static bool done = false;
  if (done) return;
  done = true;
  kit::ResourceBundle::AddLayoutHandlerMaker([] { return new PieChartXmlHandler; });
}
