/*
 * Checks the chart window's pictures by their pixels: the size and caption of an exported image,
 * its scaling, the water mark, saved files, and what mouse moves redraw. The tests drive the
 * window through its public calls and then count colours or compare bytes in the images that come
 * out. For mouse moves they read the picture last handed to the fixture's host, so a move has to
 * come before each such count. The water mark lives in a shared appearance manager and is cleared
 * after each test. A few pictures are also saved for a person to look at.
 */
#include <gtest/gtest.h>
#include <wx/image.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "kit/wx/canvas.h"
#include "qv_orbisk/chart/window/chart_window_fixture.h"
#include "qv_orbisk/formula/script_compiler.h"
#include "qv_orbisk/formula/script_formula.h"
#include "qv_orbisk/session/appearance_manager.h"
#include "testing/gui/gui_harness.h"
#include "testing/file_text.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using qv::testing::ChartWindowFixture;


bool Dark(const wxImage& image, int x, int y) {
  return image.GetRed(x, y) < 128 && image.GetGreen(x, y) < 128 && image.GetBlue(x, y) < 128;
}

// The smallest x and y of dark pixels within the rows from `top` on.
std::pair<int, int> FirstInk(const wxImage& image, int top) {
  // Starting past the last column and row means that a picture without ink returns its own width
  // and height, which fails the upper bounds in the caption test.
  int minX = image.GetWidth(), minY = image.GetHeight();
  // The columns stop at the middle because the clock's stamp stands at the right end of the same
  // strip and must not count as caption ink. The two minimums may come from different pixels.
  for (int y = top; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth() / 2; ++x)
      if (Dark(image, x, y)) {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
      }
  return {minX, minY};
}

std::shared_ptr<ScriptFormula> Script(const std::string& name, const std::string& text) {
  auto formula = compile_script_cstring(text, {});
  formula->SetName(name);
  return formula;
}

class ChartWindowRenderTest : public ChartWindowFixture {
 protected:
  // The appearance manager outlives the test, so a mark left in it would appear in the pictures of
  // later tests. Colour and transparency may stay, as an empty mark draws nothing.
  void TearDown() override {
    CAppearanceManagerImpl::instance().SetWaterMarkContent("");
    ChartWindowFixture::TearDown();
  }

  // A chart as a user sees one: candles with two averages, volume and
  // MACD, on trading days, a trend line and a retracement, the crosshair.
  void DressUp() {
    provider->fields[DataProvider::kBarTime] =
        qv::testing::TradingDays(qv::testing::OleDate(2026, 3, 2), kBars);
    // The volumes are fixed by the bar number, so every run draws the same chart. The sine and the
    // remainder keep them between 500 and 4199, which means no bar is empty or negative.
    auto& volumes = provider->fields[DataProvider::kVolume];
    for (std::size_t i = 0; i < volumes.size(); ++i)
      volumes[i] = 2000 + 1500 * std::sin(static_cast<double>(i) * 0.37) + static_cast<double>(i * 53 % 700);
    window->RemoveAllPanels();
    auto price = make_formula_panel("Main", 0);
    price->AddFormula(Script("MAIN", "MAIN : STOCK;"));
    price->AddFormula(Script("MA", "MA13 : MA(CLOSE, 13); MA26 : MA(CLOSE, 26);"));
    auto volume = make_formula_panel("Ind_VOL", 0);
    volume->AddFormula(Script("VOL", "VOLUME : VOL, VOLSTICK; MAVOL : MA(VOL, 10);"));
    auto macd = make_formula_panel("Ind_MACD", 0);
    macd->AddFormula(Script("MACD",
                            "DIF : EMA(CLOSE, 12) - EMA(CLOSE, 26); DEA : EMA(DIF, 9); "
                            "MACD : (DIF - DEA) * 2, COLORSTICK;"));
    window->AddPanel(price);
    window->AddPanel(volume);
    window->AddPanel(macd);
    window->SetPanelHeight(volume, 0.4f);
    window->SetPanelHeight(macd, 0.4f);
    window->SetTheme(ChartThemeDatabase::instance().load_chart_theme("WhiteGreen"));
    window->ClearRangeLock();
    window->Recalculate(false);
    // The fixture's own panes were removed above, so `main` has to point to the new price pane
    // before a test asks it for its plot rectangle.
    main = price;
    // Read after the recalculation, because the figures below are placed by pixel: the prices 45,
    // 60 and 62 are turned into rows by the axis as it stands now.
    const RectF plot = price->GetPlotRect();
    PlaceLine(price, {plot.X + 60, price->AxisY().ValueToY(45)},
              {plot.X + 500, price->AxisY().ValueToY(62)});
    PlaceLine(price, {plot.X + 300, price->AxisY().ValueToY(45)},
              {plot.X + 620, price->AxisY().ValueToY(60)}, "FiboRetracement");
    // Leaves a mouse position inside the plot, so that a later paint has a place for the
    // crosshair.
    window->OnMouseMove(plot.X + 420, plot.Y + plot.Height / 3, 0);
  }
};

