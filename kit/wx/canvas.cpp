#include "kit/wx/canvas.h"
#include "kit/wx/paint_cover.h"

#include <wx/dc.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/fontutil.h>
#include <wx/region.h>
#include <wx/settings.h>
#include <wx/window.h>

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "kit/wx/thin_line_raster.h"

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

std::vector<std::string> WrapText(const Canvas& canvas, const std::string& text, int width) {
  std::vector<std::string> lines;
  std::string line;
  auto fits = [&](const std::string& s) { return canvas.TextExtent(s).GetWidth() <= width; };
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(at, end - at);
    at = end + 1;
    const std::string joined = line.empty() ? word : line + " " + word;
    if (fits(joined)) {
      line = joined;
      continue;
    }
    if (!line.empty()) lines.push_back(line);
    line.clear();
    // A word longer than the line is broken where it must be.
    while (!word.empty() && !fits(word)) {
      std::size_t n = word.size() - 1;
      while (n > 1 && !fits(word.substr(0, n))) --n;
      lines.push_back(word.substr(0, n));
      word.erase(0, n);
    }
    line = word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

namespace {

// Surfaces that keep text as text (documents, recordings): their glyphs go
// through the layout renderer, which also hands over the characters.
bool KeepsText(cairo_surface_type_t type) {
  return type == CAIRO_SURFACE_TYPE_PDF || type == CAIRO_SURFACE_TYPE_PS ||
         type == CAIRO_SURFACE_TYPE_SVG || type == CAIRO_SURFACE_TYPE_SCRIPT ||
         type == CAIRO_SURFACE_TYPE_RECORDING;
}

// Texts laid out once and then drawn and measured again: laying a text out
// (shaping it) costs more than drawing it, and grids draw the same prices
// and sizes paint after paint. One cache a thread, since layouts belong to
// the thread that made them; past its bound it starts afresh.
//
// A text of one line whose glyphs all have a face keeps them as cairo
// glyphs too, placed as the layout places them, so that drawing it is one
// glyph call a run: the layout renderer's own way sets up every run anew
// and costs about as much again as the glyphs' pixels.
class TextLayouts {
 public:
  struct Run {
    cairo_scaled_font_t* font = nullptr;
    std::vector<cairo_glyph_t> glyphs;  // from the text's top left corner
  };
  struct Entry {
    PangoLayout* layout = nullptr;
    wxSize extent;  // width and height in whole pixels, rounded up
    bool glyphs_kept = false;
    std::vector<Run> runs;
  };

  TextLayouts() = default;
  TextLayouts(const TextLayouts&) = delete;
  TextLayouts& operator=(const TextLayouts&) = delete;
  ~TextLayouts() { Clear(); }

  // `key` is the font's key followed by the text.
  Entry& Get(cairo_t* cairo, const PangoFontDescription* font, const std::string& key,
             const std::string& text) {
    if (const auto found = layouts_.find(key); found != layouts_.end()) return found->second;
    if (layouts_.size() >= kBound) Clear();
    Entry entry;
    if (ShapeFigures(cairo, font, key.substr(0, key.size() - text.size()), text, entry)) {
      return layouts_.emplace(key, std::move(entry)).first->second;
    }
    entry.layout = pango_cairo_create_layout(cairo);
    pango_layout_set_font_description(entry.layout, font);
    pango_layout_set_text(entry.layout, text.data(), static_cast<int>(text.size()));
    int w = 0, h = 0;
    pango_layout_get_size(entry.layout, &w, &h);
    entry.extent = wxSize(static_cast<int>(std::ceil(w / static_cast<double>(PANGO_SCALE))),
                          static_cast<int>(std::ceil(h / static_cast<double>(PANGO_SCALE))));
    entry.glyphs_kept = KeepGlyphs(entry);
    if (!entry.glyphs_kept) Release(entry.runs);
    return layouts_.emplace(key, std::move(entry)).first->second;
  }

  // The kept glyphs of a run placed with the text's top left corner at
  // (x, y), appended to `out`.
  static void Place(const Run& run, double x, double y, std::vector<cairo_glyph_t>& out) {
    std::size_t n = out.size();
    out.resize(n + run.glyphs.size());
    for (const cairo_glyph_t& g : run.glyphs) out[n++] = {g.index, g.x + x, g.y + y};
  }

  // Draws the kept glyphs with their top left corner at (x, y).
  void Show(cairo_t* cairo, const Entry& entry, double x, double y) {
    for (const Run& run : entry.runs) {
      placed_.resize(run.glyphs.size());
      for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
        placed_[i] = {run.glyphs[i].index, run.glyphs[i].x + x, run.glyphs[i].y + y};
      }
      if (cairo_get_scaled_font(cairo) != run.font) cairo_set_scaled_font(cairo, run.font);
      cairo_show_glyphs(cairo, placed_.data(), static_cast<int>(placed_.size()));
    }
  }

 private:
  static constexpr std::size_t kBound = 4096;

  // The glyphs as the layout renderer places them: each line at its logical
  // left and baseline, each run after the ones before it, each glyph after
  // the widths before it plus its own offset. False for what the renderer
  // draws otherwise (more than one line, a glyph without a face).
  static bool KeepGlyphs(Entry& entry) {
    if (pango_layout_get_line_count(entry.layout) != 1) return false;
    PangoLayoutIter* iter = pango_layout_get_iter(entry.layout);
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    const int baseline = pango_layout_iter_get_baseline(iter);
    pango_layout_iter_free(iter);
    PangoLayoutLine* line = pango_layout_get_line_readonly(entry.layout, 0);
    int run_x = logical.x;
    for (GSList* l = line->runs; l; l = l->next) {
      const auto* item = static_cast<const PangoGlyphItem*>(l->data);
      const PangoGlyphString* glyphs = item->glyphs;
      PangoFont* face = item->item->analysis.font;
      if (!face || !PANGO_IS_CAIRO_FONT(face)) return false;
      cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(face));
      if (!scaled || cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS) return false;
      Run run;
      run.font = cairo_scaled_font_reference(scaled);
      entry.runs.push_back(std::move(run));
      Run& kept = entry.runs.back();
      int glyph_x = 0;
      for (int i = 0; i < glyphs->num_glyphs; ++i) {
        const PangoGlyphInfo& g = glyphs->glyphs[i];
        if (g.glyph != PANGO_GLYPH_EMPTY) {
          if (g.glyph & PANGO_GLYPH_UNKNOWN_FLAG) return false;  // drawn as a box by the renderer
          const double gx = static_cast<double>(run_x) / PANGO_SCALE +
                            static_cast<double>(glyph_x + g.geometry.x_offset) / PANGO_SCALE;
          const double gy = static_cast<double>(baseline) / PANGO_SCALE +
                            static_cast<double>(g.geometry.y_offset) / PANGO_SCALE;
          kept.glyphs.push_back({g.glyph, gx, gy});
        }
        glyph_x += g.geometry.width;
      }
      run_x += glyph_x;
    }
    return true;
  }

  // Figures: digits and the signs between them, in the script every
  // script shares. A text of them alone is one item of the font's first
  // face, shaped alike whatever it holds.
  static bool IsFigures(const std::string& text) {
    if (text.empty()) return false;
    for (const char c : text) {
      if ((c < '0' || c > '9') && (c == '\0' || !std::strchr(" .,:+-()/%", c))) return false;
    }
    return true;
  }

  // How the layout of a figure text of a font lays out: its item's analysis
  // (the face among them), its height and baseline, the shaping's rounding.
  // The layout of "0" is kept for what the analysis points to.
  struct FigureShape {
    PangoLayout* layout = nullptr;
    PangoAnalysis analysis{};
    bool usable = false;
    int height = 0;  // Pango units
    int baseline = 0;
    int left = 0;
    PangoShapeFlags flags = PANGO_SHAPE_NONE;
  };

  const FigureShape& FigureShapeOf(cairo_t* cairo, const PangoFontDescription* font,
                                   const std::string& font_key) {
    if (const auto found = figures_.find(font_key); found != figures_.end()) return found->second;
    FigureShape shape;
    shape.layout = pango_cairo_create_layout(cairo);
    pango_layout_set_font_description(shape.layout, font);
    pango_layout_set_text(shape.layout, "0", 1);
    if (pango_layout_get_line_count(shape.layout) == 1) {
      PangoLayoutLine* line = pango_layout_get_line_readonly(shape.layout, 0);
      const auto* run = line->runs && !line->runs->next
                            ? static_cast<const PangoGlyphItem*>(line->runs->data)
                            : nullptr;
      if (run && run->item->analysis.font && PANGO_IS_CAIRO_FONT(run->item->analysis.font) &&
          run->item->analysis.level == 0 && run->item->analysis.script == PANGO_SCRIPT_COMMON) {
        shape.analysis = run->item->analysis;
        PangoLayoutIter* iter = pango_layout_get_iter(shape.layout);
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        shape.baseline = pango_layout_iter_get_baseline(iter);
        pango_layout_iter_free(iter);
        shape.left = logical.x;
        int w = 0;
        pango_layout_get_size(shape.layout, &w, &shape.height);
        if (pango_context_get_round_glyph_positions(pango_layout_get_context(shape.layout)))
          shape.flags = PANGO_SHAPE_ROUND_POSITIONS;
        shape.usable = true;
      }
    }
    return figures_.emplace(font_key, shape).first->second;
  }

  // A text of figures on a surface that takes glyphs is shaped as its
  // layout would shape it, without laying it out: itemizing and choosing
  // faces cost most of a layout, and a list of quotes brings new times and
  // prices at every batch. False (nothing made) for any other text, or a
  // figure the font's face lacks.
  bool ShapeFigures(cairo_t* cairo, const PangoFontDescription* font, const std::string& font_key,
                    const std::string& text, Entry& entry) {
    if (!IsFigures(text) || KeepsText(cairo_surface_get_type(cairo_get_target(cairo))))
      return false;
    const FigureShape& shape = FigureShapeOf(cairo, font, font_key);
    if (!shape.usable) return false;
    PangoGlyphString* glyphs = pango_glyph_string_new();
    PangoAnalysis analysis = shape.analysis;
    pango_shape_with_flags(text.data(), static_cast<int>(text.size()), text.data(),
                           static_cast<int>(text.size()), &analysis, glyphs, shape.flags);
    cairo_scaled_font_t* scaled =
        pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(shape.analysis.font));
    bool ok = scaled && cairo_scaled_font_status(scaled) == CAIRO_STATUS_SUCCESS;
    Run run;
    int glyph_x = 0;
    for (int i = 0; ok && i < glyphs->num_glyphs; ++i) {
      const PangoGlyphInfo& g = glyphs->glyphs[i];
      if (g.glyph != PANGO_GLYPH_EMPTY) {
        if (g.glyph & PANGO_GLYPH_UNKNOWN_FLAG) {
          ok = false;  // another face would draw it
          break;
        }
        run.glyphs.push_back({g.glyph,
                              static_cast<double>(shape.left) / PANGO_SCALE +
                                  static_cast<double>(glyph_x + g.geometry.x_offset) / PANGO_SCALE,
                              static_cast<double>(shape.baseline) / PANGO_SCALE +
                                  static_cast<double>(g.geometry.y_offset) / PANGO_SCALE});
      }
      glyph_x += g.geometry.width;
    }
    pango_glyph_string_free(glyphs);
    if (!ok) return false;
    run.font = cairo_scaled_font_reference(scaled);
    entry.runs.push_back(std::move(run));
    entry.glyphs_kept = true;
    entry.extent =
        wxSize(static_cast<int>(std::ceil(glyph_x / static_cast<double>(PANGO_SCALE))),
               static_cast<int>(std::ceil(shape.height / static_cast<double>(PANGO_SCALE))));
    return true;
  }

  static void Release(std::vector<Run>& runs) {
    for (Run& run : runs) cairo_scaled_font_destroy(run.font);
    runs.clear();
  }

  void Clear() {
    for (auto& [key, entry] : layouts_) {
      if (entry.layout) g_object_unref(entry.layout);
      Release(entry.runs);
    }
    layouts_.clear();
    for (auto& [key, shape] : figures_) g_object_unref(shape.layout);
    figures_.clear();
    ++generation_;
  }

 public:
  // Counts the times the cache started afresh: an entry found before is
  // still there while the count stays.
  std::uint64_t generation() const { return generation_; }

 private:
  std::unordered_map<std::string, Entry> layouts_;
  std::unordered_map<std::string, FigureShape> figures_;  // by font key
  std::uint64_t generation_ = 0;
  std::vector<cairo_glyph_t> placed_;
};

