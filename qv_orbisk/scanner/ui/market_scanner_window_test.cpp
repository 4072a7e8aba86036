// The web screener as a trader meets it, against the web-service and
// data-server stand-ins: criteria from the options sheet, Screen Now with the
// window responsive, rows whose prices move, CSV read back; a failing
// screen's one box; Cancel then Screen Now showing only the new screen's
// rows; the large-market question; the subscriptions gone after the close;
// the criteria back from the layout; the template dialogs' requests.
#include <gtest/gtest.h>
#include <algorithm>

#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/propgrid/propgrid.h>
#include <wx/textctrl.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "kit/memory_prop_exchange.h"
#include "kit/wx/command_bars.h"
#include "kit/wx/message_box.h"
#include "kit/wx/resource_bundle.h"
#include "peers/web_service/screener_endpoints.h"
#include "peers/web_service/web_service.h"
#include "qv_orbisk/listviews/listviews_live_fixture.h"
#include "qv_orbisk/scanner/screener_config.h"
#include "qv_orbisk/scanner/screener_service.h"
#include "qv_orbisk/scanner/ui/criteria_task_panel.h"
#include "qv_orbisk/scanner/ui/market_scanner_frame.h"
#include "qv_orbisk/scanner/ui/screen_template_dialogs.h"
#include "qv_orbisk/session/login_profile.h"
#include "qv_orbisk/session/user_privileges.h"
#include "qv_orbisk/widgets/ui/property_items.h"
#include "qv_orbisk/widgets/ui/report_exporter.h"
#include "testing/build_paths.h"
#include "testing/gui/gui_harness.h"
#include "testing/temp_folder.h"

