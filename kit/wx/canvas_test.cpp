#include "kit/wx/canvas.h"

#include <gtest/gtest.h>

#include <wx/fontenum.h>
#include <wx/fontutil.h>
#include <wx/frame.h>
#include <wx/settings.h>

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/wx/font_record.h"
#include "kit/wx/paint_cover.h"
#include "testing/gui/gui_harness.h"

namespace {

const wxColour kWhite(255, 255, 255), kRed(255, 0, 0), kBlue(0, 0, 255);

// A window repaints what the toolkit asks; it may skip its own drawing only
// where its shown, opaque children cover every pixel of that (or, counting
// only children that paint each pixel themselves, where those do). Areas
// asked for in one frame are judged each as it is, not by their bounding
// box, which may span a gap between the children.
TEST(CanvasTest, AnUpdateIsHiddenOnlyWhereShownOpaqueChildrenCoverAllOfIt) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Cover", wxPoint(0, 0), wxSize(400, 200));
  auto* parent = new wxWindow(frame, wxID_ANY, wxPoint(0, 0), wxSize(400, 200));
  // Two children side by side over the left half (the first paints itself),
  // a gap, a hidden one, then one more that paints itself.
  auto* painting = new wxWindow(parent, wxID_ANY, wxPoint(0, 0), wxSize(100, 100));
  painting->SetBackgroundStyle(wxBG_STYLE_PAINT);
  new wxWindow(parent, wxID_ANY, wxPoint(100, 0), wxSize(100, 100));
  auto* hidden = new wxWindow(parent, wxID_ANY, wxPoint(250, 0), wxSize(50, 100));
  hidden->Hide();
  auto* far = new wxWindow(parent, wxID_ANY, wxPoint(300, 0), wxSize(100, 100));
  far->SetBackgroundStyle(wxBG_STYLE_PAINT);
  int paints = 0;
  bool hidden_by_children = false, hidden_by_self_painted = false;
  parent->Bind(wxEVT_PAINT, [&](wxPaintEvent&) {
    ++paints;
    hidden_by_children = kit::UpdateHiddenByChildren(*parent);
    hidden_by_self_painted = kit::UpdateHiddenByChildren(*parent, kit::ChildCover::SelfPainted);
  });
  ASSERT_TRUE(qv::testing::gui::ShowAndWait(*frame));
  struct Case {
    const char* what;
    std::vector<wxRect> update;
    bool hidden;
    bool hidden_self_painted;
  } const cases[] = {
      {"inside one child", {{10, 10, 50, 50}}, true, true},
      {"across two children that touch", {{50, 20, 100, 60}}, true, false},
      {"all of both children", {{0, 0, 200, 100}}, true, false},
      {"one row past a child's bottom", {{10, 10, 50, 91}}, false, false},
      {"into the gap beside them", {{150, 10, 80, 20}}, false, false},
      {"over the hidden child", {{255, 10, 20, 20}}, false, false},
      {"in two children with the gap between them",
       {{10, 10, 20, 20}, {310, 10, 20, 20}},
       true,
       true},
      {"in one child and the gap", {{10, 10, 20, 20}, {210, 10, 20, 20}}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qv::testing::gui::Flush();
    const int before = paints;
    for (const wxRect& r : c.update) parent->RefreshRect(r, false);
    ASSERT_TRUE(qv::testing::gui::RunUntil([&] { return paints > before; }));
    EXPECT_EQ(hidden_by_children, c.hidden);
    EXPECT_EQ(hidden_by_self_painted, c.hidden_self_painted);
  }
  frame->Destroy();
  qv::testing::gui::Flush();
}

TEST(CanvasTest, AnEqualFontSetAgainInAnotherColourMeasuresAndDrawsAsTheFirst) {
  const wxString face = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetNativeFontInfoDesc();
  kit::OffscreenImage image({120, 40}, kWhite);
  image.Draw([&](kit::Canvas& canvas) {
    // Each font its own object, gone once set: the canvas keeps what it needs.
    canvas.SetFont(wxFont(face), kRed);
    const wxSize first = canvas.TextExtent("10,250");
    for (int round = 0; round < 50; ++round) {
      canvas.SetFont(wxFont(face), round % 2 ? kRed : kBlue);
      std::vector<char> reuse(4096, 'x');  // memory a freed font would hand on
      EXPECT_EQ(canvas.TextExtent("10,250 " + std::to_string(round)).GetHeight(),
                first.GetHeight());
    }
    canvas.SetFont(wxFont(face), kBlue);
    canvas.Text("WWWW", 2, 2);
  });
  bool blue = false;
  for (int y = 0; y < 30 && !blue; ++y)
    for (int x = 0; x < 100 && !blue; ++x) {
      const wxColour c = image.Pixel(x, y);
      blue = c.Blue() > 128 && c.Red() < 100;
    }
  EXPECT_TRUE(blue);  // in the colour set last
}

// Fonts are told apart by what they draw: a font that differs from the one
// set before only in a decoration, or only in weight, draws as itself.
TEST(CanvasTest, AFontThatDiffersOnlyInADecorationOrWeightDrawsAsItself) {
  const wxFont plain(
      wxFontInfo(12).FaceName(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetFaceName()));
  const wxFont others[] = {plain.Underlined(), plain.Strikethrough(), plain.Bold()};
  for (const wxFont& other : others) {
    SCOPED_TRACE(other.GetNativeFontInfoUserDesc().utf8_string());
    auto draw = [&](bool plain_first) {
      kit::OffscreenImage image({120, 30}, kWhite);
      image.Draw([&](kit::Canvas& canvas) {
        if (plain_first) {
          canvas.SetFont(plain, kRed);
          canvas.TextExtent("WWW");
        }
        canvas.SetFont(other, kRed);
        canvas.Text("WWWW", 2, 2);
      });
      return image.Image();
    };
    const wxImage after_plain = draw(true), alone = draw(false);
    ASSERT_EQ(after_plain.GetWidth() * after_plain.GetHeight(),
              alone.GetWidth() * alone.GetHeight());
    EXPECT_EQ(std::memcmp(after_plain.GetData(), alone.GetData(),
                          static_cast<std::size_t>(alone.GetWidth() * alone.GetHeight() * 3)),
              0);
  }
}

TEST(CanvasTest, WrapBreaksAtBlanksAndInsideWordsTooLong) {
  kit::OffscreenImage image({1, 1}, *wxWHITE);
  image.Draw([&](kit::Canvas& canvas) {
    canvas.SetFont(*wxNORMAL_FONT, *wxBLACK);
    const int room = canvas.TextExtent("alpha beta").GetWidth();
    EXPECT_EQ(kit::WrapText(canvas, "alpha beta gamma", room),
              (std::vector<std::string>{"alpha beta", "gamma"}));
    const auto pieces = kit::WrapText(canvas, "abcdefghijklmnopqrstuvwxyz", room / 3);
    ASSERT_GT(pieces.size(), 1u);
    std::string joined;
    for (const auto& piece : pieces) {
      EXPECT_LE(canvas.TextExtent(piece).GetWidth(), room / 3);
      joined += piece;
    }
    EXPECT_EQ(joined, "abcdefghijklmnopqrstuvwxyz");
    EXPECT_TRUE(kit::WrapText(canvas, "", room).empty());
  });
}

TEST(CanvasTest, WindingFillCoversTheOverlapThatAlternateLeavesOpen) {
  // A five-pointed star drawn in one stroke: its centre is wound twice.
  const std::vector<wxPoint> star = {{50, 5}, {79, 95}, {2, 39}, {98, 39}, {21, 95}};
  for (auto [fill, centre] : {std::pair{kit::Canvas::Fill::Winding, kRed},
                              std::pair{kit::Canvas::Fill::Alternate, kWhite}}) {
    kit::OffscreenImage image({100, 100}, kWhite);
    image.Draw([&](kit::Canvas& canvas) {
      canvas.SetNoPen();
      canvas.SetBrush(kRed);
      canvas.Polygon(star, fill);
    });
    EXPECT_EQ(image.Pixel(50, 55), centre);
    EXPECT_EQ(image.Pixel(50, 20), kRed);  // a point of the star
    EXPECT_EQ(image.Pixel(5, 5), kWhite);
  }
}

TEST(CanvasTest, PolylinesAndClippingCoverWholePixels) {
  kit::OffscreenImage image({40, 40}, kWhite);
  image.Draw([](kit::Canvas& canvas) {
    canvas.SetPen(kBlue);
    canvas.Polyline({{0, 10}, {39, 10}});
    canvas.Clip({0, 20, 20, 20});
    canvas.FillRect({0, 20, 40, 20}, kRed);
  });
  EXPECT_EQ(image.Pixel(20, 10), kBlue);
  EXPECT_EQ(image.Pixel(20, 9), kWhite);
  EXPECT_EQ(image.Pixel(20, 11), kWhite);
  EXPECT_EQ(image.Pixel(10, 30), kRed);
  EXPECT_EQ(image.Pixel(30, 30), kWhite);  // outside the clip
}

// A window's paint hands the drawing a context clipped to the window; the
// drawing's own clips and their resets stay inside it, or a grid's rows would
// spill over its neighbours.
TEST(CanvasTest, ClipsAndTheirResetsStayInsideTheClipTheContextCameWith) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 40, 40);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  // The window: the top-left 20 x 20, reached through a shifted origin.
  cairo_translate(cr, 5, 0);
  cairo_rectangle(cr, -5, 0, 20, 20);
  cairo_clip(cr);
  {
    kit::Canvas canvas(std::unique_ptr<wxGraphicsContext>(
        wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(cr)));
    canvas.Clip({-5, 0, 40, 40});
    canvas.FillRect({-5, 0, 40, 10}, kRed);
    canvas.ResetClip();
    canvas.FillRect({-5, 10, 40, 30}, kBlue);
  }
  cairo_surface_flush(surface);
  const auto pixel = [&](int x, int y) {
    const unsigned char* row =
        cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    std::uint32_t value = 0;
    std::memcpy(&value, row + 4 * x, 4);
    return value & 0xFFFFFF;
  };
  EXPECT_EQ(pixel(10, 5), 0xFF0000u);
  EXPECT_EQ(pixel(10, 15), 0x0000FFu);
  for (const auto& [x, y] :
       {std::pair{25, 5}, std::pair{25, 15}, std::pair{10, 25}, std::pair{30, 30}})
    EXPECT_EQ(pixel(x, y), 0xFFFFFFu) << x << "," << y;
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