thread_local TextLayouts t_text_layouts;

}  // namespace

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
  Start();
}

Canvas::Canvas(std::unique_ptr<wxGraphicsContext> context) : context_(std::move(context)) {
  if (context_) Start();
}

void Canvas::Start() {
  if (context_->GetRenderer() == wxGraphicsRenderer::GetCairoRenderer())
    cairo_ = context_->GetNativeContext();
  if (auto* cr = static_cast<cairo_t*>(cairo_)) {
    // The target is the surface the context was made for, whatever groups
    // are pushed later.
    keepsText_ = KeepsText(cairo_surface_get_type(cairo_get_target(cr)));
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    baseMatrix_[0] = m.xx, baseMatrix_[1] = m.yx, baseMatrix_[2] = m.xy;
    baseMatrix_[3] = m.yy, baseMatrix_[4] = m.x0, baseMatrix_[5] = m.y0;
    if (cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr)) {
      if (list->status == CAIRO_STATUS_SUCCESS) {
        for (int i = 0; i < list->num_rectangles; ++i) {
          const cairo_rectangle_t& r = list->rectangles[i];
          baseClip_.emplace_back(r.x, r.y, r.width, r.height);
        }
        hasBaseClip_ = true;
      } else {
        // A clip that is no list of rectangles: its bounding box.
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
        baseClip_.emplace_back(x1, y1, x2 - x1, y2 - y1);
        hasBaseClip_ = true;
      }
      cairo_rectangle_list_destroy(list);
    }
  }
  SetAntialias(false);
  SetPen(penColour_, penWidth_, penStyle_, Dash::Solid);
  SetNoBrush();
}

struct Canvas::PendingGlyphs {
  // The glyphs of one face and colour. The face is held here: the cached
  // layouts may start afresh while texts gather.
  struct Batch {
    cairo_scaled_font_t* font = nullptr;
    wxColour colour;
    std::vector<cairo_glyph_t> glyphs;

    Batch() = default;
    Batch(Batch&& other) noexcept
        : font(std::exchange(other.font, nullptr)),
          colour(other.colour),
          glyphs(std::move(other.glyphs)) {}
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    ~Batch() { Hold(nullptr); }
    void Hold(cairo_scaled_font_t* face) {
      if (face == font) return;
      if (face) cairo_scaled_font_reference(face);
      if (font) cairo_scaled_font_destroy(font);
      font = face;
    }
  };
  // Batches [0, used) gather, in the order of their first text; those past
  // them are kept for their storage.
  std::vector<Batch> batches;
  std::size_t used = 0;
  // Fills beside the texts (FillRectBesideTexts) in the order drawn: they
  // go to the surface before the texts.
  struct Fill {
    wxRect rect;
    wxColour colour;
  };
  std::vector<Fill> fills;
  // Their groups as they are sent: each group's first and last fill, and
  // after each fill the next of its group (fills.size() after the last).
  std::vector<std::size_t> groups, last, next;

