/*
 * Runs real fact sheet windows against a local web service and checks which tabs appear, when
 * pages load, how a failed page shows and how the shared window closes and reopens. The site
 * address, the user's rights and the resource bundle are shared by the whole process, so the
 * fixture sets them before each test and puts back or clears them afterwards. Pages load
 * asynchronously, so the tests run the event loop until an expected title or result appears.
 */
#include "qv_orbisk/listviews/factsheet_frame.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/wx/resource_bundle.h"
#include "kit/wx/web_view.h"
#include "peers/web_service/web_service.h"
#include "qv_orbisk/session/appearance_manager.h"
#include "qv_orbisk/session/user_privileges.h"
#include "qv_orbisk/shell/redirect_links.h"
#include "testing/build_paths.h"
#include "testing/gui/gui_harness.h"

namespace {

namespace gui = qv::testing::gui;
using namespace std::chrono_literals;

// Character i of the text stands for bit i: {0, 10} sets the first and the eleventh of 128
// characters. Bits must lie in 0 to 127, as the index is not checked.
std::string DataBits(std::initializer_list<int> bits) {
  std::string text(128, '0');
  for (int bit : bits) text[static_cast<std::size_t>(bit)] = '1';
  return text;
}

class FactsheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The toolbar and the tab captions come from this bundle, so it must be current before a sheet
    // is created.
    kit::ResourceBundle::SetCurrent(
        kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
    peers::WebService::Options options;
    // Pages of a type the test names fail with 500.
    options.handler = [this](const peers::WebService::Request& request,
                             peers::WebService::Reply& reply) {
      // Returning false leaves the request to the service's normal reply. The ampersands on both
      // sides make the whole type match, not just a part of a longer one.
      if (failing_.empty() || request.target.find("&type=" + failing_ + "&") == std::string::npos)
        return false;
      reply.status = 500;
      reply.contentType = "text/html";
      reply.body = "<html><head><title>server error</title></head></html>";
      return true;
    };
    service_ = std::make_unique<peers::WebService>(options);
    previous_site_ = default_site_url();
    set_default_site_url(service_->BaseUrl());
    UserPrivileges& rights = UserPrivileges::instance();
    saved_data_ = rights.GetDataPrivileges();
    // Fixed instrument types make the tabs depend on the test's codes alone; a code outside the
    // map counts as "UN".
    rights.SetInstrumentTypeLookup([](const std::string& code) {
      static const std::map<std::string, std::string> kTypes = {
          {"D05.SI", "S"}, {"W1.SI", "W"}, {"FKLI.MD", "S"}};
      const auto it = kTypes.find(code);
      return it == kTypes.end() ? std::string("UN") : it->second;
    });
    Grant({0, 10});
  }
  void TearDown() override {
    // Destroy skips the close handler that would only hide the shared window. A top-level window
    // is deleted later from the event loop, so the flush must come before the service and the
    // bundle go away.
    if (frame_) frame_->Destroy();
    if (shared_) shared_->SharedWindow()->Destroy();
    gui::Flush();
    UserPrivileges::instance().SetInstrumentTypeLookup({});
    UserPrivileges::instance().SetPrivileges("", saved_data_, "");
    set_default_site_url(previous_site_);
    service_->Stop();
    kit::ResourceBundle::SetCurrent(nullptr);
  }

  // Builds the data rights from all zeros, so bits of an earlier call do not carry over.
  static void Grant(std::initializer_list<int> bits) {
    UserPrivileges::instance().SetPrivileges("", DataBits(bits), "");
  }

  // A fact sheet in a frame of its own, as a docked panel has it.
  CFactsheetFrame* MakeSheet() {
    frame_ = new wxFrame(nullptr, wxID_ANY, "sheet", wxPoint(20, 20), wxSize(900, 500));
    auto* sheet = new CFactsheetFrame();
    EXPECT_TRUE(sheet->Create(frame_));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(sheet, 1, wxEXPAND);
    frame_->SetSizer(sizer);
    EXPECT_TRUE(gui::ShowAndWait(*frame_));
    return sheet;
  }
  static bool WaitForTitle(CFactsheetFrame& sheet, const std::string& title) {
    // A missing view counts as not ready yet, because the sheet makes it only with its first load.
    // Gives false after 20 seconds.
    return gui::RunUntil(
        [&] { return sheet.View() && sheet.View()->PageTitle() == title; }, 20s);
  }
  static std::vector<std::string> Captions(const CFactsheetFrame& sheet) {
    std::vector<std::string> captions;
    // Counts by pages() but reads the text from the notebook, so a page without a tab would show
    // up as an empty caption.
    for (int i = 0; i < static_cast<int>(sheet.pages().size()); ++i)
      captions.push_back(sheet.TabCaption(i));
    return captions;
  }

