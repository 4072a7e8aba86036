#include "qv_orbisk/shell/ui/splash_screen.h"

#include <gtest/gtest.h>

#include <wx/weakref.h>

#include "kit/wx/resource_bundle.h"
#include "testing/gui/gui_harness.h"
#include "testing/build_paths.h"

namespace {

// A picture from rows of text: '.' the key colour (the top-left pixel),
// ',' one step off it (still transparent), 'k' the key colour inside,
// '#' a visible colour.
wxImage picture(const std::vector<std::string>& rows) {
  wxImage image(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
  for (int y = 0; y < image.GetHeight(); ++y) {
    for (int x = 0; x < image.GetWidth(); ++x) {
      switch (rows[y][x]) {
        case '.': case 'k': image.SetRGB(x, y, 255, 0, 255); break;
        case ',': image.SetRGB(x, y, 254, 0, 255); break;
        case '+': image.SetRGB(x, y, 254, 1, 255); break;
        default: image.SetRGB(x, y, 20, 60, 120); break;
      }
    }
  }
  return image;
}

TEST(SplashSpans, EachRowKeepsItsFirstToLastVisiblePixel) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    std::vector<SplashSpan> spans;
  } cases[] = {
      {"key colour inside a row stays visible",
       {".#kk#.", "......"}, {{0, 1, 4}}},
      {"a single visible pixel is a one-pixel span",
       {"......", "...#..", "#....."}, {{1, 3, 3}, {2, 0, 0}}},
      {"a row transparent from edge to edge adds nothing",
       {"....", "....", ".##."}, {{2, 1, 2}}},
      {"tolerance: a difference of 1 is transparent, of 2 is not",
       {"..,,..", "..++.."}, {{1, 2, 3}}},
      {"a visible row edge to edge",
       {".###", "####"}, {{0, 1, 3}, {1, 0, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(splash_spans(picture(c.rows)), c.spans);
  }
  EXPECT_TRUE(splash_spans(wxImage()).empty());
}

TEST(SplashScreen, ShowsTheShapedPictureAndTheProgressText) {
  kit::ResourceBundle::SetCurrent(kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
  wxWeakRef<CQvSplashScreen> splash = new CQvSplashScreen();
  ASSERT_TRUE(splash->picture().IsOk());
  EXPECT_EQ(splash->GetClientSize(), splash->FromDIP(wxSize(400, 250)));
  // The bundle's picture has cut corners: the corner rows are narrower.
  const std::vector<SplashSpan> spans = splash_spans(splash->picture());
  ASSERT_EQ(spans.size(), static_cast<std::size_t>(splash->picture().GetHeight()));
  EXPECT_GT(spans.front().left, 0);
  EXPECT_EQ(spans[spans.size() / 2].left, 0);
  ASSERT_TRUE(qv::testing::gui::ShowAndWait(*splash));
  EXPECT_EQ(splash->GetScreenRect().GetSize(), splash->picture().GetSize());
  splash->SetProgressText("Connecting to server ...");
  EXPECT_EQ(splash->GetProgressText(), "Connecting to server ...");
  EXPECT_FALSE(qv::testing::gui::SaveScreenshot(*splash, "splash_screen").empty());
  splash->Destroy();
  qv::testing::gui::Flush();
  kit::ResourceBundle::SetCurrent(nullptr);
}

}  // namespace