TEST(CanvasTest, DashPatternsRepeatInPenWidths) {
  // Runs of ink and gap along a horizontal line of width 2, in pixels.
  struct Case {
    kit::Canvas::Dash dash;
    std::vector<int> pattern;  // one period: ink, gap, ink, gap ...
  } cases[] = {
      {kit::Canvas::Dash::Solid, {}},
      {kit::Canvas::Dash::Dash, {6, 2}},
      {kit::Canvas::Dash::Dot, {2, 2}},
      {kit::Canvas::Dash::DashDot, {6, 2, 2, 2}},
      {kit::Canvas::Dash::DashDotDot, {6, 2, 2, 2, 2, 2}},
  };
  for (const auto& c : cases) {
    kit::OffscreenImage image({120, 10}, kWhite);
    image.Draw([&](kit::Canvas& canvas) {
      canvas.SetPen(kBlue, 2, c.dash);
      canvas.Line({0, 5}, {119, 5});
    });
    std::vector<int> runs;
    bool ink = true;
    int run = 0;
    for (int x = 0; x < 100; ++x) {
      const bool here = image.Pixel(x, 5) == kBlue;
      if (x == 0) {
        ASSERT_TRUE(here);
      }
      if (here == ink) {
        ++run;
      } else {
        runs.push_back(run);
        ink = here;
        run = 1;
      }
    }
    if (c.pattern.empty()) {
      EXPECT_TRUE(runs.empty());
      continue;
    }
    ASSERT_GE(runs.size(), 2 * c.pattern.size());
    for (std::size_t i = 0; i < 2 * c.pattern.size(); ++i) {
      EXPECT_EQ(runs[i], c.pattern[i % c.pattern.size()]) << static_cast<int>(c.dash) << " " << i;
    }
  }
}

// The number of pixels in which two images differ.
int DifferingPixels(const kit::OffscreenImage& a, const kit::OffscreenImage& b) {
  const wxImage x = a.Image(), y = b.Image();
  int differing = 0;
  for (int row = 0; row < x.GetHeight(); ++row)
    for (int column = 0; column < x.GetWidth(); ++column)
      if (x.GetRed(column, row) != y.GetRed(column, row) ||
          x.GetGreen(column, row) != y.GetGreen(column, row) ||
          x.GetBlue(column, row) != y.GetBlue(column, row))
        ++differing;
  return differing;
}

// An image of the size drawn over white and, in its lower half, blue (to
// blend over), after moving, scaling and clipping the context and setting
// the smoothing and pen.
struct Placed {
  wxRect clip;  // empty: none
  double shift = 0, scale = 1;
  wxPenStyle style = wxPENSTYLE_SOLID;
};

