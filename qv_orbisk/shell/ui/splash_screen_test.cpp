/*
 * Takes one splash window through its life: made while the built resource bundle is current,
 * measured, shown, given a text, captured and destroyed. The bundle is process-wide state that the
 * constructor reads, so it is set first and cleared last.
 */
#include "qv_orbisk/shell/ui/splash_screen.h"

#include <gtest/gtest.h>

#include <wx/weakref.h>

#include "kit/wx/desktop_bar.h"
#include "kit/wx/resource_bundle.h"
#include "testing/build_paths.h"
#include "testing/gui/gui_harness.h"

namespace {

TEST(SplashScreen, ShowsTheShapedPictureAndTheProgressText) {
  kit::ResourceBundle::SetCurrent(kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
  wxWeakRef<CQvSplashScreen> splash = new CQvSplashScreen();
  ASSERT_TRUE(splash->picture().IsOk());
  EXPECT_EQ(splash->GetClientSize(), splash->FromDIP(wxSize(400, 250)));
  // The bundle's picture has cut corners: the corner rows are narrower.
  const std::vector<kit::ShapeSpan> spans =
      kit::ShapeSpans(splash->picture(), splash->key_colour(), kSplashColourTolerance);
  ASSERT_EQ(spans.size(), static_cast<std::size_t>(splash->picture().GetHeight()));
  EXPECT_GT(spans.front().left, 0);
  EXPECT_EQ(spans[spans.size() / 2].left, 0);
  ASSERT_TRUE(qv::testing::gui::ShowAndWait(*splash));
  // The first Show applies the shape and sizes the client area to the picture; with no border, the
  // whole window has that size too.
  EXPECT_EQ(splash->GetScreenRect().GetSize(), splash->picture().GetSize());
  splash->SetProgressText("Connecting to server ...");
  EXPECT_EQ(splash->GetProgressText(), "Connecting to server ...");
  EXPECT_FALSE(qv::testing::gui::SaveScreenshot(*splash, "splash_screen").empty());
  splash->Destroy();
  qv::testing::gui::Flush();
  kit::ResourceBundle::SetCurrent(nullptr);
}

}  // namespace