TEST_F(ChartWindowRenderTest, AnImageIsTheClientAreaWithTheCaptionStripBelow) {
  const wxImage image = window->RenderToImage();
  ASSERT_TRUE(image.IsOk());
  EXPECT_EQ(image.GetWidth(), 800);
  // The 400 rows of the client area plus a caption strip of 25.
  EXPECT_EQ(image.GetHeight(), 425);
  const auto [x, y] = FirstInk(image, 400);
  // The caption's ink starts at its layout origin (2, 405), give or take
  // the glyphs' own bearings.
  EXPECT_GE(x, 2);
  EXPECT_LE(x, 4);
  EXPECT_GE(y, 405);
  EXPECT_LE(y, 410);
  qv::testing::gui::SaveImage(image, "chart_window_caption");
}

TEST_F(ChartWindowRenderTest, ATargetWiderThanTheChartGetsTheImageScaledFromItsLeftEdge) {
  // The target is filled with a colour that the chart does not use, so a pixel still in that
  // colour was not painted.
  const wxColour marker(255, 0, 255);
  kit::OffscreenImage target({2600, 1400}, marker);
  // From 100 to 2500 is a width of 2400, three times the chart's 800. Column 100 is thus the first
  // one painted and 2500 the first one left alone. The bottom of 1400 does not stretch the
  // picture.
  target.Draw([&](kit::Canvas& canvas) { window->RenderImage(canvas, 100, 0, 2500, 1400); });
  const wxImage image = target.Image();
  auto isMarker = [&](int x, int y) { return qv::testing::IsColour(image, x, y, marker); };
  EXPECT_TRUE(isMarker(99, 10));
  EXPECT_FALSE(isMarker(100, 10));
  EXPECT_FALSE(isMarker(2499, 10));
  EXPECT_TRUE(isMarker(2500, 10));
  // 425 / 800 of the width tall: 1275 rows.
  EXPECT_FALSE(isMarker(1000, 1273));
  // The rows tested lie just either side of the edge at 1275, with a little room for smoothing by
  // the scaling.
  EXPECT_TRUE(isMarker(1000, 1276));
}

TEST_F(ChartWindowRenderTest, AWaterMarkIsCentredInTheFirstPaneAndWithoutPanesOnlyTheStripShows) {
  const wxImage plain = window->RenderToImage();
  CAppearanceManagerImpl::instance().SetWaterMarkContent("   ");
  const wxImage blank = window->RenderToImage();
  // A mark of blanks draws nothing (the clock's seconds may differ).
  EXPECT_EQ(qv::testing::CountColour(plain, {0, 0, 800, 400}, *wxBLACK),
            qv::testing::CountColour(blank, {0, 0, 800, 400}, *wxBLACK));

  CAppearanceManagerImpl::instance().SetWaterMarkContent("  QUORVEX  ");
  // Opaque, so that the inner pixels of the letters are pure red. A weaker mark would blend with
  // the background and the exact colour count would miss it.
  CAppearanceManagerImpl::instance().SetWaterMarkTransparency(255);
  CAppearanceManagerImpl::instance().SetWaterMarkColor(0x0000FF);  // red, as RGB
  const wxImage marked = window->RenderToImage();
  const wxColour red(255, 0, 0);
  // The box is centred on (400, 200), the middle of the 800 by 400 chart area. The corner counted
  // next must hold no red, which shows that the mark is drawn once and in the middle.
  const int inMiddle = qv::testing::CountColour(marked, {250, 150, 300, 100}, red);
  EXPECT_GT(inMiddle, 50);
  EXPECT_EQ(qv::testing::CountColour(marked, {0, 0, 200, 100}, red), 0);
  qv::testing::gui::SaveImage(marked, "chart_window_water_mark");

  // The mark's text is still set here. It vanishes because there is no first pane to centre it in,
  // while the caption and the clock need no pane.
  window->RemoveAllPanels();
  const wxImage empty = window->RenderToImage();
  EXPECT_EQ(qv::testing::CountColour(empty, {0, 0, 800, 400}, red), 0);
  EXPECT_GT(qv::testing::CountColour(empty, {0, 400, 800, 25}, *wxBLACK), 20);
  EXPECT_EQ(qv::testing::CountColour(empty, {0, 0, 800, 400}, *wxWHITE), 800 * 400);
}