kit::OffscreenImage DrawPlaced(int size, const Placed& at, kit::Canvas::Smoothing smoothing,
                               const wxColour& colour, int width,
                               const std::function<void(kit::Canvas&)>& draw) {
  kit::OffscreenImage image({size, size}, kWhite);
  image.Draw([&](kit::Canvas& canvas) {
    canvas.FillRect({0, size / 2, size, size - size / 2}, kBlue);
    canvas.Context().Translate(at.shift, at.shift);
    canvas.Context().Scale(at.scale, at.scale);
    if (!at.clip.IsEmpty()) canvas.Clip(at.clip);
    canvas.SetSmoothing(smoothing);
    canvas.SetPen(colour, width, at.style);
    draw(canvas);
  });
  return image;
}

// The toolkit's own stroke of the line through the pixels' centres.
void ToolkitStroke(kit::Canvas& canvas, const std::vector<wxPoint>& points) {
  std::vector<wxPoint2DDouble> line;
  for (const wxPoint& p : points) line.emplace_back(p.x + 0.5, p.y + 0.5);
  canvas.Context().StrokeLines(line.size(), line.data());
}

// Lines cost a fraction of a stroke where the canvas fills the pixels a
// one-pixel line covers, solid or dotted; each case must look exactly as the
// toolkit's own stroke of the same line through the pixel centres.
TEST(CanvasTest, LinesCoverExactlyWhatTheToolkitsStrokeCovers) {
  using Segments = std::vector<kit::Canvas::Segment>;
  const Segments mixed = {{{3, 3}, {3, 20}},   {{20, 20}, {20, 4}},  {{4, 8}, {28, 8}},
                          {{27, 12}, {5, 12}}, {{10, 25}, {10, 25}}, {{14, 26}, {14, 27}},
                          {{6, 27}, {25, 5}},  {{24, 24}, {24, 29}}, {{-4, 14}, {40, 14}}};
  // Dotted lines of every length up to two patterns and a bit, each way;
  // a slanted one; lines from edge to edge and past the image (those left
  // to the toolkit).
  Segments dotted;
  for (int n = 0; n <= 9; ++n) {
    dotted.push_back({{1 + 3 * n, 1}, {1 + 3 * n, 1 + n}});                                // down
    dotted.push_back({{2 + 3 * n, 12 + n}, {2 + 3 * n, 12}});                              // up
    dotted.push_back({{1 + n % 2 * 16, 23 + n / 2}, {1 + n % 2 * 16 + n, 23 + n / 2}});    // right
    dotted.push_back({{14 + n % 2 * 16, 28 + n / 5}, {14 + n % 2 * 16 - n, 28 + n / 5}});  // left
  }
  dotted.insert(dotted.end(), {{{5, 30}, {12, 24}},
                               {{-1000003, 31}, {1000001, 31}},
                               {{31, 1000002}, {31, -999999}},
                               {{-7, 22}, {40, 22}},
                               {{-29, 21}, {61, 21}},
                               {{29, 62}, {29, -31}},
                               {{0, 20}, {32, 20}},
                               {{27, 32}, {27, 0}}});
  const wxColour translucent(0, 0, 255, 100);
  struct Case {
    const char* what;
    wxColour colour;
    int width;
    kit::Canvas::Smoothing smoothing;
    wxRect clip;  // empty: none
    double shift, scale;
    wxPenStyle style = wxPENSTYLE_SOLID;
  } cases[] = {
      {"opaque, rows and columns both ways, no length, one pixel, diagonal",
       kRed,
       1,
       kit::Canvas::Smoothing::HighSpeed,
       {},
       0,
       1},
      {"translucent lines over each other",
       translucent,
       1,
       kit::Canvas::Smoothing::HighSpeed,
       {},
       0,
       1},
      {"clipped", kRed, 1, kit::Canvas::Smoothing::HighSpeed, {5, 5, 12, 14}, 0, 1},
      {"moved by whole pixels", kRed, 1, kit::Canvas::Smoothing::HighSpeed, {}, 3, 1},
      {"moved by half a pixel", kRed, 1, kit::Canvas::Smoothing::HighSpeed, {}, 0.5, 1},
      {"scaled", kRed, 1, kit::Canvas::Smoothing::HighSpeed, {}, 0, 2},
      {"two pixels wide", kRed, 2, kit::Canvas::Smoothing::HighSpeed, {}, 0, 1},
      {"dotted", kRed, 1, kit::Canvas::Smoothing::HighSpeed, {}, 0, 1, wxPENSTYLE_DOT},
      {"dotted, clipped",
       kRed,
       1,
       kit::Canvas::Smoothing::HighSpeed,
       {3, 4, 21, 22},
       0,
       1,
       wxPENSTYLE_DOT},
      {"dotted, moved by whole pixels",
       kRed,
       1,
       kit::Canvas::Smoothing::HighSpeed,
       {},
       -2,
       1,
       wxPENSTYLE_DOT},
      {"dotted, moved by half a pixel",
       kRed,
       1,
       kit::Canvas::Smoothing::HighSpeed,
       {},
       0.5,
       1,
       wxPENSTYLE_DOT},
      {"dotted, translucent",
       translucent,
       1,
       kit::Canvas::Smoothing::HighSpeed,
       {},
       0,
       1,
       wxPENSTYLE_DOT},
      {"dotted, two pixels wide",
       kRed,
       2,
       kit::Canvas::Smoothing::HighSpeed,
       {},
       0,
       1,
       wxPENSTYLE_DOT},
  };
  for (const Case& c : cases) {
    const Segments& lines = c.style == wxPENSTYLE_SOLID ? mixed : dotted;
    enum Way { kByCanvas, kByToolkit, kNone };
    auto draw = [&](Way way) {
      return DrawPlaced(32, {c.clip, c.shift, c.scale, c.style}, c.smoothing, c.colour, c.width,
                        [&](kit::Canvas& canvas) {
                          if (way == kByCanvas) canvas.Lines(lines);
                          if (way != kByToolkit) return;
                          for (const auto& [from, to] : lines) ToolkitStroke(canvas, {from, to});
                        });
    };
    const kit::OffscreenImage drawn = draw(kByCanvas);
    EXPECT_EQ(DifferingPixels(drawn, draw(kByToolkit)), 0) << c.what;
    EXPECT_GT(DifferingPixels(drawn, draw(kNone)), 20) << c.what;  // the lines were drawn
  }
}

// The largest difference of a colour channel between two images, and how far
// their sums of all channels lie apart, as a share of the larger sum's
// distance from white.
struct ImageDifference {
  int largest = 0;
  double inkShare = 0;
};