namespace {

namespace gui = qv::testing::gui;
using namespace std::chrono_literals;

// The same field numbers the view subscribes to. SetUp makes kCode the key of domain 0, the domain
// the view's queries name.
constexpr int kCode = 30, kStatus = 33, kPrice = 41, kVolume = 81;

// The web service lives for the whole program: the screener's configuration
// is the process's, loaded once.
struct Service {
  // The order matters: the server needs the endpoints' handler when it is made, and its address
  // can be read only once it exists. With a poll every 20 ms and two polls before a result, a
  // screen takes some tens of milliseconds.
  Service() {
    endpoints.AddUser("alice", "s3cret");
    endpoints.SetPollsBeforeResult(2);
    peers::WebService::Options options;
    options.handler = endpoints.Handler();
    web = std::make_unique<peers::WebService>(options);
    WebServiceClient::Settings settings;
    settings.baseUrl = web->BaseUrl() + peers::ScreenerEndpoints::kBasePath;
    settings.pollInterval = 20ms;
    ScreenerService::instance().Configure(
        settings, [this](const std::string& caption, const std::string& text) {
          // The tests read the reports through Reports() under the same lock, so a report made on
          // another thread can't collide with a reader.
          std::lock_guard lock(mutex);
          reports.push_back(caption + ": " + text);
        });
  }
  std::vector<std::string> Reports() {
    std::lock_guard lock(mutex);
    return reports;
  }
  // The screens' request bodies, decoded.
  std::vector<std::string> ScreenXml() const {
    // Keeps the order in which the requests came, so the size tells how many screens were sent and
    // back() is the latest one.
    std::vector<std::string> xml;
    for (const auto& r : web->Requests())
      if (r.target.find("/screener/screen") != std::string::npos)
        for (const auto& [k, v] : peers::DecodeForm(r.body))
          if (k == "xml") xml.push_back(v);
    return xml;
  }
  // Matches a part of the target, not the whole: a count for "/screener/templates" takes in
  // "/screener/templates/reorder" as well. The counts run from the program's start, so tests
  // compare a value before with one after.
  std::size_t Count(const std::string& method, const std::string& path) const {
    std::size_t n = 0;
    for (const auto& r : web->Requests())
      if (r.method == method && r.target.find(path) != std::string::npos) ++n;
    return n;
  }
  // Declared before web, so the server is destroyed first, while the endpoints its handler came
  // from still stand.
  peers::ScreenerEndpoints endpoints;
  std::unique_ptr<peers::WebService> web;
  std::mutex mutex;
  std::vector<std::string> reports;
};

// Made at the first call, not at program start. MarketScannerLoadTest doesn't call it and can
// therefore configure the screener service itself.
Service& service() {
  static Service s;
  return s;
}

// A.SI has a record on the data server and ZZ9.SI has none, so one answer gives both a live row
// and a row that never gets a quote. Only the first row carries groupStockStatus, an attribute no
// test here screens for.
const char* kTwoRows =
    R"([{"counter":"A.SI","attributes":{"faPE":{"value_f":"7.5"},"groupStockStatus":{"value_f":"S"}}},)"
    R"({"counter":"ZZ9.SI","attributes":{"faPE":{"value_f":"9.1"}}}])";

class MarketScannerWindowTest : public ::testing::Test {
 protected:
  // The resource bundle, the data server and the login have to stand before Open() makes the
  // window, since the window loads its configuration from the web service as soon as it is there.
  void SetUp() override {
    kit::ResourceBundle::SetCurrent(
        kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
    live_ = std::make_unique<qv2::testing::LiveStandIn>();
    ASSERT_TRUE(live_->connected);
    LoginProfile::instance().user_id = "alice";
    LoginProfile::instance().password_digest = LoginProfile::MakePasswordDigest("s3cret");
    auto& server = *live_->server;
    server.define_domain(0, kCode);
    server.upsert_record(0, {{kCode, std::string("A.SI")},
                             {kPrice, 1.25},
                             {kVolume, 25000LL},
                             {kStatus, std::string("NULL")}});
    // Set again for each test: the service outlives them, and a test may have left another answer
    // behind or a number of polls that no screen gets through.
    service().endpoints.SetScreenResult(kTwoRows);
    service().endpoints.SetPollsBeforeResult(2);
    top_ = new wxFrame(nullptr, wxID_ANY, "Screener", wxPoint(20, 20), wxSize(980, 560));
    Open();
  }
  void TearDown() override {
    // A test that closes its window itself sets top_ to null. Destroy only schedules the deletion
    // of a frame; Flush lets it happen while the data server is still there for the view to
    // unsubscribe from.
    if (top_) top_->Destroy();
    gui::Flush();
    live_.reset();
    kit::ResourceBundle::SetCurrent(nullptr);
  }
  // Tests that open the screener a second time put a new frame in top_ first. The screener window
  // is its child and goes with it, so frame_ isn't deleted anywhere.
  void Open() {
    frame_ = new CMarketScannerFrame;
    ASSERT_TRUE(frame_->Create(top_, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0));
    ASSERT_TRUE(gui::ShowAndWait(*top_));
    // Criteria() and CriteriaPage() are null until the configuration has come, and the helpers
    // below dereference both without asking.
    ASSERT_TRUE(gui::RunUntil([&] { return frame_->IsLoaded(); }));
  }
  CCriteriaTaskPanel& Panel() { return frame_->CriteriaPage()->Panel(); }
  CriteriaPanelModel& Criteria() { return *frame_->Criteria(); }
  // Ticks the keys on the options sheet "Add Criteria" opens, then OK.
  void AddThroughSheet(const std::vector<std::string>& keys, int end = wxID_OK) {
    // The first function opens the dialog and stays inside it until it ends. The second runs
    // meanwhile, within the dialog's own event loop, and has to end the dialog or the first never
    // returns.
    gui::RunModal(
        [&] {
          Panel().AddCriteria();
          return 0;
        },
        [&] {
          auto* sheet = gui::WaitForModal<CCriteriaOptionsSheet>();
          ASSERT_NE(sheet, nullptr);
          for (const auto& key : keys) sheet->Click(key);
          sheet->EndModal(end);
        });
  }
  // "Less than" 10 in the PE member of the group, as the user enters it.
  void FillPe(int group) {
    // Fills member 0 of the group, with groups counted from 0. The ASSERTs leave only this helper,
    // not the test that called it.
    CCriteriaProperties* grid = Panel().Grid(group);
    ASSERT_NE(grid, nullptr);
    auto member = Criteria().Groups()[static_cast<std::size_t>(group)].members[0];
    wxPGProperty* range = grid->RowOf(*member, CriterionRow::kRange);
    ASSERT_NE(range, nullptr);
    // The choice is found by its label, but the property takes the choice's value, which need not
    // equal its index; hence the GetValue below.
    const int less = range->GetChoices().Index("Less than");
    ASSERT_GE(less, 0);
    grid->Grid().ChangePropertyValue(
        range, wxVariant(static_cast<long>(range->GetChoices().GetValue(less))));
    grid->Grid().ChangePropertyValue(grid->RowOf(*member, CriterionRow::kValue), wxVariant("10"));
    // Not each criterion has a years row. Where there is one, its first choice is taken so that
    // the criterion isn't left incomplete.
    if (wxPGProperty* years = grid->RowOf(*member, CriterionRow::kYears))
      grid->Grid().ChangePropertyValue(
          years, wxVariant(static_cast<long>(years->GetChoices().GetValue(0))));
    // The member's XML is written some time after the edit. A screen started before that would
    // find the item blank and stop with a box.
    ASSERT_TRUE(gui::RunUntil([&] { return !member->xml.empty(); }));
  }
  // The row count alone isn't enough: the model may have its rows while the grid still has changes
  // queued. As OnScreenNow sets processing before it returns, a wait begun right after it can't be
  // satisfied by the rows of the screen before.
  bool Rows(std::size_t n) {
    return gui::RunUntil([&] {
      return !frame_->IsProcessing() && frame_->View().Model().row_count() == n &&
             frame_->View().GetQueuedChangeCount() == 0;
    });
  }
  // A screen of one filled PE criterion, run until its two rows show.
  bool ScreenOnePe() {
    // FillPe(0) reaches the criterion just added only because the list was empty, so this helper
    // is for a window without criteria.
    AddThroughSheet({"faPE"});
    FillPe(0);
    frame_->OnScreenNow();
    return Rows(2);
  }
  kit::CommandBars& Bars() { return *frame_->GetCommandBars(); }

  std::unique_ptr<qv2::testing::LiveStandIn> live_;
  // Null once a test has closed the window itself, which TearDown checks.
  wxFrame* top_ = nullptr;
  CMarketScannerFrame* frame_ = nullptr;
};

// Walks one window through its whole life: two screens that are refused, one that runs, a live
// quote, the export and the close. Each step builds on the state the one before it left.
TEST_F(MarketScannerWindowTest, ScreenNowShowsLiveRowsAndTheCsvReadsBack) {
  // Answers each message box with OK and records it. The record grows through the test, so the
  // second box is Shown()[1].
  kit::ScopedMessageBoxCapture boxes(wxID_OK);
  EXPECT_FALSE(Bars().IsButtonEnabled(CMarketScannerFrame::kExport));
  EXPECT_FALSE(Bars().IsButtonEnabled(CMarketScannerFrame::kCancel));
  EXPECT_TRUE(Bars().IsButtonEnabled(CMarketScannerFrame::kScreenNow));

  // Nothing yet: the panel's one box, no request.
  frame_->OnScreenNow();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, CriteriaPanelModel::kNoCriterion);