TEST_F(ChartWindowRenderTest, SavedImagesTakeTheFormatOfTheirNameOrWriteNothingAndSayWhy) {
  const fs::path folder = qv::testing::MakeTempFolder("chartwin");
  // The kind is looked for in what the file contains, so a PNG saved under a .jpg name would fail.
  struct Case {
    const char* name;
    const char* kind;
  };
  for (const Case& c : {Case{"chart.png", "PNG image data, 800 x 425"},
                        Case{"chart.jpg", "JPEG image data"}, Case{"chart.gif", "GIF image data"}}) {
    // An empty string means that the file was saved; any other text is the reason why not.
    EXPECT_EQ(window->SaveImage((folder / c.name).string()), "") << c.name;
    EXPECT_NE(qv::testing::FileKind(folder / c.name).find(c.kind), std::string::npos)
        << c.name << ": " << qv::testing::FileKind(folder / c.name);
  }
  const std::string unknown = window->SaveImage((folder / "chart.xyz").string());
  EXPECT_NE(unknown.find("names no image format"), std::string::npos) << unknown;
  EXPECT_FALSE(fs::exists(folder / "chart.xyz"));
  // The folder "gone" does not exist. Saving must report an error and must not create the folder
  // on the way.
  const std::string missing = window->SaveImage((folder / "gone" / "chart.png").string());
  EXPECT_NE(missing, "");
  EXPECT_FALSE(fs::exists(folder / "gone"));
  fs::remove_all(folder);
}

TEST_F(ChartWindowRenderTest, MouseMovesRedrawOnlyTheOverlayOverTheSameBackBuffer) {
  DressUp();
  window->Paint();
  const wxImage before = window->GetBackBuffer()->Image();
  // Counted after the paint, so the difference below comes from the two moves alone: one picture
  // presented for each.
  const int presents = host.presents;
  const RectF plot = main->GetPlotRect();
  window->OnMouseMove(plot.X + 100, plot.Y + 50, 0);
  window->OnMouseMove(plot.X + 140, plot.Y + 80, 0);
  EXPECT_EQ(host.presents, presents + 2);
  const wxImage after = window->GetBackBuffer()->Image();
  // wxImage keeps three bytes for a pixel, red, green and blue, so width * height * 3 covers the
  // whole picture. One changed pixel in the back buffer would fail this.
  EXPECT_EQ(0, memcmp(before.GetData(), after.GetData(),
                      static_cast<std::size_t>(before.GetWidth() * before.GetHeight() * 3)));
  // The overlay put the figures and the crosshair over it.
  const wxImage shown = window->Paint().ConvertToImage();
  EXPECT_NE(0, memcmp(before.GetData(), shown.GetData(),
                      static_cast<std::size_t>(before.GetWidth() * before.GetHeight() * 3)));
}

TEST_F(ChartWindowRenderTest, FiguresKeptBetweenMovesFollowEveryChangeOfTheFigures) {
  const wxColour sky(0x87, 0xCE, 0xFA);  // a new line's colour
  const RectF plot = main->GetPlotRect();
  // Counts in the picture last presented, not in the back buffer. A change made by Undo, Redo or
  // ShowDrawingObjects is therefore followed by a mouse move before the next count.
  auto linePixels = [&] {
    return qv::testing::CountColour(host.shown.ConvertToImage(),
                                    {0, 0, window->GetClientWidth(), window->GetClientHeight()}, sky);
  };
  window->Paint();
  window->OnMouseMove(plot.X + 10, plot.Y + 10, 0);
  EXPECT_EQ(linePixels(), 0);
  window->BeginDrawing("Line");
  // Each end of the line takes a move, a press and a release at the same point.
  for (PointF p : {PointF{plot.X + 100, plot.Y + 50}, PointF{plot.X + 400, plot.Y + 200}}) {
    window->OnMouseMove(p.X, p.Y, 0);
    window->OnLeftDown(p.X, p.Y, kChartLeftButton);
    window->OnLeftUp(p.X, p.Y, 0);
  }
  // Ends the drawing, so the new line is no longer the active figure and has to show up in the
  // layer with all figures.
  window->ResetMouseState();
  window->OnMouseMove(plot.X + 20, plot.Y + 250, 0);
  const int drawn = linePixels();
  EXPECT_GT(drawn, 200);
  // This move can use the kept layer, and the count must match exactly. The mouse stays left of
  // the line and below it, so crosshair lines through that point do not cover any of its pixels.
  window->OnMouseMove(plot.X + 30, plot.Y + 250, 0);
  EXPECT_EQ(linePixels(), drawn);
  // If the kept layer survived the undo, the line would still be on the screen after the next
  // move.
  window->Undo();
  window->OnMouseMove(plot.X + 40, plot.Y + 250, 0);
  EXPECT_EQ(linePixels(), 0);
  window->Redo();
  window->OnMouseMove(plot.X + 50, plot.Y + 250, 0);
  EXPECT_GT(linePixels(), 200);
  window->ShowDrawingObjects(false);
  window->OnMouseMove(plot.X + 60, plot.Y + 250, 0);
  EXPECT_EQ(linePixels(), 0);
}

