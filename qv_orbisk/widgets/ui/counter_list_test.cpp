/*
 * Checks the instrument search panel at two levels: the static ranking function by a table of
 * cases, and the whole control inside a real frame. The fixture builds frame, list and listener
 * under a user limited to one market's data, and the tests then drive the list through its public
 * methods, its global hooks or key events sent to its box. Results are read back from the model
 * for content, from the grid for grouping and widths, and from the recording listener for what was
 * passed on. Tests that need focus, a screenshot or real column widths show the frame first and
 * then run the event loop before checking.
 */
#include "qv_orbisk/widgets/ui/counter_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "kit/wx/report_control.h"
#include "qv_orbisk/session/user_privileges.h"
#include "qv_orbisk/widgets/ui/search_test_fixture.h"
#include "testing/gui/gui_harness.h"

namespace {

namespace gui = qv::testing::gui;
using widget::CCounterList;
using Names = std::vector<std::string>;

Names ShortNames(const std::vector<widget::ReportDataModel::Row>& rows) {
  Names names;
  for (const auto& row : rows) names.push_back(widget::cell_value_as_text(row[CCounterList::kShortName]));
  return names;
}

// The ranking is a static function of candidates, text and heading, so this test needs neither a
// window nor the fixture.
TEST(CounterListSearchTest, OrdersTheScopesMatchesBestFirst) {
  using C = CCounterList::Candidate;
  struct Case {
    const char* what;
    std::vector<C> candidates;
    std::string text;
    Names names;
  };
  // The first case lists its candidates worst first, so keeping the input order would fail: for
  // "D05", D05 is exact, D05X starts with the text and ZD05 only contains it.
  const std::vector<Case> cases = {
      {"D05, D05X, ZD05", {{"ZD05", "Z.SI", ""}, {"D05X", "X.SI", ""}, {"D05", "D.SI", ""}}, "D05",
       {"D05", "D05X", "ZD05"}},
      {"two exact matches reversed", {{"UOB", "U1.SI", ""}, {"uob", "U2.SI", ""}}, "uob",
       {"uob", "UOB"}},
      // XD05's short name holds the text: its code "D05.SI" is not looked at.
      {"a name hit is never tried on the code", {{"XD05", "D05", ""}, {"D05B", "Q.SI", ""}}, "d05",
       {"D05B", "XD05"}},
      {"pattern characters are literal", {{"S.P", "1.SI", ""}, {"SXP", "2.SI", ""}}, "S.P", {"S.P"}},
      {"a code of a candidate without names", {{"", "D05.SI", ""}}, "d05.si", {""}},
      {"empty text: all, in candidate order", {{"B", "1", ""}, {"A", "2", ""}}, "", {"B", "A"}},
  };
  for (const Case& c : cases) {
    const auto rows = CCounterList::SearchCandidates(c.candidates, c.text, "Scope");
    EXPECT_EQ(ShortNames(rows), c.names) << c.what;
    // The third argument must come back in each row's kResultsIn cell, the column the grid groups
    // by when it shows a heading.
    for (const auto& row : rows) EXPECT_EQ(widget::cell_value_as_text(row[CCounterList::kResultsIn]), "Scope");
  }
}

// A listener that keeps what it hears.
class Chooser : public widget::CounterListListener {
 public:
  void on_counter_selected(const std::string& code) override { codes.push_back(code); }
  void on_selection_changed(const std::string& name) override { scopes.push_back(name); }
  Names codes;
  Names scopes;
};

// Each test starts with one entry already in chooser_.scopes, because attaching a listener reports
// the current scope at once.
class CounterListTest : public qv2::testing::SearchMarketsTest {
 protected:
  void SetUp() override {
    SearchMarketsTest::SetUp();
    // The privileges belong to a process-wide instance, so they are saved before being narrowed
    // and put back in TearDown; otherwise later tests would run with this user's rights.
    saved_data_ = UserPrivileges::instance().GetDataPrivileges();
    UserPrivileges::instance().SetPrivileges("", "00001", "");  // Singapore
    frame_ = new wxFrame(nullptr, wxID_ANY, "Stock Listings", wxPoint(30, 30), wxSize(260, 340));
    list_ = new CCounterList();
    ASSERT_TRUE(list_->Create(frame_, wxID_ANY, wxPoint(0, 0), wxSize(240, 320)));
    list_->attach(&chooser_);
  }
  void TearDown() override {
    // The hooks are global and a test's lambdas may capture its locals by reference, so they must
    // not outlive the test.
    widget::GetCounterListHooks() = {};
    // The list is a child window and goes with its frame, so it is not deleted separately.
    // Destroying a top-level window is deferred, hence the flush that follows.
    frame_->Destroy();
    gui::Flush();
    UserPrivileges::instance().SetPrivileges("", saved_data_, "");
    SearchMarketsTest::TearDown();
  }
  // Reads the model, which holds instruments only; the grid's group heading is a grid row and
  // never appears here.
  Names Rows() const {
    Names names;
    for (const auto& row : list_->GetModel().rows())
      names.push_back(widget::cell_value_as_text(row[CCounterList::kShortName]));
    return names;
  }
  kit::ReportControl& Grid() { return *list_->GetReport().GetControl(); }
  // Hands the event straight to the box's handlers, which run before this returns, so the effect
  // can be checked on the next line without the box having the focus.
  void Key(int key) {
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = key;
    event.SetEventObject(list_->GetSearchBox());
    list_->GetSearchBox()->GetEventHandler()->ProcessEvent(event);
  }