ImageDifference CompareImages(const kit::OffscreenImage& a, const kit::OffscreenImage& b) {
  const wxImage x = a.Image(), y = b.Image();
  ImageDifference d;
  double inkX = 0, inkY = 0;
  const unsigned char* px = x.GetData();
  const unsigned char* py = y.GetData();
  for (int i = 0; i < x.GetWidth() * x.GetHeight() * 3; ++i) {
    d.largest = std::max(d.largest, std::abs(px[i] - py[i]));
    inkX += 255 - px[i];
    inkY += 255 - py[i];
  }
  d.inkShare = std::abs(inkX - inkY) / std::max({inkX, inkY, 1.0});
  return d;
}

// Smoothed thin lines are shaded by the canvas's own rasteriser where it can
// reach the image's pixels; they must look as the toolkit's stroke of the
// same points within a few levels (the toolkit samples pixels in 15 rows,
// and the rasteriser shades a corner's outer pixels a little lighter), and
// exactly as it where the canvas leaves them to it. At the tips of sharp
// spikes the rasteriser shades lighter than the toolkit's union of the two
// segments; the ink in all agrees within a few per cent.
TEST(CanvasTest, SmoothedThinLinesShadeAsTheToolkitsStroke) {
  const std::vector<wxPoint> wave = {{2, 30},  {8, 24},  {14, 14}, {20, 10},
                                     {26, 12}, {30, 20}, {33, 30}, {38, 34}};
  const std::vector<wxPoint> spikes = {{2, 30}, {8, 4},  {9, 28},  {14, 10}, {14, 24},
                                       {22, 6}, {29, 7}, {30, 29}, {38, 18}};
  const wxColour translucent(0, 0, 255, 100);
  struct Case {
    const char* what;
    const std::vector<wxPoint>& points;
    wxColour colour;
    int width;
    wxRect clip;  // empty: none
    double shift, scale;
    int levels;  // 0: exactly the toolkit's
  } cases[] = {
      {"opaque", wave, kRed, 1, {}, 0, 1, 30},
      {"translucent", wave, translucent, 1, {}, 0, 1, 30},
      {"two pixels wide", wave, kRed, 2, {}, 0, 1, 30},
      {"clipped", wave, kRed, 1, {5, 5, 20, 14}, 0, 1, 30},
      {"moved by whole pixels", wave, kRed, 1, {}, 3, 1, 30},
      {"moved by half a pixel", wave, kRed, 1, {}, 0.5, 1, 30},
      {"sharp spikes", spikes, kRed, 1, {}, 0, 1, 128},
      {"sharp spikes two pixels wide", spikes, kRed, 2, {}, 0, 1, 128},
      {"scaled: the toolkit's", spikes, kRed, 1, {}, 0, 2, 0},
      {"three pixels wide: the toolkit's", spikes, kRed, 3, {}, 0, 1, 0},
  };
  for (const Case& c : cases) {
    auto draw = [&](bool byCanvas) {
      return DrawPlaced(40, {c.clip, c.shift, c.scale}, kit::Canvas::Smoothing::AntiAlias, c.colour,
                        c.width, [&](kit::Canvas& canvas) {
                          if (byCanvas) {
                            canvas.Polyline(c.points);
                            canvas.Line({3, 36}, {36, 33});
                            return;
                          }
                          canvas.Context().DisableOffset();  // its extra half pixel
                          ToolkitStroke(canvas, c.points);
                          ToolkitStroke(canvas, {{3, 36}, {36, 33}});
                        });
    };
    const kit::OffscreenImage canvas = draw(true), toolkit = draw(false);
    const ImageDifference d = CompareImages(canvas, toolkit);
    EXPECT_LE(d.largest, c.levels) << c.what;
    EXPECT_LT(d.inkShare, 0.03) << c.what;
    // The canvas's own shading shows in the toolkit's sampling steps: it
    // was the canvas that drew.
    if (c.levels > 0) {
      EXPECT_GT(d.largest, 0) << c.what;
    }
  }
}

// Smoothed one-pixel lines along a row or column lie on the pixel centres,
// within one row or column (in full colour where solid), whether the canvas
// shades them itself (solid) or leaves them to the toolkit (dashed), not
// half over two.
TEST(CanvasTest, SmoothedOnePixelLinesCoverOneRowOrColumn) {
  for (const auto dash : {kit::Canvas::Dash::Solid, kit::Canvas::Dash::Dot}) {
    kit::OffscreenImage image({40, 40}, kWhite);
    image.Draw([&](kit::Canvas& canvas) {
      canvas.SetSmoothing(kit::Canvas::Smoothing::AntiAlias);
      canvas.SetPen(kRed, 1, dash);
      canvas.Polyline({{4, 10}, {34, 10}});
      canvas.Line({20, 16}, {20, 36});
    });
    const int d = static_cast<int>(dash);
    const bool solid = dash == kit::Canvas::Dash::Solid;
    for (int along = 12; along < 16; ++along) {
      EXPECT_EQ(image.Pixel(along, 9), kWhite) << d;
      EXPECT_EQ(image.Pixel(along, 11), kWhite) << d;
      EXPECT_EQ(image.Pixel(19, along + 10), kWhite) << d;
      EXPECT_EQ(image.Pixel(21, along + 10), kWhite) << d;
      if (solid) {
        EXPECT_EQ(image.Pixel(along, 10), kRed) << d;
        EXPECT_EQ(image.Pixel(20, along + 10), kRed) << d;
      }
    }
    EXPECT_NE(image.Pixel(12, 10), kWhite) << d;
    EXPECT_NE(image.Pixel(20, 22), kWhite) << d;
  }
}

// Rectangles that overlap, touch, share a column or a row, have no size or
// a negative one, or reach off a 34 x 34 picture.
const std::vector<wxRect> kBatchRects = {
    {5, 5, 10, 4},  {8, 7, 3, 20},  {8, 27, 3, 3},  {8, 31, 3, 2},   {8, 12, 3, 4},  {20, 20, 0, 5},
    {14, 30, 4, 2}, {18, 30, 5, 2}, {30, 9, -4, 3}, {-5, 25, 12, 4}, {28, -3, 10, 6}};

