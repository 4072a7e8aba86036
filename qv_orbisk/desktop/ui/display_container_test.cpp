#include "qv_orbisk/desktop/ui/display_container.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/mstream.h>

#include <cstring>
#include <memory>
#include <vector>

#include "kit/memory_prop_exchange.h"
#include "kit/settings_store.h"
#include "kit/wx/canvas.h"
#include "kit/wx/paint_cover.h"
#include "kit/wx/resource_bundle.h"
#include "kit/wx/wx_ui_dispatcher.h"
#include "qv_orbisk/common/ui/theme_colors.h"
#include "testing/build_paths.h"
#include "testing/gui/gui_harness.h"
#include "testing/temp_folder.h"
#include "testing/test_certificate.h"
#include "peers/web_service/web_service.h"
#include "qv_orbisk/common/http_session.h"

namespace qv2 {
namespace {

namespace gui = qv::testing::gui;
using namespace std::chrono_literals;

class DisplayStripTest : public qv::testing::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    kit::ResourceBundle::SetCurrent(
        kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
    kit::SetApplicationSettings(&settings_);
    frame_ = new wxFrame(nullptr, wxID_ANY, "strips", wxDefaultPosition, wxSize(700, 120));
  }
  void TearDown() override {
    frame_->Destroy();
    gui::Flush();
    kit::SetApplicationSettings(nullptr);
    kit::ResourceBundle::SetCurrent(nullptr);
    TempHomeTest::TearDown();
  }
  CDisplayContainer* Strip(const CDisplayContainer::TapeMaker& make, int width = 431) {
    auto* strip = new CDisplayContainer(make);
    EXPECT_TRUE(strip->Create(frame_, wxID_ANY, wxPoint(0, 0), wxSize(width, 20)));
    return strip;
  }
  static std::unique_ptr<DisplayTape> Plain(DisplayTape::UnitMaker maker) {
    return std::make_unique<DisplayTape>(false, std::move(maker));
  }