  wxFrame* frame_ = nullptr;
  CCounterList* list_ = nullptr;
  Chooser chooser_;
  std::string saved_data_;
};

TEST_F(CounterListTest, TheScopeStartsAsAllMarketsAndAListenerHearsItAtOnce) {
  EXPECT_EQ(chooser_.scopes, Names{"All Counters"});
  list_->SetScopeMarket(qv::SI);
  EXPECT_EQ(list_->GetScopeName(), "SGX");
  EXPECT_EQ(chooser_.scopes.back(), "SGX");
  // The store lists the market by short name.
  Names sorted;
  for (const auto& i : qv2::testing::singapore_list()) sorted.push_back(i.short_name);
  // With no text typed the candidates keep their own order, so the expected list is sorted by
  // short name in plain byte order.
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(Rows(), sorted);
  EXPECT_TRUE(Grid().GetGroupOrder().empty());
}

TEST_F(CounterListTest, EnterInTheBoxChoosesTheBestMatchWithinTheUsersMarkets) {
  list_->SetScopeMarket(qv::SI);
  list_->SetSearchText("d05");
  EXPECT_EQ(Rows(), (Names{"D05", "D05X", "ZD05"}));
  Key(WXK_RETURN);
  EXPECT_EQ(chooser_.codes, Names{"D05.SI"});
  // A market the user may not see is not passed on.
  list_->OpenCounter("0005.HK");
  EXPECT_EQ(chooser_.codes, Names{"D05.SI"});
  // Down moves the focus into the results.
  ASSERT_TRUE(gui::ShowAndWait(*frame_));
  Key(WXK_DOWN);
  ASSERT_TRUE(gui::RunUntil([&] { return wxWindow::FindFocus() == Grid().GetBody(); }));
}

TEST_F(CounterListTest, AScopeWithoutMatchesShowsAllCountersGroupedUntilTheScopeMatchesAgain) {
  ASSERT_TRUE(gui::ShowAndWait(*frame_));
  // An empty watchlist as the scope.
  std::vector<CCounterList*> followed;
  widget::GetCounterListHooks().watchlists = [] { return Names{"Banks"}; };
  // Stands in for the channel tree: it gives caption and codes before returning, as a real
  // follower would, and returns a non-null link because null means there is no such channel.
  widget::GetCounterListHooks().follow = [&](CCounterList& list, int kind, int index) {
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(index, 0);
    followed.push_back(&list);
    list.SetChannelScope("Banks");
    list.OnChannelContentsChanged({});
    return std::make_shared<int>(0);
  };
  // Text is put in first so that the clearing by the watchlist can be observed.
  list_->SetSearchText("abc");
  list_->ChooseScope(CCounterList::kWatchlistBase);
  ASSERT_EQ(followed.size(), 1u);
  EXPECT_EQ(list_->GetScopeName(), "Banks");
  EXPECT_EQ(list_->GetSearchText(), "");  // a watchlist clears the text
  EXPECT_EQ(Grid().GetGroupOrder(), std::vector<int>{CCounterList::kResultsIn});
  list_->SetSearchText("d05");
  EXPECT_EQ(Rows(), (Names{"D05", "D05X", "ZD05"}));
  ASSERT_GT(Grid().GetRowCount(), 0);
  // Row 0 of the grid is the heading, while row 0 of the model, read next, is the first
  // instrument, D05.
  EXPECT_TRUE(Grid().IsGroupByRow(0));
  EXPECT_EQ(widget::cell_value_as_text(list_->GetModel().get_row(0)[CCounterList::kResultsIn]),
            "All Counters");
  gui::Flush();
  EXPECT_FALSE(gui::SaveScreenshot(*frame_, "counter_list_all_counters").empty());

  // The watchlist gets a code that matches: its rows, without the heading.
  list_->OnChannelContentsChanged({"D05X.SI", "UNKNOWN.SI"});
  EXPECT_EQ(Rows(), (Names{"D05X"}));
  EXPECT_TRUE(Grid().GetGroupOrder().empty());
  EXPECT_FALSE(Grid().IsGroupByRow(0));
  // A code the store does not know is a candidate, found by its code.
  list_->SetSearchText("unknown");
  EXPECT_EQ(Rows(), (Names{""}));

  // A market keeps the typed text.
  list_->SetSearchText("d05");
  list_->ChooseScope(CCounterList::kMarketBase + qv::SI);
  EXPECT_EQ(list_->GetSearchText(), "d05");
  EXPECT_EQ(Rows(), (Names{"D05", "D05X", "ZD05"}));
}

TEST_F(CounterListTest, TheScopeMenuOffersWatchlistsMarketsAndChannels) {
  widget::GetCounterListHooks().watchlists = [] { return Names{"Banks"}; };
  widget::GetCounterListHooks().channels = [] { return Names{"Top Active"}; };
  list_->SetScopeMarket(qv::SI);
  using E = CCounterList::ScopeEntry;
  const std::vector<E> menu = list_->ScopeMenu();
  // Fatal on failure, since the fixed indexes below would otherwise read past the end of a shorter
  // menu.
  ASSERT_GE(menu.size(), 5u);
  EXPECT_EQ(menu[0], (E{28000, "Banks"}));
  EXPECT_EQ(menu[1], (E{0, "Markets", false, 1}));
  EXPECT_EQ(menu[2], (E{40000, "All Counters", false, 1}));
  // Singapore, checked as the scope; Malaysia's data the user may not see.
  EXPECT_EQ(menu[3], (E{50000, "SGX", true, 1}));
  EXPECT_EQ(menu.back(), (E{60000, "Top Active", false, 2}));
}

}  // namespace

