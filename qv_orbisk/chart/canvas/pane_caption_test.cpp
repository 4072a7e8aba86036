/*
 * Checks the caption entries of a three-bar price pane, where their texts are placed, and what the
 * pane paints on top of itself: crosshair, close box and highlighted output. The fixture
 * calculates a fresh pane for each test, which then changes the shared theme or the pane and
 * either reads the entries as strings or draws into an off-screen image and counts pixels of a
 * colour. Caption items are filled in by drawing the overlay, so a test draws first and reads them
 * afterwards. Placement is tested without a pane, using a made-up font measure that makes every
 * coordinate exact.
 */
#include "qv_orbisk/chart/canvas/pane_caption.h"

#include <gtest/gtest.h>

#include <cmath>

#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/chart/canvas/chart_canvas_fixture.h"
#include "qv_orbisk/chart/canvas/formula_panel_fixture.h"
#include "qv_orbisk/formula/builtin_attributes.h"
#include "testing/gui/gui_harness.h"

namespace {

using qv::testing::Output;
using qv::testing::SeriesProvider;
using qv::testing::StubFormula;

// The fixture's pane fills this image; tests that narrow the pane keep the image size, so the rest
// of the picture lies outside the pane.
const wxSize kImage{400, 160};

// A price pane: candles (closes 10, 11, 12.5), a two-output average and an
// average whose outputs show no value label.
class PaneCaptionTest : public ::testing::Test {
 protected:
  // The order matters: the formulas are added before Calculate, which runs them over the three
  // closes, and the rectangle and visible range are set last. The vectors passed to StubFormula
  // copy the outputs, so each attribute series or object has to be set on an output before its
  // formula is built.
  void SetUp() override {
    theme = qv::testing::ProbeTheme();
    FormulaData candles = Output("K", {10, 11, 12.5}, {"STOCK", "CANDLE", "COLORBLACK"});
    candles.attributeSeries[FormulaData::kOpenSeries] = {9, 10.5, 11};
    candles.attributeSeries[FormulaData::kHighSeries] = {10.5, 11.5, 13};
    candles.attributeSeries[FormulaData::kLowSeries] = {8.5, 10, 10.75};
    // M2 has no value at bar 2, which exercises the NaN text, and its instrument name replaces
    // "M2" in the caption.
    FormulaData named = Output("M2", {5.5, 6, std::nan("")}, {"VALUELABELSYMBOL", "COLORBLUE"});
    named.attributeObjects[attribute_object::kInstrumentName] = std::string("Other Co");
    pane = std::make_shared<FormulaPanel>("Main", 0, theme);
    pane->AddFormula(std::make_shared<StubFormula>(FormulaPanel::kMainFormulaName,
                                                   std::vector<FormulaData>{candles}));
    pane->AddFormula(std::make_shared<StubFormula>(
        "MA", std::vector<FormulaData>{Output("M1", {5, 6, 7}, {"COLORRED"}), named}, "MA(13)"));
    pane->AddFormula(std::make_shared<StubFormula>(
        "QUIET", std::vector<FormulaData>{Output("Q", {1, 2, 3}, {"NOVALUELABEL"})}, "QUIET(2)"));
    FormulaPanel::ExternalCounts counts;
    pane->Calculate(SeriesProvider::FromCloses({10, 11, 12.5}), counts);
    pane->SetRect(0, 0, static_cast<float>(kImage.x), static_cast<float>(kImage.y));
    pane->SetVisibleRange(0, 3);
  }

  // Flattens the entries to strings that compare easily. An entry without text becomes its gap, so
  // a pure gap of 5 pixels reads "+5"; the gap after a real text is not shown.
  std::vector<std::string> Texts(int bar, int market = qv::SI) {
    std::vector<std::string> texts;
    for (const CaptionEntry& e : caption_entries(*pane, bar, market))
      texts.push_back(e.text.empty() ? "+" + std::to_string(static_cast<int>(e.gapAfter))
                                     : e.text);
    return texts;
  }