  // The batch a run of `face` in `colour` goes to; null when the gathered
  // texts must be sent first (texts in drawing order, another face or
  // colour than the last).
  std::vector<cairo_glyph_t>* Find(cairo_scaled_font_t* face, const wxColour& colour, bool apart) {
    if (used > 0 && batches[used - 1].font == face && batches[used - 1].colour == colour)
      return &batches[used - 1].glyphs;
    if (used > 0 && !apart) return nullptr;
    for (std::size_t i = 0; i + 1 < used; ++i) {
      if (batches[i].font == face && batches[i].colour == colour) return &batches[i].glyphs;
    }
    if (used == batches.size()) batches.emplace_back();
    Batch& batch = batches[used++];
    batch.Hold(face);
    batch.colour = colour;
    batch.glyphs.clear();
    return &batch.glyphs;
  }
};

void Canvas::SendPendingTexts() {
  hasPendingTexts_ = false;
  if (!pending_) return;
  if (!pending_->fills.empty()) SendPendingFills();
  auto* cairo = static_cast<cairo_t*>(cairo_);
  for (std::size_t i = 0; i < pending_->used; ++i) {
    PendingGlyphs::Batch& batch = pending_->batches[i];
    if (batch.glyphs.empty()) continue;
    const wxColour& c = batch.colour;
    cairo_set_source_rgba(cairo, c.Red() / 255.0, c.Green() / 255.0, c.Blue() / 255.0,
                          c.Alpha() / 255.0);
    if (cairo_get_scaled_font(cairo) != batch.font) cairo_set_scaled_font(cairo, batch.font);
    cairo_show_glyphs(cairo, batch.glyphs.data(), static_cast<int>(batch.glyphs.size()));
    batch.glyphs.clear();
  }
  pending_->used = 0;
}

Canvas::~Canvas() {
  SendTexts();
  if (context_) context_->Flush();
}

void Canvas::SetAntialias(bool on) {
  SendTexts();
  if (!context_) return;
  context_->SetAntialiasMode(on ? wxANTIALIAS_DEFAULT : wxANTIALIAS_NONE);
}

Canvas::Smoothing Canvas::GetSmoothing() const {
  return context_ && context_->GetAntialiasMode() != wxANTIALIAS_NONE ? Smoothing::AntiAlias
                                                                      : Smoothing::HighSpeed;
}

void Canvas::SetPen(const wxColour& colour, int width, wxPenStyle style) {
  SetPen(colour, width, style, Dash::Solid);
}

void Canvas::SetPen(const wxColour& colour, int width, Dash dash) {
  SetPen(colour, width, wxPENSTYLE_SOLID, dash);
}

void Canvas::SetPen(const wxColour& colour, int width, wxPenStyle style, Dash dash) {
  width = std::max(1, width);
  // The toolkit's pen is made only when the pen changes: charts set one per
  // bar, mostly the same.
  const bool same = !graphicsPen_.IsNull() && colour == penColour_ && width == penWidth_ &&
                    style == penStyle_ && dash == dash_;
  hasPen_ = true;
  if (!same) {
    penColour_ = colour;
    penWidth_ = width;
    penStyle_ = style;
    dash_ = dash;
    wxPen pen(penColour_, penWidth_, penStyle_);
    // Flat ends, so that each dash ends where the pattern says.
    if (dash_ != Dash::Solid) pen.SetCap(wxCAP_BUTT);
    graphicsPen_ = context_->CreatePen(pen);
  }
  UsePen();
}

void Canvas::SetNoPen() {
  hasPen_ = false;
  UsePen();
}

void Canvas::UsePen() { context_->SetPen(hasPen_ ? graphicsPen_ : wxNullGraphicsPen); }

void Canvas::SetBrush(const wxColour& colour) {
  hasBrush_ = true;
  if (graphicsBrush_.IsNull() || colour != brushColour_) {
    brushColour_ = colour;
    graphicsBrush_ = context_->CreateBrush(wxBrush(brushColour_));
  }
  UseBrush();
}

void Canvas::UseBrush() { context_->SetBrush(hasBrush_ ? graphicsBrush_ : wxNullGraphicsBrush); }

void Canvas::SetNoBrush() {
  hasBrush_ = false;
  UseBrush();
}

void Canvas::SetGradientBrush(wxPoint from, wxPoint to, const wxColour& start,
                              const wxColour& end) {
  hasBrush_ = true;
  // The next SetBrush makes its plain brush again.
  brushColour_ = wxColour();
  graphicsBrush_ = context_->CreateLinearGradientBrush(from.x, from.y, to.x, to.y, start, end);
  UseBrush();
}

void Canvas::Polygons(std::span<const wxPoint> points, std::size_t corners) {
  SendTexts();
  if (corners < 2 || points.size() < corners) return;
  wxGraphicsPath path = context_->CreatePath();
  for (std::size_t first = 0; first + corners <= points.size(); first += corners) {
    path.MoveToPoint(points[first].x, points[first].y);
    for (std::size_t i = 1; i < corners; ++i)
      path.AddLineToPoint(points[first + i].x, points[first + i].y);
    path.CloseSubpath();
  }
  if (hasBrush_) context_->FillPath(path, wxWINDING_RULE);
  if (hasPen_) context_->StrokePath(path);
}

void Canvas::Polygon(const std::vector<wxPoint>& points, Fill fill) {
  SendTexts();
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
  SendTexts();
  if (points.size() < 2 || !hasPen_) return;
  if (StrokeThinLine(points)) return;
  std::vector<wxPoint2DDouble> line;
  line.reserve(points.size());
  // Through pixel centres, so that a one-pixel line covers one row of pixels.
  for (const auto& p : points) line.emplace_back(p.x + 0.5, p.y + 0.5);
  if (dash_ == Dash::Solid) {
    StrokeLines(line);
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
        if (part % 2 == 0 && dash.size() >= 2) StrokeLines(dash);
        part = (part + 1) % pattern.size();
        left = pattern[part] * penWidth_;
        dash.assign({from});
      }
    }
  }
  if (part % 2 == 0 && dash.size() >= 2) StrokeLines(dash);
}

void Canvas::StrokeLines(std::span<const wxPoint2DDouble> line) {
  // The toolkit moves strokes of odd widths by another half pixel on top of
  // the canvas's move to pixel centres. Smoothed, that lays a one-pixel line
  // on pixel edges, shaded at half strength over two rows, so it is taken
  // back. Unsmoothed strokes keep it: their pixel runs copy what it covers.
  const bool takeBack = context_->OffsetEnabled() && GetSmoothing() == Smoothing::AntiAlias;
  if (takeBack) context_->DisableOffset();
  context_->StrokeLines(line.size(), line.data());
  if (takeBack) context_->EnableOffset(true);
}

namespace {

// Fills pixel rectangles in order, joining each with the one before when
// both span the same columns and their rows touch or overlap (or the same
// rows and touching columns): the bars of a dense chart fall several to a
// pixel column. Joining is only asked for where filling the union once looks
// the same as filling both: an opaque colour on whole pixels.

// The rasteriser and its buffers, grown to the largest image drawn, kept for
// every canvas of the thread: a window makes a canvas for each paint.
struct ThinLines {
  ThinLineRasteriser rasteriser;
  std::vector<RasterPoint> points;
};

ThinLines& ThreadsThinLines() {
  thread_local ThinLines lines;
  return lines;
}

// The one clip rectangle of the cairo context in device pixels, cut to the
// surface; false for a clip of another shape or not on whole pixels.
bool WholePixelClip(cairo_t* cairo, double shiftX, double shiftY, const PixelImage& image,
                    PixelBox& clip) {
  cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cairo);
  bool ok = list->status == CAIRO_STATUS_SUCCESS && list->num_rectangles <= 1;
  clip = {};
  if (ok && list->num_rectangles == 1) {
    const cairo_rectangle_t& r = list->rectangles[0];
    const double left = r.x + shiftX, top = r.y + shiftY;
    ok = left == std::floor(left) && top == std::floor(top) && r.width == std::floor(r.width) &&
         r.height == std::floor(r.height);
    if (ok) {
      auto pixel = [](double v, int size) {
        return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(size)));
      };
      clip = {pixel(left, image.width), pixel(top, image.height),
              pixel(left + r.width, image.width), pixel(top + r.height, image.height)};
    }
  }
  cairo_rectangle_list_destroy(list);
  return ok;
}