  std::unique_ptr<peers::WebService> service_;
  // Read at each request, so a test can set it after SetUp but before the page is loaded.
  std::string failing_;
  std::string previous_site_;
  std::string saved_data_;
  // Both windows belong to wxWidgets; TearDown destroys whichever a test made.
  wxFrame* frame_ = nullptr;
  CFactsheetFrame* shared_ = nullptr;
};

TEST_F(FactsheetTest, TabsFollowTheRightsAndTheInstrument) {
  CFactsheetFrame* sheet = MakeSheet();
  struct Case {
    const char* name;
    std::initializer_list<int> bits;
    const char* code;
    std::vector<int> pages;
  };
  // Without bit 10 a stock loses only page 7, the consensus estimates. A code of type W keeps just
  // pages 0 and 9, and FKLI.MD gets page 9 only with bit 50, although its type is S too.
  const Case cases[] = {
      {"stock with the consensus right", {0, 10}, "D05.SI", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"stock without it", {0}, "D05.SI", {0, 1, 2, 3, 4, 5, 6, 8, 9}},
      {"not a stock", {0, 10}, "W1.SI", {0, 9}},
      {"market without view", {}, "FKLI.MD", {0}},
      {"market without view, second data right", {50}, "FKLI.MD", {0, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Grant(c.bits);
    // The rights are read when a code is attached, so the sheet is detached and attached again
    // after each change, even for the same code.
    sheet->detach_code();
    sheet->attach_code(c.code);
    EXPECT_EQ(sheet->pages(), c.pages);
    EXPECT_EQ(sheet->TabCaption(0), "Fact Sheet");
  }
  Grant({0, 10});
  sheet->detach_code();
  sheet->attach_code("D05.SI");
  EXPECT_EQ(Captions(*sheet),
            (std::vector<std::string>{"Fact Sheet", "Financials", "Insider Trades", "Ownership",
                                      "Buy-backs", "Events", "Dividend Analysis",
                                      "Consensus Estimates", "Annual Reports", "Price History"}));
}

TEST_F(FactsheetTest, PreferredPageNoneLoadsNothingUntilATabIsChosen) {
  CFactsheetFrame* sheet = MakeSheet();
  EXPECT_EQ(sheet->preferred_page(), CFactsheetFrame::kNoPage);
  sheet->attach_code("D05.SI");
  EXPECT_EQ(sheet->pages().size(), 10u);
  // Gives a load started by mistake the chance to reach the service before the checks.
  gui::Flush();
  EXPECT_EQ(sheet->View(), nullptr);
  EXPECT_EQ(sheet->PageLoads(), 0);
  EXPECT_EQ(service_->CountRequests("/home/redirect.html"), 0u);
  // The docked panel's user picks a tab: its page is loaded.
  sheet->SelectTab(3);
  ASSERT_TRUE(WaitForTitle(*sheet, "ownership D05.SI"));
  EXPECT_EQ(sheet->PageLoads(), 1);
}

TEST_F(FactsheetTest, PagesNameTypeAndCodeAndTabChangesLoadOnce) {
  CFactsheetFrame* sheet = MakeSheet();
  // The page must be set before the code, because attaching is what loads it.
  sheet->SetPage(0);
  sheet->attach_code("D05.SI");
  ASSERT_TRUE(WaitForTitle(*sheet, "factsheet D05.SI"));
  EXPECT_EQ(sheet->SelectedTab(), 0);
  EXPECT_EQ(sheet->PageLoads(), 1);
  EXPECT_EQ(sheet->View()->CurrentUrl(),
            service_->BaseUrl() + "/home/redirect.html?&type=factsheet&id=D05.SI&platform=orbisk");

  sheet->SelectTab(1);
  ASSERT_TRUE(WaitForTitle(*sheet, "financial D05.SI"));
  EXPECT_EQ(sheet->PageLoads(), 2);

  // A rebuild for another code selects its preferred page once.
  sheet->SetPage(9);
  sheet->attach_code("W1.SI");
  EXPECT_EQ(sheet->pages(), (std::vector<int>{0, 9}));
  // Page 9 is the second of the two tabs, so its position is 1.
  EXPECT_EQ(sheet->SelectedTab(), 1);
  ASSERT_TRUE(WaitForTitle(*sheet, "historical_price W1.SI"));
  // Exactly one more load than before: rebuilding the tabs fetched neither page 0 nor page 9 a
  // second time.
  EXPECT_EQ(sheet->PageLoads(), 3);

  std::vector<std::pair<int, std::string>> opened;
  // Replaces the default action, so no browser window opens and the arguments can be checked: page
  // 9 arrives as redirect type 7.
  sheet->SetOpenInBrowser([&](int type, const std::string& code) { opened.emplace_back(type, code); });
  EXPECT_TRUE(sheet->RunCommand(CFactsheetFrame::kOpenInBrowser));
  EXPECT_EQ(opened, (std::vector<std::pair<int, std::string>>{{7, "W1.SI"}}));

  // A zoom step is kept for the next pages, as the level itself: every web
  // page of the program reads the setting so.
  CAppearanceManagerImpl& appearance = CAppearanceManagerImpl::instance();
  // The setting is shared by the program, so it is kept here and put back at the end of the test.
  const double zoom = appearance.GetBrowserZoomFactor();
  const double before = sheet->View()->ZoomLevel();
  EXPECT_TRUE(sheet->RunCommand(CFactsheetFrame::kZoom));
  EXPECT_EQ(sheet->View()->ZoomLevel(), kit::WebView::NextZoomLevel(before));
  EXPECT_DOUBLE_EQ(appearance.GetBrowserZoomFactor(), sheet->View()->ZoomLevel());
  appearance.SetBrowserZoomFactor(zoom);
}

TEST_F(FactsheetTest, PageThatFailsSaysSoAndTheOtherTabsStayUsable) {
  failing_ = "financial";
  CFactsheetFrame* sheet = MakeSheet();
  sheet->SetPage(1);
  sheet->attach_code("D05.SI");
  // The title is not the "server error" that the service sent with its 500: the view shows an
  // error page of its own.
  ASSERT_TRUE(WaitForTitle(*sheet, "This page could not be loaded"));
  // The load's result comes after the page's title.
  EXPECT_TRUE(gui::RunUntil([&] { return sheet->View()->LastResult().status == 500; }, 20s));
  EXPECT_FALSE(sheet->View()->LastResult().ok);
  gui::SaveScreenshot(*frame_, "factsheet-load-error");
  // The same view is used again, so this also shows that a failed load does not block the next
  // one.
  sheet->SelectTab(0);
  EXPECT_TRUE(WaitForTitle(*sheet, "factsheet D05.SI"));
  EXPECT_TRUE(gui::RunUntil([&] { return sheet->View()->LastResult().ok; }, 20s));
}

TEST_F(FactsheetTest, SharedWindowHidesOnCloseAndRebuildsWhenReopened) {
  // Kept in the fixture's member, so TearDown destroys the window even if a check ends the test
  // early.
  shared_ = CFactsheetFrame::CreateSharedWindow(nullptr, wxRect(50, 100, 1000, 600));
  wxFrame* window = shared_->SharedWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetTitle(), "FactSheet Frame");
  shared_->SetPage(0);
  shared_->attach_code("D05.SI");
  ASSERT_TRUE(gui::ShowAndWait(*window));
  ASSERT_TRUE(WaitForTitle(*shared_, "factsheet D05.SI"));
  ASSERT_NE(shared_->SummaryView(), nullptr);
  EXPECT_EQ(shared_->SummaryView()->code(), "D05.SI");
  // After a single load there is no earlier page to go back to.
  EXPECT_FALSE(shared_->IsCommandEnabled(CFactsheetFrame::kBack));
  gui::SaveScreenshot(*window, "factsheet");

  // Close() without force can be vetoed, so this takes the branch that hides the window instead of
  // destroying it.
  window->Close();  // the user's close
  gui::Flush();
  EXPECT_FALSE(window->IsShown());
  EXPECT_TRUE(shared_->pages().empty());
  EXPECT_TRUE(shared_->code().empty());
  EXPECT_EQ(CFactsheetFrame::FindPage(0)->link_type, 1);

  shared_->SetPage(0);
  // Attaches the same code as before the close: all ten tabs return only because closing had
  // detached it.
  shared_->attach_code("D05.SI");
  EXPECT_EQ(shared_->pages().size(), 10u);
  EXPECT_EQ(shared_->SelectedTab(), 0);
}

}  // namespace
