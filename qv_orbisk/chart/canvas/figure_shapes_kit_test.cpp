// One drawing of each marker, shape, multiline, triangle and text figure on
// an off-screen image through the canvas painter, probed pixel by pixel;
// the images are kept as screenshots.
#include <gtest/gtest.h>

#include <wx/font.h>

#include "kit/wx/canvas.h"
#include "qv_orbisk/chart/canvas/chart_canvas_fixture.h"
#include "qv_orbisk/chart/canvas/figure_painter_kit.h"
#include "qv_orbisk/chart/canvas/text_font_kit.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/drawing/placed_figure_fixture.h"
#include "qv_orbisk/chart/drawing/text_object.h"
#include "testing/gui/gui_harness.h"

namespace {

constexpr RectF kPane{0, 0, 400, 300};

DrawingObjectPtr Figure(const std::string& key, const std::vector<PointF>& clicks) {
  return qv::testing::PlaceFigure<DrawingObjectBase>(key, clicks);
}

wxImage Draw(const DrawingObjectPtr& figure, bool selected, const std::string& screenshot) {
  kit::OffscreenImage image(wxSize(400, 300), *wxWHITE);
  image.Draw([&](kit::Canvas& canvas) {
    KitFigurePainter painter(canvas);
    figure->Draw(painter, kPane, selected, nullptr, 0, 40);
  });
  qv::testing::gui::SaveImage(image.Image(), screenshot);
  return image.Image();
}

// Not the white background (a fill at alpha 0x60 on white counts).
bool Painted(const wxImage& image, int x, int y) {
  return image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) < 3 * 235;
}

// Painted at the pixel or a neighbour: where a thin line falls depends on
// the rounding at pixel edges.
bool PaintedNear(const wxImage& image, int x, int y) {
  return qv::testing::AnyNear(image, x, y, Painted);
}

