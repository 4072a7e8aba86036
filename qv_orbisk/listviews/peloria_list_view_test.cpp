// The partner scan window over made scan channels and over the stand-in's
// alert scan: the value columns under the scan's field names, the "Add to
// Alerts" button, the label, the pop-up of new results and their highlight,
// and the one alert.
#include "qv_orbisk/listviews/peloria_list_view.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <wx/control.h>

#include "peers/data_server/folder_domains.h"
#include "qv_orbisk/alerts/alert_condition_text.h"
#include "qv_orbisk/channels/backend_container_channel.h"
#include "qv_orbisk/channels/peloria_channel.h"
#include "qv_orbisk/common/theme_color_table.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/datacache/market_clock.h"
#include "qv_orbisk/listviews/listviews_live_fixture.h"
#include "qv_orbisk/listviews/listviews_test_fixture.h"
#include "qv_orbisk/session/user_privileges.h"

namespace qv2::testing {
namespace {

namespace P = peloria_rows;
using qv::channels::PeloriaChannel;
using V = CPeloriaListView;

// Each field is a caption in angle brackets and its name in braces, and entries list their values
// in the same order, parted by semicolons. "A.SI;long;1.5;1.2;3" thus has an alert price of 1.5, a
// stop of 1.2 and a score of 3.
constexpr const char* kColumns =
    "<Code>{Code}<Signal>{Signal}<Alert Price>{Alert Price}<Stop>{Stop}<Score>{Score}";

// Everything is granted except the bits listed. They must lie between 0 and 127, since the index
// is not checked.
std::string DataBits(std::initializer_list<int> cleared) {
  std::string bits(128, '1');
  for (int bit : cleared) bits[static_cast<std::size_t>(bit)] = '0';
  return bits;
}

// The result's time as the server writes it: in UTC.
std::string Stamp(std::int64_t t) {
  const auto time = static_cast<std::time_t>(t);
  std::tm parts{};
  gmtime_r(&time, &parts);
  char buffer[32];
  // strftime() returns the length it wrote, 14 digits here, which becomes the length of the
  // string.
  return std::string(buffer, std::strftime(buffer, sizeof buffer, "%Y%m%d%H%M%S", &parts));
}

// Runs the view on a clock that the tests move by hand and collects its pop-ups in `popped`
// instead of showing them. A test adds a scan, opens the view on its code, then changes the
// entries or `now` and looks at the label, the pop-ups and the lit rows. The privileges and the
// view hooks are shared by the whole process, so SetUp() replaces them and TearDown() puts the
// privileges back and empties the hooks.
class PeloriaViewTest : public ChannelWindowTest {
 protected:
  void SetUp() override {
    ChannelWindowTest::SetUp();
    saved_data_ = UserPrivileges::instance().GetDataPrivileges();
    // Real time for market 0: neither bit 2 nor bit 4.
    UserPrivileges::instance().SetPrivileges("", DataBits({2, 4}), "");
    GetInstrumentViewHooks() = {};
    // Reads `now` at each call, so adding to it moves the view's time on without waiting.
    GetInstrumentViewHooks().market_now = [this] {
      return MarketTimerImpl::MarketTimeAt(now, qv::SI);
    };
    // With this hook set the view does not open its trigger window.
    GetInstrumentViewHooks().new_results = [this](const std::string& channel,
                                                  const CodeDeque& codes) {
      popped.push_back({channel, std::vector<std::string>(codes.begin(), codes.end())});
    };
  }
  void TearDown() override {
    // Both hooks hold `this`, so they are dropped before the fixture is destroyed.
    GetInstrumentViewHooks() = {};
    UserPrivileges::instance().SetPrivileges("", saved_data_, "");
    ChannelWindowTest::TearDown();
  }
  // The channel goes under the root, where OpenView() can find it by its code; the returned
  // pointer lets a test send a new list with set_entries(). With an empty result time the view
  // writes no label and pops nothing up.
  std::shared_ptr<PeloriaChannel> AddScan(const std::string& code, const qv::channels::CodeList& entries,
                                          const std::string& columns, std::string result_time,
                                          const std::string& signal = "long") {
    auto scan = std::make_shared<PeloriaChannel>(code, "Scan " + code, entries, columns,
                                                 std::move(result_time), signal);
    root->push_back(scan);
    return scan;
  }
  // The cell must have a column, as the pointer found is not tested.
  static const kit::ReportColumnInfo& Column(V& view, int cell) {
    return *view.GetReport().GetControl()->FindColumn(cell);
  }
  static std::string Label(V& view) {
    return view.GetResultLabel() ? view.GetResultLabel()->GetLabel().utf8_string() : "";
  }
  static bool Lit(V& view, const std::string& code) {
    widget::ReportItemMetrics metrics;
    // Asks the view for the row's look directly, without painting. at(0) throws if the code has no
    // row, so a missing row cannot pass for an unlit one.
    view.on_item_metrics(static_cast<int>(view.RowsOfCode(code).at(0)), 0, 0, metrics);
    return metrics.has_background && metrics.background == get_theme_color(16);
  }

