/*
 * Feeds small sets of made-up trades or slices to the charts and the pie control, renders them
 * into images and checks pixels, layout numbers and saved settings. The fixtures create the
 * control inside a frame; the tests then read pixels at positions worked out from the control's
 * own layout. The settings tests write a chart into a property tree and load it into a second
 * chart. The theme table and the current resource bundle are shared by the tests of a run, so a
 * test that changes one resets it at its end.
 */
#include "qv_orbisk/widgets/ui/analytic_chart.h"

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/utils.h>
#include <wx/wfstream.h>
#include <wx/xrc/xmlres.h>
#include <wx/zipstrm.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <optional>
#include <string>

#include "kit/memory_prop_exchange.h"
#include "kit/wx/clipboard_image.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/common/theme_color_table.h"
#include "qv_orbisk/common/ui/theme_colors.h"
#include "qv_orbisk/widgets/ui/market_insights.h"
#include "qv_orbisk/widgets/ui/pie_chart_ctrl.h"
#include "testing/build_paths.h"
#include "testing/gui/gui_harness.h"

// Colours print as their text in failures.
void PrintTo(const wxColour& colour, std::ostream* os) { *os << colour.GetAsString(wxC2S_HTML_SYNTAX); }

namespace widget {
namespace {

using Records = TimeSalesMonitor::ContainerType;

// 17 December 2026 at midnight, market clock.
constexpr std::int64_t kDay = 1797465600;

// The value is price times volume, so a test picks the value band through these two: 100 and 2500
// give 250,000. Type 2 ends up in the buy-up bar, type 1 in the sell-down bar.
data_module::TimeSalesRecord Trade(int type, double price, double volume, std::int64_t time,
                                   int big = 0, int retail = 0) {
  data_module::TimeSalesRecord r;
  r.code = "D05.SI";
  r.type = type;
  r.price = price;
  r.volume = volume;
  r.value = price * volume;
  r.time = time;
  r.bigboys_insight = big;
  r.retail_insight = retail;
  return r;
}

// The match is exact, with no allowance for blended edges. The area's right and bottom edges are
// excluded, an empty area gives false, and coordinates are not clipped, so the area must lie
// inside the image.
bool HasColour(const wxImage& image, const wxRect& area, const wxColour& colour) {
  for (int y = area.y; y < area.y + area.height; ++y)
    for (int x = area.x; x < area.x + area.width; ++x)
      if (image.GetRed(x, y) == colour.Red() && image.GetGreen(x, y) == colour.Green() &&
          image.GetBlue(x, y) == colour.Blue())
        return true;
  return false;
}

// Rows just inside the sell-down and buy-up bars of band `band` of `bands`:
// the bars meet in the band's middle.
int SellDownRow(const ChartRect& plot, int band, int bands) {
  // Band 0 is the lowest, as y grows downwards. With bottom 200, height 200 and 4 bands, e is 50
  // and the middle of band 0 is 175; 1.25 up from there is 173.75, cut to 173, and two more pixels
  // give row 171, inside the bar.
  const double e = static_cast<double>(plot.height()) / bands;
  return static_cast<int>(plot.bottom - (band + 1) * e + 0.5 * e - 0.025 * e) - 2;
}
// Mirrors SellDownRow below the middle: the same plot gives 176.25, cut to 176, and then row 178.
int BuyUpRow(const ChartRect& plot, int band, int bands) {
  const double e = static_cast<double>(plot.height()) / bands;
  return static_cast<int>(plot.bottom - (band + 1) * e + 0.5 * e + 0.025 * e) + 2;
}

wxColour At(const wxImage& image, int x, int y) {
  return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
}

// The frame is the chart's parent and owns it: destroying the frame in TearDown deletes the chart
// too, so a test must not delete chart_.
template <class Chart>
class ChartFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "charts", wxPoint(20, 20), wxSize(900, 500));
    chart_ = new Chart();
    ASSERT_TRUE(chart_->Create(frame_, wxID_ANY, wxPoint(0, 0), wxSize(500, 300)));
  }
  void TearDown() override { frame_->Destroy(); }
  void Feed(const Records& records, int kind) { chart_->on_records(records.begin(), records.end(), kind); }
  void Resize(int w, int h) {
    chart_->SetSize(w, h);
    chart_->PlaceChildren();
  }

  wxFrame* frame_ = nullptr;
  Chart* chart_ = nullptr;
};