// The pixels of the image surface a cairo context draws on, for drawing
// into them straight: the chart's thousands of crisp rectangles and smoothed
// lines cost a fraction of the toolkit's path and fill for each.
struct DirectPixels {
  cairo_surface_t* surface = nullptr;
  PixelImage image;
  PixelBox clip;                    // the context's clip, in the image's pixels
  double shiftX = 0, shiftY = 0;    // from the context's coordinates to the image's
  double offsetX = 0, offsetY = 0;  // the surface's device offset

  // Tells cairo which pixels were written behind its back.
  void MarkChanged(const PixelBox& box) const {
    if (box.Empty()) return;
    cairo_surface_mark_dirty_rectangle(surface, box.left - offsetX, box.top - offsetY,
                                       box.right - box.left, box.bottom - box.top);
  }
};

// False, with nothing touched, where the context is not cairo's, is scaled
// or turned, draws with another operator than "over", is clipped to another
// shape than one whole-pixel rectangle or draws on another surface than a
// 32-bit image.
bool DirectPixelsOf(wxGraphicsContext& context, DirectPixels& direct) {
  if (context.GetRenderer() != wxGraphicsRenderer::GetCairoRenderer()) return false;
  auto* cairo = static_cast<cairo_t*>(context.GetNativeContext());
  if (!cairo || cairo_status(cairo) != CAIRO_STATUS_SUCCESS ||
      cairo_get_operator(cairo) != CAIRO_OPERATOR_OVER) {
    return false;
  }
  // Only a move: a scaled or turned pen changes its width and shape.
  cairo_matrix_t m;
  cairo_get_matrix(cairo, &m);
  if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0) return false;
  cairo_surface_t* surface = cairo_get_group_target(cairo);
  if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return false;
  const cairo_format_t format = cairo_image_surface_get_format(surface);
  if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return false;
  double scaleX = 0, scaleY = 0;
  cairo_surface_get_device_scale(surface, &scaleX, &scaleY);
  if (scaleX != 1 || scaleY != 1) return false;
  cairo_surface_get_device_offset(surface, &direct.offsetX, &direct.offsetY);
  cairo_surface_flush(surface);
  direct.surface = surface;
  direct.image = {cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
                  cairo_image_surface_get_height(surface), cairo_image_surface_get_stride(surface)};
  if (!direct.image.data) return false;
  direct.shiftX = m.x0 + direct.offsetX;
  direct.shiftY = m.y0 + direct.offsetY;
  return WholePixelClip(cairo, direct.shiftX, direct.shiftY, direct.image, direct.clip);
}

// For writing an opaque colour on whole pixels straight into the image:
// false where the colour is not opaque, the context does not allow it
// (DirectPixelsOf) or moves by part of a pixel; else the colour's pixel.
bool OpaquePixelsOf(wxGraphicsContext& context, const wxColour& colour, DirectPixels& direct,
                    std::uint32_t& pixel) {
  if (colour.Alpha() != wxALPHA_OPAQUE || !DirectPixelsOf(context, direct)) return false;
  if (direct.shiftX != std::floor(direct.shiftX) || direct.shiftY != std::floor(direct.shiftY))
    return false;
  pixel = 0xFF000000u | static_cast<std::uint32_t>(colour.Red()) << 16 |
          static_cast<std::uint32_t>(colour.Green()) << 8 | colour.Blue();
  return true;
}

class RectFiller {
 public:
  RectFiller(wxGraphicsContext& context, bool join) : context_(context), join_(join) {}
  // Opaque rectangles on whole pixels are written straight into the image's
  // pixels where the context allows (the same pixels cairo's fill gives).
  RectFiller(wxGraphicsContext& context, bool join, const wxColour& colour)
      : RectFiller(context, join) {
    straight_ = join && OpaquePixelsOf(context, colour, direct_, pixel_);
  }
  RectFiller(const RectFiller&) = delete;
  RectFiller& operator=(const RectFiller&) = delete;
  // The pixels written straight are told to cairo once, as one box: a
  // chart's thousands of wicks and sticks would each be a call.
  ~RectFiller() {
    Flush();
    direct_.MarkChanged(changed_);
    if (heldFlag_) *heldFlag_ = false;
  }

  // Whether the rectangles go straight into the image's pixels.
  bool Straight() const { return straight_; }

  void Add(const wxRect& r) {
    if (r.width == 0 || r.height == 0) return;
    if (r.width < 0 || r.height < 0) {  // drawn as given, never joined
      Flush();
      context_.DrawRectangle(r.x, r.y, r.width, r.height);
      return;
    }
    if (pending_ && join_ && Join(r)) return;
    Send();
    pending_ = true;
    rect_ = r;
  }

  // Everything added is on the surface: before anything else draws there.
  void Flush() {
    Send();
    FillColumns();
  }

 private:
  void Send() {
    if (pending_) {
      if (straight_)
        FillStraight(rect_);
      else
        context_.DrawRectangle(rect_.x, rect_.y, rect_.width, rect_.height);
    }
    pending_ = false;
  }

  // The one-pixel columns gathered (a chart's wicks and sticks, hundreds of
  // pixels tall), written a band of rows at a time for the columns of one
  // stretch of a row's pixels: column by column, a tall one fills the
  // processor's cache with a line for each of its pixels before the column
  // beside it comes back to the same lines. All are of one opaque colour,
  // so the order they are written in changes no pixel.
  void FillColumns() {
    if (!columns_ || columns_->empty()) return;
    constexpr int kBand = 64;     // rows
    constexpr int kStretch = 16;  // pixels of a row in a line of the cache
    const std::vector<PixelBox>& columns = *columns_;
    for (std::size_t first = 0; first < columns.size();) {
      // The columns that follow one another within one stretch.
      const int stretch = columns[first].left / kStretch;
      int top = columns[first].top, bottom = columns[first].bottom;
      std::size_t end = first + 1;
      for (; end < columns.size() && columns[end].left / kStretch == stretch; ++end) {
        top = std::min(top, columns[end].top);
        bottom = std::max(bottom, columns[end].bottom);
      }
      for (int band = top; band < bottom; band += kBand) {
        const int bandEnd = std::min(bottom, band + kBand);
        for (std::size_t c = first; c < end; ++c) {
          WriteColumn(columns[c].left, std::max(columns[c].top, band),
                      std::min(columns[c].bottom, bandEnd));
        }
      }
      first = end;
    }
    columns_->clear();
  }

  // Rows from .. to - 1 of column x in the colour, a pixel a row (on local
  // copies: the stores could alias the members).
  void WriteColumn(int x, int from, int to) const {
    const std::uint32_t pixel = pixel_;
    const std::ptrdiff_t stride = direct_.image.stride;
    std::uint8_t* at = direct_.image.data + static_cast<std::ptrdiff_t>(from) * stride +
                       static_cast<std::ptrdiff_t>(x) * 4;
    for (int y = from; y < to; ++y, at += stride) std::memcpy(at, &pixel, 4);
  }

  // The buffer of gathered columns, kept from call to call on the thread;
  // null while another filler holds it (none is then gathered).
  std::vector<PixelBox>* TakeColumns() {
    thread_local std::vector<PixelBox> columns;
    thread_local bool held = false;
    if (held) return nullptr;
    held = true;
    heldFlag_ = &held;
    return &columns;
  }