  struct Pop {
    std::string channel;
    std::vector<std::string> codes;
  };
  std::vector<Pop> popped;
  std::int64_t now = 1'800'000'000;
  std::string saved_data_;
};

TEST_F(PeloriaViewTest, ValueColumnsTakeTheScansFieldNamesAndAlertPriceKeepsTheButton) {
  AddScan("TEST.SCAN", {"A.SI;long;1.5;1.2;3"}, kColumns, "");
  V* view = OpenView<V>("TEST.SCAN");
  kit::ReportControl& control = *view->GetReport().GetControl();
  EXPECT_EQ(control.GetColumnCount(), P::kCellCount);
  EXPECT_EQ(view->GetSignal(), "long");
  const std::vector<std::string> names = {"Alert Price", "Stop", "Score"};
  // Covers all ten value columns: 0 to 2 take the scan's names, while 3 to 9 keep the placeholder
  // "R" and stay hidden and out of the menu.
  for (std::size_t i = 0; i < P::kValueCells; ++i) {
    const kit::ReportColumnInfo& column = Column(*view, P::kFirstValue + static_cast<int>(i));
    const bool named = i < names.size();
    EXPECT_EQ(column.visible, named) << i;
    EXPECT_EQ(column.in_menu, named) << i;
    EXPECT_EQ(column.caption, named ? names[i] : std::string("R")) << i;
  }
  // The table's order and what shows at creation.
  const Captions shown = ShownColumns(*view);
  // Guards the range below, which reads up to the eighth caption. It starts at the second because
  // the arrow column comes first.
  ASSERT_GE(shown.size(), 8u);
  EXPECT_EQ(Captions(shown.begin() + 1, shown.begin() + 8),
            (Captions{"Pos", "Name", "Last Value", "Volume", "Scan Time", "Change", "% Change"}));
  EXPECT_FALSE(Has(shown, "Code"));
  EXPECT_FALSE(Has(shown, "Yesterday Close"));
  EXPECT_EQ(control.GetSortOrder(), (std::vector<kit::ReportSortKey>{{P::kScanTime, false}}));
  EXPECT_TRUE(view->HasAddToAlerts());
  const P::Row& row = view->GetModel().get_row(0);
  // The code and the signal do not count as values, so the third part of the entry lands in the
  // first value cell.
  EXPECT_DOUBLE_EQ(widget::cell_value_as_double(row[P::kFirstValue]), 1.5);
  EXPECT_DOUBLE_EQ(widget::cell_value_as_double(row[P::kFirstValue + 1]), 1.2);
}

TEST_F(PeloriaViewTest, StopOrTargetFirstHidesAddToAlerts) {
  // The last name differs from the real one only in its small p, which shows that the match is
  // exact.
  for (const char* first : {"Stop", "Target", "Alert price"}) {
    SCOPED_TRACE(first);
    // Each round needs a code of its own, as the scans of earlier rounds are still under the root.
    const std::string code = std::string("TEST.") + first;
    AddScan(code, {"A.SI;short;1"},
            std::string("<Code>{Code}<Signal>{Signal}<") + first + ">{" + first + "}", "");
    V* view = OpenView<V>(code);
    EXPECT_FALSE(view->HasAddToAlerts());
    EXPECT_EQ(Column(*view, P::kFirstValue).caption, first);
  }
}

TEST_F(PeloriaViewTest, OfElevenFieldsTheFirstTenNameColumns) {
  std::string columns = "<Code>{Code}<Signal>{Signal}";
  std::string entry = "A.SI;long";
  for (int i = 1; i <= 11; ++i) {
    columns += "<F" + std::to_string(i) + ">{F" + std::to_string(i) + "}";
    entry += ";" + std::to_string(i);
  }
  AddScan("TEST.WIDE", {entry}, columns, "");
  V* view = OpenView<V>("TEST.WIDE");
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(Column(*view, P::kFirstValue + i).caption, "F" + std::to_string(i + 1));
    EXPECT_TRUE(Column(*view, P::kFirstValue + i).visible);
  }
  // The tenth cell holds F10's value. F11 has neither a column nor a cell, and the column count
  // does not grow.
  EXPECT_DOUBLE_EQ(widget::cell_value_as_double(view->GetModel().get_row(0)[P::kFirstValue + 9]),
                   10.0);
  EXPECT_EQ(view->GetReport().GetControl()->GetColumnCount(), P::kCellCount);
}

TEST_F(PeloriaViewTest, NewResultsOfAFreshScanPopUpAndAreLitForTenSeconds) {
  // The result is 60 seconds old, well within the limit, so only its being the first list keeps it
  // from popping up.
  auto scan = AddScan("TEST.SCAN", {"A.SI;long;1.5"}, kColumns, Stamp(now - 60));
  V* view = OpenView<V>("TEST.SCAN");
  // An end-of-day market would also stop the pop-ups, so the checks below would prove nothing
  // about the first list.
  ASSERT_FALSE(IsEndOfDayMarket("A.SI"));
  // The first list never pops up.
  EXPECT_TRUE(popped.empty());
  EXPECT_FALSE(view->IsFirstLoad());
  EXPECT_EQ(Label(*view), P::ResultLabel(now - 60, 1));
  // Nor are the first list's rows lit: none of them is news.
  EXPECT_FALSE(Lit(*view, "A.SI"));
  // The second list comes 20 seconds after the first. The result time stays the same and is now 80
  // seconds old, which still allows a pop-up. A.SI keeps the scan time of the first list; B.SI and
  // C.SI get the new one.
  now += 20;
  scan->set_entries({"A.SI;long;1.5", "B.SI;long;2", "C.SI;long;3"});
  ASSERT_EQ(popped.size(), 1u);
  EXPECT_EQ(popped[0].channel, "TEST.SCAN");
  EXPECT_EQ(popped[0].codes, (std::vector<std::string>{"B.SI", "C.SI"}));
  // The same moment as before, `now` having moved by 20; only the count has changed.
  EXPECT_EQ(Label(*view), P::ResultLabel(now - 80, 3));
  EXPECT_TRUE(Lit(*view, "B.SI"));
  EXPECT_TRUE(Lit(*view, "C.SI"));
  EXPECT_FALSE(Lit(*view, "A.SI"));
  // Paints the lit rows before the picture is taken. The picture only has to be there; its
  // contents are not compared.
  view->GetReport().GetControl()->Refresh();
  gui::Flush();
  EXPECT_FALSE(gui::SaveScreenshot(*top, "partner_scan").empty());
  // Tries both sides of the limit: 9 seconds after the list the row is lit, at 10 it is not.
  now += 9;
  EXPECT_TRUE(Lit(*view, "C.SI"));
  now += 1;
  EXPECT_FALSE(Lit(*view, "C.SI"));
}

TEST_F(PeloriaViewTest, NoPopUpPastSixHundredSecondsOrForAnEndOfDayUser) {
  // The clock stands still here, so the result is exactly 600 seconds old for both lists, and that
  // already counts as too old.
  auto stale = AddScan("TEST.STALE", {"A.SI;long;1"}, kColumns, Stamp(now - 600));
  OpenView<V>("TEST.STALE");
  stale->set_entries({"A.SI;long;1", "B.SI;long;2"});
  EXPECT_TRUE(popped.empty());
  // An unreadable result time: the count alone, no pop-up.
  auto odd = AddScan("TEST.ODD", {"A.SI;long;1"}, kColumns, "18/12/2026 5pm");
  V* odd_view = OpenView<V>("TEST.ODD");
  odd->set_entries({"A.SI;long;1", "B.SI;long;2"});
  EXPECT_TRUE(popped.empty());
  EXPECT_EQ(Label(*odd_view), "Result Number: 2");
  // Bit 2 of market 0: end-of-day data.
  UserPrivileges::instance().SetPrivileges("", DataBits({4}), "");
  ASSERT_TRUE(IsEndOfDayMarket("A.SI"));
  // At 10 seconds the result is fresh enough, so only the privilege can stop the pop-up. The view
  // asks about the market by the channel's own code, which is why this one ends in ".SI".
  auto eod = AddScan("TEST_EOD.SI", {"A.SI;long;1"}, kColumns, Stamp(now - 10));
  OpenView<V>("TEST_EOD.SI");
  eod->set_entries({"A.SI;long;1", "B.SI;long;2"});
  EXPECT_TRUE(popped.empty());
}

TEST_F(PeloriaViewTest, AddToAlertsMakesOneAlertOverEveryResult) {
  AddScan("PS_STUDY_1 Trend:Up.SI", {"A.SI;long;1.5", "B.SI;long;2"}, kColumns, "");
  V* view = OpenView<V>("PS_STUDY_1 Trend:Up.SI");
  std::vector<data_module::Alert> opened;
  // The opener takes the alerts in place of the alert manager's dialog, so the test can read what
  // would have been edited.
  view->SetAlertOpener([&](std::vector<data_module::Alert>& alerts) { opened = alerts; });
  EXPECT_TRUE(view->OnCommand(V::kAddToAlerts));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].code, "PS_STUDY_1 Trend:Up.SI");
  EXPECT_EQ(opened[0].description, "PS_STUDY_1 Trend:Up");
  // These are the 2 and the 1 that OnAddToAlerts() gives the alert's constructor.
  EXPECT_EQ(opened[0].repeat, 2);
  EXPECT_EQ(opened[0].method, 1);
  // Both results end up in one condition, each price bound to its own code, so that B.SI reaching
  // 1.5 does not meet the clause for A.SI.
  EXPECT_EQ(condition_display_text(opened[0].condition, 0, "", {}),
            "((Price Done >= 1.5) and (Instrument Code = A.SI)) or ((Price Done >= 2) and "
            "(Instrument Code = B.SI))");
  // With no rows nothing opens.
  AddScan("TEST.EMPTY", {}, kColumns, "");
  V* empty = OpenView<V>("TEST.EMPTY");
  // Emptied first, or the alert from above would still be there and the last check would fail.
  opened.clear();
  empty->SetAlertOpener([&](std::vector<data_module::Alert>& alerts) { opened = alerts; });
  empty->OnAddToAlerts();
  EXPECT_TRUE(opened.empty());
}

