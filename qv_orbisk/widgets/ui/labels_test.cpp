/*
 * Checks the label container's layout and the text, colour and arrow of the labels by painting
 * into off-screen images. Layout is tested with fake labels of fixed size that record each
 * rectangle they are given, so the expected positions do not depend on a font. The real labels are
 * checked by the size they return and by counting pixels of an exact colour. The theme table is
 * shared by the tests, so the fixture resets it after each one.
 */
#include "qv_orbisk/widgets/ui/labels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/wx/canvas.h"
#include "qv_orbisk/common/theme_color_table.h"
#include "qv_orbisk/common/ui/theme_colors.h"

namespace widget {
namespace {

// A label of a fixed size that notes where it was painted and how often.
class MeasuringFake : public LabelBase {
 public:
  MeasuringFake(int width, int height) : size_(width, height) {}
  wxSize paint(kit::Canvas&, const wxRect& rect) override {
    // The inherited measure calls paint, so a measuring pass is noted here too, ahead of the
    // drawing pass.
    rects.push_back(rect);
    return size_;
  }
  std::vector<wxRect> rects;

 private:
  wxSize size_;
};

class LabelsTest : public ::testing::Test {
 protected:
  void TearDown() override { reset_theme_colors(); }

  // Counts exact matches, so blended pixels at the edges of smoothed glyphs are left out. The
  // tests therefore ask for a few matches and not for an exact number.
  static int Count(const kit::OffscreenImage& image, const wxColour& colour) {
    int n = 0;
    for (int y = 0; y < image.Size().y; ++y)
      for (int x = 0; x < image.Size().x; ++x)
        if (image.Pixel(x, y) == colour) ++n;
    return n;
  }
  static wxColour Theme(int n) { return colorref_to_colour(get_theme_color(n)); }
  static wxSize Paint(LabelBase& label, kit::OffscreenImage& image) {
    wxSize size;
    image.Draw([&](kit::Canvas& canvas) { size = label.paint(canvas, wxRect(0, 0, 200, 30)); });
    return size;
  }
  // Measures with wxNORMAL_FONT, the font a label without its own uses, so the widths can be
  // compared. The image may be one pixel large because a text's extent does not depend on it.
  static int TextWidth(const std::string& text) {
    int width = 0;
    kit::OffscreenImage image({1, 1}, *wxWHITE);
    image.Draw([&](kit::Canvas& canvas) {
      canvas.SetFont(*wxNORMAL_FONT, *wxBLACK);
      width = canvas.TextExtent(text).GetWidth();
    });
    return width;
  }
  kit::OffscreenImage image_{wxSize(200, 30), *wxWHITE};
};

TEST_F(LabelsTest, ContainerMeasuresOffScreenThenDrawsWhatFits) {
  struct Container : LabelContainer {
  } container;
  auto a = std::make_shared<MeasuringFake>(50, 12);
  auto b = std::make_shared<MeasuringFake>(50, 8);
  auto c = std::make_shared<MeasuringFake>(5, 8);
  for (const auto& label : {a, b, c}) container.AddLabel(label);

  int drawn = -1;
  wxSize used;
  image_.Draw([&](kit::Canvas& canvas) {
    // 103 pixels wide: the second label would end on the right edge.
    used = container.draw_labels(canvas, wxRect(4, 2, 103, 20), container.labels(), kLabelsLeft,
                                 &drawn);
  });
  // The third label is 5 wide and would fit in the room left after the first, yet it is not drawn:
  // the row ends at the first label that does not fit.
  EXPECT_EQ(drawn, 1);
  EXPECT_EQ(used, wxSize(50, 12));
  // Each label measured once; only the first drawn, then at its place.
  ASSERT_EQ(a->rects.size(), 2u);
  EXPECT_EQ(b->rects.size(), 1u);
  EXPECT_EQ(c->rects.size(), 1u);
  EXPECT_EQ(a->rects[1].GetTopLeft(), wxPoint(4, 2));
  // The label gets the rest of the container's rectangle and not a box of its own size: 4 + 103 -
  // 1 = 106 and 2 + 20 - 1 = 21.
  EXPECT_EQ(a->rects[1].GetBottomRight(), wxPoint(106, 21));

  // Justified over 400 pixels: the first two 80 apart, the smaller one centred.
  image_.Draw([&](kit::Canvas& canvas) {
    used = container.draw_labels(canvas, wxRect(0, 0, 400, 20), container.labels(), kLabelsJustify,
                                 &drawn);
  });
  EXPECT_EQ(drawn, 3);
  // The first label ends at 50, and 50 + 80 = 130. Its height of 12 sets the line, so a label 8
  // high sits (12 - 8) / 2 = 2 lower.
  EXPECT_EQ(b->rects.back().GetTopLeft(), wxPoint(130, 2));
  EXPECT_EQ(c->rects.back().GetTopLeft(), wxPoint(260, 2));
}

TEST_F(LabelsTest, EmptyContainerDrawsNothing) {
  LabelContainer container;
  // Starting values that differ from the expected ones show that the call really writes both
  // results.
  int drawn = -1;
  wxSize used(1, 1);
  image_.Draw([&](kit::Canvas& canvas) {
    used = container.draw_labels(canvas, wxRect(0, 0, 200, 30), {}, kLabelsJustify, &drawn);
  });
  EXPECT_EQ(drawn, 0);
  EXPECT_EQ(used, wxSize(0, 0));
  EXPECT_EQ(Count(image_, *wxWHITE), 200 * 30);
}

TEST_F(LabelsTest, ThemeTextColourFollowsLaterChanges) {
  TextLabel label("Price:");
  label.value_text = "1.250";
  const wxSize size = Paint(label, image_);
  EXPECT_EQ(size.GetWidth(), TextWidth("Price:1.250"));
  // get_theme_color returns a reference to the entry, so this changes the table under a label that
  // already exists.
  get_theme_color(kThemeColorText) = 0x0000FF;  // red, 0x00BBGGRR
  kit::OffscreenImage again({200, 30}, *wxWHITE);
  Paint(label, again);
  EXPECT_GT(Count(again, wxColour(255, 0, 0)), 10);
  // An own colour stays.
  label.text_color = 0xFF0000;  // blue
  kit::OffscreenImage own({200, 30}, *wxWHITE);
  Paint(label, own);
  EXPECT_EQ(Count(own, wxColour(255, 0, 0)), 0);
  EXPECT_GT(Count(own, wxColour(0, 0, 255)), 10);
}

TEST_F(LabelsTest, ChangeLabelsTextColourAndArrow) {
  // Three different pure colours, so that a value painted in the wrong entry's colour is found by
  // counting pixels.
  get_theme_color(kThemeColorText) = 0x00FF00;
  get_theme_color(kThemeColorPriceUp) = 0x0000FF;
  get_theme_color(kThemeColorPriceDown) = 0xFF0000;
  struct Case {
    const char* name;
    std::shared_ptr<TextLabel> label;
    double value;
    std::string text;
    int colour;  // theme entry of the value
    bool arrow;
  };
  const auto percent = std::make_shared<PercentageArrowChangeLabel>(2);
  const auto arrow = std::make_shared<ArrowChangeLabel>(1);
  const auto change = std::make_shared<ChangeLabel>();
  change->precision = 2;
  const Case cases[] = {
      {"change zero", change, 0, "-", kThemeColorText, false},
      {"change down", change, -0.5, "-0.50", kThemeColorPriceDown, false},
      {"arrow up grouped", arrow, 1234.5, "+1,234.5", kThemeColorPriceUp, true},
      {"percent zero", percent, 0, "-", kThemeColorText, false},
      {"percent up", percent, 2.5, "+2.50%", kThemeColorPriceUp, true},
      {"percent down", percent, -2.5, "-2.50%", kThemeColorPriceDown, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Several cases share one label object, so each sets its own value before painting.
    c.label->change_value = c.value;
    kit::OffscreenImage image({200, 30}, *wxWHITE);
    const wxSize size = Paint(*c.label, image);
    int arrow_width = 0;
    // The arrow is a square as wide as "a" followed by a gap of 2, as ArrowChangeLabel::paint lays
    // it out.
    if (c.arrow) arrow_width = TextWidth("a") + 2;
    EXPECT_EQ(size.GetWidth(), arrow_width + TextWidth(c.text));
    EXPECT_GT(Count(image, Theme(c.colour)), 0);
    for (int other : {kThemeColorText, kThemeColorPriceUp, kThemeColorPriceDown})
      if (other != c.colour) {
        // The labels have no caption, so the text colour may appear only where the value itself
        // uses it, which is the zero change.
        EXPECT_EQ(Count(image, Theme(other)), 0) << other;
      }
  }
}

}  // namespace
}  // namespace widget