  // Two criteria ticked on the sheet; the second left blank stops the screen.
  AddThroughSheet({"faPE", "taMaCross"});
  // Each ticked key becomes a group of its own, so two keys make two groups.
  ASSERT_EQ(Criteria().GroupCount(), 2);
  FillPe(0);
  frame_->OnScreenNow();
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[1].text, CriteriaPanelModel::kBlankItem);
  // Neither of the refused screens may count as started: the check of the criteria comes before
  // the request.
  EXPECT_EQ(frame_->ScreensStarted(), 0);
  Panel().DeleteCriteria(1);
  ASSERT_EQ(Criteria().GroupCount(), 1);

  frame_->OnScreenNow();
  // Asserted before any event is handled. The result is taken up on this same thread, so the
  // screen can't finish between the call and these checks, however quick the service is.
  EXPECT_TRUE(frame_->IsProcessing());
  EXPECT_EQ(Bars().GetButtonText(CMarketScannerFrame::kScreenNow), "Processing ...");
  EXPECT_TRUE(Bars().IsButtonEnabled(CMarketScannerFrame::kCancel));
  EXPECT_FALSE(Bars().IsButtonEnabled(CMarketScannerFrame::kScreenNow));
  ASSERT_TRUE(Rows(2));
  EXPECT_EQ(Bars().GetButtonText(CMarketScannerFrame::kScreenNow), "Screen Now");
  EXPECT_TRUE(Bars().IsButtonEnabled(CMarketScannerFrame::kExport));
  const auto xml = service().ScreenXml();
  // Three presses of Screen Now, one request: the first two ended in a box.
  ASSERT_EQ(xml.size(), 1u);
  EXPECT_EQ(xml[0].rfind("<AND>", 0), 0u) << xml[0];
  EXPECT_NE(xml[0].find("<Field>faPE</Field>"), std::string::npos) << xml[0];
  // This field wasn't ticked on the sheet; the market goes into the request next to the chosen
  // criteria.
  EXPECT_NE(xml[0].find("<Field>generalMarket</Field>"), std::string::npos) << xml[0];

  // The rows: the store's code without its name shows the code's first part.
  const auto& rows = frame_->View().Results().Rows();
  EXPECT_EQ(rows[1].name, "ZZ9");
  EXPECT_EQ(frame_->View().Results().Columns()[0].title, "PE Ratio");
  // One criterion gives one attribute column, although the first row of the answer carries a
  // second attribute.
  EXPECT_FALSE(frame_->View().Results().Columns()[1].shown);
  // A subscription is kept for each row, also for ZZ9.SI, of which the data server has no record.
  EXPECT_EQ(frame_->View().SubscriptionCount(), 2u);
  // Live: the first quote, then a trade.
  ASSERT_TRUE(gui::RunUntil([&] { return rows[0].price == 1.25; }));
  EXPECT_EQ(rows[0].status, "");  // "NULL" is no remark
  // Replaces the record the subscription watches. The wait below asks for price and status
  // together, so both have to arrive.
  live_->server->upsert_record(0, {{kCode, std::string("A.SI")},
                                   {kPrice, 1.3},
                                   {kVolume, 26000LL},
                                   {kStatus, std::string("XD")}});
  ASSERT_TRUE(gui::RunUntil([&] { return rows[0].price == 1.3 && rows[0].status == "XD"; }));

