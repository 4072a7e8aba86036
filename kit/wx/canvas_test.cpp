#include "kit/wx/canvas.h"

#include <gtest/gtest.h>
#include <wx/fontenum.h>
#include <wx/settings.h>

#include "kit/wx/font_record.h"

namespace {

const wxColour kWhite(255, 255, 255), kRed(255, 0, 0), kBlue(0, 0, 255);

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

TEST(CanvasTest, SystemColoursByTheSystemsIndex) {
  EXPECT_EQ(kit::SystemColour(15), wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
  EXPECT_EQ(kit::SystemColour(17), wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
  EXPECT_EQ(kit::SystemColour(-1), *wxBLACK);
  EXPECT_EQ(kit::SystemColour(1000), *wxBLACK);
}

}  // namespace