namespace {

TEST_F(CounterListTest, ANarrowListWidensTheCodeColumnToItsLongestCode) {
  ASSERT_TRUE(gui::ShowAndWait(*frame_));
  list_->SetChannelScope("Watchlist");
  list_->OnChannelContentsChanged({"D05.SI", "WLD0009.WI", "Z74.SI"});
  // Measures the longest code in the grid's own font and asks for more than 6 device-independent
  // pixels beyond it, so the check holds at any display scaling.
  const auto codeFits = [&] {
    wxClientDC dc(Grid().GetBody());
    dc.SetFont(Grid().GetGridFont());
    return Grid().GetColumnScreenWidth(CCounterList::kCode) >
           dc.GetTextExtent("WLD0009.WI").x + Grid().FromDIP(6);
  };
  // Narrower than the option bar gets: both captions stay whole, and the code
  // takes all the room the names' caption leaves.
  list_->SetSize(180, 320);
  ASSERT_TRUE(gui::RunUntil([&] { return Grid().GetBody()->GetClientSize().x <= 180; }));
  // The body's new size can be seen before queued work has run, so the flush comes before the
  // widths are read.
  gui::Flush();
  const int room = Grid().GetBody()->GetClientSize().x;
  const int names = Grid().GetColumnScreenWidth(CCounterList::kShortName);
  EXPECT_GE(names, Grid().FromDIP(Grid().GetCaptionWidth(CCounterList::kShortName)));
  EXPECT_GT(Grid().GetColumnScreenWidth(CCounterList::kCode),
            Grid().FromDIP(Grid().GetCaptionWidth(CCounterList::kCode)));
  // The two columns together fill the body; one pixel is allowed for rounding.
  EXPECT_NEAR(Grid().GetColumnScreenWidth(CCounterList::kCode) + names, room, 1);
  const int narrow = Grid().GetColumnScreenWidth(CCounterList::kCode);
  // Wide: the columns keep their starting shares, the names the larger.
  list_->SetSize(600, 320);
  // The wait stops at 500 rather than 600, leaving room for whatever the body does not cover.
  ASSERT_TRUE(gui::RunUntil([&] { return Grid().GetBody()->GetClientSize().x > 500; }));
  gui::Flush();
  EXPECT_TRUE(codeFits());
  EXPECT_GT(Grid().GetColumnScreenWidth(CCounterList::kShortName),
            Grid().GetColumnScreenWidth(CCounterList::kCode));
  EXPECT_GE(Grid().GetColumnScreenWidth(CCounterList::kCode), narrow);
}

}  // namespace