  // Export: the shown columns read back.
  qv::testing::ScopedTempHome folder;
  const auto file = folder.Home() / "screen.csv";
  widget::CReportCtrlExporter exporter(frame_->View());
  // Takes the place of the file dialog, which would otherwise wait for a user. It also checks that
  // the title is offered as the file's name.
  exporter.SetFileChooser([&](const std::string& name) {
    EXPECT_EQ(name, CMarketScannerFrame::kTitle);
    return std::optional<std::string>(file.string());
  });
  ASSERT_TRUE(exporter.ExportCsv(CMarketScannerFrame::kTitle, false));
  std::ifstream in(file);
  std::stringstream csv;
  csv << in.rdbuf();
  // The hidden Code column is missing from the file, and the cells read as the grid shows them:
  // 1.3 as "1.300", 26000 as "26,000". The second row never had a quote, so its price and volume
  // are "-".
  EXPECT_EQ(csv.str(),
            "\"No.\",\"Name\",\"Rem\",\"Last Done\",\"Vol\",\"PE Ratio\"\r\n"
            "\"1\",\"A\",\"XD\",\"1.300\",\"26,000\",\"7.5\"\r\n"
            "\"2\",\"ZZ9\",\"\",\"-\",\"-\",\"9.1\"\r\n");
  gui::SaveScreenshot(*top_, "screener_window");

  // Closed: the stand-in holds none of the rows' subscriptions.
  ASSERT_EQ(live_->server->subscription_count(0), 2u);
  top_->Destroy();
  // Keeps TearDown from destroying the frame a second time.
  top_ = nullptr;
  gui::Flush();
  // The server learns of the end of the subscriptions only after the window is gone, so the count
  // is waited for, not read once.
  EXPECT_TRUE(gui::RunUntil([&] { return live_->server->subscription_count(0) == 0; }));
}

// A day's volume of hundreds of millions shows whole in the Vol column.
TEST_F(MarketScannerWindowTest, TheVolColumnHoldsAVolumeOfHundredsOfMillions) {
  // The view sizes the column from "999,999,999"; here a real volume of as many digits has to fit.
  kit::ScopedMessageBoxCapture boxes(wxID_OK);
  ASSERT_TRUE(ScreenOnePe());
  const auto& rows = frame_->View().Results().Rows();
  live_->server->upsert_record(0, {{kCode, std::string("A.SI")},
                                   {kPrice, 1.3},
                                   {kVolume, 123456789LL},
                                   {kStatus, std::string("NULL")}});
  ASSERT_TRUE(gui::RunUntil([&] { return rows[0].volume == 123456789; }));
  kit::ReportControl* grid = frame_->View().GetControl();
  ASSERT_TRUE(grid);
  const wxFont font = grid->GetGridFont();
  int width = 0, height = 0;
  grid->GetTextExtent("123,456,789", &width, &height, nullptr, nullptr, &font);
  // Compared in screen pixels: the text as measured plus the 8 DIPs that the view adds to its own
  // sample text.
  EXPECT_GE(grid->GetColumnScreenWidth(ScreenerResults::kVol), width + grid->FromDIP(8));
}

TEST_F(MarketScannerWindowTest, AFailingScreenShowsOneErrorAndKeepsTheCriteria) {
  kit::ScopedMessageBoxCapture boxes(wxID_OK);
  AddThroughSheet({"faPE"});
  FillPe(0);
  // One request for a screen fails with status 500; the ones after it are answered as usual.
  service().endpoints.FailNext("/screener/screen", 500, 1);
  frame_->OnScreenNow();
  // Rows() would be the wrong wait in a test that expects an error, so it waits for the end of
  // processing and checks the empty list itself.
  ASSERT_TRUE(gui::RunUntil([&] { return !frame_->IsProcessing(); }));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].caption, "Error");
  EXPECT_EQ(frame_->View().Model().row_count(), 0u);
  EXPECT_FALSE(Bars().IsButtonEnabled(CMarketScannerFrame::kExport));
  EXPECT_FALSE(Bars().IsButtonEnabled(CMarketScannerFrame::kPrint));
  EXPECT_EQ(Criteria().GroupCount(), 1);
  // The criterion is not just still listed but still filled, so the user can press Screen Now
  // again without entering it anew.
  EXPECT_FALSE(Criteria().Groups()[0].members[0]->xml.empty());
}

