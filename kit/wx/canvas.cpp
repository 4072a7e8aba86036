#include "kit/wx/canvas.h"

#include <wx/dc.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

namespace kit {

namespace {

// Windows faces and installed faces drawn to the same or close metrics: the
// Liberation faces match theirs exactly; the condensed DejaVu face comes
// closest to Tahoma's narrow widths.
constexpr std::pair<const char*, const char*> kFaceStandIns[] = {
    {"Arial", "Liberation Sans"},
    {"Arial Narrow", "Liberation Sans Narrow"},
    {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"Tahoma", "DejaVu Sans Condensed"},
};

constexpr double kPi = 3.14159265358979323846;

// Dash patterns in pen widths: ink, gap, ink, gap ... The canvas cuts lines
// into their dashes itself, as the toolkit's own dashes stretch short gaps.
const std::vector<double> kDashPattern = {3, 1};
const std::vector<double> kDotPattern = {1, 1};
const std::vector<double> kDashDotPattern = {3, 1, 1, 1};
const std::vector<double> kDashDotDotPattern = {3, 1, 1, 1, 1, 1};

const std::vector<double>& PatternOf(Canvas::Dash dash) {
  static const std::vector<double> solid;
  switch (dash) {
    case Canvas::Dash::Dash:
      return kDashPattern;
    case Canvas::Dash::Dot:
      return kDotPattern;
    case Canvas::Dash::DashDot:
      return kDashDotPattern;
    case Canvas::Dash::DashDotDot:
      return kDashDotDotPattern;
    case Canvas::Dash::Solid:
      break;
  }
  return solid;
}

}  // namespace

wxColour SystemColour(int index) {
  if (index < 0 || index >= wxSYS_COLOUR_MAX) return *wxBLACK;
  return wxSystemSettings::GetColour(static_cast<wxSystemColour>(index));
}

std::string SubstituteFace(const std::string& face) {
  for (const auto& [original, standIn] : kFaceStandIns) {
    if (wxString::FromUTF8(face).IsSameAs(original, false)) return standIn;
  }
  return face;
}

std::string OriginalFace(const std::string& face) {
  for (const auto& [original, standIn] : kFaceStandIns) {
    if (wxString::FromUTF8(face).IsSameAs(standIn, false)) return original;
  }
  return face;
}

Canvas::Canvas(wxDC& dc) : Canvas(std::unique_ptr<wxGraphicsContext>()) {
  wxGraphicsContext* context = nullptr;
  if (auto* memory = dynamic_cast<wxMemoryDC*>(&dc)) {
    context = wxGraphicsContext::Create(*memory);
  } else if (auto* window = dynamic_cast<wxWindowDC*>(&dc)) {
    context = wxGraphicsContext::Create(*window);
  } else {
    context = wxGraphicsContext::CreateFromUnknownDC(dc);
  }
  if (!context) throw std::invalid_argument("the drawing layer cannot draw on this device context");
  context_.reset(context);
  SetAntialias(false);
}

Canvas::Canvas(std::unique_ptr<wxGraphicsContext> context) : context_(std::move(context)) {
  if (context_) SetAntialias(false);
}

Canvas::~Canvas() {
  if (context_) context_->Flush();
}

void Canvas::SetAntialias(bool on) {
  if (!context_) return;
  context_->SetAntialiasMode(on ? wxANTIALIAS_DEFAULT : wxANTIALIAS_NONE);
}

Canvas::Smoothing Canvas::GetSmoothing() const {
  return context_ && context_->GetAntialiasMode() != wxANTIALIAS_NONE ? Smoothing::AntiAlias
                                                                      : Smoothing::HighSpeed;
}

void Canvas::SetPen(const wxColour& colour, int width, wxPenStyle style) {
  hasPen_ = true;
  penColour_ = colour;
  penWidth_ = std::max(1, width);
  penStyle_ = style;
  dash_ = Dash::Solid;
  ApplyPen();
}

void Canvas::SetPen(const wxColour& colour, int width, Dash dash) {
  SetPen(colour, width, wxPENSTYLE_SOLID);
  dash_ = dash;
  ApplyPen();
}

void Canvas::SetNoPen() {
  hasPen_ = false;
  context_->SetPen(*wxTRANSPARENT_PEN);
}

void Canvas::ApplyPen() {
  wxPen pen(penColour_, penWidth_, penStyle_);
  // Flat ends, so that each dash ends where the pattern says.
  if (dash_ != Dash::Solid) pen.SetCap(wxCAP_BUTT);
  context_->SetPen(pen);
}

void Canvas::SetBrush(const wxColour& colour) {
  hasBrush_ = true;
  brushColour_ = colour;
  ApplyBrush();
}

void Canvas::ApplyBrush() {
  context_->SetBrush(hasBrush_ ? wxBrush(brushColour_) : *wxTRANSPARENT_BRUSH);
}

void Canvas::SetNoBrush() {
  hasBrush_ = false;
  context_->SetBrush(*wxTRANSPARENT_BRUSH);
}

void Canvas::Polygon(const std::vector<wxPoint>& points, Fill fill) {
  if (points.size() < 2) return;
  wxGraphicsPath path = context_->CreatePath();
  path.MoveToPoint(points[0].x, points[0].y);
  for (size_t i = 1; i < points.size(); ++i) path.AddLineToPoint(points[i].x, points[i].y);
  path.CloseSubpath();
  const wxPolygonFillMode mode = fill == Fill::Winding ? wxWINDING_RULE : wxODDEVEN_RULE;
  if (hasBrush_) context_->FillPath(path, mode);
  if (hasPen_) context_->StrokePath(path);
}

void Canvas::Polyline(const std::vector<wxPoint>& points) {
  if (points.size() < 2 || !hasPen_) return;
  std::vector<wxPoint2DDouble> line;
  line.reserve(points.size());
  // Through pixel centres, so that a one-pixel line covers one row of pixels.
  for (const auto& p : points) line.emplace_back(p.x + 0.5, p.y + 0.5);
  if (dash_ == Dash::Solid) {
    context_->StrokeLines(line.size(), line.data());
    return;
  }
  // Walk the line, stroking the inked stretches of the pattern; the pattern
  // runs on across corners.
  const std::vector<double>& pattern = PatternOf(dash_);
  std::size_t part = 0;
  double left = pattern[0] * penWidth_;
  std::vector<wxPoint2DDouble> dash = {line[0]};
  for (std::size_t i = 1; i < line.size(); ++i) {
    wxPoint2DDouble from = line[i - 1];
    const wxPoint2DDouble to = line[i];
    double length = from.GetDistance(to);
    while (length > 0) {
      const double step = std::min(left, length);
      const wxPoint2DDouble at = from + (to - from) * (step / length);
      if (part % 2 == 0) dash.push_back(at);
      length -= step;
      left -= step;
      from = at;
      if (left <= 1e-9) {
        if (part % 2 == 0 && dash.size() >= 2) context_->StrokeLines(dash.size(), dash.data());
        part = (part + 1) % pattern.size();
        left = pattern[part] * penWidth_;
        dash.assign({from});
      }
    }
  }
  if (part % 2 == 0 && dash.size() >= 2) context_->StrokeLines(dash.size(), dash.data());
}

void Canvas::Line(wxPoint from, wxPoint to) { Polyline({from, to}); }

void Canvas::FillAndOutline(const wxRect& rect, Shape shape) {
  wxGraphicsContext& context = *context_;
  if (hasBrush_) {
    context.SetPen(*wxTRANSPARENT_PEN);
    (context.*shape)(rect.x, rect.y, rect.width, rect.height);
  }
  if (hasPen_) {
    // Through pixel centres, so that the outline covers the rectangle's
    // border pixels.
    ApplyPen();
    context.SetBrush(*wxTRANSPARENT_BRUSH);
    (context.*shape)(rect.x + 0.5, rect.y + 0.5, rect.width - 1, rect.height - 1);
    ApplyBrush();
  }
}

void Canvas::Rectangle(const wxRect& rect) {
  FillAndOutline(rect, &wxGraphicsContext::DrawRectangle);
}

void Canvas::FillRect(const wxRect& rect, const wxColour& colour) {
  context_->SetPen(*wxTRANSPARENT_PEN);
  context_->SetBrush(wxBrush(colour));
  context_->DrawRectangle(rect.x, rect.y, rect.width, rect.height);
  if (hasPen_) ApplyPen();
  ApplyBrush();
}

void Canvas::Ellipse(const wxRect& rect) { FillAndOutline(rect, &wxGraphicsContext::DrawEllipse); }

void Canvas::FocusRect(const wxRect& rect) {
  context_->SetBrush(*wxTRANSPARENT_BRUSH);
  context_->SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
  context_->DrawRectangle(rect.x + 0.5, rect.y + 0.5, rect.width - 1, rect.height - 1);
  ApplyBrush();
  if (hasPen_)
    ApplyPen();
  else
    context_->SetPen(*wxTRANSPARENT_PEN);
}

void Canvas::SetFont(const wxFont& font, const wxColour& colour) {
  font_ = font;
  fontColour_ = colour;
  context_->SetFont(font, colour);
}

wxSize Canvas::TextExtent(const std::string& text) const {
  wxDouble width = 0, height = 0;
  context_->GetTextExtent(wxString::FromUTF8(text), &width, &height);
  return wxSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

void Canvas::Text(const std::string& text, int x, int y) {
  context_->DrawText(wxString::FromUTF8(text), x, y);
}

void Canvas::RotatedText(const std::string& text, int x, int y, double degrees) {
  context_->DrawText(wxString::FromUTF8(text), x, y, degrees * kPi / 180.0);
}

void Canvas::Clip(const wxRect& rect) {
  context_->ResetClip();
  context_->Clip(rect.x, rect.y, rect.width, rect.height);
}

void Canvas::ResetClip() { context_->ResetClip(); }

void Canvas::Image(const wxBitmap& bitmap, int x, int y) {
  context_->DrawBitmap(bitmap, x, y, bitmap.GetWidth(), bitmap.GetHeight());
}

void Canvas::Image(const wxBitmap& bitmap, const wxRect& into) {
  if (!bitmap.IsOk() || into.width <= 0 || into.height <= 0) return;
  context_->DrawBitmap(bitmap, into.x, into.y, into.width, into.height);
}

OffscreenImage::OffscreenImage(wxSize size, const wxColour& background)
    : bitmap_(size.x > 0 ? size.x : 1, size.y > 0 ? size.y : 1, 24) {
  wxMemoryDC dc(bitmap_);
  dc.SetBackground(wxBrush(background));
  dc.Clear();
}

void OffscreenImage::Draw(const std::function<void(Canvas&)>& draw) {
  wxMemoryDC dc(bitmap_);
  Canvas canvas(dc);
  draw(canvas);
}

wxColour OffscreenImage::Pixel(int x, int y) const {
  const wxImage image = Image();
  if (x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight()) return wxColour();
  return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

}  // namespace kit