using VolDistChartTest = ChartFixture<CVolDistChart>;

// The trades are worth 500, 500 and 400, all in the lowest band. Buy-up has a morning and an
// afternoon part, so its bar must change colour along its length; sell-down has a morning part
// only.
TEST_F(VolDistChartTest, BarsShowTheDayHalvesAndTheLabels) {
  Resize(500, 300);
  // Band 0 both ways: morning first half and afternoon second half.
  Feed({Trade(2, 1, 500, kDay + 10 * 3600), Trade(2, 1, 500, kDay + 16 * 3600),
        Trade(1, 1, 400, kDay + 10 * 3600)},
       3);
  const wxImage image = chart_->RenderImage();
  qv::testing::gui::SaveImage(image, "volume-distribution-chart");
  const ChartRect plot = chart_->layout().plot;
  const int axis = chart_->layout().y_labels.right;
  const int sd_y = SellDownRow(plot, 0, 4);
  const int bu_y = BuyUpRow(plot, 0, 4);
  // Three pixels right of the axis is the start of the bar, the morning part. Buy-up takes the
  // even colour of the pair, sell-down the lighter odd one.
  EXPECT_EQ(At(image, axis + 3, bu_y), colorref_to_colour(chart_->colors()[0]))
      << plot.top << " " << plot.bottom << " " << axis << " " << bu_y << " " << sd_y;
  EXPECT_EQ(chart_->colors()[1], lighten_color(chart_->colors()[0], 120));
  EXPECT_EQ(At(image, axis + 3, sd_y), colorref_to_colour(chart_->colors()[1]));
  // The buy-up bar's far end is the afternoon's colour.
  EXPECT_TRUE(HasColour(image, wxRect(axis + 1, bu_y, plot.right - axis, 1),
                        colorref_to_colour(chart_->colors()[6])));
  const wxRect labels(chart_->layout().y_labels.left, plot.top, axis - chart_->layout().y_labels.left,
                      plot.height());
  EXPECT_TRUE(HasColour(image, labels, wxColour(255, 0, 0))) << "SD in red";
  EXPECT_TRUE(HasColour(image, labels, wxColour(0, 0, 255))) << "BU in blue";
  EXPECT_EQ(chart_->GetTitle(), "Time:10:00:00");
  std::string label;
  EXPECT_TRUE(chart_->GetYLabel(3, label));
  EXPECT_EQ(label, ">150K");
}

// The size is asserted first because memcmp reads 3 bytes for each pixel from both images, 352,800
// for 420 by 280, and would run past the end of a smaller copy.
TEST_F(VolDistChartTest, CopiedImageIsTheWindowsPicture) {
  Resize(420, 280);
  Feed({Trade(2, 10, 3000, kDay + 9 * 3600)}, 0);
  ASSERT_TRUE(chart_->CopyToClipboard());
  const wxImage copied = kit::ClipboardImage();
  const wxImage shown = chart_->RenderImage();
  ASSERT_TRUE(copied.IsOk());
  ASSERT_EQ(copied.GetSize(), shown.GetSize());
  EXPECT_EQ(0, memcmp(copied.GetData(), shown.GetData(), 3u * shown.GetWidth() * shown.GetHeight()));
}

// An empty optional from the chooser stands for a cancelled dialog. Colours are 0x00BBGGRR, so
// 0x00102030 is red 0x30, green 0x20 and blue 0x10.
TEST_F(VolDistChartTest, ColourDialogCancelKeepsTheBackground) {
  const std::uint32_t before = chart_->GetBackgroundColor();
  chart_->SetColourChooser([](std::uint32_t) { return std::optional<std::uint32_t>(); });
  EXPECT_FALSE(chart_->ChooseBackgroundColor());
  EXPECT_EQ(chart_->GetBackgroundColor(), before);
  chart_->SetColourChooser([](std::uint32_t) { return std::optional<std::uint32_t>(0x00102030); });
  EXPECT_TRUE(chart_->ChooseBackgroundColor());
  EXPECT_EQ(chart_->GetBackgroundColor(), 0x00102030u);
  EXPECT_EQ(At(chart_->RenderImage(), 3, 3), colorref_to_colour(0x00102030));
  // get_theme_color hands out a reference, so this writes into the shared table; refresh then
  // drops the chosen colour in favour of the new entry.
  get_theme_color(19) = 0x00FFFFFF;
  chart_->refresh();
  EXPECT_EQ(chart_->GetBackgroundColor(), 0x00FFFFFFu);
  // The checks above are EXPECT ones, which do not leave the test, so the table is restored even
  // when one fails.
  reset_theme_colors();
}