TEST_F(MarketScannerWindowTest, CancelThenScreenNowShowsOnlyTheNewRows) {
  kit::ScopedMessageBoxCapture boxes(wxID_OK);
  AddThroughSheet({"faPE"});
  FillPe(0);
  // 1 << 30 polls at 20 ms each come to some 248 days, so this screen can't end by itself during
  // the test.
  service().endpoints.SetPollsBeforeResult(1 << 30);
  // The service and its count live for the whole program: this test's
  // screen is the one after those of the tests before.
  const int before = service().endpoints.ScreenCount();
  frame_->OnScreenNow();
  // Waits until the service has the screen. Cancelling earlier would test a request that had
  // perhaps not been sent.
  ASSERT_TRUE(gui::RunUntil([&] { return service().endpoints.ScreenCount() > before; }));
  const int screens = service().endpoints.ScreenCount();
  frame_->OnCancelScreen();
  // Cancel puts the commands back before it returns; no event has been handled since the call.
  EXPECT_FALSE(frame_->IsProcessing());
  EXPECT_TRUE(Bars().IsButtonEnabled(CMarketScannerFrame::kScreenNow));
  service().endpoints.SetPollsBeforeResult(1);
  // An answer of one row with another code, so a row from the cancelled screen would show up in
  // the count or in the code.
  service().endpoints.SetScreenResult(R"([{"counter":"B.SI","attributes":{}}])");
  frame_->OnScreenNow();
  ASSERT_TRUE(Rows(1));
  EXPECT_EQ(frame_->View().Results().Rows()[0].code, "B.SI");
  // Exactly one more screen reached the service: the cancelled one wasn't sent again.
  EXPECT_EQ(service().endpoints.ScreenCount(), screens + 1);
  // A cancelled screen is no failure and brings up no error box.
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(MarketScannerWindowTest, ClosingMidScreenReturnsAtOnceAndLeavesNoSubscription) {
  kit::ScopedMessageBoxCapture boxes(wxID_OK);
  ASSERT_TRUE(ScreenOnePe());
  // The rows can show before the server has both subscriptions, so the test waits for them before
  // it expects them to end.
  ASSERT_TRUE(gui::RunUntil([&] { return live_->server->subscription_count(0) == 2; }));
  service().endpoints.SetPollsBeforeResult(1 << 30);
  const int before = service().endpoints.ScreenCount();
  frame_->OnScreenNow();  // resets the rows: their subscriptions end
  ASSERT_TRUE(gui::RunUntil([&] { return live_->server->subscription_count(0) == 0; }));
  ASSERT_TRUE(gui::RunUntil([&] { return service().endpoints.ScreenCount() > before; }));
  // The screen under way would go on polling for months, so a close that waited for it would hang
  // here. The limit of 1500 ms leaves room for the worker to be stopped and joined.
  const auto closing = std::chrono::steady_clock::now();
  top_->Destroy();
  top_ = nullptr;
  gui::Flush();
  EXPECT_LT(std::chrono::steady_clock::now() - closing, 1500ms);
}

TEST_F(MarketScannerWindowTest, TheCriteriaAndMarketComeBackFromTheLayout) {
  AddThroughSheet({"faPE"});
  FillPe(0);
  // Switches the group off so that the layout carries something other than the state a freshly
  // added group has.
  Criteria().SetGroupEnabled(0, false);
  auto node = std::make_shared<kit::PropNode>();
  {
    // The second argument gives the direction: false writes the window's state into the node, true
    // further down reads it back. Both exchanges use the same node.
    kit::MemoryPropExchange stored(node, false);
    frame_->DoPropExchange(stored, 0);
  }
  top_->Destroy();
  gui::Flush();
  top_ = new wxFrame(nullptr, wxID_ANY, "Screener", wxPoint(20, 20), wxSize(980, 560));
  Open();
  kit::MemoryPropExchange load(node, true);
  // The load comes after Open() has seen the configuration arrive, so the criteria can be checked
  // straight away.
  frame_->DoPropExchange(load, 0);
  ASSERT_EQ(Criteria().GroupCount(), 1);
  EXPECT_EQ(Criteria().Groups()[0].members[0]->key, "faPE");
  EXPECT_FALSE(Criteria().Groups()[0].enabled);
  // The layout brings back the group and its key at once; the XML follows when the grid has read
  // the values, so it is waited for.
  ASSERT_TRUE(gui::RunUntil([&] { return !Criteria().Groups()[0].members[0]->xml.empty(); }));
}

TEST_F(MarketScannerWindowTest, TheOptionsSheetKeepsTheTickingOrderAndCancelChoosesNothing) {
  // A click on a ticked key unticks it. The list goes: taMaCross; taMaCross, faPE; faPE; faPE,
  // taMaCross. The last tick puts the key at the end, not back in its old place.
  AddThroughSheet({"taMaCross", "faPE", "taMaCross", "taMaCross"});
  EXPECT_EQ(CriteriaOptions::instance().GetChosen(),
            (std::vector<std::string>{"faPE", "taMaCross"}));
  ASSERT_EQ(Criteria().GroupCount(), 2);
  EXPECT_EQ(Criteria().Groups()[0].members[0]->key, "faPE");
  // Ending with Cancel empties the list of chosen keys, although faPE was ticked, and the two
  // groups already in the panel stay.
  AddThroughSheet({"faPE"}, wxID_CANCEL);
  EXPECT_TRUE(CriteriaOptions::instance().GetChosen().empty());
  EXPECT_EQ(Criteria().GroupCount(), 2);
  // The sheet as the user sees it.
  gui::RunModal(
      [&] {
        CCriteriaOptionsSheet sheet(frame_, ScreenerService::instance().Config(), 0);
        return sheet.ShowModal();
      },
      [&] {
        auto* sheet = gui::WaitForModal<CCriteriaOptionsSheet>();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->PageCount(), 4u);
        EXPECT_EQ(sheet->PageTitle(1), "Technical");
        sheet->Click("faPE");
        gui::Flush();
        gui::SaveScreenshot(*sheet, "screener_sheet");
        sheet->EndModal(wxID_CANCEL);
      });
}