TEST(CanvasTest, BatchesDrawAsTheirSingleCallsAndKeepThePenAndBrush) {
  // Lines and rectangles that overlap, touch, share a column or a row, or
  // have no size, in one colour that is opaque and one that is not.
  const std::vector<kit::Canvas::Segment> segments = {{{2, 2}, {2, 12}},    {{2, 10}, {2, 30}},
                                                      {{2, 30}, {30, 2}},   {{4, 16}, {30, 16}},
                                                      {{12, 16}, {20, 16}}, {{3, 3}, {3, 3}}};
  const std::vector<wxRect>& rects = kBatchRects;
  // Opaque batches are written into the image's pixels straight: within the
  // clip and the image as the toolkit's fills.
  const wxRect clips[] = {{0, 0, 34, 34}, {6, 4, 20, 24}};
  for (const auto dash : {kit::Canvas::Dash::Solid, kit::Canvas::Dash::Dot}) {
    for (const wxColour& colour : {kRed, wxColour(255, 0, 0, 90)}) {
      for (const wxRect& clip : clips) {
        kit::OffscreenImage batched({34, 34}, kWhite), single({34, 34}, kWhite);
        auto finish = [](kit::Canvas& canvas) {
          // The pen and brush set before the batch draw on afterwards.
          canvas.Rectangle({22, 22, 8, 8});
          canvas.Line({0, 33}, {33, 33});
        };
        batched.Draw([&](kit::Canvas& canvas) {
          canvas.Clip(clip);
          canvas.SetBrush(kBlue);
          canvas.SetPen(colour, 1, dash);
          canvas.FillRects(rects, colour);
          canvas.Lines(segments);
          canvas.ResetClip();
          finish(canvas);
        });
        single.Draw([&](kit::Canvas& canvas) {
          canvas.Clip(clip);
          canvas.SetBrush(kBlue);
          canvas.SetPen(colour, 1, dash);
          for (const wxRect& r : rects) canvas.FillRect(r, colour);
          for (const auto& [from, to] : segments) canvas.Line(from, to);
          canvas.ResetClip();
          finish(canvas);
        });
        EXPECT_EQ(DifferingPixels(batched, single), 0)
            << static_cast<int>(dash) << " alpha " << static_cast<int>(colour.Alpha()) << " clip "
            << clip.width;
        EXPECT_EQ(batched.Pixel(26, 26), kBlue);
        EXPECT_NE(batched.Pixel(22, 26), kWhite);
        EXPECT_EQ(batched.Pixel(1, 27) == kWhite, clip.x > 1) << "a rectangle off the image";
      }
    }
  }
}

// What the drawing shows on a 34 x 34 surface of the kind a window's paint
// hands over: one whose pixels the canvas cannot write itself.
std::vector<std::uint32_t> DrawnOnAWindowsSurface(const std::function<void(kit::Canvas&)>& draw) {
  const cairo_rectangle_t extents{0, 0, 34, 34};
  cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
  cairo_t* cr = cairo_create(recording);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  {
    kit::Canvas canvas(std::unique_ptr<wxGraphicsContext>(
        wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(cr)));
    draw(canvas);
  }
  cairo_destroy(cr);
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 34, 34);
  cairo_t* out = cairo_create(image);
  cairo_set_source_surface(out, recording, 0, 0);
  cairo_paint(out);
  cairo_destroy(out);
  cairo_surface_flush(image);
  std::vector<std::uint32_t> pixels(34 * 34);
  for (int y = 0; y < 34; ++y) {
    std::memcpy(&pixels[static_cast<std::size_t>(y) * 34],
                cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image),
                34 * sizeof(std::uint32_t));
  }
  cairo_surface_destroy(image);
  cairo_surface_destroy(recording);
  for (std::uint32_t& p : pixels) p &= 0xFFFFFF;
  return pixels;
}

TEST(CanvasTest, BatchesOnAWindowsSurfaceDrawAsTheirSingleCalls) {
  // The batch's rectangles, and one across the rectangle of negative size.
  std::vector<wxRect> rects = kBatchRects;
  rects.emplace_back(24, 10, 8, 1);
  const wxRect clips[] = {{0, 0, 34, 34}, {6, 4, 20, 24}};
  for (const wxColour& colour : {kRed, wxColour(255, 0, 0, 90)}) {
    for (const wxRect& clip : clips) {
      SCOPED_TRACE(testing::Message()
                   << "alpha " << static_cast<int>(colour.Alpha()) << " clip " << clip.width);
      auto finish = [](kit::Canvas& canvas) {
        // The pen and brush set before the batch draw on afterwards.
        canvas.Rectangle({22, 22, 8, 8});
        canvas.Line({0, 33}, {33, 33});
      };
      const auto batched = DrawnOnAWindowsSurface([&](kit::Canvas& canvas) {
        canvas.Clip(clip);
        canvas.SetBrush(kBlue);
        canvas.SetPen(kBlue, 1);
        canvas.FillRects(rects, colour);
        canvas.ResetClip();
        finish(canvas);
      });
      const auto single = DrawnOnAWindowsSurface([&](kit::Canvas& canvas) {
        canvas.Clip(clip);
        canvas.SetBrush(kBlue);
        canvas.SetPen(kBlue, 1);
        for (const wxRect& r : rects) canvas.FillRect(r, colour);
        canvas.ResetClip();
        finish(canvas);
      });
      int differing = 0;
      for (std::size_t i = 0; i < batched.size(); ++i) differing += batched[i] != single[i];
      EXPECT_EQ(differing, 0);
      EXPECT_EQ(batched[26 * 34 + 26], 0x0000FFu);  // the brush after the batch
      EXPECT_NE(batched[9 * 34 + 9], 0xFFFFFFu);    // the batch was drawn
    }
  }
}

TEST(CanvasTest, SmoothingBlendsEdgesOnlyWhenAntiAliased) {
  for (auto mode : {kit::Canvas::Smoothing::HighSpeed, kit::Canvas::Smoothing::AntiAlias}) {
    kit::OffscreenImage image({60, 60}, kWhite);
    kit::Canvas::Smoothing seen{};
    image.Draw([&](kit::Canvas& canvas) {
      canvas.SetSmoothing(mode);
      seen = canvas.GetSmoothing();
      canvas.SetNoPen();
      canvas.SetBrush(kRed);
      canvas.Ellipse({5, 5, 50, 50});
    });
    EXPECT_EQ(seen, mode);
    int blended = 0;
    const wxImage shot = image.Image();
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x)
        if (shot.GetRed(x, y) == 255 && shot.GetGreen(x, y) > 10 && shot.GetGreen(x, y) < 245)
          ++blended;
    EXPECT_EQ(blended > 0, mode == kit::Canvas::Smoothing::AntiAlias);
    EXPECT_EQ(image.Pixel(30, 30), kRed);
    EXPECT_EQ(image.Pixel(6, 6), kWhite);  // outside the circle in its box
  }
}