// The settings of `chart` written and read back into a new chart of its kind.
template <class Chart>
std::unique_ptr<Chart> Reloaded(Chart& chart, const std::shared_ptr<kit::PropNode>& node) {
  {
    // The second argument sets the direction: false writes into the node, true reads from it. The
    // block ends the writer before the reader starts.
    kit::MemoryPropExchange store(node, false);
    chart.DoPropExchange(store, 0);
  }
  // This chart never gets a window, so DoPropExchange has to work without Create.
  auto other = std::make_unique<Chart>();
  kit::MemoryPropExchange load(node, true);
  other->DoPropExchange(load, 0);
  return other;
}

// Follows a background from never chosen through chosen, damaged and dropped. A fresh node is used
// after each change, so that nothing saved earlier can pass for the new result.
template <class Chart>
void ExpectTheChosenBackgroundSurvives(Chart& chart) {
  const std::uint32_t theme = get_theme_color(19);
  // Never chosen: a reloaded chart follows the appearance colour.
  auto node = std::make_shared<kit::PropNode>();
  EXPECT_FALSE(Reloaded(chart, node)->background_chosen());
  EXPECT_EQ(Reloaded(chart, node)->GetBackgroundColor(), theme);

  chart.SetColourChooser([](std::uint32_t) { return std::optional<std::uint32_t>(0x00336699); });
  ASSERT_TRUE(chart.ChooseBackgroundColor());
  node = std::make_shared<kit::PropNode>();
  auto reloaded = Reloaded(chart, node);
  EXPECT_TRUE(reloaded->background_chosen());
  EXPECT_EQ(reloaded->GetBackgroundColor(), 0x00336699u);

  // A damaged value leaves the appearance colour.
  for (const long long bad : {-7LL, 0x01000000LL}) {
    auto section = std::make_shared<kit::PropNode>();
    // Both values are outside the range of a colour: -7 is below zero, and 0x01000000 is one more
    // than 0x00FFFFFF, the largest that fits three bytes.
    section->values["BackgroundColor"] = bad;
    auto damaged = std::make_shared<kit::PropNode>();
    damaged->sections[Chart::kSection] = section;
    Chart other;
    kit::MemoryPropExchange load(damaged, true);
    other.DoPropExchange(load, 0);
    EXPECT_EQ(other.GetBackgroundColor(), theme) << bad;
    EXPECT_FALSE(other.background_chosen()) << bad;
  }
  // An appearance change takes the chart back to the appearance colour, and
  // so does the next start.
  chart.refresh();
  node = std::make_shared<kit::PropNode>();
  EXPECT_FALSE(Reloaded(chart, node)->background_chosen());
}

TEST_F(VolDistChartTest, TheChosenBackgroundSurvivesARestart) { ExpectTheChosenBackgroundSurvives(*chart_); }

// At exactly 600 the insights panel is hidden, so the limit itself belongs to the narrow layout.
// The trade's last two numbers, 1 and 3, must reach the panel as big-player and retail sentiment.
TEST_F(VolDistChartTest, InsightsShowAbove600PixelsWithTheSentiment) {
  Resize(800, 400);
  EXPECT_TRUE(chart_->insights()->IsShown());
  EXPECT_LT(chart_->layout().inner.right, 400) << "the chart keeps to the left half";
  Feed({Trade(2, 1, 100, kDay + 10 * 3600, 1, 3)}, 0);
  EXPECT_EQ(chart_->insights()->big_player_sentiment(), 1);
  EXPECT_EQ(chart_->insights()->retail_sentiment(), 3);
  frame_->SetClientSize(800, 400);
  qv::testing::gui::SaveImage(chart_->RenderImage(), "volume-distribution-chart-wide");
  qv::testing::gui::SaveImage(chart_->insights()->RenderImage(), "market-insights");
  const wxImage insights = chart_->insights()->RenderImage();
  EXPECT_TRUE(HasColour(insights, wxRect(insights.GetSize()), wxColour(219, 91, 48)))
      << "the headline is recoloured";
  Resize(600, 400);
  EXPECT_FALSE(chart_->insights()->IsShown());
  chart_->RenderImage();
  EXPECT_GT(chart_->layout().inner.right, 500) << "the whole width";
}