  kit::MemorySettingsStore settings_;
  wxFrame* frame_ = nullptr;
};

// The longest run of the colour along one row: [first, last] columns.
std::pair<int, int> LongestRow(const kit::OffscreenImage& image, const wxColour& colour) {
  std::pair<int, int> best{0, -1};
  for (int y = 0; y < image.Size().y; ++y) {
    int start = -1;
    for (int x = 0; x <= image.Size().x; ++x) {
      const bool in = x < image.Size().x && image.Pixel(x, y) == colour;
      if (in && start < 0) start = x;
      if (!in && start >= 0) {
        if (x - 1 - start > best.second - best.first) best = {start, x - 1};
        start = -1;
      }
    }
  }
  return best;
}

// Pixels of exactly the colour in columns [from, to).
int CountColour(const kit::OffscreenImage& image, const wxColour& colour, int from, int to) {
  int count = 0;
  for (int x = from; x < to; ++x)
    for (int y = 0; y < image.Size().y; ++y)
      if (image.Pixel(x, y) == colour) ++count;
  return count;
}

TEST_F(DisplayStripTest, APriceUnitShowsItsChangeWithAnArrowInTheThemesPriceColours) {
  CDisplayContainer* strip = Strip(&Plain);
  auto unit = std::static_pointer_cast<CDisplayUnit>(
      strip->tape().AddUnit({kDisplayPrice, "", kUnitInstrument, {}}));
  EXPECT_EQ(unit->font().GetPointSize(), 10);  // half of 20 pixels
  const wxColour up = colorref_to_colour(get_theme_color(kThemeColorPriceUp));
  const wxColour down = colorref_to_colour(get_theme_color(kThemeColorPriceDown));
  const wxColour back(1, 2, 3);
  struct Case {
    double change;
    bool up, down;
  } cases[] = {{0.125, true, false}, {-0.125, false, true}, {0, false, false}};
  std::vector<int> widths;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    unit->SetQuote("DBS", 1234.5, c.change);
    kit::OffscreenImage image(wxSize(400, 20), back);
    image.Draw([&](kit::Canvas& canvas) { unit->Draw(canvas); });
    widths.push_back(unit->GetWidth());
    EXPECT_EQ(CountColour(image, up, 0, 400) > 0, c.up);
    EXPECT_EQ(CountColour(image, down, 0, 400) > 0, c.down);
    // The price is underlined: a line in the text colour under "1,234.500",
    // past the name and longer than any stroke of a letter.
    const wxColour text = colorref_to_colour(unit->GetTextColor());
    const auto [from, to] = LongestRow(image, text);
    EXPECT_GT(to - from, 40) << from << ".." << to;
    EXPECT_GT(from, 25) << "the name \"DBS\" comes first";
    if (c.up) gui::SaveImage(image.Image(), "display_unit_price");
  }
  // No change: no arrow and no change text, so a narrower unit.
  EXPECT_LT(widths[2] + 20, widths[1]);
  EXPECT_LT(widths[2], widths[0] - 20);
  // The "Chart" mode adds a mini chart of 4 x 16 by 16 after the change; it
  // goes with the mode, comes back new, and hides while the unit is out of view.
  const int price_width = unit->GetWidth();
  unit->SetDisplayMode(kDisplayChart);
  ASSERT_NE(unit->mini_chart(), nullptr);
  {
    kit::OffscreenImage chart_image(wxSize(400, 20), back);
    chart_image.Draw([&](kit::Canvas& canvas) { unit->Draw(canvas); });
  }
  EXPECT_EQ(unit->mini_chart()->GetSize(), wxSize(64, 16));
  EXPECT_EQ(unit->GetWidth(), price_width + 64 + unit->spacing());
  EXPECT_EQ(unit->mini_chart()->GetPosition().y, 1);
  unit->SetDisplayMode(kDisplayPrice);
  EXPECT_EQ(unit->mini_chart(), nullptr);
  unit->SetDisplayMode(kDisplayChart);
  ASSERT_NE(unit->mini_chart(), nullptr);
  unit->SetVisible(false);
  EXPECT_FALSE(unit->mini_chart()->IsShown());
  unit->SetVisible(true);
  EXPECT_TRUE(unit->mini_chart()->IsShown());
  unit->SetDisplayMode(kDisplayPrice);
  // The icon: the program's picture, a square of the strip's height.
  ASSERT_TRUE(kit::ResourceBundle::Current()->Picture(CDisplayUnit::kIconPicture).IsOk());
  auto icon = std::static_pointer_cast<CDisplayUnit>(strip->tape().AddUnit({0, "", kUnitIcon, {}}));
  kit::OffscreenImage image(wxSize(100, 20), back);
  image.Draw([&](kit::Canvas& canvas) { icon->Draw(canvas); });
  EXPECT_EQ(icon->GetWidth(), 20);
  EXPECT_NE(image.Pixel(10, 10), back);
  // The texts of the fundamentals.
  EXPECT_EQ(CDisplayUnit::PeText(2.0, 0.5), "PE:4.000");
  EXPECT_EQ(CDisplayUnit::PeText(2.0, 0), "PE:-");
  EXPECT_EQ(CDisplayUnit::PeText(0, 0.5), "PE:-");
  EXPECT_EQ(CDisplayUnit::PriceNavText(2.0, 0), "Price/NAV:-");
  EXPECT_EQ(CDisplayUnit::PriceNavText(1234.5, 0.5), "Price/NAV:2,469.000");
}

// Until its first record a price unit names its instrument and shows no
// price: a channel's strip read as a run of "0.000" without names until the
// list's rows were priced. A record of price 0 is a price like any other.
TEST_F(DisplayStripTest, APriceUnitNamesItsCodeAndShowsADashUntilARecordPricesIt) {
  CDisplayContainer* strip = Strip(&Plain);
  auto unit = std::static_pointer_cast<CDisplayUnit>(
      strip->tape().AddUnit({kDisplayPrice, "ZZ99.SI", kUnitInstrument, {}}));
  const auto reads = [&] {
    kit::OffscreenImage image(wxSize(400, 20), *wxWHITE);
    image.Draw([&](kit::Canvas& canvas) { unit->Draw(canvas); });
    return unit->ShownName() + " " + unit->ShownPrice();
  };
  EXPECT_EQ(reads(), "ZZ99.SI -");
  const int unpriced = unit->GetWidth();
  EXPECT_GT(unpriced, 50) << "the code is drawn";
  unit->SetQuote("", 0, 0);
  EXPECT_EQ(reads(), "ZZ99.SI 0.000");
  unit->SetQuote("ZED CO", 1.25, 0);
  EXPECT_EQ(reads(), "ZED CO 1.250");
  EXPECT_GT(unit->GetWidth(), unpriced);
}

