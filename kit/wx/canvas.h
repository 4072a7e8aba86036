#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class wxDC;
class wxEvtHandler;
class wxWindow;

namespace kit {

// A system colour by the system's colour index (button face 15, active caption
// 2, grey text 17, window 5, window text 8, ...); black for an unknown index.
wxColour SystemColour(int index);

// The face to ask the system for: metric-compatible stand-ins for the faces the
// system's windows name (Arial, Times New Roman, Courier New), else the face.
std::string SubstituteFace(const std::string& face);
// The other way: the face the system's records name for a stand-in.
std::string OriginalFace(const std::string& face);

// Whether the area of `window` to be painted now lies wholly under its shown,
// opaque child windows, which paint over it. The toolkit asks every window
// under a changed child to paint that child's area first; a window whose own
// drawing would not show there may skip it.
bool UpdateHiddenByChildren(const wxWindow& window);

// Binds a paint handler on `painter` (the window itself or an event handler
// pushed onto it, such as a docking manager) that takes the paint event of
// `window` without drawing while its update area lies under its children, and
// passes it on to the painter's own handler otherwise.
void SkipPaintHiddenByChildren(wxEvtHandler& painter, const wxWindow& window);

class Canvas;
class HeldPicture;

// The text broken into lines that fit `width` pixels in the canvas's current
// font, at blanks where it can, inside a word where it must.
std::vector<std::string> WrapText(const Canvas& canvas, const std::string& text, int width);

// The drawing layer: pens, brushes, polygons, polylines, rotated and clipped
// text and images over wxGraphicsContext, in device pixels. It draws on a
// window's paint DC or into an OffscreenImage. Anti-aliasing is off by
// default, so that shapes cover whole pixels as the system's drawing does.
class Canvas {
 public:
  enum class Fill { Winding, Alternate };
  // The dash patterns of the system's pens, in units of the pen's width:
  // dash 3 on 1 off, dot 1 on 1 off, and their mixes.
  enum class Dash { Solid, Dash, Dot, DashDot, DashDotDot };
  // HighSpeed covers whole pixels; AntiAlias blends the edges.
  enum class Smoothing { HighSpeed, AntiAlias };

  // A canvas on a window, memory or printer DC; throws std::invalid_argument
  // for a DC it cannot draw on.
  explicit Canvas(wxDC& dc);
  explicit Canvas(std::unique_ptr<wxGraphicsContext> context);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // While one is held, texts drawn go to the surface together: a glyph
  // call for each stretch of one face and colour instead of one a text,
  // which costs about as much as the glyphs' pixels. Any other drawing
  // sends what is gathered first, so the order on the surface stays.
  // Texts that never overlap one another (a grid's cells) may go in any
  // order among themselves: then all texts of one face and colour gathered
  // between other drawings take one call, however the colours alternate.
  enum class TextOrder { AsDrawn, Apart };
  class TextRun {
   public:
    explicit TextRun(Canvas& canvas, TextOrder order = TextOrder::AsDrawn) : canvas_(canvas) {
      // The outermost run decides.
      if (canvas_.textRuns_++ == 0) canvas_.textsApart_ = order == TextOrder::Apart;
    }
    ~TextRun() {
      if (--canvas_.textRuns_ == 0) {
        canvas_.SendTexts();
        canvas_.textsApart_ = false;
      }
    }
    TextRun(const TextRun&) = delete;
    TextRun& operator=(const TextRun&) = delete;

   private:
    Canvas& canvas_;
  };

  void SetAntialias(bool on);
  void SetSmoothing(Smoothing mode) { SetAntialias(mode == Smoothing::AntiAlias); }
  Smoothing GetSmoothing() const;

  void SetPen(const wxColour& colour, int width = 1, wxPenStyle style = wxPENSTYLE_SOLID);
  void SetPen(const wxColour& colour, int width, Dash dash);
  void SetNoPen();
  void SetBrush(const wxColour& colour);
  void SetNoBrush();
  // Fills shade from `start` at one point to `end` at the other, until the
  // next SetBrush or SetNoBrush.
  void SetGradientBrush(wxPoint from, wxPoint to, const wxColour& start, const wxColour& end);