TEST_F(VolDistChartTest, LegendButtonShowsTheOverlayWhileHovered) {
  // The button's and the overlay's pictures and text come from the bundle.
  kit::ResourceBundle::SetCurrent(kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
  Resize(800, 400);
  const wxImage button = chart_->legend_button()->RenderImage();
  EXPECT_TRUE(HasColour(button, wxRect(button.GetSize()), wxColour(32, 115, 120)));
  ASSERT_TRUE(chart_->legend_button()->IsShown());
  EXPECT_FALSE(chart_->legend_overlay()->IsShown());
  // Hovering is played by calling the handlers directly, so the test does not depend on where the
  // real pointer is.
  chart_->legend_button()->OnHover();
  EXPECT_TRUE(chart_->legend_overlay()->IsShown());
  qv::testing::gui::SaveImage(chart_->legend_overlay()->RenderImage(), "legend-overlay");
  const wxImage overlay = chart_->legend_overlay()->RenderImage();
  EXPECT_TRUE(HasColour(overlay, wxRect(10, 10, 100, 60), wxColour(139, 0, 139))) << "the picture";
  EXPECT_TRUE(HasColour(overlay, wxRect(120, 10, 170, 30), wxColour(0, 0, 0))) << "the text";
  chart_->legend_button()->OnLeave();
  EXPECT_FALSE(chart_->legend_overlay()->IsShown());
  kit::ResourceBundle::SetCurrent(nullptr);
}

using TsmChartTest = ChartFixture<CTSMChart>;

// The trades at 100 are worth 500,000 and 250,000, both above 150,000, so row 1 holds band 3 on
// both sides, with colours 6 and 7. The trade at 1.2 makes row 0.
TEST_F(TsmChartTest, BreakdownDrawsTheBandColoursAndTheOrderSurvives) {
  Feed({Trade(2, 100, 5000, kDay), Trade(1, 100, 2500, kDay), Trade(2, 1.2, 100, kDay)}, 3);
  chart_->SetBreakdown(true);
  const wxImage image = chart_->RenderImage();
  qv::testing::gui::SaveImage(image, "tsm-chart");
  const ChartRect plot = chart_->layout().plot;
  const int axis = chart_->layout().y_labels.right;
  // Row 1 (the higher price) holds band 3 only: one segment of its colour.
  const int bu_y = BuyUpRow(plot, 1, 2);
  const int sd_y = SellDownRow(plot, 1, 2);
  EXPECT_EQ(At(image, axis + 5, bu_y), colorref_to_colour(chart_->colors()[6]));
  EXPECT_EQ(At(image, plot.right - 5, bu_y), colorref_to_colour(chart_->colors()[6]));
  EXPECT_EQ(At(image, axis + 5, sd_y), colorref_to_colour(chart_->colors()[7]));

  // The menu offers the order that is not in force: descending while the prices ascend.
  EXPECT_EQ(chart_->ContextMenu()[1].text, "&Descending Price");
  chart_->OnCommand(CTSMChart::kToggleOrder);
  // Keys are prices in thousandths, so 100 is 100000; after the toggle the highest price comes
  // first.
  EXPECT_EQ(chart_->rows().rows().front().key, 100000);
  auto node = std::make_shared<kit::PropNode>();
  {
    kit::MemoryPropExchange store(node, false);
    chart_->DoPropExchange(store, 0);
  }
  CTSMChart other;
  kit::MemoryPropExchange load(node, true);
  other.DoPropExchange(load, 0);
  EXPECT_FALSE(other.rows().ascending());
  EXPECT_TRUE(other.breakdown());
}

TEST_F(TsmChartTest, HundredsOfPricesKeepReadableCaptionsAndDropTheSmudgedBarLabels) {
  Records trades;
  for (int i = 0; i < 300; ++i) trades.push_back(Trade(2, 1 + i * 0.005, 100, kDay));
  Feed(trades, 3);
  chart_->SetSize(500, 680);
  const wxImage image = chart_->RenderImage();
  qv::testing::gui::SaveImage(image, "tsm-chart-300-prices");
  const ChartRect plot = chart_->layout().plot;
  // Rows two pixels high still show their bars.
  const int row = plot.height() / 300 + 1;
  // The whole division plus one is more than the exact row height, so the strip searched covers a
  // complete row: a plot of 600 gives 2 + 1 = 3 pixels for rows of 2.
  EXPECT_TRUE(HasColour(image, wxRect(plot.left + 10, plot.bottom - row, 1, row), wxColour(0, 0, 255)));
  EXPECT_TRUE(HasColour(image, wxRect(plot.right - 10, (plot.top + plot.bottom) / 2 - row, 1, 2 * row),
                        wxColour(0, 0, 255)));
  const int axis = chart_->layout().y_labels.right;
  const wxRect strip(1, plot.top, axis - 2, plot.height());
  // Text rows of the strip: runs of rows with caption ink, each a caption.
  const wxColour back = colorref_to_colour(chart_->GetBackgroundColor());
  // A caption is counted when a blank row ends its run: four inked rows and then a blank one make
  // one caption of height 4. The 1000 is a start value that the first run replaces.
  int captions = 0, run = 0, shortest = 1000;
  for (int y = strip.y; y < strip.GetBottom(); ++y) {
    bool ink = false;
    for (int x = strip.x; x < strip.GetRight() && !ink; ++x) ink = At(image, x, y) != back;
    if (ink) {
      ++run;
    } else if (run > 0) {
      ++captions;
      shortest = std::min(shortest, run);
      run = 0;
    }
  }
  EXPECT_GT(captions, 20) << "every few prices";
  EXPECT_LT(captions, 300) << "crowded captions skipped";
  EXPECT_GE(shortest, 4) << "no caption shrunk to a line";
  EXPECT_FALSE(HasColour(image, strip, wxColour(0, 0, 255))) << "no BU labels two pixels high";
}

TEST_F(TsmChartTest, TheChosenBackgroundSurvivesARestart) { ExpectTheChosenBackgroundSurvives(*chart_); }

TEST_F(TsmChartTest, WithoutBreakdownBarsAreRedAndBlue) {
  Feed({Trade(2, 1.5, 100, kDay), Trade(1, 1.5, 100, kDay)}, 3);
  const wxImage image = chart_->RenderImage();
  const ChartRect plot = chart_->layout().plot;
  const int axis = chart_->layout().y_labels.right;
  EXPECT_EQ(At(image, axis + 5, BuyUpRow(plot, 0, 1)), wxColour(0, 0, 255));
  EXPECT_EQ(At(image, axis + 5, SellDownRow(plot, 0, 1)), wxColour(255, 0, 0));
}

// A wxFrame stretches its only child over its client area, so the pie is set back to 300 by 200
// after the frame is shown, and LayoutPie follows to take up that size. The pixel positions in the
// test count on it.
class PieTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "pie", wxPoint(20, 20), wxSize(400, 300));
    pie_ = new CPieChartCtrl();
    ASSERT_TRUE(pie_->Create(0, wxRect(0, 0, 300, 200), frame_, wxID_ANY));
    ASSERT_TRUE(qv::testing::gui::ShowAndWait(*frame_));
    pie_->SetSize(300, 200);
    pie_->LayoutPie();
  }
  void TearDown() override { frame_->Destroy(); }
  wxFrame* frame_ = nullptr;
  CPieChartCtrl* pie_ = nullptr;
};

