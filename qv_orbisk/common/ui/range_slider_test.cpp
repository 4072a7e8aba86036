#include "qv_orbisk/common/ui/range_slider.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include "kit/wx/canvas.h"
#include "testing/gui/gui_harness.h"

namespace {

using qv::testing::gui::RunUntil;
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

class RangeSliderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "range", wxPoint(40, 40), wxSize(160, 220));
    slider_ = new CRangeSlider(frame_, wxID_ANY, wxPoint(10, 10), wxSize(20, 100));
    wide_ = new CRangeSlider(frame_, wxID_ANY, wxPoint(60, 10), wxSize(30, 180));
  }
  void TearDown() override { frame_->Destroy(); }
  wxFrame* frame_;
  CRangeSlider* slider_;
  CRangeSlider* wide_;
};

TEST_F(RangeSliderTest, BoundsPlaceTheArrowsAndBands) {
  struct Case {
    double lower, upper;
    bool inverted;
    int upperTop, lowerTop;
    std::vector<wxRect> bands;
  } cases[] = {
      // 20 by 100: arrows 10 high, a track of 80, boxes at a third and two thirds.
      {5, 9, false, 26, 63, {wxRect(2, 37, 17, 26)}},
      {5, kNone, false, 0, 63, {wxRect(2, 11, 17, 52)}},
      {kNone, 9, false, 26, 90, {wxRect(2, 37, 17, 53)}},
      {5, kNone, true, 0, 63, {wxRect(2, 74, 17, 25)}},
      {5, 9, true, 26, 63, {wxRect(2, 1, 17, 24), wxRect(2, 74, 17, 25)}},
      {5, 5, false, 26, 63, {wxRect(2, 37, 17, 26)}},
  };
  for (const auto& c : cases) {
    slider_->ClearMarkers();
    slider_->SetMarkers(c.lower, c.upper);
    slider_->SetMarkerMode(c.inverted);
    ASSERT_TRUE(slider_->IsValidRange());
    const auto g = slider_->Layout(wxSize(20, 100));
    EXPECT_EQ(g.arrowHeight, 10);
    EXPECT_EQ(g.trackLength, 80);
    EXPECT_EQ(g.upperBox, wxRect(0, c.upperTop, 20, 10)) << c.lower << " " << c.upper;
    EXPECT_EQ(g.lowerBox, wxRect(0, c.lowerTop, 20, 10)) << c.lower << " " << c.upper;
    EXPECT_EQ(g.upperPointsUp, c.inverted);
    EXPECT_EQ(g.bands, c.bands) << c.lower << " " << c.upper << " " << c.inverted;
  }
}

TEST_F(RangeSliderTest, BoundsThatMakeNoRangeShowAPrompt) {
  struct Case {
    double lower, upper;
    const char* prompt;
  } cases[] = {{kNone, kNone, "Define Range"}, {10, 5, "Invalid Range"}};
  for (const auto& c : cases) {
    slider_->SetMarkers(c.lower, c.upper);
    EXPECT_FALSE(slider_->IsValidRange());
    EXPECT_EQ(slider_->PromptText(), c.prompt);
  }
}

TEST_F(RangeSliderTest, ShownOnTheDisplayThePromptBlinksEverySecond) {
  slider_->ClearMarkers();
  wide_->SetLowMarker(2);
  wide_->SetHighMarker(8);
  wide_->SetMarkerMode(true);
  ASSERT_TRUE(qv::testing::gui::ShowAndWait(*frame_));
  // A click takes the focus.
  wxMouseEvent click(wxEVT_LEFT_DOWN);
  click.SetEventObject(slider_);
  slider_->HandleWindowEvent(click);
  ASSERT_TRUE(RunUntil([&] { return slider_->IsBlinkOn(); }, std::chrono::seconds(3)));
  const auto on = std::chrono::steady_clock::now();
  qv::testing::gui::SaveScreenshot(*frame_, "range_slider_define_range_and_inverted");
  // The frame goes off again a period later.
  ASSERT_TRUE(RunUntil([&] { return !slider_->IsBlinkOn(); }, std::chrono::seconds(3)));
  EXPECT_GE(std::chrono::steady_clock::now() - on, std::chrono::milliseconds(900));
  slider_->SetLowMarker(10);
  slider_->SetHighMarker(20);
  qv::testing::gui::SaveScreenshot(*frame_, "range_slider_between_and_inverted");
}

