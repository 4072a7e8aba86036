#include "qv_orbisk/shell/ui/status_clock.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <climits>
#include <ctime>
#include <map>
#include <stdexcept>

#include "kit/wx/canvas.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/datacache/datacache_test_fixture.h"
#include "testing/gui/gui_harness.h"

namespace {

namespace gui = qv::testing::gui;

const wxColour kGreen(0, 255, 0);
const wxColour kBlack(0, 0, 0);

// The seven segments as digit displays name them, a (top) clockwise to f
// (upper left), then g (middle), with the clock's bit of each.
constexpr std::pair<char, int> kNamedSegments[] = {
    {'a', CStaticTime::kTop},      {'b', CStaticTime::kUpperRight},
    {'c', CStaticTime::kLowerRight}, {'d', CStaticTime::kBottom},
    {'e', CStaticTime::kLowerLeft}, {'f', CStaticTime::kUpperLeft},
    {'g', CStaticTime::kMiddle},
};

// The colour at the middle of each segment of the character at x0.
std::map<char, wxColour> ReadSegments(const kit::OffscreenImage& image, int x0,
                                      CStaticTime::Metrics m) {
  std::map<char, wxColour> seen;
  for (const auto& [name, bit] : kNamedSegments) {
    const auto stroke = CStaticTime::SegmentStrokes(bit, x0, m).front();
    seen[name] = image.Pixel((stroke.from.x + stroke.to.x) / 2, (stroke.from.y + stroke.to.y) / 2);
  }
  return seen;
}

std::string LitSegments(const std::map<char, wxColour>& seen, const wxColour& lit) {
  std::string names;
  for (const auto& [name, colour] : seen)
    if (colour == lit) names += name;
  return names;
}

// A clock window that draws into images (no display needed for its drawing).
struct ClockBoard {
  ClockBoard() {
    frame = new wxFrame(nullptr, wxID_ANY, "Clock", wxPoint(0, 0), wxSize(300, 120));
    clock = new CStaticTime();
    clock->Create(frame, 344, "Clock", wxPoint(0, 0), wxSize(240, 50));
    clock->SetBackColor(kBlack);
  }
  ~ClockBoard() { frame->Destroy(); }
  kit::OffscreenImage Draw(wxSize size = {240, 50}) {
    kit::OffscreenImage image(size, kBlack);
    image.Draw([&](kit::Canvas& canvas) { clock->Draw(canvas, size); });
    return image;
  }
  wxFrame* frame;
  CStaticTime* clock;
};

TEST(StatusClockTest, MetricsAndAdvancesFollowTheHeight) {
  struct Case {
    int height;
    CStaticTime::Metrics metrics;
  } cases[] = {{16, {1, 5}}, {15, {1, 4}}, {50, {3, 16}}, {18, {1, 6}}};
  for (const Case& c : cases) EXPECT_EQ(CStaticTime::ComputeMetrics(c.height), c.metrics) << c.height;

  // Before ":" the step is t + L, after it L + 1, elsewhere L + 4t.
  const CStaticTime::Metrics m{3, 16};
  EXPECT_EQ(CStaticTime::CharacterOffsets("12:34:56", m),
            (std::vector<int>{0, 28, 47, 64, 92, 111, 128, 156}));
  EXPECT_EQ(CStaticTime::CharacterOffsets("1A.", m), (std::vector<int>{0, 28, 56}));
  EXPECT_TRUE(CStaticTime::CharacterOffsets("", m).empty());
}

TEST(StatusClockTest, GhostOfPureGreenIsAThirdOfIt) {
  EXPECT_EQ(CStaticTime::GhostOf(kGreen), wxColour(0, 85, 0));
  ClockBoard board;
  EXPECT_EQ(board.clock->dim_color(), wxColour(0, 85, 0));
  board.clock->SetDimColor(wxColour(10, 20, 30));
  EXPECT_EQ(board.clock->dim_color(), wxColour(10, 20, 30));
}

TEST(StatusClockTest, DigitsReadBackAsTheStandardSegmentCodes) {
  ClockBoard board;
  board.clock->SetShowGhostSegments(false);
  const std::pair<char, const char*> standard[] = {
      {'0', "abcdef"}, {'1', "bc"},     {'2', "abdeg"}, {'3', "abcdg"},   {'4', "bcfg"},
      {'5', "acdfg"},  {'6', "acdefg"}, {'7', "abc"},   {'8', "abcdefg"}, {'9', "abcdfg"},
      {'-', "g"},      {'x', ""},
  };
  for (const auto& [character, lit] : standard) {
    board.clock->SetText(std::string(1, character));
    const auto image = board.Draw();
    const auto seen = ReadSegments(image, 0, board.clock->metrics());
    EXPECT_EQ(LitSegments(seen, kGreen), lit) << character;
    EXPECT_EQ(LitSegments(seen, kBlack).size(), 7 - std::string(lit).size()) << character;
  }
  board.clock->SetText("12:34:56");
  gui::SaveImage(board.Draw().Image(), "status_clock_digits");
}

TEST(StatusClockTest, ALetterDrawsOnlyGhostsAndStillTakesItsPlace) {
  ClockBoard board;
  board.clock->SetText("A8");
  const auto image = board.Draw();
  const CStaticTime::Metrics m = board.clock->metrics();
  EXPECT_EQ(m, (CStaticTime::Metrics{3, 16}));
  EXPECT_EQ(LitSegments(ReadSegments(image, 0, m), wxColour(0, 85, 0)), "abcdefg");
  EXPECT_EQ(LitSegments(ReadSegments(image, m.segment_length + 4 * m.margin, m), kGreen), "abcdefg");
  gui::SaveImage(image.Image(), "status_clock_ghosts");

  // The colon gets no ghosts: its strokes are the only green, nothing is dim.
  board.clock->SetText(":");
  const auto colon = board.Draw();
  const auto strokes = CStaticTime::SegmentStrokes(CStaticTime::kColon, 0, m);
  ASSERT_EQ(strokes.size(), 2u);
  for (const auto& s : strokes)
    EXPECT_EQ(colon.Pixel((s.from.x + s.to.x) / 2, s.from.y), kGreen);
  EXPECT_EQ(LitSegments(ReadSegments(colon, 0, m), wxColour(0, 85, 0)), "");
}

TEST(StatusClockTest, MetricsStayThoseOfTheFirstPaint) {
  ClockBoard board;
  EXPECT_FALSE(board.clock->metrics_ready());
  board.Draw({240, 50});
  board.Draw({240, 16});
  EXPECT_TRUE(board.clock->metrics_ready());
  EXPECT_EQ(board.clock->metrics(), (CStaticTime::Metrics{3, 16}));
}

TEST(StatusClockTest, MarketClockShowsTheMarketTimeAndKeepsItWhenItCannotBeRead) {
  // 2024-01-02 01:30:05 UTC, 09:30:05 in the home market, in whatever zone
  // the machine is.
  std::int64_t server = 1704159005 + 28800;
  bool fail = false;
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Clock", wxPoint(0, 0), wxSize(200, 80));
  auto* clock = new COrbiskMarketTime([&]() -> std::int64_t {
    if (fail) throw std::runtime_error("no market time");
    return server;
  });
  ASSERT_TRUE(clock->Create(frame, 344, "Clock", wxPoint(0, 0), wxSize(70, 18)));
  clock->Tick();
  EXPECT_EQ(clock->GetText(), "09:30:05");

  server = LLONG_MAX;  // no calendar reading of it
  clock->Tick();
  EXPECT_EQ(clock->GetText(), "09:30:05");
  fail = true;
  EXPECT_NO_THROW(clock->Tick());
  EXPECT_EQ(clock->GetText(), "09:30:05");

  // The running clock takes the next second from its timer.
  fail = false;
  server = 1704159006 + 28800;
  clock->StartClock();
  EXPECT_TRUE(clock->IsClockRunning());
  EXPECT_TRUE(gui::RunUntil([&] { return clock->GetText() == "09:30:06"; }));
  clock->StopClock();
  EXPECT_FALSE(clock->IsClockRunning());
  frame->Destroy();
  gui::Flush();
}

// The frame's clock against the data server stand-in, through the program's
// one data mediator and market clock.
class MarketClockServerTest : public data_module::testing::DataServerTest {
 protected:
  static constexpr int kStampDomain = 100;
  static constexpr int kDateTime = 18;
  void SetUp() override {
    DataServerTest::SetUp();
    server_->define_domain(kStampDomain, kDateTime);
    data_module::DataSourceProvider::Install(
        std::make_shared<data_module::testing::FixedProvider>(source_));
    connect_and_login();
    CDataMediator::instance().on_connection_status(7);
  }
  void TearDown() override {
    CDataMediator::instance().on_connection_status(0);
    data_module::DataSourceProvider::Install(nullptr);
    DataServerTest::TearDown();
  }
};

// The stamp is the server's UTC clock; the clock shows the home market's time
// (UTC+8) whatever the machine's zone.
TEST_F(MarketClockServerTest, TheMarketClockShowsTheServersTimeNotTheMachines) {
  server_->upsert_record(kStampDomain, {{kDateTime, std::string("20240102013000")}});
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Clock", wxPoint(0, 0), wxSize(200, 80));
  auto* clock = new COrbiskMarketTime();
  ASSERT_TRUE(clock->Create(frame, 344, "Clock", wxPoint(0, 0), wxSize(70, 18)));
  clock->Tick();  // the machine's clock until the first stamp
  CDataMediator::instance().on_timer();
  // A second may pass on the machine meanwhile.
  EXPECT_TRUE(run_until([&] {
    clock->Tick();
    return clock->GetText().rfind("09:30:0", 0) == 0;
  })) << clock->GetText();
  frame->Destroy();
  gui::Flush();
}

}  // namespace