TEST_F(PieTest, FullCircleGapsAndRotation) {
  // The centre is at 150,100 and the four points each lie 90 pixels from it, so the radius must be
  // larger than that.
  pie_->AddSlice(0x000000FF, 0x00FFFFFF, 360, "All");
  wxImage image = pie_->RenderImage();
  // Red (0x000000FF) at the top, bottom, left and right inside the circle.
  for (const wxPoint p : {wxPoint(150, 10), wxPoint(150, 190), wxPoint(60, 100), wxPoint(240, 100)})
    EXPECT_EQ(At(image, p.x, p.y), wxColour(255, 0, 0)) << p.x << "," << p.y;

  pie_->Clear();
  // Slices start at the top and run clockwise, A from 0 to 90 degrees and B from 90 to 180. Angles
  // are not stretched to fill the circle.
  pie_->AddSlice(0x000000FF, 0x00FFFFFF, 90, "A");
  pie_->AddSlice(0x00FF0000, 0x00FFFFFF, 90, "B");
  image = pie_->RenderImage();
  qv::testing::gui::SaveImage(image, "pie-chart");
  const wxColour back = colorref_to_colour(get_theme_color(19));
  EXPECT_EQ(At(image, 200, 50), wxColour(255, 0, 0)) << "first quarter, top right";
  EXPECT_EQ(At(image, 200, 150), wxColour(0, 0, 255)) << "second quarter, bottom right";
  EXPECT_EQ(At(image, 100, 150), back) << "the rest is not painted";

  // Rotation follows the distance dragged, one degree for a pixel: x from 10 to 100 gives 90,
  // although the angle swept around the centre is only about 28 degrees.
  pie_->PressAt({10, 10});
  EXPECT_TRUE(pie_->HasCapture());
  pie_->DragTo({100, 10});
  pie_->Release();
  EXPECT_DOUBLE_EQ(pie_->rotation(), 90);
  image = pie_->RenderImage();
  EXPECT_EQ(At(image, 200, 150), wxColour(255, 0, 0)) << "turned a quarter clockwise";
  pie_->PressAt({100, 10});
  pie_->DragTo({10, 10});
  pie_->Release();
  EXPECT_DOUBLE_EQ(pie_->rotation(), 0);
  EXPECT_FALSE(pie_->rotating());
}