  void Polygon(const std::vector<wxPoint>& points, Fill fill = Fill::Winding);
  // Polygons of `corners` points each, one after the other in `points`,
  // filled and outlined as one path: many small shapes of one colour cost one
  // fill.
  void Polygons(std::span<const wxPoint> points, std::size_t corners);
  void Polyline(const std::vector<wxPoint>& points);
  void Line(wxPoint from, wxPoint to);
  // Outlines with the pen and fills with the brush.
  void Rectangle(const wxRect& rect);
  void FillRect(const wxRect& rect, const wxColour& colour);
  // Fills as FillRect does but leaves the texts a TextRun gathered waiting:
  // for a fill that none of them overlaps (a grid cell's own marks under
  // its text, while the texts of the cells before it wait), so that they
  // still go to the surface in one call.
  void FillRectBesideTexts(const wxRect& rect, const wxColour& colour);
  // The ellipse inscribed in the rectangle, outlined and filled as Rectangle.
  void Ellipse(const wxRect& rect);
  // A dotted frame inside the rectangle, as keyboard focus is shown.
  void FocusRect(const wxRect& rect);

  void SetFont(const wxFont& font, const wxColour& colour);
  // The text's width and height (ascent plus descent) in the current font.
  wxSize TextExtent(const std::string& text) const;
  // Text with its top-left corner at (x, y), unrotated.
  void Text(const std::string& text, int x, int y);
  // Text rotated counter-clockwise by `degrees` around its top-left corner at
  // (x, y), as the system's escapement rotates text of the default alignment:
  // at 90 degrees it runs upward from y with its top edge at x.
  void RotatedText(const std::string& text, int x, int y, double degrees);

  // Drawing is limited to the rectangle until ResetClip.
  void Clip(const wxRect& rect);
  void ResetClip();

  void Image(const wxBitmap& bitmap, int x, int y);
  // A picture drawn on an offscreen image, unscaled: where the toolkit keeps
  // the image's drawing surface, straight from it, without the copies of
  // its pixels that Image makes on the way (for whole-window pictures each
  // paint).
  void Picture(const wxBitmap& bitmap, int x, int y);
  // The image scaled into the rectangle.
  void Image(const wxBitmap& bitmap, const wxRect& into);
  // A held picture, unscaled, with its top-left corner at (x, y).
  void Picture(const HeldPicture& picture, int x, int y);

  wxGraphicsContext& Context() {
    SendTexts();
    return *context_;
  }

  // Each segment drawn as Line draws it, in order, with the current pen:
  // for the many short lines of a chart (wicks, sticks, ticks) in one call.
  using Segment = std::pair<wxPoint, wxPoint>;
  void Lines(const std::vector<Segment>& segments);
  // Each rectangle filled as FillRect fills it, in order, in one colour.
  void FillRects(const std::vector<wxRect>& rects, const wxColour& colour);