  void FillStraight(const wxRect& r) {
    const PixelBox& clip = direct_.clip;
    const int dx = static_cast<int>(direct_.shiftX), dy = static_cast<int>(direct_.shiftY);
    // In 64 bits: a rectangle far off the image must not wrap round.
    auto cut = [](std::int64_t v, int lo, int hi) {
      return static_cast<int>(std::clamp<std::int64_t>(v, lo, hi));
    };
    const PixelBox box{cut(std::int64_t{r.x} + dx, clip.left, clip.right),
                       cut(std::int64_t{r.y} + dy, clip.top, clip.bottom),
                       cut(std::int64_t{r.x} + r.width + dx, clip.left, clip.right),
                       cut(std::int64_t{r.y} + r.height + dy, clip.top, clip.bottom)};
    if (box.Empty()) return;
    if (box.right - box.left == 1 && !columns_) columns_ = TakeColumns();
    if (box.right - box.left == 1 && columns_) {
      columns_->push_back(box);
    } else if (box.right - box.left == 1) {
      WriteColumn(box.left, box.top, box.bottom);
    } else {
      // The first row pixel by pixel, the others copied from it: a copy
      // moves many pixels an instruction.
      auto row_at = [&](int y) {
        return reinterpret_cast<std::uint32_t*>(
                   direct_.image.data + static_cast<std::ptrdiff_t>(y) * direct_.image.stride) +
               box.left;
      };
      std::uint32_t* first = row_at(box.top);
      const auto width = static_cast<std::size_t>(box.right - box.left);
      std::fill(first, first + width, pixel_);
      for (int y = box.top + 1; y < box.bottom; ++y) {
        std::memcpy(row_at(y), first, width * sizeof(std::uint32_t));
      }
    }
    changed_ = changed_.With(box);
  }

  bool Join(const wxRect& r) {
    if (r.x == rect_.x && r.width == rect_.width)
      return JoinAlong(rect_.y, rect_.height, r.y, r.height);
    if (r.y == rect_.y && r.height == rect_.height)
      return JoinAlong(rect_.x, rect_.width, r.x, r.width);
    return false;
  }

  // Widens the span at .. at + size - 1 by the other when they touch or
  // overlap.
  static bool JoinAlong(int& at, int& size, int otherAt, int otherSize) {
    if (otherAt > at + size || at > otherAt + otherSize) return false;
    const int end = std::max(at + size, otherAt + otherSize);
    at = std::min(at, otherAt);
    size = end - at;
    return true;
  }

  wxGraphicsContext& context_;
  const bool join_;
  bool pending_ = false;
  wxRect rect_;
  bool straight_ = false;
  DirectPixels direct_;
  std::uint32_t pixel_ = 0;
  PixelBox changed_;
  std::vector<PixelBox>* columns_ = nullptr;
  bool* heldFlag_ = nullptr;
};

// Dotted one-pixel lines along a row or column, written straight into the
// image's pixels where the context allows: the crosshair's lines across a
// whole chart are hundreds of dots, each a sub-path of the toolkit's dashed
// stroke. Without smoothing the toolkit inks one pixel in four from a line's
// first point on (a dash of one pixel, a gap of three, sampled at the pixel
// centres of the line it lays along pixel edges): the pixel after the first
// point going right or down, the first point's own going left or up.
class DotFiller {
 public:
  // Ready where the pen's colour is opaque and the context allows.
  DotFiller(wxGraphicsContext& context, bool dots, const wxColour& colour) {
    ready_ = dots && OpaquePixelsOf(context, colour, direct_, pixel_);
  }
  DotFiller(const DotFiller&) = delete;
  DotFiller& operator=(const DotFiller&) = delete;
  ~DotFiller() { direct_.MarkChanged(changed_); }

  // False, drawing nothing, for a slanted line, where not ready, and for
  // a line that leaves the image (the toolkit's dashes of such lines stray
  // by a pixel here and there).
  bool Add(wxPoint from, wxPoint to) {
    if (!ready_ || (from.x != to.x && from.y != to.y)) return false;
    if (!Near(from) || !Near(to)) return false;
    const bool row = from.y == to.y;
    const std::int64_t shiftAlong =
        static_cast<std::int64_t>(row ? direct_.shiftX : direct_.shiftY);
    const std::int64_t across =
        (row ? from.y : from.x) + static_cast<std::int64_t>(row ? direct_.shiftY : direct_.shiftX);
    const std::int64_t start = (row ? from.x : from.y) + shiftAlong;
    const std::int64_t length = std::int64_t{row ? to.x : to.y} - (row ? from.x : from.y);
    if (length == 0) return true;
    const std::int64_t dots = (std::abs(length) - 1) / 4 + 1;
    // The dots as the pixels lo, lo + 4 ... hi.
    const std::int64_t lo = length > 0 ? start + 1 : start - 4 * (dots - 1);
    const std::int64_t hi = lo + 4 * (dots - 1);
    const PixelBox& clip = direct_.clip;
    const int acrossLo = row ? clip.top : clip.left, acrossHi = row ? clip.bottom : clip.right;
    const int alongLo = row ? clip.left : clip.top, alongHi = row ? clip.right : clip.bottom;
    if (across < acrossLo || across >= acrossHi) return true;
    const std::int64_t first = lo >= alongLo ? lo : lo + (alongLo - lo + 3) / 4 * 4;
    const std::int64_t last = std::min<std::int64_t>(hi, alongHi - 1);
    if (first > last) return true;
    const auto at = [&](std::int64_t along) {
      const std::int64_t x = row ? along : across, y = row ? across : along;
      return direct_.image.data + y * direct_.image.stride + x * 4;
    };
    const std::ptrdiff_t step = row ? 16 : 4 * static_cast<std::ptrdiff_t>(direct_.image.stride);
    std::uint8_t* p = at(first);
    for (std::int64_t along = first; along <= last; along += 4, p += step)
      std::memcpy(p, &pixel_, 4);
    const auto a = static_cast<int>(across);
    const PixelBox box =
        row ? PixelBox{static_cast<int>(first), a, static_cast<int>(last) + 1, a + 1}
            : PixelBox{a, static_cast<int>(first), a + 1, static_cast<int>(last) + 1};
    changed_ = changed_.With(box);
    return true;
  }

 private:
  bool Near(wxPoint p) const {
    // In 64 bits: points far off must not wrap round.
    const std::int64_t x = p.x + static_cast<std::int64_t>(direct_.shiftX),
                       y = p.y + static_cast<std::int64_t>(direct_.shiftY);
    return x >= 0 && x <= direct_.image.width && y >= 0 && y <= direct_.image.height;
  }

  bool ready_ = false;
  DirectPixels direct_;
  std::uint32_t pixel_ = 0;
  PixelBox changed_;
};

}  // namespace

bool Canvas::WholePixels() const {
  wxDouble a = 0, b = 0, c = 0, d = 0, tx = 0, ty = 0;
  context_->GetTransform().Get(&a, &b, &c, &d, &tx, &ty);
  return a == 1 && b == 0 && c == 0 && d == 1 && tx == std::floor(tx) && ty == std::floor(ty);
}

// Without smoothing, the toolkit strokes a solid one-pixel line along a row
// or column over the pixels after its first one up to its last (it moves
// one-pixel lines by half a pixel itself), whichever way the line runs.
// Filling those pixels draws the same and costs a fraction of a stroke,
// which matters for charts of thousands of wicks and sticks.
bool Canvas::LinesArePixelRuns() const {
  if (!hasPen_ || penWidth_ != 1 || penStyle_ != wxPENSTYLE_SOLID || dash_ != Dash::Solid)
    return false;
  if (context_->GetAntialiasMode() != wxANTIALIAS_NONE || !context_->OffsetEnabled()) return false;
  return WholePixels();
}

// Dotted lines of a one-pixel pen, unsmoothed: one pixel in four along a
// row or column (see DotFiller).
bool Canvas::LinesAreDotRuns() const {
  if (!hasPen_ || penWidth_ != 1 || penStyle_ != wxPENSTYLE_DOT || dash_ != Dash::Solid)
    return false;
  if (context_->GetAntialiasMode() != wxANTIALIAS_NONE || !context_->OffsetEnabled()) return false;
  return WholePixels();
}

wxRect Canvas::PixelRun(wxPoint from, wxPoint to) {
  if (from.x == to.x) return {from.x, std::min(from.y, to.y) + 1, 1, std::abs(to.y - from.y)};
  return {std::min(from.x, to.x) + 1, from.y, std::abs(to.x - from.x), 1};
}