TEST_F(MarketScannerWindowTest, TheTemplateMenuAppliesAListsTemplateAndAnEntryPastItEmpties) {
  wxMenu menu;
  frame_->FillTemplateMenu(menu);
  ASSERT_NE(menu.FindItem(CMarketScannerFrame::kSaveAs), nullptr);
  ASSERT_NE(menu.FindItem(CMarketScannerFrame::kOrganize), nullptr);
  // The menu item's id, not the template's own: 41001 - 20000 = 21001.
  constexpr int kItem =
      CMarketScannerFrame::kFirstPredefined - CMarketScannerFrame::kTemplateItemOffset;
  wxMenuItem* value = menu.FindItem(kItem);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->GetItemLabelText(), "Value stocks");
  // Sent to the frame as the menu would send it, so the way from the item's id back to the
  // template is tested too.
  wxCommandEvent chosen(wxEVT_MENU, kItem);
  frame_->ProcessWindowEvent(chosen);
  ASSERT_EQ(Criteria().GroupCount(), 1);
  const auto member = Criteria().Groups()[0].members[0];
  EXPECT_EQ(member->key, "faPE");
  // The grid reads the template's values back into the member's XML.
  ASSERT_TRUE(gui::RunUntil([&] { return !member->xml.empty(); }));
  EXPECT_NE(member->xml.find("<LTEQ>"), std::string::npos) << member->xml;
  // Item 21006 lies in the range of the template entries but past the end of the list. It clears
  // the criteria and doesn't leave the last template standing.
  wxCommandEvent past(wxEVT_MENU, kItem + 5);
  frame_->ProcessWindowEvent(past);
  EXPECT_EQ(Criteria().GroupCount(), 0);
}

// Screen Now on a market whose whole screen takes minutes asks first: OK
// screens the limited list, Cancel the whole market.
TEST_F(MarketScannerWindowTest, LargeMarketsAskWhetherToLimitTheScreen) {
  EXPECT_TRUE(CMarketScannerFrame::IsLargeMarket(2));
  EXPECT_FALSE(CMarketScannerFrame::IsLargeMarket(0));
  // A user with every market's data: the window opened again offers them.
  const std::string saved = UserPrivileges::instance().GetDataPrivileges();
  // Set before the new window is made, because the markets on offer are settled while it opens. A
  // window already open would keep its shorter list.
  UserPrivileges::instance().SetPrivileges("", std::string(128, '1'), "");
  top_->Destroy();
  gui::Flush();
  top_ = new wxFrame(nullptr, wxID_ANY, "Screener", wxPoint(20, 20), wxSize(980, 560));
  Open();
  // Put back at once, so later tests see the user's own privileges; the open window keeps the
  // markets it has.
  UserPrivileges::instance().SetPrivileges("", saved, "");
  const std::vector<int>& markets = frame_->Markets();
  const auto large =
      std::find_if(markets.begin(), markets.end(), &CMarketScannerFrame::IsLargeMarket);
  ASSERT_NE(large, markets.end()) << "the user is offered a large market";
  // SelectMarket takes the place in the list, not the market's number, hence the distance from the
  // beginning.
  frame_->SelectMarket(static_cast<int>(large - markets.begin()));
  AddThroughSheet({"faPE"});
  FillPe(0);
  // The same window and criterion are screened twice, so the two requests differ only by the
  // answer to the question.
  for (const int answer : {wxID_OK, wxID_CANCEL}) {
    const std::size_t before = service().ScreenXml().size();
    gui::RunModal(
        [&] {
          // Doesn't return until the question is answered, so it runs as the modal half and the
          // answer is given from the other function.
          frame_->OnScreenNow();
          return 0;
        },
        [&] {
          auto* dialog = gui::WaitForModal<CLimitedScannerDlg>();
          ASSERT_NE(dialog, nullptr);
          if (answer == wxID_OK) gui::SaveScreenshot(*dialog, "screener_limited");
          dialog->EndModal(answer);
        });
    ASSERT_TRUE(Rows(2));
    const auto xml = service().ScreenXml();
    ASSERT_EQ(xml.size(), before + 1);
    // Compares two truths, so both answers are covered by one line: the word has to be in the
    // request after Cancel and must be absent after OK.
    EXPECT_EQ(xml.back().find("unlimitedStockList") != std::string::npos, answer == wxID_CANCEL)
        << xml.back();
  }
}