// A bundle whose dialog 7001 places the pie by its class name, as a dialog
// layout of the program does.
std::filesystem::path WritePieBundle(const std::filesystem::path& file) {
  wxFFileOutputStream out(file.string(), "wb");
  wxZipOutputStream zip(out);
  const std::pair<const char*, std::string> entries[] = {
      {"dialogs.xrc", R"(<resource xmlns="http://www.wxwidgets.org/wxxrc" version="2.5.3.0">
  <object class="wxDialog" name="7001">
    <title>Holdings</title>
    <size>360,260</size>
    <object class="PIE_CHART_CTRL" name="holdings_pie">
      <pos>12,16</pos>
      <size>240,180</size>
    </object>
  </object>
</resource>)"},
      {"menus.xrc", R"(<resource xmlns="http://www.wxwidgets.org/wxxrc" version="2.5.3.0"/>)"},
      {"strings.xml", "<strings/>"},
  };
  for (const auto& [name, bytes] : entries) {
    zip.PutNextEntry(name);
    zip.Write(bytes.data(), bytes.size());
  }
  // Close writes the archive's directory, without which the zip cannot be opened.
  zip.Close();
  return file;
}

TEST(PieLayoutTest, ADialogLayoutPlacesThePieByItsClassName) {
  // Has to come before LoadDialog: the resource loader builds a control only when a registered
  // handler knows its class name.
  RegisterPieChartXmlHandler();
  const auto folder = std::filesystem::temp_directory_path() /
                      ("qv-pie-layout-" + std::to_string(wxGetProcessId()));
  std::filesystem::create_directories(folder);
  const auto bundle = kit::ResourceBundle::Load(WritePieBundle(folder / "pie.zip"));
  wxDialog dialog;
  ASSERT_TRUE(bundle->LoadDialog(dialog, nullptr, 7001));
  auto* pie = dynamic_cast<CPieChartCtrl*>(dialog.FindWindow(XRCID("holdings_pie")));
  ASSERT_NE(pie, nullptr) << "the layout's PIE_CHART_CTRL is the program's pie";
  EXPECT_EQ(pie->GetParent(), &dialog);
  // The layout's numbers are scaled to the display: where the scale is 150 percent, 12,16 becomes
  // 18,24.
  EXPECT_EQ(pie->GetPosition(), dialog.FromDIP(wxPoint(12, 16)));
  EXPECT_EQ(pie->GetSize(), dialog.FromDIP(wxSize(240, 180)));
  pie->AddSlice(0x000000FF, 0x00FFFFFF, 360, "All");
  pie->LayoutPie();
  const wxImage image = pie->RenderImage();
  const wxSize size = image.GetSize();
  EXPECT_EQ(At(image, size.x / 2, size.y / 2), wxColour(255, 0, 0)) << "it draws its slices";
  dialog.Destroy();
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace widget