const wxGraphicsBrush& Canvas::PenColourBrush() {
  if (penBrush_.IsNull() || penColour_ != penBrushColour_) {
    penBrushColour_ = penColour_;
    penBrush_ = context_->CreateBrush(wxBrush(penColour_));
  }
  return penBrush_;
}

void Canvas::Line(wxPoint from, wxPoint to) {
  SendTexts();
  const Segment line{from, to};
  DrawSegments({&line, 1});
}

void Canvas::Lines(const std::vector<Segment>& segments) {
  SendTexts();
  DrawSegments(segments);
}

void Canvas::DrawSegments(std::span<const Segment> segments) {
  if (!hasPen_ || segments.empty()) return;
  if (dash_ != Dash::Solid) {
    for (const auto& [from, to] : segments) Polyline({from, to});
    return;
  }
  const bool runs = LinesArePixelRuns();
  RectFiller filler(*context_, runs && penColour_.Alpha() == wxALPHA_OPAQUE, penColour_);
  DotFiller dots(*context_, !runs && LinesAreDotRuns(), penColour_);
  bool filling = false;  // the context holds the pixel-run brush and no pen
  for (const auto& [from, to] : segments) {
    if (dots.Add(from, to)) continue;
    if (runs && (from.x == to.x || from.y == to.y)) {
      if (!filling) {
        context_->SetPen(wxNullGraphicsPen);
        context_->SetBrush(PenColourBrush());
        filling = true;
      }
      filler.Add(PixelRun(from, to));
      continue;
    }
    if (filling) {
      filler.Flush();
      UsePen();
      UseBrush();
      filling = false;
    }
    const wxPoint ends[] = {from, to};
    if (StrokeThinLine(ends)) continue;
    const wxPoint2DDouble line[] = {{from.x + 0.5, from.y + 0.5}, {to.x + 0.5, to.y + 0.5}};
    StrokeLines(line);
  }
  if (filling) {
    filler.Flush();
    UsePen();
    UseBrush();
  }
}

bool Canvas::StrokeThinLine(std::span<const wxPoint> points) {
  if (penWidth_ > ThinLineRasteriser::kMaxWidth || penStyle_ != wxPENSTYLE_SOLID ||
      dash_ != Dash::Solid || context_->GetAntialiasMode() == wxANTIALIAS_NONE) {
    return false;
  }
  DirectPixels direct;
  if (!DirectPixelsOf(*context_, direct)) return false;
  if (cairo_get_antialias(static_cast<cairo_t*>(context_->GetNativeContext())) ==
      CAIRO_ANTIALIAS_NONE) {
    return false;
  }
  const double shiftX = direct.shiftX, shiftY = direct.shiftY;

  // Through pixel centres, as StrokeLines strokes smoothed lines.
  ThinLines& lines = ThreadsThinLines();
  std::vector<RasterPoint>& line = lines.points;
  line.clear();
  for (const wxPoint& p : points) line.push_back({p.x + 0.5 + shiftX, p.y + 0.5 + shiftY});
  const wxColour& c = penColour_;
  const std::uint32_t argb = static_cast<std::uint32_t>(c.Alpha()) << 24 |
                             static_cast<std::uint32_t>(c.Red()) << 16 |
                             static_cast<std::uint32_t>(c.Green()) << 8 | c.Blue();
  direct.MarkChanged(lines.rasteriser.Stroke(direct.image, direct.clip, line, penWidth_, argb));
  return true;
}

void Canvas::FillAndOutline(const wxRect& rect, Shape shape) {
  SendTexts();
  wxGraphicsContext& context = *context_;
  if (hasBrush_) {
    context.SetPen(wxNullGraphicsPen);
    (context.*shape)(rect.x, rect.y, rect.width, rect.height);
  }
  if (hasPen_) {
    // Through pixel centres, so that the outline covers the rectangle's
    // border pixels.
    UsePen();
    context.SetBrush(wxNullGraphicsBrush);
    (context.*shape)(rect.x + 0.5, rect.y + 0.5, rect.width - 1, rect.height - 1);
    UseBrush();
  }
}

void Canvas::Rectangle(const wxRect& rect) {
  FillAndOutline(rect, &wxGraphicsContext::DrawRectangle);
}

void Canvas::SetFillBrush(const wxColour& colour) {
  if (fillBrush_.IsNull() || colour != fillColour_) {
    fillColour_ = colour;
    fillBrush_ = context_->CreateBrush(wxBrush(colour));
  }
  context_->SetPen(wxNullGraphicsPen);
  context_->SetBrush(fillBrush_);
}

void Canvas::FillRect(const wxRect& rect, const wxColour& colour) {
  SendTexts();
  FillRectNow(rect, colour);
}

void Canvas::FillRectBesideTexts(const wxRect& rect, const wxColour& colour) {
  if (textRuns_ == 0 || !cairo_ || rect.IsEmpty()) {
    FillRectNow(rect, colour);
    return;
  }
  // Gathered with the texts: the fills of a paint's cells (a changed
  // price's flash, two fills a cell) take a fill a colour.
  if (!pending_) pending_ = std::make_unique<PendingGlyphs>();
  pending_->fills.push_back({rect, colour});
  hasPendingTexts_ = true;
}

void Canvas::SendPendingFills() {
  // Opaque fills of one colour go as one path where moving each to the
  // fill of its colour before it changes no pixel: it overlaps none of the
  // fills drawn in between (overlapping ones of one opaque colour cover
  // their pixels the same once or twice).
  std::vector<PendingGlyphs::Fill>& fills = pending_->fills;
  std::vector<std::size_t>& groups = pending_->groups;
  std::vector<std::size_t>& last = pending_->last;
  std::vector<std::size_t>& next = pending_->next;
  groups.clear();
  last.clear();
  next.assign(fills.size(), fills.size());
  for (std::size_t i = 0; i < fills.size(); ++i) {
    const PendingGlyphs::Fill& fill = fills[i];
    std::size_t joined = groups.size();
    if (fill.colour.Alpha() == wxALPHA_OPAQUE) {
      for (std::size_t g = groups.size(); g-- > 0;) {
        const PendingGlyphs::Fill& head = fills[groups[g]];
        if (head.colour == fill.colour) {
          joined = g;
          break;
        }
        bool overlaps = false;
        for (std::size_t k = groups[g]; k < fills.size() && !overlaps; k = next[k])
          overlaps = fills[k].rect.Intersects(fill.rect);
        if (overlaps) break;
      }
    }
    if (joined == groups.size()) {
      groups.push_back(i);
      last.push_back(i);
    } else {
      next[last[joined]] = i;
      last[joined] = i;
    }
  }
  auto* cairo = static_cast<cairo_t*>(cairo_);
  for (const std::size_t first : groups) {
    const wxColour& c = fills[first].colour;
    cairo_new_path(cairo);
    cairo_set_source_rgba(cairo, c.Red() / 255.0, c.Green() / 255.0, c.Blue() / 255.0,
                          c.Alpha() / 255.0);
    for (std::size_t k = first; k < fills.size(); k = next[k]) {
      const wxRect& r = fills[k].rect;
      cairo_rectangle(cairo, r.x, r.y, r.width, r.height);
    }
    cairo_fill(cairo);
  }
  fills.clear();
}

void Canvas::FillRectNow(const wxRect& rect, const wxColour& colour) {
  // Straight to cairo where the toolkit draws with it: the toolkit would
  // make a path and a brush for every cell's background.
  if (cairo_ && !rect.IsEmpty()) {
    cairo_t* cairo = static_cast<cairo_t*>(cairo_);
    cairo_new_path(cairo);
    cairo_set_source_rgba(cairo, colour.Red() / 255.0, colour.Green() / 255.0,
                          colour.Blue() / 255.0, colour.Alpha() / 255.0);
    cairo_rectangle(cairo, rect.x, rect.y, rect.width, rect.height);
    cairo_fill(cairo);
    return;
  }
  SetFillBrush(colour);
  context_->DrawRectangle(rect.x, rect.y, rect.width, rect.height);
  UsePen();
  UseBrush();
}