// The web service down when the screener first opens: the criteria pane
// says so and offers "Try Again", the commands stay off. Opened again once
// the service is back, the screener shows the criteria groups; "Try Again"
// in the window left open loads it too.
TEST(MarketScannerLoadTest, AScreenerOpenedWhileTheServiceIsDownShowsTheGroupsAtTheNextOpening) {
  // The configuration is loaded once for the process and can't be unloaded, so the test has a
  // meaning only where no test before it has loaded one.
  if (ScreenerService::instance().Ready())
    GTEST_SKIP() << "the process's screener configuration was loaded by an earlier test";
  kit::ResourceBundle::SetCurrent(
      kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
  auto live = std::make_unique<qv2::testing::LiveStandIn>();
  ASSERT_TRUE(live->connected);
  LoginProfile::instance().user_id = "alice";
  LoginProfile::instance().password_digest = LoginProfile::MakePasswordDigest("s3cret");
  peers::ScreenerStandIn web;
  web.endpoints.AddUser("alice", "s3cret");
  WebServiceClient::Settings settings;
  settings.baseUrl = web.ServiceUrl();
  // Stopped only after its address was read: the settings point to a place where nothing answers
  // until Start() below.
  web.Stop();
  std::mutex mutex;
  std::vector<std::string> reports;
  ScreenerService::instance().Configure(settings,
                                        [&](const std::string& caption, const std::string&) {
                                          std::lock_guard lock(mutex);
                                          reports.push_back(caption);
                                        });

  std::vector<wxFrame*> tops;
  // Uses EXPECT and not ASSERT, since ASSERT returns without a value and this function has to
  // return the frame. The x position keeps the two windows apart on the screen.
  const auto open = [&tops](int x) {
    auto* top = new wxFrame(nullptr, wxID_ANY, "Screener", wxPoint(x, 20), wxSize(760, 460));
    tops.push_back(top);
    auto* frame = new CMarketScannerFrame;
    EXPECT_TRUE(frame->Create(top, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0));
    EXPECT_TRUE(gui::ShowAndWait(*top));
    return frame;
  };
  CMarketScannerFrame* first = open(20);
  // The failure is waited for as the window's own state; it comes some time after the window is
  // shown.
  ASSERT_TRUE(gui::RunUntil([&] { return first->LoadFailed(); }));
  gui::Flush();
  gui::SaveScreenshot(*tops[0], "screener_not_loaded");
  EXPECT_FALSE(first->IsLoaded());
  // The text as the pane shows it, wrapped at the pane's width.
  const auto words = [](const std::string& text) {
    std::istringstream in(text);
    return std::vector<std::string>(std::istream_iterator<std::string>(in), {});
  };
  EXPECT_EQ(words(first->WaitingText()->GetLabel().ToStdString()),
            words(CMarketScannerFrame::kLoadFailed));
  EXPECT_TRUE(first->TryAgainButton()->IsShownOnScreen());
  for (int id : {CMarketScannerFrame::kScreenNow, CMarketScannerFrame::kNewScreen,
                 CMarketScannerFrame::kTemplate})
    EXPECT_FALSE(first->GetCommandBars()->IsButtonEnabled(id)) << id;
  {
    std::lock_guard lock(mutex);
    // The token login and the four requests failed together: one box.
    EXPECT_EQ(reports, (std::vector<std::string>{"Error in token login"}));
  }

  // The service being back changes nothing by itself. It takes the opening of a second window to
  // ask for the configuration again.
  web.Start();
  CMarketScannerFrame* second = open(60);
  ASSERT_TRUE(gui::RunUntil([&] { return second->IsLoaded(); }));
  ASSERT_NE(second->CriteriaPage(), nullptr);
  EXPECT_EQ(ScreenerService::instance().Config().GetFaGroups().size(), 1u);
  gui::RunModal(
      [&] {
        second->CriteriaPage()->Panel().AddCriteria();
        return 0;
      },
      [&] {
        auto* sheet = gui::WaitForModal<CCriteriaOptionsSheet>();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->PageCount(), 4u);
        EXPECT_EQ(sheet->PageTitle(1), "Technical");
        sheet->EndModal(wxID_CANCEL);
      });
  EXPECT_TRUE(first->LoadFailed()) << "the first window waits for its user";

  // Presses the real button and doesn't call the loading function, so the button's wiring is
  // tested as well.
  ASSERT_TRUE(gui::PressButton(*first, first->TryAgainButton()->GetId()));
  ASSERT_TRUE(gui::RunUntil([&] { return first->IsLoaded(); }));
  EXPECT_FALSE(first->LoadFailed());
  EXPECT_TRUE(first->GetCommandBars()->IsButtonEnabled(CMarketScannerFrame::kScreenNow));
  EXPECT_EQ(web.endpoints.LoginCount(), 1);  // the open window took the configuration standing

  for (wxFrame* top : tops) top->Destroy();
  // Both windows have to be gone before the data server is taken down, as in TearDown.
  gui::Flush();
  live.reset();
  kit::ResourceBundle::SetCurrent(nullptr);
}

// The template dialogs against the stand-in's template store.
class ScreenTemplateDialogsTest : public MarketScannerWindowTest {
 protected:
  // Empties the store through the same client the dialogs use, then adds the names in the given
  // order. The reload at the end is needed because the dialogs work from the configuration's list,
  // which wouldn't know of the change. An empty list leaves no templates.
  void Seed(const std::vector<std::string>& names) {
    for (const auto& t : service().endpoints.Templates())
      ScreenerService::instance().Client().DeleteTemplate(std::to_string(t.id));
    for (const auto& name : names) ScreenerService::instance().Client().CreateTemplate(name, "[]");
    ScreenerService::instance().Config().LoadUserTemplates(ScreenerService::instance().Client());
  }
  // The names in the order the store holds them, which is how the tests see whether a reorder
  // arrived.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& t : service().endpoints.Templates()) names.push_back(t.name);
    return names;
  }
  std::size_t Requests(const std::string& method, const std::string& path) const {
    return service().Count(method, path);
  }
};

