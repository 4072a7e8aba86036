// The general page of the options sheet over the user options, kept as at
// the program's exit and read back as at the next start.
#include "qv_orbisk/options/general_options_page.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include <functional>
#include <string>

#include "kit/wx/message_box.h"
#include "kit/wx/profile_store.h"
#include "qv_orbisk/options/options_sheet_fixture.h"
#include "qv_orbisk/session/market_ticker_listeners.h"
#include "qv_orbisk/session/user_options.h"

namespace qv2 {
namespace {

namespace gui = qv::testing::gui;

// Counts the notices instead of just noting one, so that a test can tell a single notice from one
// per changed value.
class CountingTicker : public CMarketTickerListener {
 public:
  void on_settings_changed() override { ++told; }
  int told = 0;
};

// The options and the ticker list are singletons that outlive a test. SetUp therefore stores known
// values, and TearDown detaches ticker_, a member of the fixture, before its address goes stale in
// that list.
class GeneralPageTest : public options_testing::OptionsSheetTest {
 protected:
  void SetUp() override {
    OptionsSheetTest::SetUp();
    OptionManagerImpl& options = OptionManagerImpl::instance();
    options.SetSignificantValue(50000);
    options.SetSignificantVolume(100);
    options.SetSignificantPrice(0.5);
    options.SetSignificantMaxPrice(10);
    options.SetDefaultMarketDepthLevels(5);
    options.SetShowTSSeparately(0);
    MarketTickerInstance::instance().attach(&ticker_);
  }
  void TearDown() override {
    MarketTickerInstance::instance().detach(&ticker_);
    OptionsSheetTest::TearDown();
  }
  // Runs the general page; `drive` works it before OK.
  void RunPage(const std::function<void(COptionsPropShts&)>& drive) {
    // RunSheet must return true here, which a refused entry would prevent, so drive may leave only
    // entries that CanApply accepts.
    ASSERT_TRUE(RunSheet(options_page::kGeneral, [&](COptionsPropShts& sheet) {
      drive(sheet);
      Press(sheet, wxID_OK);
    }));
  }
  static wxTextCtrl& Text(wxWindow& sheet, int id) { return Get<wxTextCtrl>(sheet, id); }
  CountingTicker ticker_;
};

// The tickers hear of a changed significant value once, however many
// changed, and not at all when none did.
TEST_F(GeneralPageTest, AChangedSignificantValueTellsTheTickersOnce) {
  struct Case {
    const char* name;
    std::function<void(COptionsPropShts&)> drive;
    int told;
  };
  // The cases run in this order over the same options: the box ticked by the second is still on
  // after the third, and is checked below the loop.
  const Case cases[] = {
      {"none", [](COptionsPropShts&) {}, 0},
      {"check box only",
       [](COptionsPropShts& sheet) { Get<wxCheckBox>(sheet, 2196).SetValue(true); }, 0},
      {"two numbers",
       [](COptionsPropShts& sheet) {
         // The comma is grouping, so this reads as 75000. Both numbers differ from those of SetUp,
         // yet one notice is expected.
         Text(sheet, COptionsGeneral::kSignificantValue).SetValue("75,000");
         Text(sheet, COptionsGeneral::kSignificantPrice).SetValue("0.755");
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The counter runs on across sheets, so it starts again for each case.
    ticker_.told = 0;
    RunPage(c.drive);
    EXPECT_EQ(ticker_.told, c.told);
  }
  EXPECT_DOUBLE_EQ(OptionManagerImpl::instance().GetSignificantValue(), 75000);
  EXPECT_DOUBLE_EQ(OptionManagerImpl::instance().GetSignificantPrice(), 0.755);
  EXPECT_TRUE(OptionManagerImpl::instance().IsShowTSSeparately());
}

// A depth the drop-down does not offer selects nothing and is kept.
TEST_F(GeneralPageTest, ADepthThatIsNoChoiceIsKeptAndAChoiceIsStored) {
  OptionManagerImpl::instance().SetDefaultMarketDepthLevels(12);
  RunPage([](COptionsPropShts& sheet) {
    EXPECT_EQ(Get<wxChoice>(sheet, COptionsGeneral::kDepthLevels).GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(Text(sheet, COptionsGeneral::kSignificantValue).GetValue(), "50,000");
    EXPECT_EQ(Text(sheet, COptionsGeneral::kSignificantVolume).GetValue(), "100.0");
    gui::Flush();
    EXPECT_FALSE(gui::SaveScreenshot(sheet, "options_general").empty());
  });
  // OK stored the page, but OnApply leaves the depth alone while nothing is selected.
  EXPECT_EQ(OptionManagerImpl::instance().GetDefaultMarketDepthLevels(), 12u);
  RunPage([](COptionsPropShts& sheet) {
    Get<wxChoice>(sheet, COptionsGeneral::kDepthLevels).SetStringSelection("15");
  });
  EXPECT_EQ(OptionManagerImpl::instance().GetDefaultMarketDepthLevels(), 15u);
  // The exit's save and the next start's read.
  {
    // The inner scope destroys this store before a second one opens the same file.
    kit::ProfileStore store(File());
    auto px = store.OpenSection(OptionManagerImpl::kSection, false);
    OptionManagerImpl::instance().Save(*px);
    px.reset();
    ASSERT_TRUE(store.Flush());
  }
  // A different value in memory, so the 15 expected below can only come from the file.
  OptionManagerImpl::instance().SetDefaultMarketDepthLevels(5);
  kit::ProfileStore again(File());
  auto px = again.OpenSection(OptionManagerImpl::kSection, true);
  OptionManagerImpl::instance().Load(*px);
  EXPECT_EQ(OptionManagerImpl::instance().GetDefaultMarketDepthLevels(), 15u);
}

// Follows a refusal from the bad entry to the unchanged option: CanApply returns false at "12abc",
// so OnApply never gets to store or notify.
TEST_F(GeneralPageTest, AnEntryThatIsNoNumberIsRefusedNamingItsField) {
  // Answers the message box in the user's place and keeps its text for the checks.
  kit::ScopedMessageBoxCapture boxes(wxID_OK);
  EXPECT_FALSE(RunSheet(options_page::kGeneral, [&](COptionsPropShts& sheet) {
    Text(sheet, COptionsGeneral::kSignificantMaxPrice).SetValue("12abc");
    Press(sheet, wxID_OK);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Please enter a number for Significant Max Price.");
    EXPECT_TRUE(sheet.IsModal());
    // The refused OK left the sheet modal; Cancel ends it, which is why RunSheet returns false.
    Press(sheet, wxID_CANCEL);
  }));
  EXPECT_DOUBLE_EQ(OptionManagerImpl::instance().GetSignificantMaxPrice(), 10);
  EXPECT_EQ(ticker_.told, 0);
}

}  // namespace
}  // namespace qv2