 private:
  friend class HeldPicture;
  using Shape = void (wxGraphicsContext::*)(wxDouble, wxDouble, wxDouble, wxDouble);
  // The first pen (black, one pixel), no brush, no smoothing.
  void Start();
  void FillAndOutline(const wxRect& rect, Shape shape);
  void SetPen(const wxColour& colour, int width, wxPenStyle style, Dash dash);
  // Put the current pen and brush (or none) back on the context.
  void UsePen();
  void UseBrush();
  void DrawSegments(std::span<const Segment> segments);
  // Strokes a smoothed thin solid line of the current pen straight into
  // the pixels of the image the context draws on, through the points as the
  // toolkit's stroke places them; false, drawing nothing, where the pen, the
  // context's state or its target asks for the toolkit's own stroke.
  bool StrokeThinLine(std::span<const wxPoint> points);
  // The toolkit's stroke of the points with the current pen.
  void StrokeLines(std::span<const wxPoint2DDouble> line);
  // Whether the context maps whole pixels onto whole pixels: no scale or
  // rotation, no shift by part of a pixel.
  bool WholePixels() const;
  // Whether lines of the current pen may be filled as pixel runs (see Line).
  bool LinesArePixelRuns() const;
  // Whether dotted lines of the current pen may be written as their dots.
  bool LinesAreDotRuns() const;
  // The pixels a solid one-pixel line covers without smoothing; empty for
  // a line of no length.
  static wxRect PixelRun(wxPoint from, wxPoint to);
  // The brush of the pen's colour, for lines filled as pixel runs.
  const wxGraphicsBrush& PenColourBrush();
  void SetFillBrush(const wxColour& colour);
  std::unique_ptr<wxGraphicsContext> context_;
  bool hasPen_ = true;
  bool hasBrush_ = false;
  wxColour penColour_ = *wxBLACK;
  wxColour brushColour_ = *wxWHITE;
  int penWidth_ = 1;
  wxPenStyle penStyle_ = wxPENSTYLE_SOLID;
  Dash dash_ = Dash::Solid;
  wxGraphicsPen graphicsPen_;
  wxGraphicsBrush graphicsBrush_;
  wxColour fillColour_;
  wxGraphicsBrush fillBrush_;
  wxColour penBrushColour_;
  wxGraphicsBrush penBrush_;
  bool hasFont_ = false;
  wxFont font_;
  wxColour fontColour_ = *wxBLACK;
  // The extents of texts measured in the current font.
  mutable std::unordered_map<std::string, wxSize> extents_;
  // The current font as the cached text layouts know it (null: the toolkit
  // draws and measures the text itself), and the name that keys them.
  const void* layoutFont_ = nullptr;
  std::string layoutFontKey_;
  mutable std::string layoutKey_;
  // The layout found last (in the current font, on this surface), while
  // the cache that holds it has not started afresh.
  mutable void* lastLayout_ = nullptr;
  mutable std::uint64_t lastLayoutGeneration_ = 0;
  mutable std::string lastLayoutText_;
  // The kept layout of the text in the current font on this surface, or
  // null.
  void* CachedLayout(const std::string& text) const;
  // The toolkit's context's font and colour, set before the toolkit draws
  // or measures text.
  void UseContextFont() const;
  mutable bool contextFontStale_ = false;
  // The context's cairo context where the toolkit draws with cairo, else null.
  void* cairo_ = nullptr;
  // Its surface keeps text as text (a document, a recording): texts go
  // through the layout renderer, which hands over the characters too.
  bool keepsText_ = false;
  // The clip the context came with (a window's paint keeps its drawing
  // inside the window that way) and the matrix it was given in: the
  // toolkit's reset of the clip drops it, so every reset puts it back.
  std::vector<wxRect2DDouble> baseClip_;
  double baseMatrix_[6] = {1, 0, 0, 1, 0, 0};
  bool hasBaseClip_ = false;
  void RestoreBaseClip();
  // Texts gathered while a TextRun is held: glyphs by face and colour.
  struct PendingGlyphs;
  void SendTexts() {
    if (hasPendingTexts_) SendPendingTexts();
  }
  void SendPendingTexts();
  void SendPendingFills();
  // FillRect without sending the gathered texts first.
  void FillRectNow(const wxRect& rect, const wxColour& colour);
  int textRuns_ = 0;
  bool textsApart_ = false;
  bool hasPendingTexts_ = false;
  std::unique_ptr<PendingGlyphs> pending_;
};

// A memory image to draw into, for image export, double-buffered painting and
// tests that read back the pixels.
class OffscreenImage {
 public:
  OffscreenImage(wxSize size, const wxColour& background);

  // Runs the drawing on a canvas over the image; the drawing is complete in
  // the image when it returns.
  void Draw(const std::function<void(Canvas&)>& draw);

  const wxBitmap& Bitmap() const { return bitmap_; }
  wxImage Image() const { return bitmap_.ConvertToImage(); }
  wxColour Pixel(int x, int y) const;
  wxSize Size() const { return bitmap_.GetSize(); }

 private:
  wxBitmap bitmap_;
};

// A drawing made once and shown many times (the unit of a scrolling strip,
// at a new place every tick), held in the form the canvas it is shown on
// takes fastest: for a window's paint a picture on the display server,
// which shows it without its pixels being sent again each time.
class HeldPicture {
 public:
  // Draws the picture anew, `size` large, for showing on `target`: `draw`
  // runs on a canvas over the picture, whose pixels start out black.
  void Draw(Canvas& target, wxSize size, const std::function<void(Canvas&)>& draw);
  // Whether it was drawn for a target of the kind `target` draws on.
  bool FitsTarget(const Canvas& target) const;
  bool IsOk() const { return surface_ != nullptr || bitmap_.IsOk(); }
  wxSize Size() const { return size_; }

 private:
  friend class Canvas;
  // The cairo surface (where the canvas draws with cairo) or the bitmap.
  std::shared_ptr<void> surface_;
  int targetKind_ = -1;
  wxBitmap bitmap_;
  wxSize size_;
};

// The canvas of a window's paint, made inside its paint handler: straight
// on the toolkit's paint context where it has one, which spares the paint
// device context and the font, pen and brush it sets up at every paint;
// else on a paint device context.
class WindowPaint {
 public:
  explicit WindowPaint(wxWindow& window);
  ~WindowPaint();
  WindowPaint(const WindowPaint&) = delete;
  WindowPaint& operator=(const WindowPaint&) = delete;
  Canvas& canvas() { return *canvas_; }

 private:
  std::unique_ptr<wxDC> dc_;
  std::unique_ptr<Canvas> canvas_;
};

}  // namespace kit