TEST_F(DisplayStripTest, TheStripScrollsOnItsTimerAndAClickOpensTheAnnouncement) {
  CAnnouncementManagerImpl manager(false);
  std::vector<std::int64_t> opened;
  CDisplayContainer* strip = Strip([&](DisplayTape::UnitMaker maker) {
    auto units = std::make_unique<AnnouncementUnits>(std::move(maker));
    units->show = [&](std::int64_t id) { opened.push_back(id); };
    units->set_text_colour = [](DisplayUnitBase& unit, std::uint32_t colour) {
      static_cast<CDisplayUnit&>(unit).SetTextColor(colour);
    };
    return units;
  });
  auto& units = *strip->tape_as<AnnouncementUnits>();
  manager.attach(&units);
  AnnouncementRecord record(7, 12);
  record.headline = "Market closes early";
  manager.StoreAnnouncement(record);
  ASSERT_EQ(units.GetUnitCount(), 1u);
  EXPECT_EQ(static_cast<CDisplayUnit&>(*units.GetUnit(0)).GetTextColor(), 0x000000FFu);
  ASSERT_TRUE(gui::ShowAndWait(*frame_));
  // Drawn once, the headline has its width.
  ASSERT_TRUE(gui::RunUntil([&] { return units.GetUnit(0)->GetWidth() != 100; }, 5s));
  // Away from the cursor it moves on its scroll clock.
  frame_->SetPosition(wxPoint(300, 300));
  units.SetScrollDirection(kScrollToLeft);
  EXPECT_TRUE(strip->ScrollClockRunning());
  ASSERT_TRUE(gui::RunUntil([&] { return units.offset() >= 3; }, 5s));
  units.SetScrollPaused(1);
  gui::Flush();
  const int held = units.offset();
  for (int i = 0; i < 5; ++i) gui::Flush();
  EXPECT_EQ(units.offset(), held);
  units.SetScrollDirection(kScrollStopped);
  EXPECT_FALSE(strip->ScrollClockRunning());
  strip->Refresh();
  strip->Update();
  units.LayoutUnits();
  const UnitRect rect = units.GetUnit(0)->GetRect();
  wxMouseEvent up(wxEVT_LEFT_UP);
  up.SetPosition(wxPoint(rect.left + 3, 5));
  strip->GetEventHandler()->ProcessEvent(up);
  EXPECT_EQ(opened, (std::vector<std::int64_t>{7}));
  manager.detach(&units);
}

// The strip's picture as its window paints it.
wxImage StripPicture(CDisplayContainer& strip) {
  const wxSize size = strip.GetClientSize();
  kit::OffscreenImage image(size, *wxWHITE);
  image.Draw([&](kit::Canvas& canvas) { strip.Render(canvas, size); });
  return image.Image();
}

// Whether `later` is `earlier` moved `by` pixels to the left, but for the
// columns that came in at the right edge.
bool MovedLeft(const wxImage& earlier, const wxImage& later, int by) {
  const int width = earlier.GetWidth(), row = 3 * width;
  for (int y = 0; y < earlier.GetHeight(); ++y)
    if (std::memcmp(later.GetData() + y * row, earlier.GetData() + y * row + 3 * by,
                    3 * (width - by)) != 0)
      return false;
  return true;
}

bool SamePicture(const wxImage& a, const wxImage& b) {
  return a.GetSize() == b.GetSize() &&
         std::memcmp(a.GetData(), b.GetData(), 3 * a.GetWidth() * a.GetHeight()) == 0;
}