void Canvas::FillRects(const std::vector<wxRect>& rects, const wxColour& colour) {
  SendTexts();
  if (rects.empty()) return;
  const bool opaque = colour.Alpha() == wxALPHA_OPAQUE && WholePixels();
  SetFillBrush(colour);
  {
    RectFiller filler(*context_, opaque, colour);
    // Where the pixels cannot be written straight (a window's surface),
    // opaque rectangles go to cairo as one path: it fills their union as it
    // fills each of them, and the toolkit would make a path and a brush for
    // every one. A rectangle of negative size turns the other way round and
    // would cancel the ones it overlaps, so such a list goes one by one.
    const bool one_path = opaque && cairo_ && !filler.Straight() &&
                          std::none_of(rects.begin(), rects.end(),
                                       [](const wxRect& r) { return r.width < 0 || r.height < 0; });
    if (one_path) {
      auto* cairo = static_cast<cairo_t*>(cairo_);
      cairo_new_path(cairo);
      cairo_set_source_rgba(cairo, colour.Red() / 255.0, colour.Green() / 255.0,
                            colour.Blue() / 255.0, 1.0);
      for (const wxRect& r : rects) {
        if (r.width > 0 && r.height > 0) cairo_rectangle(cairo, r.x, r.y, r.width, r.height);
      }
      cairo_fill(cairo);
    } else {
      for (const wxRect& r : rects) filler.Add(r);
    }
  }
  UsePen();
  UseBrush();
}

void Canvas::Ellipse(const wxRect& rect) { FillAndOutline(rect, &wxGraphicsContext::DrawEllipse); }

void Canvas::FocusRect(const wxRect& rect) {
  SendTexts();
  context_->SetBrush(*wxTRANSPARENT_BRUSH);
  context_->SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
  context_->DrawRectangle(rect.x + 0.5, rect.y + 0.5, rect.width - 1, rect.height - 1);
  UseBrush();
  UsePen();
}

namespace {

// Whether two fonts draw the same: the toolkit's own comparison measures
// each font's pixel size on the screen (a text extent per call), which a
// strip repainting its labels paid at every label; the native descriptions
// and the two decorations kept beside them say the same.
bool SameFont(const wxFont& a, const wxFont& b) {
  if (a.GetRefData() == b.GetRefData()) return true;
  if (!a.IsOk() || !b.IsOk()) return a.IsOk() == b.IsOk();
  const wxNativeFontInfo* first = a.GetNativeFontInfo();
  const wxNativeFontInfo* second = b.GetNativeFontInfo();
  if (!first || !second || !first->description || !second->description) return a == b;
  return pango_font_description_equal(first->description, second->description) &&
         a.GetUnderlined() == b.GetUnderlined() && a.GetStrikethrough() == b.GetStrikethrough();
}

}  // namespace

void Canvas::SetFont(const wxFont& font, const wxColour& colour) {
  // The toolkit makes a font of its own each time; axes and captions set
  // the same font and colour for label after label.
  // Most calls pass the very font and colour objects (or copies sharing
  // their data) of the call before: no comparison of their parts.
  const bool sameFont = hasFont_ && SameFont(font, font_);
  if (sameFont && (colour.GetRefData() == fontColour_.GetRefData() || colour == fontColour_))
    return;
  if (!sameFont) extents_.clear();
  hasFont_ = true;
  // An equal font keeps the one held: the layouts' font description belongs
  // to it.
  if (!sameFont) font_ = font;
  fontColour_ = colour;
  // The toolkit's font (a new one at each call) is made only when the
  // toolkit draws or measures text itself.
  contextFontStale_ = true;
  if (!sameFont) {
    layoutFont_ = nullptr;
    layoutFontKey_.clear();
    lastLayout_ = nullptr;
    const wxNativeFontInfo* native = font.IsOk() ? font.GetNativeFontInfo() : nullptr;
    const bool cairo = context_->GetRenderer() == wxGraphicsRenderer::GetCairoRenderer();
    if (native && native->description && cairo && !font.GetUnderlined() &&
        !font.GetStrikethrough()) {
      layoutFont_ = native->description;
      char* name = pango_font_description_to_string(native->description);
      layoutFontKey_ = name;
      g_free(name);
      layoutFontKey_ += '\n';
    }
  }
}

void* Canvas::CachedLayout(const std::string& text) const {
  // The toolkit's own text drawing on cairo lays the text out each time;
  // this one keeps the layout. Fonts with lines through or under the text
  // take the toolkit's way, which draws those lines.
  if (!hasFont_ || text.empty() || !layoutFont_ || !cairo_) return nullptr;
  auto* cairo = static_cast<cairo_t*>(cairo_);
  // A layout is made for the scale it is drawn at: under a scaled or
  // turned transformation the toolkit lays the text out itself.
  cairo_matrix_t matrix;
  cairo_get_matrix(cairo, &matrix);
  if (matrix.xx != 1 || matrix.yy != 1 || matrix.xy != 0 || matrix.yx != 0) return nullptr;
  // A text is mostly measured, then drawn: the second look needs no search.
  if (lastLayout_ && lastLayoutGeneration_ == t_text_layouts.generation() &&
      lastLayoutText_ == text) {
    return lastLayout_;
  }
  // Layouts follow the font options of the surface they were made for.
  layoutKey_.assign(layoutFontKey_);
  layoutKey_ += static_cast<char>('A' + cairo_surface_get_type(cairo_get_target(cairo)));
  layoutKey_ += text;
  TextLayouts::Entry& entry = t_text_layouts.Get(
      cairo, static_cast<const PangoFontDescription*>(layoutFont_), layoutKey_, text);
  lastLayout_ = &entry;
  lastLayoutGeneration_ = t_text_layouts.generation();
  lastLayoutText_ = text;
  return &entry;
}

