// The frame's colour themes: a theme command, a loaded symbol or document
// and a theme saved on the options page change the chart's colours and keep
// the user's line width, grid lines and cross-hair.
#include <gtest/gtest.h>

#include "kit/memory_prop_exchange.h"
#include "qv_orbisk/chart/canvas/chart_theme.h"
#include "qv_orbisk/chart/frame/chart_frame_fixture.h"

namespace {

using qv::testing::ChartFrameTest;

class ChartFrameThemeTest : public ChartFrameTest {
 protected:
  void SetUp() override {
    ChartFrameTest::SetUp();
    frame = Ready();
    // The user's view settings, which no theme may take away.
    canvas.theme->LineWidth = 2.0f;
    canvas.theme->GridMode = 1;
    canvas.theme->CrosshairStyle = 0;
  }
  void ExpectViewSettingsKept() const {
    EXPECT_EQ(canvas.theme->LineWidth, 2.0f);
    EXPECT_EQ(canvas.theme->GridMode, 1);
    EXPECT_EQ(canvas.theme->CrosshairStyle, 0);
  }
  static std::shared_ptr<kit::PropNode> Save(ChartFrameModel& model) {
    auto node = std::make_shared<kit::PropNode>();
    kit::MemoryPropExchange px(node, false);
    model.DoPropExchange(px, 0);
    return node;
  }

  std::unique_ptr<ChartFrameModel> frame;
};

TEST_F(ChartFrameThemeTest, AThemeCommandRecoloursTheChartAndKeepsTheViewSettings) {
  struct Case {
    int id;
    ArgbColor background;
    ArgbColor complement;
  };
  // The built-in colours, as no saved theme overrides them.
  for (const Case& c : {Case{12252, 0xFF000000, 0xFFFFFF99}, Case{12254, 0xFFF5F5F5, 0xFF800000},
                        Case{12249, 0xFF000000, 0xFFFFFF99}}) {
    SCOPED_TRACE(c.id);
    frame->OnThemeCommand(c.id);
    EXPECT_EQ(frame->GetThemeCommand(), c.id);
    ASSERT_TRUE(canvas.theme);
    EXPECT_EQ(canvas.theme->BackgroundColor, c.background);
    ExpectViewSettingsKept();
    ASSERT_FALSE(panels.drawingColors.empty());
    // New drawings stand out on the new background.
    EXPECT_EQ(panels.drawingColors.back(), c.complement);
  }
}

TEST_F(ChartFrameThemeTest, AnIdOutsideTheListOrANameWithoutAThemeChangesNothing) {
  const std::shared_ptr<ChartTheme> before = canvas.theme;
  const int sets = canvas.themeSets;
  frame->OnThemeCommand(12255);  // the first news source, no theme
  frame->OnThemeCommand(0);
  EXPECT_EQ(frame->GetThemeCommand(), 12250);

  // A database that cannot load the theme.
  ChartFrameServices services = Services();
  services.loadTheme = [](const std::string&) { return std::shared_ptr<ChartTheme>(); };
  qv::testing::RecordingCanvas other;
  ChartFrameModel failing(0xFFF, false, other, services, &panels, &bars);
  failing.OnThemeCommand(12252);
  EXPECT_EQ(failing.GetThemeCommand(), 12250);
  EXPECT_EQ(other.themeSets, 0);

  EXPECT_EQ(canvas.theme, before);
  EXPECT_EQ(canvas.themeSets, sets);
  EXPECT_TRUE(panels.drawingColors.empty());
}

TEST_F(ChartFrameThemeTest, TheThemeComesBackWithTheDocumentAndTheSymbol) {
  frame->OnThemeCommand(12249);
  canvas.theme->LineWidth = 3.0f;
  const auto document = Save(*frame);

  // A new frame reads the theme and the view settings back.
  qv::testing::RecordingCanvas other;
  auto restarted = Ready(0xFFF, false, &other);
  {
    kit::MemoryPropExchange px(document, true);
    restarted->DoPropExchange(px, 0);
  }
  EXPECT_EQ(restarted->GetThemeCommand(), 12249);
  EXPECT_EQ(other.theme->BackgroundColor, 0xFF000000u);
  EXPECT_EQ(other.theme->RefThemeName, "BlackWhite");
  EXPECT_EQ(other.theme->LineWidth, 3.0f);
  EXPECT_EQ(other.theme->GridMode, 1);
  EXPECT_EQ(other.theme->CrosshairStyle, 0);

  // A symbol loaded applies the frame's theme again, over colours the
  // chart was given meanwhile.
  other.theme = std::make_shared<ChartTheme>(*other.theme);
  other.theme->BackgroundColor = 0xFF123456;
  restarted->SetSymbol("D05.SI");
  EXPECT_EQ(other.theme->BackgroundColor, 0xFF000000u);
  EXPECT_EQ(other.theme->LineWidth, 3.0f);

  // A document without a theme selects none: the chart keeps its colours.
  document->values.erase("Theme");
  const int sets = other.themeSets;
  kit::MemoryPropExchange px(document, true);
  restarted->DoPropExchange(px, 0);
  EXPECT_EQ(restarted->GetThemeCommand(), 0);
  EXPECT_EQ(other.themeSets, sets);
}

TEST_F(ChartFrameThemeTest, ASavedThemeRepaintsTheChartsThatShowIt) {
  frame->OnThemeCommand(12252);
  qv::testing::RecordingCanvas other;
  auto second = Ready(0xFFF, false, &other);
  second->OnThemeCommand(12252);
  other.theme->LineWidth = 3.0f;
  qv::testing::RecordingCanvas third;
  auto elsewhere = Ready(0xFFF, false, &third);
  elsewhere->OnThemeCommand(12249);
  const int sets = third.themeSets;

  auto saved = ChartThemeDatabase::instance().load_chart_theme("BlackRed");
  saved->BackgroundColor = 0xFF202020;
  ASSERT_TRUE(ChartThemeDatabase::instance().SaveTheme("BlackRed", saved));

  // Both charts of the theme take the colours, each its own copy with its
  // own view settings; the third shows another theme and is left alone.
  EXPECT_EQ(canvas.theme->BackgroundColor, 0xFF202020u);
  EXPECT_EQ(other.theme->BackgroundColor, 0xFF202020u);
  EXPECT_NE(canvas.theme, other.theme);
  EXPECT_NE(canvas.theme, saved);
  ExpectViewSettingsKept();
  EXPECT_EQ(other.theme->LineWidth, 3.0f);
  EXPECT_EQ(third.themeSets, sets);
  EXPECT_EQ(panels.drawingColors.back(), canvas.theme->ComplementColor);

  // A theme command after the save loads the saved colours.
  elsewhere->OnThemeCommand(12252);
  EXPECT_EQ(third.theme->BackgroundColor, 0xFF202020u);
}

}  // namespace