// The strip shows its units from pictures drawn once: while it scrolls, each
// tick's picture is the one before moved a pixel, and after any number of
// ticks and changes it is what a strip made afresh with the same units shows
// at that offset; a quote that widens its unit and a theme's new colour show
// at once.
TEST_F(DisplayStripTest, AScrollingStripShowsWhatAFreshStripDrawsAtEveryTick) {
  struct Quote {
    std::string name;
    double price, change;
  };
  std::vector<Quote> quotes = {
      {"DBS", 34.5, 0.125}, {"UOB", 25.1, -0.05}, {"OCBC", 11.02, 0}, {"SGX", 9.8, 0.3}};
  const auto fill = [&](CDisplayContainer& strip) {
    for (const Quote& quote : quotes) {
      auto unit = std::static_pointer_cast<CDisplayUnit>(
          strip.tape().AddUnit({kDisplayPrice, "", kUnitInstrument, {}}));
      unit->SetQuote(quote.name, quote.price, quote.change);
    }
    strip.tape().AddUnit({0, "", kUnitText, "Market closes early"});
    strip.tape().SetScrollDirection(kScrollToLeft);
    // The first paint measures the units; the second places them so.
    StripPicture(strip);
  };
  // The same offset on a strip made now.
  const auto fresh_picture = [&](int offset) {
    CDisplayContainer* fresh = Strip(&Plain);
    fill(*fresh);
    while (fresh->tape().offset() != offset) fresh->tape().OnTimer(false);
    const wxImage picture = StripPicture(*fresh);
    fresh->Destroy();
    return picture;
  };
  CDisplayContainer* strip = Strip(&Plain);
  fill(*strip);
  const int length = strip->tape().TapeLength();
  ASSERT_GT(length, 431 + 50) << "the units run past the window";
  wxImage before = StripPicture(*strip);
  int moved = 0;
  bool relaid = false;
  for (int step = 1; step <= length + 20; ++step) {
    SCOPED_TRACE(step);
    if (step == 150) {
      // A wider price and the other direction on the second unit.
      quotes[1] = {"UOB", 12345.678, 0.5};
      std::static_pointer_cast<CDisplayUnit>(strip->tape().GetUnit(1))
          ->SetQuote(quotes[1].name, quotes[1].price, quotes[1].change);
      relaid = true;
    }
    ASSERT_TRUE(strip->tape().OnTimer(false));
    const wxImage now = StripPicture(*strip);
    if (relaid) {
      // The unit took its new width at this paint: the units after it
      // move at the next one.
      relaid = false;
      before = StripPicture(*strip);
      ASSERT_TRUE(SamePicture(before, fresh_picture(strip->tape().offset())));
      continue;
    }
    if (MovedLeft(before, now, 1)) ++moved;
    if (step % 97 == 0 || step == length || step == length + 1) {
      ASSERT_TRUE(SamePicture(now, fresh_picture(strip->tape().offset())));
    }
    before = now;
  }
  // Every step but the one where the units were placed anew.
  EXPECT_EQ(moved, length + 20 - 1);
  // A theme's new colour for rises shows in the units drawn before.
  const std::uint32_t up = get_theme_color(kThemeColorPriceUp);
  struct Restore {
    std::uint32_t up;
    ~Restore() { get_theme_color(kThemeColorPriceUp) = up; }
  } restore{up};
  const wxColour other(3, 201, 7);
  const auto count = [&](const wxColour& colour) {
    kit::OffscreenImage image(strip->GetClientSize(), *wxWHITE);
    image.Draw([&](kit::Canvas& canvas) { strip->Render(canvas, strip->GetClientSize()); });
    return CountColour(image, colour, 0, image.Size().x);
  };
  while (count(colorref_to_colour(up)) == 0) strip->tape().OnTimer(false);
  get_theme_color(kThemeColorPriceUp) = colour_to_colorref(other);
  EXPECT_GT(count(other), 0);
  EXPECT_EQ(count(colorref_to_colour(up)), 0);
}