TEST_F(RangeSliderTest, PromptIsDrawnInGreyTextRunningUpward) {
  slider_->SetMarkers(10, 5);
  kit::OffscreenImage image({20, 100}, *wxWHITE);
  image.Draw([&](kit::Canvas& canvas) { slider_->Render(canvas, wxSize(20, 100)); });
  qv::testing::gui::SaveImage(image.Image(), "range_slider_invalid_range");
  const wxColour face = kit::SystemColour(15);
  int inked = 0, top = 100, bottom = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 20; ++x)
      if (image.Pixel(x, y) != face) {
        ++inked;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  EXPECT_GT(inked, 40);
  // Taller than wide: the text runs along the control.
  EXPECT_GT(bottom - top, 50);
}

// With a scale the user moves the bounds: each box by dragging, both by
// dragging the band or by the arrow keys (Shift: the upper alone), always
// within the scale and never past each other; values grow upward as they are
// painted. The parent hears what moved.
TEST_F(RangeSliderTest, WithAScaleDraggingAndArrowsMoveTheBoundsAndTellTheParent) {
  ASSERT_TRUE(qv::testing::gui::ShowAndWait(*frame_));
  std::vector<int> told;
  frame_->Bind(EVT_RANGE_CHANGED, [&](wxCommandEvent& e) { told.push_back(e.GetInt()); });
  // 20 by 100 over 0 to 100: a track of 80, the upper box of 60 at 32 (its
  // centre 37), the lower box of 20 at 74 (centre 79).
  const auto start = [&] {
    slider_->ClearMarkers();
    slider_->SetRange(0, 100);
    slider_->SetMarkers(20, 60);
    told.clear();
  };
  struct Case {
    const char* what;
    wxPoint press, to;
    double lower, upper;
    int change;
  } cases[] = {
      {"upper box up 8 px", {10, 37}, {10, 29}, 20, 70, CRangeSlider::kUpperMoved},
      {"lower box down 8 px", {10, 79}, {10, 87}, 10, 60, CRangeSlider::kLowerMoved},
      {"band up 8 px", {10, 55}, {10, 47}, 30, 70, CRangeSlider::kBandMoved},
      {"upper box below the lower one", {10, 37}, {10, 95}, 20, 20, CRangeSlider::kUpperMoved},
      {"band past the top", {10, 55}, {10, -50}, 60, 100, CRangeSlider::kBandMoved},
      {"lower box not moved", {10, 79}, {10, 79}, 20, 60, CRangeSlider::kNothingMoved},
  };
  for (const auto& c : cases) {
    start();
    slider_->PressAt(c.press);
    EXPECT_TRUE(slider_->IsDragging()) << c.what;
    slider_->DragTo(c.to);
    slider_->Release();
    EXPECT_FALSE(slider_->IsDragging());
    EXPECT_NEAR(slider_->GetLowMarker(), c.lower, 1e-9) << c.what;
    EXPECT_NEAR(slider_->GetHighMarker(), c.upper, 1e-9) << c.what;
    EXPECT_EQ(told, std::vector<int>{c.change}) << c.what;
  }
  // A press outside the boxes and the band drags nothing.
  start();
  slider_->PressAt({10, 5});
  EXPECT_FALSE(slider_->IsDragging());

  // One pixel's worth is 1.25.
  start();
  EXPECT_TRUE(slider_->StepKey(WXK_UP, false, false));
  EXPECT_DOUBLE_EQ(slider_->GetLowMarker(), 21.25);
  EXPECT_DOUBLE_EQ(slider_->GetHighMarker(), 61.25);
  EXPECT_TRUE(slider_->StepKey(WXK_DOWN, true, false));
  EXPECT_DOUBLE_EQ(slider_->GetLowMarker(), 21.25);
  EXPECT_DOUBLE_EQ(slider_->GetHighMarker(), 60);
  EXPECT_FALSE(slider_->StepKey(WXK_UP, false, true));  // Ctrl: not the slider's
  EXPECT_EQ(told, (std::vector<int>{CRangeSlider::kBandMoved, CRangeSlider::kUpperMoved}));
  slider_->SetMarkers(20, 100);
  told.clear();
  slider_->StepKey(WXK_UP, false, false);
  EXPECT_DOUBLE_EQ(slider_->GetHighMarker(), 100);
  EXPECT_EQ(told, std::vector<int>{CRangeSlider::kNothingMoved});

  // Without a scale nothing moves: the slider only pictures the bounds.
  slider_->ClearMarkers();
  slider_->SetMarkers(20, 60);
  told.clear();
  slider_->PressAt({10, 31});
  EXPECT_FALSE(slider_->IsDragging());
  EXPECT_TRUE(slider_->StepKey(WXK_UP, false, false));
  EXPECT_DOUBLE_EQ(slider_->GetHighMarker(), 60);
  EXPECT_TRUE(told.empty());
}

}  // namespace