TEST(FigureShapesKitTest, EachFigureInksWhereItLiesAndNowhereElse) {
  const struct {
    const char* key;
    std::vector<PointF> clicks;
    std::vector<std::pair<std::string, PropertyValue>> edits;
    bool selected;
    std::vector<wxPoint> painted, clear;
  } cases[] = {
      // Tip at (100, 200): the head from y 200 to 208, the shaft 3 px wide
      // down to 216.
      {"UpArrow", {{100, 200}}, {}, false,
       {{100, 203}, {95, 207}, {100, 214}}, {{94, 213}, {106, 213}, {100, 197}, {100, 219}}},
      {"DownArrow", {{100, 200}}, {{"Arrow Size", 2.0f}}, false,
       {{100, 197}, {100, 180}}, {{100, 203}, {91, 180}}},
      {"LeftArrow", {{100, 200}}, {}, false, {{103, 200}, {114, 200}}, {{97, 200}, {114, 195}}},
      {"SolidRectangle", {{100, 100}, {200, 150}}, {}, false,
       {{150, 125}, {100, 125}, {199, 149}}, {{150, 96}, {204, 125}}},
      {"EmptyRectangle", {{100, 100}, {200, 150}}, {{"Line Width", 3.0f}}, false,
       {{100, 125}, {150, 100}}, {{150, 125}, {105, 125}}},
      {"SolidCircle", {{100, 100}, {200, 200}}, {}, true,
       {{150, 150}, {150, 100}, {101, 101}}, {{150, 96}, {204, 150}}},
      // The lower half under the chord at y 100, down to y 150.
      {"Arc", {{100, 100}, {200, 150}}, {}, false,
       {{150, 150}, {101, 104}, {199, 104}}, {{150, 50}, {150, 125}, {150, 100}}},
      {"SolidTriangle", {{100, 200}, {200, 200}, {150, 100}}, {}, false,
       {{150, 170}, {150, 200}, {125, 150}}, {{110, 130}, {150, 96}}},
      // Tilted by 45°, major axis from (100, 100) to (200, 200), a circle at
      // ratio 1 would reach (79, 79); at 2 it stays near the axis.
      {"SolidEllipse", {{100, 100}, {200, 200}}, {{"Ratio", 2.0f}}, false,
       {{150, 150}, {110, 110}, {190, 190}, {170, 140}}, {{190, 110}, {110, 190}, {85, 85}}},
      {"MultiLineSegment", {{100, 200}, {150, 180}},
       {{"Segment Count", 3}, {"Show Segment", 1}}, false,
       {{125, 190}, {225, 150}, {250, 140}}, {{275, 130}, {125, 180}}},
      {"SymmetricalTriangle", {{100, 100}, {200, 150}, {120, 260}, {220, 210}},
       {{"Extend Start", 1}}, false,
       {{50, 75}, {250, 175}, {100, 270}, {268, 185}}, {{60, 290}, {330, 215}, {300, 185}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    DrawingObjectPtr figure = Figure(c.key, c.clicks);
    for (const auto& [name, value] : c.edits) figure->SetProperty(name, value);
    const wxImage image = Draw(figure, c.selected, std::string("drawing_") + c.key);
    for (const wxPoint& p : c.painted) EXPECT_TRUE(PaintedNear(image, p.x, p.y)) << p.x << "," << p.y;
    for (const wxPoint& p : c.clear) EXPECT_FALSE(PaintedNear(image, p.x, p.y)) << p.x << "," << p.y;
    // The dashed tick at the last end reaches 15 px to the right of it.
    if (std::string(c.key) == "MultiLineSegment") {
      int ink = 0;
      for (int x = 254; x <= 266; ++x) ink += Painted(image, x, 140);
      EXPECT_GE(ink, 4);
      EXPECT_FALSE(PaintedNear(image, 268, 140));
    }
  }
}

TEST(FigureShapesKitTest, ATwoLineTextInksItsMeasuredBoxOnly) {
  install_kit_text_fonts();
  set_text_entry_function([](const TextEntry& initial) {
    TextEntry entry = initial;
    entry.Text = "Breakout\nretest 1.2345";
    entry.Color = 0xFF000000;
    return std::optional<TextEntry>(entry);
  });
  DrawingObjectPtr text = Figure("Text", {{100, 100}});
  set_text_entry_function({});
  const auto* object = dynamic_cast<const TextObject*>(text.get());
  ASSERT_TRUE(object);
  // The default font (its face is what the system has).
  ASSERT_TRUE(object->GetTextFont() && object->GetTextFont()->IsOk());

  const wxImage image = Draw(text, true, "drawing_Text");
  const RectF box = object->GetTextBox();
  EXPECT_GT(box.Width, 40);
  EXPECT_GT(box.Height, 16);
  // Ink in the upper and in the lower half of the box, none beyond its frame.
  const auto ink = [&](int top, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = 102; x < 100 + static_cast<int>(box.Width) - 2; ++x) count += Painted(image, x, y);
    }
    return count;
  };
  const int middle = 100 + static_cast<int>(box.Height / 2);
  EXPECT_GT(ink(102, middle), 20);
  EXPECT_GT(ink(middle, 100 + static_cast<int>(box.Height) - 1), 20);
  for (int x = 90; x < 300; ++x) {
    EXPECT_FALSE(Painted(image, x, 100 + static_cast<int>(box.Height) + 3)) << x;
  }
  EXPECT_TRUE(text->HitTest(105, 105, false));
  EXPECT_FALSE(text->HitTest(95, 105, false));
  set_text_font_codec({});
}

TEST(FigureShapesKitTest, AFontComesBackFromItsSavedFormAsANewObject) {
  const TextFontCodec codec = kit_text_font_codec();
  const ChartFontPtr font = codec.MakeDefault();
  ASSERT_TRUE(font && font->IsOk());
  wxFont bold = *font;
  bold.SetWeight(wxFONTWEIGHT_BOLD);
  bold.SetFaceName("DejaVu Sans");
  const ChartFontPtr chosen = std::make_shared<const wxFont>(bold);
  const std::string saved = codec.ToText(chosen);
  EXPECT_NE(saved.find("DejaVu Sans"), std::string::npos) << saved;
  const ChartFontPtr loaded = codec.FromText(saved, font);
  ASSERT_TRUE(loaded);
  EXPECT_NE(loaded.get(), font.get());
  EXPECT_EQ(loaded->GetFaceName(), "DejaVu Sans");
  EXPECT_EQ(loaded->GetWeight(), wxFONTWEIGHT_BOLD);
  EXPECT_EQ(loaded->GetPixelSize().y, chosen->GetPixelSize().y);
  EXPECT_EQ(font->GetWeight(), wxFONTWEIGHT_NORMAL);
}

}  // namespace