// A unit whose quote changes on a strip that stands still asks for its own
// area to be painted, and a unit out of view for none.
TEST_F(DisplayStripTest, AChangedUnitRepaintsItsOwnAreaOnly) {
  CDisplayContainer* strip = Strip(&Plain, 300);
  // A second child keeps the frame from stretching the strip over itself.
  new wxWindow(frame_, wxID_ANY, wxPoint(0, 40), wxSize(10, 10));
  std::vector<std::shared_ptr<CDisplayUnit>> units;
  for (const char* name : {"DBS", "UOB", "OCBC", "SGX", "STI"}) {
    units.push_back(std::static_pointer_cast<CDisplayUnit>(
        strip->tape().AddUnit({kDisplayPrice, "", kUnitInstrument, {}})));
    units.back()->SetQuote(name, 12.5, 0.25);
  }
  ASSERT_TRUE(gui::ShowAndWait(*frame_));
  // Painted twice: measured, then placed as measured.
  for (int i = 0; i < 2; ++i) {
    strip->Refresh(false);
    strip->Update();
    gui::Flush();
  }
  std::vector<wxRect> painted;
  strip->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
    painted.push_back(kit::UpdateArea(*strip).GetBox());
    event.Skip();
  });
  ASSERT_TRUE(units[1]->IsVisible());
  ASSERT_FALSE(units[4]->IsVisible()) << "five units do not fit 300 pixels";
  const UnitRect rect = units[1]->GetRect();
  units[1]->SetQuote("UOB", 12.75, 0.5);
  ASSERT_TRUE(gui::RunUntil([&] { return !painted.empty(); }, 5s));
  EXPECT_EQ(painted.front(), wxRect(rect.left, rect.top, rect.width(), rect.bottom - rect.top));
  gui::Flush();
  painted.clear();
  units[4]->SetQuote("STI", 13, 0.75);
  for (int i = 0; i < 3; ++i) gui::Flush();
  EXPECT_TRUE(painted.empty());
  // The same quote again changes nothing.
  EXPECT_FALSE(units[1]->SetQuote("UOB", 12.75, 0.5));
}

// Strips that scroll at one speed move in the same tick, so that the
// program paints them in one frame; a strip of another speed keeps its own.
TEST_F(DisplayStripTest, StripsOfOneSpeedMoveTogether) {
  frame_->SetPosition(wxPoint(300, 300));
  CDisplayContainer* first = Strip(&Plain);
  CDisplayContainer* second = Strip(&Plain);
  CDisplayContainer* slow = Strip(&Plain);
  second->Move(0, 30);
  slow->Move(0, 60);
  for (CDisplayContainer* strip : {first, second, slow})
    strip->tape().AddUnit({0, "", kUnitText, "Market closes early"});
  ASSERT_TRUE(gui::ShowAndWait(*frame_));
  first->tape().SetScrollDirection(kScrollToLeft);
  ASSERT_TRUE(gui::RunUntil([&] { return first->tape().offset() >= 3; }, 5s));
  // Joining between two ticks, the second strip moves with the first from
  // its next one.
  gui::RunUntil([] { return false; }, 7ms);
  second->tape().SetScrollDirection(kScrollToLeft);
  slow->tape().SetScrollSpeed(DisplayTape::kSlow);
  slow->tape().SetScrollDirection(kScrollToLeft);
  const int apart = first->tape().offset() - second->tape().offset();
  int out_of_step = 0;
  ASSERT_TRUE(gui::RunUntil(
      [&] {
        if (first->tape().offset() - second->tape().offset() != apart) ++out_of_step;
        return second->tape().offset() >= 25;
      },
      5s));
  EXPECT_EQ(out_of_step, 0);
  for (CDisplayContainer* strip : {first, second, slow}) EXPECT_TRUE(strip->ScrollClockRunning());
  EXPECT_GT(slow->tape().offset(), 0);
  EXPECT_LT(slow->tape().offset(), second->tape().offset());
  second->tape().SetScrollDirection(kScrollStopped);
  EXPECT_FALSE(second->ScrollClockRunning());
  EXPECT_TRUE(first->ScrollClockRunning());
}

// A small picture as its bytes.
std::string PngBytes() {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxImage image(12, 8);
  image.SetRGB(wxRect(0, 0, 12, 8), 200, 30, 30);
  wxMemoryOutputStream out;
  image.SaveFile(out, wxBITMAP_TYPE_PNG);
  std::string bytes(out.GetSize(), '\0');
  out.CopyTo(bytes.data(), bytes.size());
  return bytes;
}