wxSize Canvas::TextExtent(const std::string& text) const {
  if (auto* entry = static_cast<TextLayouts::Entry*>(CachedLayout(text))) return entry->extent;
  // Each measurement lays the text out anew; axes measure the same labels
  // over and over.
  if (const auto known = extents_.find(text); known != extents_.end()) return known->second;
  wxDouble width = 0, height = 0;
  UseContextFont();
  context_->GetTextExtent(wxString::FromUTF8(text), &width, &height);
  const wxSize extent(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
  extents_.emplace(text, extent);
  return extent;
}

void Canvas::Text(const std::string& text, int x, int y) {
  if (auto* entry = static_cast<TextLayouts::Entry*>(CachedLayout(text))) {
    auto* cairo = static_cast<cairo_t*>(cairo_);
    if (entry->glyphs_kept && !keepsText_) {
      if (textRuns_ == 0) {
        cairo_set_source_rgba(cairo, fontColour_.Red() / 255.0, fontColour_.Green() / 255.0,
                              fontColour_.Blue() / 255.0, fontColour_.Alpha() / 255.0);
        t_text_layouts.Show(cairo, *entry, x, y);
        return;
      }
      if (!pending_) pending_ = std::make_unique<PendingGlyphs>();
      for (const TextLayouts::Run& run : entry->runs) {
        std::vector<cairo_glyph_t>* glyphs = pending_->Find(run.font, fontColour_, textsApart_);
        if (!glyphs) {
          SendPendingTexts();
          glyphs = pending_->Find(run.font, fontColour_, textsApart_);
        }
        TextLayouts::Place(run, x, y, *glyphs);
        hasPendingTexts_ = true;
      }
      return;
    }
    SendTexts();
    cairo_set_source_rgba(cairo, fontColour_.Red() / 255.0, fontColour_.Green() / 255.0,
                          fontColour_.Blue() / 255.0, fontColour_.Alpha() / 255.0);
    cairo_move_to(cairo, x, y);
    pango_cairo_show_layout(cairo, entry->layout);
    return;
  }
  SendTexts();
  UseContextFont();
  context_->DrawText(wxString::FromUTF8(text), x, y);
}

void Canvas::UseContextFont() const {
  if (!contextFontStale_ || !hasFont_) return;
  contextFontStale_ = false;
  context_->SetFont(font_, fontColour_);
}

void Canvas::RotatedText(const std::string& text, int x, int y, double degrees) {
  SendTexts();
  UseContextFont();
  context_->DrawText(wxString::FromUTF8(text), x, y, degrees * kPi / 180.0);
}

void Canvas::Clip(const wxRect& rect) {
  ResetClip();
  context_->Clip(rect.x, rect.y, rect.width, rect.height);
}

void Canvas::ResetClip() {
  SendTexts();
  context_->ResetClip();
  RestoreBaseClip();
}

void Canvas::RestoreBaseClip() {
  auto* cr = static_cast<cairo_t*>(cairo_);
  if (!cr || !hasBaseClip_) return;
  cairo_matrix_t now;
  cairo_get_matrix(cr, &now);
  cairo_matrix_t base;
  cairo_matrix_init(&base, baseMatrix_[0], baseMatrix_[1], baseMatrix_[2], baseMatrix_[3],
                    baseMatrix_[4], baseMatrix_[5]);
  cairo_set_matrix(cr, &base);
  cairo_new_path(cr);
  for (const wxRect2DDouble& r : baseClip_)
    cairo_rectangle(cr, r.m_x, r.m_y, r.m_width, r.m_height);
  cairo_clip(cr);
  cairo_set_matrix(cr, &now);
}

void Canvas::Image(const wxBitmap& bitmap, int x, int y) {
  SendTexts();
  context_->DrawBitmap(bitmap, x, y, bitmap.GetWidth(), bitmap.GetHeight());
}

void Canvas::Picture(const wxBitmap& bitmap, int x, int y) {
  SendTexts();
  if (!bitmap.IsOk()) return;
#ifdef __WXGTK3__
  if (auto* cairo = static_cast<cairo_t*>(context_->GetNativeContext())) {
    // The bitmap's surface as the source: the toolkit's own bitmap drawing
    // turns the surface into a pixbuf and the pixbuf into a fresh surface,
    // and the next drawing on the image turns it back again.
    cairo_save(cairo);
    bitmap.SetSourceSurface(cairo, x, y);
    cairo_rectangle(cairo, x, y, bitmap.GetWidth(), bitmap.GetHeight());
    cairo_fill(cairo);
    cairo_restore(cairo);
    return;
  }
#endif
  Image(bitmap, x, y);
}

void Canvas::Picture(const HeldPicture& picture, int x, int y) {
  SendTexts();
  if (picture.surface_) {
    auto* cairo = static_cast<cairo_t*>(cairo_);
    cairo_save(cairo);
    cairo_set_source_surface(cairo, static_cast<cairo_surface_t*>(picture.surface_.get()), x, y);
    cairo_rectangle(cairo, x, y, picture.size_.x, picture.size_.y);
    cairo_fill(cairo);
    cairo_restore(cairo);
    return;
  }
  Picture(picture.bitmap_, x, y);
}

void HeldPicture::Draw(Canvas& target, wxSize size, const std::function<void(Canvas&)>& draw) {
  size_ = wxSize(std::max(size.x, 1), std::max(size.y, 1));
  surface_.reset();
  bitmap_ = wxBitmap();
  if (auto* on = static_cast<cairo_t*>(target.cairo_)) {
    // A surface like the target's: on a window's paint a picture on the
    // display server, with the target's device scale.
    cairo_surface_t* const like = cairo_get_target(on);
    targetKind_ = cairo_surface_get_type(like);
    cairo_surface_t* const surface =
        cairo_surface_create_similar(like, CAIRO_CONTENT_COLOR, size_.x, size_.y);
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
      surface_.reset(surface, [](void* held) { cairo_surface_destroy(static_cast<cairo_surface_t*>(held)); });
      cairo_t* const cairo = cairo_create(surface);
      {
        Canvas canvas(std::unique_ptr<wxGraphicsContext>(
            wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(cairo)));
        draw(canvas);
      }
      cairo_destroy(cairo);
      return;
    }
    cairo_surface_destroy(surface);
  }
  targetKind_ = -1;
  bitmap_ = wxBitmap(size_.x, size_.y, 24);
  wxMemoryDC dc(bitmap_);
  Canvas canvas(dc);
  draw(canvas);
}

bool HeldPicture::FitsTarget(const Canvas& target) const {
  if (!IsOk()) return false;
  auto* on = static_cast<cairo_t*>(target.cairo_);
  return on ? surface_ && cairo_surface_get_type(cairo_get_target(on)) == targetKind_ : !surface_;
}

WindowPaint::WindowPaint(wxWindow& window) {
#ifdef __WXGTK3__
  if (cairo_t* const paint = window.GTKPaintContext()) {
    std::unique_ptr<wxGraphicsContext> context(
        wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(paint));
    // As the paint device context sets its context up.
    context->EnableOffset(window.GetContentScaleFactor() <= 1);
    canvas_ = std::make_unique<Canvas>(std::move(context));
    return;
  }
#endif
  dc_ = std::make_unique<wxPaintDC>(&window);
  canvas_ = std::make_unique<Canvas>(*dc_);
}

WindowPaint::~WindowPaint() = default;

void Canvas::Image(const wxBitmap& bitmap, const wxRect& into) {
  SendTexts();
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

wxRegion UpdateArea(const wxWindow& window) {
  wxRegion area = window.GetUpdateRegion();
#ifdef __WXGTK3__
  cairo_t* const paint = window.GTKPaintContext();
  if (!paint || area.IsEmpty()) return area;
  cairo_rectangle_list_t* const list = cairo_copy_clip_rectangle_list(paint);
  if (list->status == CAIRO_STATUS_SUCCESS) {
    wxRegion exact;
    for (int i = 0; i < list->num_rectangles; ++i) {
      const cairo_rectangle_t& r = list->rectangles[i];
      const int left = static_cast<int>(std::floor(r.x)), top = static_cast<int>(std::floor(r.y));
      exact.Union(wxRect(left, top, static_cast<int>(std::ceil(r.x + r.width)) - left,
                         static_cast<int>(std::ceil(r.y + r.height)) - top));
    }
    // Rectangles that miss the update region altogether are not in its
    // coordinates: the region stands.
    exact.Intersect(area);
    if (!exact.IsEmpty()) area = exact;
  }
  cairo_rectangle_list_destroy(list);
#endif
  return area;
}

wxRegion UpdateOutsideChildren(const wxWindow& window, ChildCover cover) {
  wxRegion open = UpdateArea(window);
  for (const wxWindow* child : window.GetChildren()) {
    if (open.IsEmpty()) break;
    // A frame of its own (a floating pane, a dialog) is no cover; a child
    // that lets its parent show through is none either.
    if (child->IsTopLevel() || !child->IsShown() ||
        child->GetBackgroundStyle() == wxBG_STYLE_TRANSPARENT ||
        (cover == ChildCover::SelfPainted && child->GetBackgroundStyle() != wxBG_STYLE_PAINT))
      continue;
    open.Subtract(child->GetRect());
  }
  return open;
}

bool UpdateHiddenByChildren(const wxWindow& window) {
  return UpdateHiddenByChildren(window, ChildCover::Opaque);
}

void SkipPaintHiddenByChildren(wxEvtHandler& painter, const wxWindow& window) {
  SkipPaintHiddenByChildren(painter, window, ChildCover::Opaque);
}

bool UpdateHiddenByChildren(const wxWindow& window, ChildCover cover) {
  return !window.GetUpdateRegion().IsEmpty() && UpdateOutsideChildren(window, cover).IsEmpty();
}

void SkipPaintHiddenByChildren(wxEvtHandler& painter, const wxWindow& window, ChildCover cover) {
  painter.Bind(wxEVT_PAINT, [&window, cover](wxPaintEvent& event) {
    if (!UpdateHiddenByChildren(window, cover)) event.Skip();
  });
}

}  // namespace kit