TEST(CanvasTest, ImagesScaleIntoTheirRectangle) {
  wxImage red(4, 4);
  red.SetRGB(wxRect(0, 0, 4, 4), 255, 0, 0);
  kit::OffscreenImage image({40, 40}, kWhite);
  image.Draw([&](kit::Canvas& canvas) {
    canvas.Image(wxBitmap(red), wxRect(10, 10, 16, 16));
    canvas.Image(wxBitmap(), wxRect(0, 0, 8, 8));  // nothing, no failure
  });
  EXPECT_EQ(image.Pixel(18, 18).GetRGB(), kRed.GetRGB()) << image.Pixel(18, 18).GetAsString();
  EXPECT_GT(image.Pixel(11, 11).Red(), 200);
  EXPECT_LT(image.Pixel(11, 11).Green(), 128);
  EXPECT_LT(image.Pixel(24, 24).Green(), 128);
  EXPECT_EQ(image.Pixel(27, 27), kWhite);
  EXPECT_EQ(image.Pixel(9, 9), kWhite);
}

// A picture of another offscreen image lands pixel for pixel where it is
// put, as Image puts it, and leaves the rest alone; the picture's image can
// be drawn on again afterwards, and pictured again with the change.
TEST(CanvasTest, PicturesCopyAnOffscreenImagePixelForPixel) {
  kit::OffscreenImage picture({20, 10}, kRed);
  picture.Draw([](kit::Canvas& canvas) { canvas.FillRect({5, 2, 4, 4}, *wxBLUE); });
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    kit::OffscreenImage pictured({40, 30}, kWhite), imaged({40, 30}, kWhite);
    pictured.Draw([&](kit::Canvas& canvas) { canvas.Picture(picture.Bitmap(), 7, 9); });
    imaged.Draw([&](kit::Canvas& canvas) { canvas.Image(picture.Bitmap(), 7, 9); });
    const wxImage a = pictured.Image(), b = imaged.Image();
    ASSERT_EQ(a.GetSize(), b.GetSize());
    EXPECT_EQ(std::memcmp(a.GetData(), b.GetData(), 40 * 30 * 3), 0);
    EXPECT_EQ(pictured.Pixel(6, 9), kWhite);
    EXPECT_EQ(pictured.Pixel(7, 9).GetRGB(), kRed.GetRGB());
    EXPECT_EQ(pictured.Pixel(26, 18).GetRGB(), kRed.GetRGB());
    EXPECT_EQ(pictured.Pixel(27, 19), kWhite);
    EXPECT_EQ(pictured.Pixel(12 + round * 4, 11).GetRGB(), wxBLUE->GetRGB());
    // The picture changes where the next round looks.
    picture.Draw([](kit::Canvas& canvas) { canvas.FillRect({9, 2, 4, 4}, *wxBLUE); });
  }
  kit::OffscreenImage untouched({8, 8}, kWhite);
  untouched.Draw([](kit::Canvas& canvas) { canvas.Picture(wxBitmap(), 0, 0); });
  EXPECT_EQ(untouched.Pixel(3, 3), kWhite);
}

// A held picture shows what its drawing drew wherever it is put, cut at
// the target's edge, as often as it is shown; it is made for the kind of
// target it was drawn for, and drawn anew it shows the new drawing.
TEST(CanvasTest, AHeldPictureShowsItsDrawingWhereverItIsPut) {
  const auto draw = [](kit::Canvas& canvas, int x, int y, const wxColour& mark) {
    canvas.FillRect({x, y, 20, 10}, kRed);
    canvas.FillRect({x + 5, y + 2, 4, 4}, mark);
  };
  kit::HeldPicture picture;
  EXPECT_FALSE(picture.IsOk());
  for (const wxColour& mark : {*wxBLUE, *wxGREEN}) {
    SCOPED_TRACE(mark.GetAsString().utf8_string());
    kit::OffscreenImage shown({40, 30}, kWhite), drawn({40, 30}, kWhite);
    shown.Draw([&](kit::Canvas& canvas) {
      picture.Draw(canvas, {20, 10}, [&](kit::Canvas& on) { draw(on, 0, 0, mark); });
      EXPECT_TRUE(picture.FitsTarget(canvas));
      canvas.Picture(picture, 7, 9);
      canvas.Picture(picture, 30, 25);
    });
    drawn.Draw([&](kit::Canvas& canvas) {
      draw(canvas, 7, 9, mark);
      draw(canvas, 30, 25, mark);
    });
    EXPECT_EQ(picture.Size(), wxSize(20, 10));
    const wxImage a = shown.Image(), b = drawn.Image();
    ASSERT_EQ(a.GetSize(), b.GetSize());
    EXPECT_EQ(std::memcmp(a.GetData(), b.GetData(), 40 * 30 * 3), 0);
  }
}

TEST(CanvasTest, RotatedTextRunsUpwardFromItsTopLeftCorner) {
  kit::FontRecord record;
  record.SetFaceName("Arial");
  record.height = -18;
  record.weight = 700;
  kit::OffscreenImage image({40, 160}, kWhite);
  wxSize extent;
  image.Draw([&](kit::Canvas& canvas) {
    canvas.SetFont(kit::ToWxFont(record), *wxBLACK);
    extent = canvas.TextExtent("Define Range");
    canvas.RotatedText("Define Range", 22, 150, 90);
  });
  ASSERT_GT(extent.x, 60);
  // Ink lies right of x and above y, within the text's length and height.
  const wxImage shot = image.Image();
  int top = shot.GetHeight(), bottom = -1, right = -1, left = shot.GetWidth();
  for (int y = 0; y < shot.GetHeight(); ++y)
    for (int x = 0; x < shot.GetWidth(); ++x)
      if (shot.GetRed(x, y) < 128) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        right = std::max(right, x);
        left = std::min(left, x);
      }
  EXPECT_LE(bottom, 150);
  EXPECT_GE(top, 150 - extent.x - 2);
  EXPECT_LT(bottom - top, extent.x + 2);
  EXPECT_GT(bottom - top, extent.x / 2);
  EXPECT_GE(left, 22);
  EXPECT_LE(right, 22 + extent.y);
}

TEST(CanvasTest, FacesOfTheSystemMapToInstalledStandIns) {
  struct Case {
    const char* face;
    const char* standIn;
  } cases[] = {{"Arial", "Liberation Sans"},
               {"times new roman", "Liberation Serif"},
               {"Courier New", "Liberation Mono"},
               {"Tahoma", "DejaVu Sans Condensed"},
               {"Verdana", "Verdana"}};
  for (const auto& c : cases) {
    EXPECT_EQ(kit::SubstituteFace(c.face), c.standIn);
    if (std::string(c.face) != c.standIn && std::string(c.face) != "Tahoma") {
      EXPECT_TRUE(wxFontEnumerator::IsValidFacename(c.standIn)) << c.standIn;
    }
  }
  // The condensed face is a style of its family, which the enumerator does
  // not list: it is in use when it draws narrower than the family's regular.
  kit::OffscreenImage image({10, 10}, kWhite);
  int condensed = 0, regular = 0;
  image.Draw([&](kit::Canvas& canvas) {
    kit::FontRecord record;
    record.height = -11;
    record.SetFaceName("Tahoma");
    canvas.SetFont(kit::ToWxFont(record), *wxBLACK);
    condensed = canvas.TextExtent("Wednesday 12345 Jan Feb").x;
    record.SetFaceName("DejaVu Sans");
    canvas.SetFont(kit::ToWxFont(record), *wxBLACK);
    regular = canvas.TextExtent("Wednesday 12345 Jan Feb").x;
  });
  EXPECT_GT(condensed, 0);
  EXPECT_LT(condensed, regular * 95 / 100);
  EXPECT_EQ(kit::OriginalFace("Liberation Sans"), "Arial");
}