// The band study's alert scan of the data-server stand-in, through the
// partner folder as the channel tree makes it: the first result fills the
// window quietly; the stand-in's next one brings two stocks, which pop up
// and are lit, under the new result time.
TEST_F(PeloriaViewTest, TheStandInsNextResultPopsUpItsTwoNewStocks) {
  std::string features(64, '0');
  features[41] = '1';  // the band study
  LiveStandIn live({0, 16}, features);
  ASSERT_TRUE(live.connected);
  peers::add_folder_domains(*live.server);
  peers::add_partner_alert_scan(*live.server, "SI", Stamp(now - 5));
  auto bands = std::make_shared<qv::channels::PeloriaContainerChannel>(
      "_PS_BAND_RT.SI", "Bands", "_PeloriaScan", "[sg] ", true, "");
  root->push_back(bands);
  qv::channels::ChannelListener follower;
  bands->attach(&follower);
  const std::string code = "PS_BAND_RT Band:Breakout Alert.SI";
  ASSERT_TRUE(TickUntil([&] { return bands->find_channel(code) != nullptr; }));
  V* view = OpenView<V>(code);
  const std::vector<std::string> first = peers::partner_alert_scan_codes("SI", 0);
  // The results come from the server while the loop ticks, so the test waits for the rows before
  // it claims that nothing popped up.
  ASSERT_TRUE(TickUntil([&] { return view->GetRowCount() == first.size(); }));
  EXPECT_TRUE(popped.empty());
  EXPECT_EQ(Column(*view, P::kFirstValue).caption, "Alert Price");

  // The new result bears the new time and is therefore 0 seconds old when it arrives.
  now += 30;
  peers::step_partner_alert_scan(*live.server, "SI", 1, Stamp(now));
  ASSERT_TRUE(TickUntil([&] { return !popped.empty(); }));
  const std::vector<std::string> next = peers::partner_alert_scan_codes("SI", 1);
  ASSERT_EQ(next.size(), 3u);
  EXPECT_EQ(popped[0].channel, code);
  // next[0] was in the first result too, so it is left out of the pop-up just as it is not lit.
  EXPECT_EQ(popped[0].codes, (std::vector<std::string>{next[1], next[2]}));
  EXPECT_EQ(Label(*view), P::ResultLabel(CInstrumentListViewBase::ParseResultTime(Stamp(now)), 3));
  EXPECT_FALSE(Lit(*view, next[0]));  // it was in the first result
  EXPECT_TRUE(Lit(*view, next[1]));
  EXPECT_TRUE(Lit(*view, next[2]));
  // Ten minutes on, a result is as fresh as its own time, not the first's.
  now += 700;
  peers::step_partner_alert_scan(*live.server, "SI", 2, Stamp(now));
  ASSERT_TRUE(TickUntil([&] { return popped.size() == 2; }));
  const std::vector<std::string> third = peers::partner_alert_scan_codes("SI", 2);
  EXPECT_EQ(popped[1].codes, (std::vector<std::string>{third[1], third[2]}));
  // The follower was declared after the container and is destroyed before it, so it is detached
  // while both still exist.
  bands->detach(&follower);
  // Closed by hand while the live server is still there, since `live` ends with this test; the
  // flush then deals with the pending window events.
  host->CloseChild(view);
  gui::Flush();
}

}  // namespace
}  // namespace qv2::testing