// Announcement banners from the web-service stand-in over TLS: fetched off the
// paint, shown once they decode; a slow one never holds the strip up, and a
// missing, oversized or plain-http one leaves the empty place.
TEST_F(DisplayStripTest, PicturesComeOverHttpsWithoutHoldingThePaint) {
  const std::filesystem::path folder = Home() / "tls";
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(qv::testing::MakeTestCertificate(folder)) << "openssl could not make a certificate";
  const std::string png = PngBytes();
  peers::WebService::Options options;
  options.certFile = folder / "cert.pem";
  options.keyFile = folder / "key.pem";
  options.handler = [&](const peers::WebService::Request& request, peers::WebService::Reply& reply) {
    if (request.target == "/banner.png" || request.target == "/slow.png") {
      reply.contentType = "image/png";
      reply.body = png;
      if (request.target == "/slow.png") reply.delay = 3000ms;
      return true;
    }
    if (request.target == "/huge.png") {
      reply.contentType = "image/png";
      reply.body = png + std::string(3u << 20, 'x');
      return true;
    }
    return false;
  };
  peers::WebService service(options);
  CHttpSession::SetDefaultCaFile(folder / "cert.pem");
  const std::string base = service.BaseUrl();
  ASSERT_EQ(base.rfind("https://", 0), 0u);

  // Finished downloads come back through the program's dispatcher.
  kit::UiDispatcher::SetMain(std::make_shared<kit::WxUiDispatcher>());
  struct Restore {
    ~Restore() {
      CHttpSession::SetDefaultCaFile({});
      kit::UiDispatcher::SetMain(nullptr);
    }
  } restore;
  CDisplayContainer* strip = Strip(&Plain, 700);
  ASSERT_TRUE(gui::ShowAndWait(*frame_));
  struct Case {
    std::string address;
    bool shown;
    const char* problem;
  } cases[] = {
      {base + "/banner.png", true, ""},
      {base + "/slow.png", true, ""},
      {base + "/missing.png", false, "404"},
      {base + "/huge.png", false, "larger than allowed"},
      {"http" + base.substr(5) + "/banner.png", false, "not an https address"},
  };
  std::vector<std::shared_ptr<CDisplayUnit>> units;
  for (const Case& c : cases)
    units.push_back(std::static_pointer_cast<CDisplayUnit>(
        strip->tape().AddUnit({0, "", kUnitPicture, c.address})));
  // The first paint makes the places and starts the downloads.
  kit::OffscreenImage image(wxSize(700, 20), *wxWHITE);
  image.Draw([&](kit::Canvas& canvas) {
    for (auto& unit : units) unit->Draw(canvas);
  });
  for (auto& unit : units) {
    EXPECT_EQ(unit->GetWidth(), CDisplayUnit::kPictureWidth);
    ASSERT_NE(unit->picture_control(), nullptr);
  }
  // While the slow one comes the strip goes on painting.
  ASSERT_TRUE(gui::RunUntil([&] { return units[0]->has_picture(); }, 10s)) << units[0]->picture_problem();
  EXPECT_TRUE(units[1]->picture_fetching());
  int paints = 0;
  strip->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
    ++paints;
    event.Skip();
  });
  strip->tape().SetScrollDirection(kScrollToLeft);
  ASSERT_TRUE(gui::RunUntil([&] { return paints >= 5 && units[1]->picture_fetching(); }, 2s));
  ASSERT_TRUE(gui::RunUntil(
      [&] {
        for (auto& unit : units)
          if (unit->picture_fetching()) return false;
        return true;
      },
      20s));
  for (std::size_t i = 0; i < units.size(); ++i) {
    SCOPED_TRACE(cases[i].address);
    EXPECT_EQ(units[i]->has_picture(), cases[i].shown) << units[i]->picture_problem();
    EXPECT_NE(units[i]->picture_problem().find(cases[i].problem), std::string::npos)
        << units[i]->picture_problem();
    EXPECT_EQ(units[i]->picture_problem().empty(), cases[i].shown);
  }
  // Later paints fetch nothing again and keep the place.
  image.Draw([&](kit::Canvas& canvas) { units[2]->Draw(canvas); });
  EXPECT_FALSE(units[2]->picture_fetching());
  EXPECT_EQ(units[2]->GetWidth(), CDisplayUnit::kPictureWidth);
}

}  // namespace
}  // namespace qv2