TEST(CanvasTest, TextExtentsFollowTheFontNotItsColour) {
  kit::OffscreenImage image({10, 10}, kWhite);
  wxSize small, large, smallAgain, recoloured;
  image.Draw([&](kit::Canvas& canvas) {
    kit::FontRecord record;
    record.SetFaceName("Arial");
    record.height = -10;
    const wxFont smallFont = kit::ToWxFont(record);
    record.height = -24;
    const wxFont largeFont = kit::ToWxFont(record);
    canvas.SetFont(smallFont, *wxBLACK);
    small = canvas.TextExtent("Jan 2024");
    canvas.SetFont(largeFont, *wxBLACK);
    large = canvas.TextExtent("Jan 2024");
    canvas.SetFont(smallFont, *wxBLACK);
    smallAgain = canvas.TextExtent("Jan 2024");
    canvas.SetFont(smallFont, kRed);
    recoloured = canvas.TextExtent("Jan 2024");
  });
  EXPECT_GT(large.x, small.x * 2);
  EXPECT_GT(large.y, small.y * 2);
  EXPECT_EQ(smallAgain, small);
  EXPECT_EQ(recoloured, small);
}

// Texts are drawn from the glyphs the canvas kept of their layout; they
// must look exactly as the layout renderer draws the same text: digits
// and separators of prices and times, signs and arrows, right-to-left and
// mixed scripts (several runs), fallback faces, combining marks, a tab, and
// the same text in another colour and place.
TEST(CanvasTest, KeptTextsDrawPixelForPixelAsTheLayoutRenderer) {
  const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  const wxFont bold = font.Bold();
  struct Case {
    const char* text;
    const wxFont& font;
    wxColour colour;
    wxPoint at;
  } cases[] = {
      {"10,250", font, *wxBLACK, {3, 4}},
      {"09:00:01", font, kBlue, {0, 0}},
      {"(+300) 800", bold, kRed, {7, 2}},
      {"\u22125 \u2192 0 MO", font, *wxBLACK, {2, 5}},
      {"Ab \u0645\u0631\u062d\u0628\u0627 12", font, *wxBLACK, {4, 3}},
      {"\u65e5\u672c abc", font, *wxBLACK, {1, 6}},
      {"caf\u0065\u0301 ok", font, *wxBLACK, {5, 1}},
      {"a\tb", font, *wxBLACK, {2, 2}},
      {"10,250", font, kRed, {40, 9}},
      // Figures alone are shaped without a layout.
      {"(+1,250.75) -3/4 12:59:07 %", font, *wxBLACK, {1, 2}},
      {"0.001", bold, kBlue, {6, 7}},
      {"  7", font, *wxBLACK, {0, 3}},
  };
  for (const Case& c : cases) {
    const wxSize size(220, 34);
    kit::OffscreenImage kept(size, kWhite), rendered(size, kWhite), blank(size, kWhite);
    wxSize extent;
    kept.Draw([&](kit::Canvas& canvas) {
      canvas.SetFont(c.font, c.colour);
      extent = canvas.TextExtent(c.text);
      canvas.Text(c.text, c.at.x, c.at.y);
    });
    rendered.Draw([&](kit::Canvas& canvas) {
      auto* cairo = static_cast<cairo_t*>(canvas.Context().GetNativeContext());
      ASSERT_NE(cairo, nullptr);
      PangoLayout* layout = pango_cairo_create_layout(cairo);
      pango_layout_set_font_description(layout, c.font.GetNativeFontInfo()->description);
      pango_layout_set_text(layout, c.text, -1);
      int w = 0, h = 0;
      pango_layout_get_size(layout, &w, &h);
      EXPECT_EQ(extent, wxSize(static_cast<int>(std::ceil(w / double(PANGO_SCALE))),
                               static_cast<int>(std::ceil(h / double(PANGO_SCALE)))))
          << c.text;
      cairo_set_source_rgba(cairo, c.colour.Red() / 255.0, c.colour.Green() / 255.0,
                            c.colour.Blue() / 255.0, 1.0);
      cairo_move_to(cairo, c.at.x, c.at.y);
      pango_cairo_show_layout(cairo, layout);
      g_object_unref(layout);
    });
    EXPECT_EQ(DifferingPixels(kept, rendered), 0) << c.text;
    EXPECT_GT(DifferingPixels(kept, blank), 10) << c.text;  // something was drawn
  }
}

// Texts gathered in a run reach the surface in the order drawn: whatever
// else is drawn between them (a fill over an earlier text, a clip, a line
// through the toolkit's context) sends the gathered ones first.
TEST(CanvasTest, TextsGatheredInARunLookAsTextsDrawnOneByOne) {
  const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  const wxFont bold = font.Bold();
  const wxSize size(260, 120);
  auto scene = [&](kit::Canvas& canvas) {
    canvas.FillRect(wxRect(0, 0, 260, 20), kBlue);
    canvas.SetFont(font, *wxWHITE);
    canvas.Text("10,250", 2, 2);
    canvas.Text("09:00:01", 60, 2);
    canvas.FillRect(wxRect(70, 0, 20, 20), kRed);  // over the second text
    canvas.SetFont(bold, kRed);
    canvas.Text("(+300) 800", 2, 24);
    canvas.SetFont(font, *wxBLACK);
    canvas.Text("Ab \u0645\u0631\u062d\u0628\u0627 12", 2, 44);  // runs of two faces
    canvas.Clip(wxRect(0, 64, 30, 20));
    canvas.Text("clipped away", 2, 66);
    canvas.ResetClip();
    canvas.Text("after the clip", 120, 66);
    canvas.Context().SetPen(wxPen(*wxGREEN, 3));
    canvas.Context().StrokeLine(0, 90, 260, 90);
    canvas.Text("over the line", 10, 84);
  };
  kit::OffscreenImage gathered(size, kWhite), one_by_one(size, kWhite), blank(size, kWhite);
  gathered.Draw([&](kit::Canvas& canvas) {
    kit::Canvas::TextRun run(canvas);
    scene(canvas);
  });
  one_by_one.Draw(scene);
  EXPECT_EQ(DifferingPixels(gathered, one_by_one), 0);
  EXPECT_GT(DifferingPixels(gathered, blank), 100);

  // More texts in one run than the layouts kept: the faces of the gathered
  // glyphs outlive the cache starting afresh.
  auto many = [&](kit::Canvas& canvas) {
    canvas.SetFont(font, *wxBLACK);
    for (int i = 0; i < 5000; ++i) canvas.Text(std::to_string(i), (i % 10) * 26, (i / 10) % 6 * 20);
  };
  kit::OffscreenImage many_gathered(size, kWhite), many_one_by_one(size, kWhite);
  many_gathered.Draw([&](kit::Canvas& canvas) {
    kit::Canvas::TextRun run(canvas);
    many(canvas);
  });
  many_one_by_one.Draw(many);
  EXPECT_EQ(DifferingPixels(many_gathered, many_one_by_one), 0);
}

