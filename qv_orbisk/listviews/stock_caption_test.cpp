/*
 * Checks the stock caption bar: its list of recent codes, the markets it may show, the relay of a
 * chosen code to linked panels, the recent menu, the in-place search and the stored list. The
 * RecentCodes tests need no window. The others use a real panel inside a frame; codes reach it by
 * attaching, by the listing, by a menu command or by the search combo's event, and the outcome is
 * read from the caption text, the recent list and a linked observer. User privileges and the
 * resource bundle are process-wide, so the fixture sets them before it makes the panel and resets
 * them once the panel is gone.
 */
#include "qv_orbisk/listviews/stock_caption.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/uiaction.h>

#include "kit/memory_prop_exchange.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/listviews/in_place_counter_search_combo.h"
#include "qv_orbisk/widgets/ui/search_test_fixture.h"
#include "qv_orbisk/session/privilege_bits_fixture.h"
#include "qv_orbisk/session/user_privileges.h"
#include "testing/build_paths.h"
#include "testing/gui/gui_harness.h"

namespace {

namespace gui = qv::testing::gui;
using qv2::CStockCaption;
using Codes = std::vector<std::string>;

Codes CodesOf(const qv2::RecentCodes& recent) {
  return Codes(recent.codes().begin(), recent.codes().end());
}

using qv::testing::PrivilegeBits;
std::string Bits(const std::vector<int>& bits) { return PrivilegeBits(bits); }

// A panel linked to the caption: counts what it is told.
class LinkedPanel : public qv2::LinkableObserver {
 public:
  int attaches = 0;
  int detaches = 0;
  std::string shown;