  // Draws only the overlay, without the pane's ordinary outputs, so the pixels counted later come
  // from captions, crosshair or highlight. Each call also renews the items that GetCaptionItems
  // returns.
  kit::OffscreenImage Overlay(PointF mouse) {
    return qv::testing::DrawPane(kImage, theme, [&](PanePainter& painter) {
      pane->DrawOverlay(painter, mouse, kInvalidScreenPoint, qv::SI);
    });
  }

  // The pane holds this same theme object, so a switch changed here takes effect at the next
  // caption or draw without calculating again.
  std::shared_ptr<ChartTheme> theme;
  std::shared_ptr<FormulaPanel> pane;
};

// The expected lists also fix the order: the price entry first, then each formula's call text
// followed by its outputs. QUIET's output is marked NOVALUELABEL and so leaves a gap even when
// values are shown.
TEST_F(PaneCaptionTest, CaptionEntriesFollowTheThemesSwitches) {
  struct Case {
    const char* what;
    int hideLabel, hideValue, hideName;
    int bar;
    std::vector<std::string> expected;
  };
  const std::string first = "K [1DAY] [O:9.000 H:10.500 L:8.500 C:10.000 Chg: %Chg:]";
  // The change is taken from the close before: 12.5 - 11 = 1.500, and 1.5 / 11 = 13.64 percent.
  // Bar 0 has no earlier close, so both fields stay blank in the text above.
  const std::string last = "K [1DAY] [O:11.000 H:13.000 L:10.750 C:12.500 Chg:1.500 %Chg:13.64]";
  // Hiding values leaves one gap for each output of MA, while hiding names leaves a single gap for
  // the whole formula and drops the price entry too. Hiding labels removes the gaps along with the
  // call texts.
  const std::vector<Case> cases = {
      {"first bar: no change yet", 0, 0, 0, 0,
       {first, "MA(13)", "M1 : 5.000", "Other Co : 5.500", "QUIET(2)", "+5"}},
      {"a later bar: change from the previous close; NaN prints nothing", 0, 0, 0, 2,
       {last, "MA(13)", "M1 : 7.000", "Other Co : ", "QUIET(2)", "+5"}},
      {"past the bars: the last values", 0, 0, 0, 9,
       {last, "MA(13)", "M1 : 7.000", "Other Co : ", "QUIET(2)", "+5"}},
      {"values hidden: the price entry stays", 0, 1, 0, 0,
       {first, "MA(13)", "+5", "+5", "QUIET(2)", "+5"}},
      {"labels hidden: no call texts, no names", 1, 0, 0, 0, {first, "5.000", "5.500"}},
      {"names hidden: call texts only", 0, 0, 1, 0, {"MA(13)", "+5", "QUIET(2)", "+5"}},
  };
  for (const Case& c : cases) {
    // All three switches are set for every case, so none carries over from the case before.
    theme->HideLabel = c.hideLabel;
    theme->HideValue = c.hideValue;
    theme->HideName = c.hideName;
    EXPECT_EQ(Texts(c.bar), c.expected) << c.what;
  }
  // The switches go back to 0 first, because the last case hides names and entry 2 would not be
  // M1's text. Entry 0 is the price and entry 1 the call text, and this market shows four decimals
  // instead of three.
  theme->HideLabel = theme->HideValue = theme->HideName = 0;
  EXPECT_EQ(Texts(0, qv::MD).at(2), "M1 : 5.0000");
}

// The mouse position decides three things separately: the vertical line, the horizontal line and
// the bar recorded in the caption items. Above the plot the bar is still found from x; left of it
// there is no bar and the items carry -1.
TEST_F(PaneCaptionTest, TheOverlayRecordsCaptionItemsAndDrawsTheCrosshair) {
  const RectF plot = pane->GetPlotRect();
  const wxColour crosshair = argb_to_colour(theme->CrosshairColor);
  const int cx = to_pixel(pane->IndexToX(1));
  const int midY = to_pixel(plot.Y + plot.Height / 2);
  struct Case {
    const char* what;
    PointF mouse;
    bool vertical, horizontal;
    int captionBar;
  };
  const std::vector<Case> cases = {
      {"inside the plot", {pane->IndexToX(1), plot.Y + plot.Height / 2}, true, true, 1},
      {"above the plot: the vertical line only", {pane->IndexToX(1), plot.Y - 5}, true, false, 1},
      {"left of the plot: nothing", {plot.X - 2, plot.Y + plot.Height / 2}, false, false, -1},
  };
  for (const Case& c : cases) {
    const kit::OffscreenImage image = Overlay(c.mouse);
    const wxImage pixels = image.Image();
    // One pixel wide at the x of bar 1, leaving out 20 rows at each end of the plot.
    const wxRect column{cx, to_pixel(plot.Y) + 20, 1, to_pixel(plot.Height) - 40};
    // Left of the vertical line, which crosses every row.
    const wxRect row{to_pixel(plot.X) + 5, midY, cx - to_pixel(plot.X) - 10, 1};
    EXPECT_EQ(qv::testing::CountColour(pixels, column, crosshair) > 0, c.vertical) << c.what;
    EXPECT_EQ(qv::testing::CountColour(pixels, row, crosshair) > 0, c.horizontal) << c.what;
    const auto items = pane->GetCaptionItems();
    // Q counts although it prints no value, which makes K, M1, M2 and Q. The assertion stops the
    // test before items[1] is read from a shorter list.
    ASSERT_EQ(items.size(), 4U) << c.what;  // every visible output
    // Item 1 is M1, as the candles come first; its formula is looked up by the call text "MA(13)",
    // and its colour is the opaque red of COLORRED.
    EXPECT_EQ(items[1].bar, c.captionBar) << c.what;
    EXPECT_EQ(items[1].formula, pane->FindFormula("MA(13)")) << c.what;
    EXPECT_EQ(items[1].color, 0xFFFF0000u) << c.what;
    EXPECT_EQ(items[1].output, pane->GetOutputs()[1]) << c.what;
  }
  qv::testing::gui::SaveImage(Overlay({pane->IndexToX(1), plot.Y + 60}).Image(),
                              "pane_caption_crosshair");
}

TEST_F(PaneCaptionTest, LongCaptionsWrapOnlyWhenTheThemeSaysSo) {
  // Half the usual width, so the price entry and the call texts cannot fit on one line.
  pane->SetRect(0, 0, 200, static_cast<float>(kImage.y));
  const RectF plot = pane->GetPlotRect();
  // Text pixels on the second caption line.
  auto secondLine = [&](const kit::OffscreenImage& image) {
    // A band 8 pixels high, starting 2 pixels below the top of the second line. Black finds the
    // price text and red finds M1's, so either one reaching that line is enough.
    const int top = to_pixel(plot.Y + theme->RowHeight + 2);
    return qv::testing::CountColour(image.Image(), {to_pixel(plot.X), top, to_pixel(plot.Width), 8},
                                    *wxBLACK) +
           qv::testing::CountColour(image.Image(), {to_pixel(plot.X), top, to_pixel(plot.Width), 8},
                                    *wxRED);
  };
  theme->TrucLableValue = 0;
  // The mouse at (-1, -1) is outside the plot, so no crosshair crosses the band and the count is
  // of text alone.
  EXPECT_EQ(secondLine(Overlay({-1, -1})), 0);
  theme->TrucLableValue = 1;
  const kit::OffscreenImage wrapped = Overlay({-1, -1});
  EXPECT_GT(secondLine(wrapped), 0);
  qv::testing::gui::SaveImage(wrapped.Image(), "pane_caption_wrapped");
}

// Where the texts go, in a font of 7 pixels a character and 10 a line, on a
// plot 140 pixels wide: whole entries wrap before the edge, and an entry
// wider than a whole line goes on word by word, so that its end reads (the
// price entry of a narrow pane ended at "%Chg:0.").
TEST(PaneCaptionPlaceTest, EveryTextEndsWithinThePlotWhenTheThemeWraps) {
  // At 7 pixels a character the 140 pixel line holds exactly 20 characters.
  const auto measure = [](const std::string& text) {
    return SizeF{7.0f * static_cast<float>(text.size()), 10.0f};
  };
  const RectF plot{0, 0, 140, 100};
  // 67 characters, or 469 pixels, so this entry is wider than a whole line and is split at its
  // spaces.
  const std::string price = "K [1DAY] [O:11.000 H:13.000 L:10.750 C:12.500 Chg:1.500 %Chg:13.64]";
  // The colours 1, 2 and 3 are mere fillers that no expectation reads; the last number of each
  // entry is the gap that shifts the next text.
  const std::vector<CaptionEntry> entries = {
      {price, 1, false, 7}, {"MA(13)", 2, true, 2}, {"M1 : 7.000", 3, false, 7}};
  struct Case {
    const char* what;
    bool wrap;
    std::vector<std::pair<std::string, PointF>> expected;
  };
  // Wrapped, " [O:11.000" ends at 56 + 70 = 126, and " H:13.000" would end at 189, so it starts
  // the next line without its leading space. The price ends at 77, its gap of 7 puts "MA(13)" at
  // 84, and "M1 : 7.000" from 128 would reach 198, so it moves down whole. Unwrapped, the
  // positions are 469 + 7 = 476 and 476 + 42 + 2 = 520.
  const std::vector<Case> cases = {
      {"wrapped",
       true,
       {{"K", {0, 0}},
        {" [1DAY]", {7, 0}},
        {" [O:11.000", {56, 0}},
        {"H:13.000", {0, 10}},
        {" L:10.750", {56, 10}},
        {"C:12.500", {0, 20}},
        {" Chg:1.500", {56, 20}},
        {"%Chg:13.64]", {0, 30}},
        {"MA(13)", {84, 30}},
        {"M1 : 7.000", {0, 40}}}},
      {"not wrapped: one line past the edge",
       false,
       {{price, {0, 0}}, {"MA(13)", {476, 0}}, {"M1 : 7.000", {520, 0}}}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, PointF>> placed;
    for (const PlacedCaptionText& t : place_caption_texts(entries, plot, plot, c.wrap, measure)) {
      placed.emplace_back(t.text, t.at);
      // Only wrapping promises to stay inside the plot; the unwrapped texts are expected to run
      // past 140.
      if (c.wrap) {
        EXPECT_LE(t.at.X + t.width, plot.GetRight()) << t.text;
      }
    }
    // Stops here on a differing count, since the loop below indexes both lists together.
    ASSERT_EQ(placed.size(), c.expected.size()) << c.what;
    for (std::size_t i = 0; i < placed.size(); ++i) {
      EXPECT_EQ(placed[i].first, c.expected[i].first) << c.what << " #" << i;
      EXPECT_FLOAT_EQ(placed[i].second.X, c.expected[i].second.X) << c.what << " #" << i;
      EXPECT_FLOAT_EQ(placed[i].second.Y, c.expected[i].second.Y) << c.what << " #" << i;
    }
  }
}

// Each refusing case changes one condition of the first, so height and flag are each shown to be
// enough to keep the box away.
TEST_F(PaneCaptionTest, TheCloseBoxNeedsRoomAndTheFlag) {
  struct Case {
    const char* what;
    float height;
    bool closeable;
    bool drawn;
  };
  const std::vector<Case> cases = {{"room", 100, true, true},
                                   {"25 pixels high", 25, true, false},
                                   {"not closeable", 100, false, false}};
  for (const Case& c : cases) {
    pane->SetCloseable(c.closeable);
    pane->SetRect(0, 0, 200, c.height);
    const kit::OffscreenImage image = qv::testing::DrawPane(
        kImage, theme, [&](PanePainter& painter) { pane->DrawCloseBox(painter); });
    const wxImage pixels = image.Image();
    // Looks at the 12 by 12 pixels in the pane's top right corner, x from 188 to 199. Anything not
    // white counts as part of the box, whatever its colours.
    int marked = 0;
    for (int y = 0; y <= 11; ++y)
      for (int x = 200 - 12; x < 200; ++x)
        if (!qv::testing::IsColour(pixels, x, y, *wxWHITE)) ++marked;
    EXPECT_EQ(marked > 0, c.drawn) << c.what;
    if (c.drawn) qv::testing::gui::SaveImage(pixels, "pane_close_box");
  }
}

}  // namespace

namespace {

// The output under the mouse is drawn again over the pane: a line thicker by
// two pixels, a region in its colours darkened; other styles not at all.
TEST_F(PaneCaptionTest, TheHighlightedOutputIsDrawnAgainEmphasised) {
  // Neither this region nor the sticks below belong to the pane; the highlight draws the output it
  // is given without looking for it among the pane's own.
  auto region = std::make_shared<FormulaData>(Output("R", {12, 12, 12}, {"COLORBLUE"}));
  region->drawKind = kDrawFillRgn;
  region->attributeSeries[FormulaData::kSecondBoundarySeries] = {9, 9, 9};
  region->attributeSeries[FormulaData::kConditionSeries] = {1, 1, 1};
  auto sticks = std::make_shared<FormulaData>(Output("S", {12, 12, 12}, {"COLORSTICK", "COLORBLUE"}));
  const RectF plot = pane->GetPlotRect();
  // Halfway between two bars the probe meets the stretch of line joining them, not a point at a
  // bar.
  const int between = to_pixel((pane->IndexToX(0) + pane->IndexToX(1)) / 2);
  // Below the caption lines.
  const wxRect column{between, to_pixel(plot.Y) + 40, 1, to_pixel(plot.Height) - 41};
  const auto line = pane->GetDrawnOutputs()[1];  // M1, red, width 1
  struct Case {
    const char* what;
    std::shared_ptr<FormulaData> output;
    wxColour colour;
    int atLeast, atMost;
  };
  // The first case shows that the column holds no red without a highlight. The line's width of 1
  // becomes 3, and up to 5 pixels are accepted because a sloping line can cover more rows of a
  // column.
  const std::vector<Case> cases = {
      {"none", nullptr, *wxRED, 0, 0},
      {"line: width + 2", line, *wxRED, 3, 5},
      {"sticks: no emphasis", sticks, *wxBLUE, 0, 0},
  };
  for (const Case& c : cases) {
    pane->SetHighlightedOutput(c.output);
    const wxImage pixels = Overlay({-1, -1}).Image();
    const int n = qv::testing::CountColour(pixels, column, c.colour);
    EXPECT_GE(n, c.atLeast) << c.what;
    EXPECT_LE(n, c.atMost) << c.what;
  }
  // The region: blue capped to alpha 0x40 and darkened, over white.
  pane->SetHighlightedOutput(region);
  const kit::OffscreenImage image = Overlay({-1, -1});
  // The region spans 9 to 12, so 10.5 is its middle, while 7, probed below, lies under it and must
  // stay white.
  const int y = to_pixel(pane->AxisY().ValueToY(10.5));
  const wxColour inside = image.Pixel(between, y);
  // Less red than white shows that something was painted, and more blue than red shows that it
  // kept the output's hue.
  EXPECT_LT(inside.Red(), 255);
  EXPECT_GT(inside.Blue(), inside.Red());
  EXPECT_EQ(image.Pixel(between, to_pixel(pane->AxisY().ValueToY(7))), *wxWHITE);
  qv::testing::gui::SaveImage(image.Image(), "pane_highlighted_region");
}

}  // namespace