// Texts that never overlap may be gathered by face and colour, whatever
// order their colours come in: the picture is the one drawn text by text,
// and a fill between them still covers the texts drawn before it only.
TEST(CanvasTest, TextsDrawnApartGatherByFaceAndColourAndLookAsDrawnOneByOne) {
  const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  const wxFont bold = font.Bold();
  const wxSize size(300, 100);
  const wxColour kGreen(0, 160, 0);
  auto scene = [&](kit::Canvas& canvas) {
    const wxColour colours[] = {*wxBLACK, kRed, kBlue};
    for (int i = 0; i < 18; ++i) {
      canvas.SetFont(i % 4 == 3 ? bold : font, colours[i % 3]);
      canvas.Text(std::to_string(1000 + 37 * i), 4 + (i % 6) * 48, 2 + (i / 6) * 20);
    }
    // Over the first row's texts, under the next one.
    canvas.FillRect(wxRect(0, 0, 150, 20), kGreen);
    canvas.SetFont(font, kRed);
    canvas.Text("(+300) 800", 4, 64);
    canvas.SetFont(font, *wxBLACK);
    canvas.Text("09:00:01", 100, 64);
    canvas.SetFont(font, kRed);
    canvas.Text("10.050", 200, 64);
  };
  kit::OffscreenImage apart(size, kWhite), one_by_one(size, kWhite), blank(size, kWhite);
  apart.Draw([&](kit::Canvas& canvas) {
    kit::Canvas::TextRun run(canvas, kit::Canvas::TextOrder::Apart);
    scene(canvas);
  });
  one_by_one.Draw(scene);
  EXPECT_EQ(DifferingPixels(apart, one_by_one), 0);
  EXPECT_GT(DifferingPixels(apart, blank), 100);
  EXPECT_EQ(apart.Pixel(140, 10), kGreen);
}

// Fills beside the texts gathered in a run wait with them and go first, a
// path a colour where that changes no pixel: the picture is the one filled
// and written one by one, also where fills of other colours overlap in
// between (a later fill stays over the earlier ones it covers) or a fill is
// translucent.
TEST(CanvasTest, FillsBesideTextsLookAsFillsDrawnOneByOne) {
  const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  const wxColour kGreen(0, 160, 0), kSeeThrough(0, 0, 255, 96);
  const wxSize size(240, 60);
  struct Fill {
    wxRect rect;
    wxColour colour;
  };
  const std::vector<Fill> fills = {
      {{60, 2, 40, 16}, kRed},     // a flash's frame colour
      {{61, 3, 38, 14}, kBlue},    // and its fill, inside it
      {{120, 2, 40, 16}, kRed},    // the next cell's: joins the first red
      {{121, 3, 38, 14}, kBlue},   //
      {{0, 30, 30, 20}, kGreen},   // under the next two
      {{20, 30, 30, 20}, kRed},    // over the green
      {{40, 30, 30, 20}, kGreen},  // over the red: may not join the first green
      {{100, 30, 30, 20}, kSeeThrough},
      {{110, 30, 30, 20}, kSeeThrough},  // blends over the one before it
      {{200, 30, 0, 20}, kRed},          // empty
  };
  auto scene = [&](kit::Canvas& canvas, bool beside) {
    canvas.SetFont(font, *wxBLACK);
    canvas.Text("10.250", 4, 4);
    for (const Fill& f : fills) {
      if (beside)
        canvas.FillRectBesideTexts(f.rect, f.colour);
      else
        canvas.FillRect(f.rect, f.colour);
    }
    canvas.SetFont(font, *wxWHITE);
    canvas.Text("9.750", 64, 4);
    canvas.Text("250", 124, 4);
  };
  kit::OffscreenImage beside(size, kWhite), one_by_one(size, kWhite);
  beside.Draw([&](kit::Canvas& canvas) {
    kit::Canvas::TextRun run(canvas, kit::Canvas::TextOrder::Apart);
    scene(canvas, true);
  });
  one_by_one.Draw([&](kit::Canvas& canvas) { scene(canvas, false); });
  EXPECT_EQ(DifferingPixels(beside, one_by_one), 0);
  EXPECT_EQ(beside.Pixel(45, 40), kGreen);
  EXPECT_EQ(beside.Pixel(61, 2), kRed);

  // The texts gathered before such a fill are not sent by it: one it covers
  // after all is drawn over it, where FillRect covers it.
  kit::OffscreenImage waiting(size, kWhite), covered(size, kWhite);
  auto over_text = [&](kit::Canvas& canvas, bool beside_texts) {
    kit::Canvas::TextRun run(canvas, kit::Canvas::TextOrder::Apart);
    canvas.SetFont(font, *wxBLACK);
    canvas.Text("888888", 4, 4);
    if (beside_texts)
      canvas.FillRectBesideTexts(wxRect(0, 0, 100, 30), kWhite);
    else
      canvas.FillRect(wxRect(0, 0, 100, 30), kWhite);
  };
  waiting.Draw([&](kit::Canvas& canvas) { over_text(canvas, true); });
  covered.Draw([&](kit::Canvas& canvas) { over_text(canvas, false); });
  kit::OffscreenImage blank(size, kWhite);
  EXPECT_GT(DifferingPixels(waiting, blank), 20);
  EXPECT_EQ(DifferingPixels(covered, blank), 0);
}

TEST(CanvasTest, SystemColoursByTheSystemsIndex) {
  EXPECT_EQ(kit::SystemColour(15), wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
  EXPECT_EQ(kit::SystemColour(17), wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
  EXPECT_EQ(kit::SystemColour(-1), *wxBLACK);
  EXPECT_EQ(kit::SystemColour(1000), *wxBLACK);
}

}  // namespace