TEST_F(ScreenTemplateDialogsTest, SaveAsAsksBeforeOverwritingANameOfAnyCase) {
  Seed({"Growth & Value"});
  ScreenerConfig& config = ScreenerService::instance().Config();
  auto& client = ScreenerService::instance().Client();
  {
    // Answers the overwrite question with No. The boxes before it have just one way out, so the
    // answer makes no difference to them.
    kit::ScopedMessageBoxCapture boxes(wxID_NO);
    CSaveTmplDlg dialog(frame_, client, config, "[]");
    dialog.OnSave();  // empty name
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, CSaveTmplDlg::kEmptyName);
    dialog.OnOverwrite();  // nothing chosen
    EXPECT_EQ(boxes.Shown().back().text, CSaveTmplDlg::kNoneSelected);
    // Same name but for the letters' case: the question; No sends nothing.
    dialog.NameEdit()->SetValue("GROWTH & VALUE");
    // Taken after the seeding, whose own creations count as posts too.
    const std::size_t posts = Requests("POST", "/screener/templates");
    dialog.OnSave();
    EXPECT_EQ(boxes.Shown().back().text, CSaveTmplDlg::kExists);
    EXPECT_EQ(Requests("POST", "/screener/templates"), posts);
    // After a No the typed name stays in the field, for the user to change it.
    EXPECT_EQ(dialog.NameEdit()->GetValue(), "GROWTH & VALUE");
  }
  {
    // A prefix of a name is a new template; the "&" travels encoded.
    CSaveTmplDlg dialog(frame_, client, config, R"([[{"key":"faPE"}]])");
    dialog.NameEdit()->SetValue("Growth");
    dialog.OnSave();
    // No box is expected here: only a whole name counts as taken, so "Growth" is stored next to
    // "Growth & Value".
    EXPECT_EQ(Names(), (std::vector<std::string>{"Growth & Value", "Growth"}));
    EXPECT_EQ(config.GetUserTemplates().size(), 2u);
  }
  {
    kit::ScopedMessageBoxCapture boxes(wxID_YES);
    CSaveTmplDlg dialog(frame_, client, config, R"([[{"key":"taMaCross"}]])");
    dialog.NameEdit()->SetValue("growth & value");
    // Yes to the question replaces the criteria of the template already there, the first in the
    // store, and adds no third one.
    dialog.OnSave();
    const auto stored = service().endpoints.Templates();
    EXPECT_EQ(stored[0].name, "Growth & Value");  // keeps its name
    EXPECT_NE(stored[0].criteria.find("taMaCross"), std::string::npos);
  }
}

TEST_F(ScreenTemplateDialogsTest, OrganizeSendsRenamesDeletesAndOneReorderOnOk) {
  ScreenerConfig& config = ScreenerService::instance().Config();
  auto& client = ScreenerService::instance().Client();
  {
    Seed({});
    const std::size_t reorders = Requests("POST", "/screener/templates/reorder");
    // The "?" limits the count to requests for the list, which carry a query string.
    const std::size_t loads = Requests("GET", "/screener/templates?");
    CScreenTmplDlg dialog(frame_, client, config);
    dialog.OnOk();
    // With no templates there is no order to send, yet OK still fetches the list once.
    EXPECT_EQ(Requests("POST", "/screener/templates/reorder"), reorders);
    EXPECT_EQ(Requests("GET", "/screener/templates?"), loads + 1);
  }
  {
    Seed({"A", "B", "C"});
    CScreenTmplDlg dialog(frame_, client, config);
    // Commands work on the focused row, so the focus is set before each of them.
    dialog.Focus(0);
    dialog.RunCommand(CScreenTmplDlg::kMoveToTop);  // the first row to the top: nothing
    dialog.Focus(2);
    dialog.RunCommand(CScreenTmplDlg::kMoveToBottom);  // the last to the bottom: nothing
    dialog.Rename(0, "A2");
    dialog.Focus(0);
    // A2, B, C with the first row moved down gives B, A2, C. The rename came first, so it has to
    // travel with its row.
    dialog.RunCommand(CScreenTmplDlg::kMoveDown);
    const auto rows = dialog.Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].second, "A2");
    const std::size_t updates = Requests("POST", "/screener/templates/1");
    dialog.OnOk();
    // Read from the store and not from the dialog: both the rename and the new order have reached
    // the service.
    EXPECT_EQ(Names(), (std::vector<std::string>{"B", "A2", "C"}));
    (void)updates;
  }
  {
    const std::size_t reorders = Requests("POST", "/screener/templates/reorder");
    const std::size_t deletes = Requests("DELETE", "/screener/templates/");
    CScreenTmplDlg dialog(frame_, client, config);
    // Works on the three templates the block above left in the store.
    dialog.Select({0, 1, 2});
    dialog.RunCommand(CScreenTmplDlg::kDelete);
    EXPECT_TRUE(dialog.Rows().empty());
    dialog.OnOk();
    EXPECT_TRUE(Names().empty());
    // One request for each deleted template, and no reorder, since no row is left to put in order.
    EXPECT_EQ(Requests("DELETE", "/screener/templates/"), deletes + 3);
    EXPECT_EQ(Requests("POST", "/screener/templates/reorder"), reorders);
  }
}

}  // namespace
