/*
 * Checks where icons, marker shapes and texts land, by drawing small outputs into a pane and
 * reading the pixels back. A test builds an output with a condition series, hands it to Show,
 * renders it with Draw and then probes single pixels or compares the whole shot. Placement is also
 * checked without drawing, through align_symbol and shape_polygon. Texts are compared with an
 * image painted directly through PanePainter, so these checks do not depend on how the glyphs
 * look.
 */
#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/imagpng.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "qv_orbisk/chart/canvas/pane_draw_fixture.h"
#include "qv_orbisk/chart/canvas/pane_draw_styles.h"
#include "qv_orbisk/formula/builtin_drawing.h"
#include "qv_orbisk/formula/builtin_elementwise.h"

namespace {

using qv::testing::DrawnOutput;
using qv::testing::kProbeRed;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Adds the condition series to the outputs of the shared drawing fixture, which supplies the pane,
// the shot and the pixel probes.
class PaneDrawSymbolsTest : public qv::testing::PaneDrawTest {
 protected:
  // A symbol output at every bar of the values where the condition holds.
  std::shared_ptr<FormulaData> Marked(std::vector<double> values, std::vector<double> condition,
                                      int kind) {
    auto output = DrawnOutput(std::move(values), kind);
    output->attributeSeries[FormulaData::kConditionSeries] = std::move(condition);
    return output;
  }
};

// With a 16-pixel box at (100, 50), centring moves it by -(16 - 1) / 2 = -7.5 across and -8 down,
// right and top by 0 and -16, left and bottom by -16 and 0.
TEST_F(PaneDrawSymbolsTest, SymbolBoxesFollowTheAlignments) {
  struct Case {
    int horizontal, vertical;
    PointF topLeft;
  } cases[] = {
      {0, 0, {92.5f, 42}},  // HCENTER, VCENTER
      {1, 1, {100, 34}},    // RIGHT, TOP
      {2, 2, {84, 50}},     // LEFT, BOTTOM
  };
  for (const auto& c : cases) {
    const PointF at = align_symbol({100, 50}, 16, 16, c.horizontal, c.vertical);
    EXPECT_FLOAT_EQ(at.X, c.topLeft.X) << c.horizontal;
    EXPECT_FLOAT_EQ(at.Y, c.topLeft.Y) << c.vertical;
  }
  // The up arrow at (100, 50), centred: the box moves to (92.5, 42), the
  // shape to L = 94, T = 40.
  const PointF box = align_symbol({100, 50}, 16, 16, 0, 0);
  // Repeats the offsets and the truncation of draw_shape_style, here and in the next test; a
  // change there has to be made in both.
  const int left = static_cast<int>(box.X + 2), top = static_cast<int>(box.Y - 2);
  EXPECT_EQ(left, 94);
  EXPECT_EQ(top, 40);
  const std::vector<PointF> arrow = shape_polygon(kShapeUpArrow, left, top);
  const std::vector<PointF> expected = {{94, 46},  {100, 40}, {106, 46}, {102, 46},
                                        {102, 52}, {98, 52},  {98, 46},  {94, 46}};
  ASSERT_EQ(arrow.size(), expected.size());
  for (std::size_t i = 0; i < arrow.size(); ++i) {
    EXPECT_TRUE(same_screen_point(arrow[i], expected[i])) << i;
  }
  EXPECT_TRUE(shape_polygon(99, 0, 0).empty());
}

TEST_F(PaneDrawSymbolsTest, ShapesStandAtTheBarsWhereTheConditionHolds) {
  // Each shape drawn alone at bar 1: a pixel inside it inked, one outside it
  // (but inside its box) not.
  struct Case {
    int shape;
    const char* name;
    // The star is probed at (6, 2), close to its upper tip, because alternate filling leaves its
    // centre empty. The square fills its 12-pixel box, so its outside probe at (13, 13) lies just
    // past that box.
    int inX, inY, outX, outY;  // relative to (L, T)
  } cases[] = {
      {kShapeUpArrow, "up arrow", 6, 3, 1, 10},
      {kShapeDownArrow, "down arrow", 6, 9, 1, 2},
      {kShapeUpTriangle, "up triangle", 6, 9, 1, 2},
      {kShapeDownTriangle, "down triangle", 6, 3, 1, 10},
      {kShapeSquare, "square", 1, 1, 13, 13},
      {kShapeDiamond, "diamond", 6, 6, 1, 1},
      {kShapeCircle, "circle", 6, 6, 0, 0},
      {kShapeStar, "star", 6, 2, 1, 11},
  };
  for (const auto& c : cases) {
    auto output = Marked({50, 50, 50}, {0, 1, 0}, kDrawShape);
    output->visualAttribute.shape = c.shape;
    Show({output}, 3);
    Draw(std::string("pane_shape_") + std::to_string(c.shape));
    // Goes through the pane's own conversions, so the probes follow the scale that Show has set
    // for these values.
    const PointF at{pane.IndexToX(1), pane.AxisY().ValueToY(50)};
    const PointF moved = align_symbol(at, 16, 16, 0, 0);
    const int left = static_cast<int>(moved.X + 2), top = static_cast<int>(moved.Y - 2);
    EXPECT_EQ(At(left + c.inX, top + c.inY), kProbeRed) << c.name;
    EXPECT_TRUE(IsBackground(left + c.outX, top + c.outY)) << c.name;
    // Bars 0 and 2 have no symbol.
    EXPECT_TRUE(IsBackground(X(0), Y(50))) << c.name;
    EXPECT_TRUE(IsBackground(X(2), Y(50))) << c.name;
  }
}

TEST_F(PaneDrawSymbolsTest, TextsAtTheConditionBarsAsGivenOrFromASeries) {
  auto theme = this->theme;
  // What the painter draws for each label at its point, for comparison.
  auto expected = [&](const std::vector<std::pair<int, std::string>>& labels) {
    return qv::
        testing::
            DrawPane(shot.GetSize(), theme, [&](PanePainter& painter) {
              for (const auto& [bar, text] : labels) {
                // The colour has to equal the one DrawnOutput gives its outputs, or the images
                // differ.
                painter.DrawText(text, {pane.IndexToX(bar), pane.AxisY().ValueToY(40)}, 0xFFFF0000);
              }
              draw_plot_border(painter, pane.GetPlotRect());
            }).Image();
  };
  auto same = [](const wxImage& a, const wxImage& b) {
    // The sizes must agree first: std::equal reads as many bytes from the second image as the
    // first one has, three per pixel.
    if (a.GetSize() != b.GetSize()) return false;
    return std::equal(a.GetData(), a.GetData() + a.GetWidth() * a.GetHeight() * 3, b.GetData());
  };

  // The NaN condition at bar 3 must count as not holding, just like the 0 at bar 1.
  auto fixed = Marked({40, 40, 40, 40}, {1, 0, 1, kNaN}, kDrawText);
  fixed->attributeObjects[kDrawTextObject] = std::string("Buy");
  Show({fixed}, 4);
  Draw("pane_text_fixed");
  EXPECT_TRUE(same(shot, expected({{0, "Buy"}, {2, "Buy"}})));

  // Labels from a series, three decimals; bars past the series unlabelled.
  auto labelled = Marked({40, 40, 40, 40}, {1, 1, 0, 1}, kDrawText);
  // Three labels for four bars: bar 2 has a label but its condition is 0, and bar 3 holds but lies
  // past the labels, so neither is drawn.
  labelled->attributeObjects[kDrawTextObject] = FormulaData(std::vector<double>{1.5, -2.25, 9});
  Show({labelled}, 4);
  Draw("pane_text_series");
  EXPECT_TRUE(same(shot, expected({{0, "1.500"}, {1, "-2.250"}})));

  // An empty text, or an object of another type, draws nothing.
  for (std::any object : {std::any(std::string()), std::any(42)}) {
    auto nothing = Marked({40, 40}, {1, 1}, kDrawText);
    nothing->attributeObjects[kDrawTextObject] = object;
    Show({nothing}, 2);
    Draw("pane_text_nothing");
    // With no labels the expected image holds just the plot border.
    EXPECT_TRUE(same(shot, expected({})));
  }
}

TEST_F(PaneDrawSymbolsTest, IconsDrawTheirPictureInTheAlignedBox) {
  const std::filesystem::path file = qv::testing::gui::ScreenshotFolder() / "pane_icon_picture.png";
  // SaveFile needs the PNG handler before any icon drawing has had the chance to add it.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxImage blue(16, 16);
  blue.SetRGB(wxRect(0, 0, 16, 16), 0, 0, 255);
  ASSERT_TRUE(blue.SaveFile(wxString::FromUTF8(file.string()), wxBITMAP_TYPE_PNG));

  auto icon = Marked({50, 50, 50}, {0, 1, 0}, kDrawIcon);
  auto picture = std::make_shared<FormulaPicture>();
  picture->fileName = file.string();
  icon->attributeObjects[attribute_object::kPicture] = FormulaPicturePtr(picture);
  icon->visualAttribute.verticalAlignment = 2;  // BOTTOM: the box hangs below the value
  Show({icon}, 3);
  Draw("pane_icon");
  // The box runs from the value's y to 16 pixels below it, so +8 hits its middle and -4 lies above
  // it.
  EXPECT_EQ(At(X(1), Y(50) + 8), qv::testing::kProbeBlue);
  EXPECT_TRUE(IsBackground(X(1), Y(50) - 4));
  EXPECT_TRUE(IsBackground(X(0), Y(50) + 8));

  // A picture that cannot be had, or an object of another type: nothing.
  picture->fileName = (qv::testing::gui::ScreenshotFolder() / "no such picture.png").string();
  // The output shares this picture object, so the new file name takes effect at the next draw
  // without another Show.
  Draw("pane_icon_missing");
  EXPECT_TRUE(IsBackground(X(1), Y(50) + 8));
  icon->attributeObjects[attribute_object::kPicture] = std::string("not a picture");
  Draw("pane_icon_wrong_type");
  EXPECT_TRUE(IsBackground(X(1), Y(50) + 8));
}

}  // namespace