TEST_F(ChartWindowRenderTest, ADraggedFigureIsDrawnWhereTheDragTakesItOverTheKeptOthers) {
  const wxColour sky(0x87, 0xCE, 0xFA);
  const RectF plot = main->GetPlotRect();
  const int y = static_cast<int>(plot.Y + 60);
  const DrawingObjectPtr moving = PlaceLine(main, {plot.X + 100, plot.Y + 60}, {plot.X + 400, plot.Y + 60});
  PlaceLine(main, {plot.X + 100, plot.Y + 200}, {plot.X + 400, plot.Y + 200});
  // Counts the line's colour in five rows around `row`. The columns run from 120 to 380 past the
  // plot's edge, inside the line's 100 to 400, so its ends do not matter. The rows used, 60, 140
  // and 200 down the plot, are far enough apart that no band overlaps another.
  auto band = [&](int row) {
    return qv::testing::CountColour(host.shown.ConvertToImage(),
                                    {static_cast<int>(plot.X) + 120, row - 2, 260, 5}, sky);
  };
  window->Paint();
  window->OnMouseMove(plot.X + 250, plot.Y + 60, 0);
  EXPECT_GT(band(y), 150);
  window->OnLeftDown(plot.X + 250, plot.Y + 60, kChartLeftButton);
  // The press has to take hold of the line under the mouse; otherwise the moves below would drag
  // something else or nothing.
  ASSERT_EQ(window->GetMouseState().object, moving);
  for (int d = 10; d <= 80; d += 10)
    window->OnMouseMove(plot.X + 250, plot.Y + 60 + static_cast<float>(d), kChartLeftButton);
  // No ink at the old place shows that the dragged line was left out of the kept layer. If it were
  // in there, it would be seen twice, here and 80 rows lower.
  EXPECT_EQ(band(y), 0);
  EXPECT_GT(band(y + 80), 150);
  // The other figure is still there, kept as it was.
  EXPECT_GT(band(static_cast<int>(plot.Y + 200)), 150);
  window->OnLeftUp(plot.X + 250, plot.Y + 140, 0);
  // After the release the line goes back among the figures at rest. The move goes to a row outside
  // the bands, and the line must now come from the rebuilt layer at its new place.
  window->OnMouseMove(plot.X + 300, plot.Y + 20, 0);
  EXPECT_EQ(band(y), 0);
  EXPECT_GT(band(y + 80), 150);
}

TEST_F(ChartWindowRenderTest, PicturesOfAChartToLookAt) {
  DressUp();
  CAppearanceManagerImpl::instance().SetWaterMarkContent("Quorvex Orbisk");
  // A faint mark, 60 of 255, so that the candles stay readable through it.
  CAppearanceManagerImpl::instance().SetWaterMarkTransparency(60);
  CAppearanceManagerImpl::instance().SetWaterMarkColor(0x999999);
  window->OnSize(1000, 600);
  const RectF plot = main->GetPlotRect();
  window->OnMouseMove(plot.X + 520, plot.Y + plot.Height / 3, 0);
  const wxImage image = window->RenderToImage();
  // The new client height of 600 plus the strip of 25.
  ASSERT_EQ(image.GetHeight(), 625);
  EXPECT_FALSE(qv::testing::gui::SaveImage(image, "chart_window_three_panes").empty());

  // Zoomed in on the last 40 bars, the lower pane dragged taller.
  window->SetVisibleRange(kBars - 40, 40);
  // The range and the theme change together before the next picture, so it shows the same panes
  // with fewer bars and in other colours.
  window->SetTheme(ChartThemeDatabase::instance().load_chart_theme("BlackGreen"));
  const wxImage zoomed = window->RenderToImage();
  EXPECT_FALSE(qv::testing::gui::SaveImage(zoomed, "chart_window_zoomed_dark").empty());
}

}  // namespace