 protected:
  void attach(const std::string& code) override {
    ++attaches;
    shown = code;
  }
  void detach() override { ++detaches; }
};

TEST(RecentCodesTest, KeepsTenCodesOnceEachTheLatestFirst) {
  struct Case {
    const char* what;
    Codes pushed;
    Codes kept;
  };
  // Codes are pushed from left to right but kept latest first, so A, B, C, A ends as A, C, B: the
  // repeat moves its entry and adds none.
  const std::vector<Case> cases = {
      {"one code", {"A.SI"}, {"A.SI"}},
      {"a repeat moves to the front", {"A.SI", "B.SI", "C.SI", "A.SI"}, {"A.SI", "C.SI", "B.SI"}},
      {"the current code again", {"A.SI", "A.SI"}, {"A.SI"}},
      {"an eleventh drops the oldest",
       {"1.SI", "2.SI", "3.SI", "4.SI", "5.SI", "6.SI", "7.SI", "8.SI", "9.SI", "10.SI", "11.SI"},
       {"11.SI", "10.SI", "9.SI", "8.SI", "7.SI", "6.SI", "5.SI", "4.SI", "3.SI", "2.SI"}},
  };
  for (const Case& c : cases) {
    // A new list for each case, so that nothing carries over from the case before.
    qv2::RecentCodes recent;
    for (const std::string& code : c.pushed) recent.Push(code);
    EXPECT_EQ(CodesOf(recent), c.kept) << c.what;
  }
}

// Loading appends behind what is already there: A.SI stays first and its stored repeat is skipped.
// B.SI and C.SI make three, N0 to N6 fill the ten places, and N7 to N11 find no room.
TEST(RecentCodesTest, LoadingSkipsRepeatsRefusedAndEmptyCodesAndKeepsTen) {
  qv2::RecentCodes recent;
  recent.Push("A.SI");
  Codes stored = {"B.SI", "", "A.SI", "B.SI", "X.HK", "C.SI"};
  for (int i = 0; i < 12; ++i) stored.push_back("N" + std::to_string(i) + ".SI");
  // The predicate answers whether a code may be kept; here it refuses Hong Kong, so X.HK uses up
  // none of the ten places.
  recent.Load(stored, [](const std::string& code) { return code.find(".HK") == std::string::npos; });
  EXPECT_EQ(CodesOf(recent), (Codes{"A.SI", "B.SI", "C.SI", "N0.SI", "N1.SI", "N2.SI", "N3.SI",
                                    "N4.SI", "N5.SI", "N6.SI"}));
}

class StockCaptionTest : public qv2::testing::SearchMarketsTest {
 protected:
  void SetUp() override {
    SearchMarketsTest::SetUp();
    // Read before the next call overwrites it; TearDown puts this string back for later tests in
    // the same process.
    saved_data_ = UserPrivileges::instance().GetDataPrivileges();
    // Singapore's and Malaysia's data bits.
    UserPrivileges::instance().SetPrivileges("", Bits({4, 20}), "");
    kit::ResourceBundle::SetCurrent(
        kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
    frame_ = new wxFrame(nullptr, wxID_ANY, "Caption", wxPoint(10, 10), wxSize(420, 40));
    panel_ = std::make_unique<qv2::CStockCaptionPanel>(0, -1);
    panel_->show_window(frame_, true);
    // A fatal failure here keeps the test body from running, so the tests may use caption()
    // without a null check.
    ASSERT_NE(caption(), nullptr);
    frame_->SetClientSize(frame_->FromDIP(wxSize(420, 26)));
    // The qualified name picks the relayer's attach, which takes an observer; attach_code is the
    // call that takes a code.
    panel_->qv2::AttachEventRelayer::attach(&linked_);
  }
  void TearDown() override {
    // The panel goes first: it knows linked_ by address, and linked_, declared after panel_, would
    // otherwise be destroyed before it. The frame, parent of the panel's window, still exists at
    // this point.
    panel_.reset();
    // wxWidgets defers the deletion of a top-level window, so the flush follows at once.
    frame_->Destroy();
    gui::Flush();
    UserPrivileges::instance().SetPrivileges("", saved_data_, "");
    kit::ResourceBundle::SetCurrent(nullptr);
    SearchMarketsTest::TearDown();
  }
  CStockCaption* caption() { return panel_->window(); }

  std::unique_ptr<qv2::CStockCaptionPanel> panel_;
  LinkedPanel linked_;
  wxFrame* frame_ = nullptr;
  std::string saved_data_;
};

TEST_F(StockCaptionTest, MarketsZeroAndOneNeedTheirOwnRightOrMarketFivesBaseBit) {
  struct Case {
    std::vector<int> data;
    const char* code;
    bool shown;
  };
  const Case cases[] = {
      {{4}, "D05.SI", true},    // Singapore's own right
      {{}, "D05.SI", false},
      {{48}, "D05.SI", true},   // market 5's base data bit
      {{48}, "1155.MY", true},
      {{48}, "0005.HK", false},  // not for another market
      {{81}, "0005.HK", true},
  };
  for (const Case& c : cases) {
    // Replaces the data privileges on every turn, so MayShow has to judge by the rights in force
    // when it is called. With bit 48 alone it accepts .SI and .MY codes but refuses .HK, which
    // needs 81.
    UserPrivileges::instance().SetPrivileges("", Bits(c.data), "");
    EXPECT_EQ(CStockCaption::MayShow(c.code), c.shown) << c.code << " " << Bits(c.data);
  }
}

TEST_F(StockCaptionTest, AttachingShowsTheNameRelaysTheCodeAndRefusesHiddenMarkets) {
  panel_->attach_code("D05.SI");
  // The caption shows the instrument's name, while the linked panel gets the full code with its
  // market suffix.
  EXPECT_EQ(caption()->GetCaptionText(), "D05");
  EXPECT_EQ(linked_.shown, "D05.SI");
  EXPECT_EQ(CodesOf(caption()->recent()), Codes{"D05.SI"});
  // Hong Kong is not the user's: the linked panel is left detached and the
  // caption keeps its text.
  panel_->attach_code("0005.HK");
  // This one detach belongs to the refused code; the first attach had nothing to release and sent
  // none. The refused code also stays out of the recent list.
  EXPECT_EQ(linked_.detaches, 1);
  EXPECT_EQ(linked_.attaches, 1);
  EXPECT_EQ(caption()->GetCaptionText(), "D05");
  EXPECT_EQ(CodesOf(caption()->recent()), Codes{"D05.SI"});
}

TEST_F(StockCaptionTest, TheListingReattachesTheCurrentCodeTheInPlaceSearchDoesNot) {
  panel_->attach_code("D05.SI");
  ASSERT_EQ(linked_.attaches, 1);
  // Choosing the code already shown from the listing still detaches and attaches again, which
  // takes attaches from 1 to 2.
  caption()->on_counter_selected("D05.SI");
  EXPECT_EQ(linked_.detaches, 1);
  EXPECT_EQ(linked_.attaches, 2);
  // The in-place search hands its choice as the combo's message.
  kit::GridComboChoiceEvent choice(kit::EVT_GRID_COMBO_CHOICE, CStockCaption::kSearchCombo,
                                   "StockSearch", "D05.SI");
  // ProcessEvent handles the event before it returns, so the counters can be read straight away.
  // The same code coming from the combo leaves attaches at 2.
  caption()->GetEventHandler()->ProcessEvent(choice);
  EXPECT_EQ(linked_.attaches, 2);
  kit::GridComboChoiceEvent other(kit::EVT_GRID_COMBO_CHOICE, CStockCaption::kSearchCombo,
                                  "StockSearch", "ABC.SI");
  caption()->GetEventHandler()->ProcessEvent(other);
  EXPECT_EQ(linked_.shown, "ABC.SI");
  EXPECT_EQ(caption()->GetCaptionText(), "ABC");
}

TEST_F(StockCaptionTest, TheRecentMenuListsTheEarlierCodesThenTheSearch) {
  panel_->attach_code("D05.SI");
  using Entry = CStockCaption::MenuEntry;
  // Only the current code: the search alone, without a separator.
  EXPECT_EQ(caption()->RecentMenu(), (std::vector<Entry>{{3837, "Search ...", false}}));
  panel_->attach_code("ABC.SI");
  panel_->attach_code("NOPE.SI");  // not cached: the code stands for its name
  // The expected ids are 3838 plus the code's place in the recent list. Place 0 is the current
  // code, NOPE.SI, and is left out; ABC.SI at place 1 gets 3839 and D05.SI at place 2 gets 3840.
  // The empty entry is the separator before the search.
  EXPECT_EQ(caption()->RecentMenu(),
            (std::vector<Entry>{{3839, "&1  ABC"}, {3840, "&2  D05"}, {}, {3837, "Search ...", false}}));
  // Choosing an earlier code attaches it like any other, so D05.SI moves from the last place to
  // the front and the other two keep their order.
  caption()->OnRecentCommand(3840);
  EXPECT_EQ(linked_.shown, "D05.SI");
  EXPECT_EQ(CodesOf(caption()->recent()), (Codes{"D05.SI", "NOPE.SI", "ABC.SI"}));
  caption()->OnRecentCommand(3837);  // the search dialog is not there yet
  // Would be place 12 in a list of three codes: an id without an entry must change nothing.
  caption()->OnRecentCommand(3850);
  EXPECT_EQ(linked_.shown, "D05.SI");
}

TEST_F(StockCaptionTest, TheInPlaceSearchCoversTheCaptionBetweenTheButtons) {
  const wxRect client(caption()->GetClientSize());
  const wxRect recent = caption()->ButtonSlot(1);
  // Slot 1 is the first button from the left and slot -1 the first from the right. Sizes are in
  // DIPs, so at 100% scaling this button covers pixels 2 to 19 and the search starts at 20.
  EXPECT_EQ(recent.x, caption()->FromDIP(2));
  EXPECT_EQ(recent.width, caption()->FromDIP(18));
  // While the second button is hidden the search reaches the right edge.
  wxRect combo = caption()->ComboRect();
  // wxRect::GetRight() is the last pixel inside the rectangle, hence the + 1 wherever two
  // neighbours meet.
  EXPECT_EQ(combo.x, recent.GetRight() + 1);
  EXPECT_EQ(combo.GetRight(), client.GetRight());
  EXPECT_EQ(combo.y, 1);
  int toggles = 0;
  // Setting the callback brings in the second button, so the combo's rectangle has to be asked for
  // again and now ends where that button begins.
  caption()->SetToggleCallback([&] { ++toggles; });
  combo = caption()->ComboRect();
  EXPECT_EQ(combo.GetRight() + 1, caption()->ButtonSlot(-1).GetLeft());
  EXPECT_EQ(caption()->ButtonSlot(-1).GetRight(), client.GetRight() - caption()->FromDIP(2));

  ASSERT_TRUE(gui::ShowAndWait(*frame_));
  caption()->SetCaptionText("A VERY LONG INSTRUMENT NAME THAT DOES NOT FIT INTO THE CAPTION BAR");
  caption()->OpenInPlaceSearch();
  qv2::CInPlaceCounterSearchComob* search = caption()->in_place_search();
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(qv2::CInPlaceCounterSearchComob::Current(), search);
  EXPECT_EQ(search->GetRect(), caption()->ComboRect());
  EXPECT_TRUE(search->IsOpen());
  // Escape closes it without a choice.
  search->CloseSoon();
  // Closing is awaited through the event loop. Once the caption has let go of the search, nothing
  // more is read through the search pointer, only through the static Current().
  ASSERT_TRUE(gui::RunUntil([&] { return caption()->in_place_search() == nullptr; }));
  EXPECT_EQ(qv2::CInPlaceCounterSearchComob::Current(), nullptr);
  EXPECT_FALSE(gui::SaveScreenshot(*frame_, "stock_caption").empty());
}

// A caption showing a code is double-clicked as a user double-clicks it (the
// display's own presses): the search opens over it, and a code typed there
// with Enter becomes the caption's. A drag that began at the first press took
// the second one, so a caption with a code never opened its search.
TEST_F(StockCaptionTest, ADoubleClickOnACaptionShowingACodeOpensTheSearchForATypedCode) {
  panel_->attach_code("D05.SI");
  ASSERT_TRUE(gui::ShowAndWait(*frame_));
  gui::KeyboardFocus keyboard(*caption());
  ASSERT_TRUE(keyboard.Ok());
  wxUIActionSimulator user;
  // The middle of the search's own rectangle lies clear of the buttons, so the double click lands
  // on the caption text.
  const wxRect place = caption()->ComboRect();
  const wxPoint middle = caption()->ClientToScreen(place.GetPosition() + place.GetSize() / 2);
  user.MouseMove(middle);
  // Simulated input arrives asynchronously; a click sent before the pointer has arrived would land
  // somewhere else.
  ASSERT_TRUE(gui::RunUntil([&] { return wxGetMousePosition() == middle; }));
  user.MouseDblClick();
  ASSERT_TRUE(gui::RunUntil([&] { return caption()->in_place_search() != nullptr; }))
      << "the double click opened no search over the caption";
  qv2::CInPlaceCounterSearchComob* search = caption()->in_place_search();
  // Typing has to wait for the focus, or the first letters would go to another window. Either the
  // combo or its text control may hold it.
  ASSERT_TRUE(gui::RunUntil([&] { return search->GetTextCtrl()->HasFocus() || search->HasFocus(); }));
  user.Text("abc");
  // Enter is sent only after all three letters have arrived, as it would otherwise choose from a
  // partial text. The lower-case "abc" is then resolved to ABC.SI.
  ASSERT_TRUE(gui::RunUntil([&] { return search->GetText() == "abc"; })) << search->GetText();
  user.Char(WXK_RETURN);
  EXPECT_TRUE(gui::RunUntil([&] { return linked_.shown == "ABC.SI"; })) << linked_.shown;
  EXPECT_EQ(caption()->GetCaptionText(), "ABC");
}

TEST_F(StockCaptionTest, RecentCodesAreKeptInTheLayoutAndHiddenMarketsDropped) {
  // Attached in this order, the list reads D05.SI, ABC.SI, 1155.MY, and is stored that way.
  for (const char* code : {"1155.MY", "ABC.SI", "D05.SI"}) panel_->attach_code(code);
  auto node = std::make_shared<kit::PropNode>();
  {
    // The flag is false for storing and true for loading. The inner scope ends the storing
    // exchange before the node is read back.
    kit::MemoryPropExchange store(node, false);
    caption()->DoPropExchange(store, 0);
  }
  // After a restart, with Malaysia no longer the user's.
  UserPrivileges::instance().SetPrivileges("", Bits({4}), "");
  // Never created as a window: loading the list must work on the bare object.
  CStockCaption restarted;
  kit::MemoryPropExchange load(node, true);
  restarted.DoPropExchange(load, 0);
  EXPECT_EQ(CodesOf(restarted.recent()), (Codes{"D05.SI", "ABC.SI"}));
}

TEST_F(StockCaptionTest, StoredRecentCodesBeyondTenOrRepeatedAreCut) {
  auto node = std::make_shared<kit::PropNode>();
  {
    kit::MemoryPropExchange store(node, false);
    // Writes the stored form by hand: a list "RecentCode" whose items each hold a "Val".
    kit::PropEnumerator list = store.GetEnumerator("RecentCode");
    list.Begin(14);
    for (int i = 0; i < 14; ++i) {
      // Every odd item is D05.SI, so the 14 items hold eight different codes: seven C codes and
      // D05.SI. All eight are kept, which shows that the limit of ten counts distinct codes;
      // cutting after ten items would lose C10.SI and C12.SI.
      std::string code = i % 2 ? "D05.SI" : "C" + std::to_string(i) + ".SI";
      list.Item(static_cast<std::size_t>(i))->Exchange("Val", code);
    }
  }
  kit::MemoryPropExchange load(node, true);
  caption()->DoPropExchange(load, 0);
  EXPECT_EQ(CodesOf(caption()->recent()),
            (Codes{"C0.SI", "D05.SI", "C2.SI", "C4.SI", "C6.SI", "C8.SI", "C10.SI", "C12.SI"}));
}

}  // namespace
