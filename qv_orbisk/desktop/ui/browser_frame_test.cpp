/*
 * Drives real browser frames against a local HTTPS portal and checks both what the view shows and
 * what the server received. The fixture makes a certificate, starts the service, points the
 * settings at it and logs a user in; TearDown puts the shared singletons back. Tests open a frame
 * with OpenFrame, navigate or click by element id, and wait on page titles or load counts, since
 * pages load asynchronously. Posts then reads the service's request record to count logins and
 * compare forms.
 */
#include "qv_orbisk/desktop/ui/browser_frame.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "kit/wx/command_bars.h"
#include "kit/wx/message_box.h"
#include "kit/wx/resource_bundle.h"
#include "kit/wx/web_view.h"
#include "peers/web_service/portal_endpoints.h"
#include "peers/web_service/web_service.h"
#include "qv_orbisk/desktop/ui/ie_browser.h"
#include "qv_orbisk/session/appearance_manager.h"
#include "qv_orbisk/session/login_profile.h"
#include "qv_orbisk/shell/memory_settings_fixture.h"
#include "testing/build_paths.h"
#include "testing/gui/gui_harness.h"
#include "testing/test_certificate.h"

namespace qv2 {
namespace {

namespace gui = qv::testing::gui;
using namespace std::chrono_literals;

// Reads bytes unchanged; a file that cannot be opened gives an empty string, which the callers'
// comparisons then reject.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The portal stand-in over HTTPS with its own certificate, trusted by the
// page views of this test process only; the user "ann" logged in to the
// terminal with the password "secret".
class BrowserFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::ResourceBundle::SetCurrent(
        kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
    // The process id and the test's name keep the folders of tests running side by side apart.
    folder_ = std::filesystem::temp_directory_path() /
              ("qv_browser_frame_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    // The certificate comes first: both the trust for the view and the service's options below use
    // its files.
    ASSERT_TRUE(qv::testing::MakeTestCertificate(folder_)) << "openssl could not make a certificate";
    ASSERT_TRUE(kit::WebView::TrustCertificateForHost((folder_ / "cert.pem").string(), "127.0.0.1"));
    // The portal's digest and the profile's come from two different functions, so a login succeeds
    // only while the two agree on the result.
    portal_.AddUser("ann", peers::PortalEndpoints::DigestOf("secret"));
    peers::WebService::Options options;
    options.certFile = folder_ / "cert.pem";
    options.keyFile = folder_ / "key.pem";
    options.handler = portal_.Handler();
    service_ = std::make_unique<peers::WebService>(options);
    // The port is known only once the service runs, so the site setting follows its start.
    settings_.set_site(service_->BaseUrl());
    LoginProfile& profile = LoginProfile::instance();
    // The profile and the appearance manager are process-wide, so their values are saved here for
    // TearDown to give back.
    saved_user_ = profile.user_id;
    saved_digest_ = profile.password_digest;
    profile.user_id = "ann";
    profile.password_digest = LoginProfile::MakePasswordDigest("secret");
    saved_zoom_ = CAppearanceManagerImpl::instance().GetBrowserZoomFactor();
    // The zoom tests count from level 0, whatever an earlier test left behind.
    CAppearanceManagerImpl::instance().SetBrowserZoomFactor(0);
  }
  void TearDown() override {
    // The references are weak: a frame that a test has already destroyed reads as null and is
    // passed over.
    for (auto& frame : frames_)
      if (frame && frame->TopFrame()) frame->TopFrame()->Destroy();
    CIEBrowser::Announcements().Close();
    // Destroy only queues a top-level window for deletion, so the events are flushed before the
    // service and the folder go.
    gui::Flush();
    LoginProfile& profile = LoginProfile::instance();
    profile.user_id = saved_user_;
    profile.password_digest = saved_digest_;
    CAppearanceManagerImpl::instance().SetBrowserZoomFactor(saved_zoom_);
    service_->Stop();
    kit::ResourceBundle::SetCurrent(nullptr);
    std::filesystem::remove_all(folder_);
  }

  std::string Url(const std::string& path) const { return service_->BaseUrl() + path; }

  // A top-level frame with its toolbar, shown, as the program opens them.
  CBrowserFrame* OpenFrame() {
    // Both close flags are set, so closing stops the page without unloading it, and the window has
    // no owner.
    CBrowserFrame* frame = create_browser_frame(true, false, true, true);
    EXPECT_NE(frame, nullptr);
    if (!frame) return nullptr;
    // The factory leaves the toolbar out, and the tests need Bars() to be there.
    EXPECT_TRUE(frame->CreateCommandBars(1));
    frames_.emplace_back(frame);
    frame->TopFrame()->SetTitle("Portal");
    EXPECT_TRUE(gui::ShowAndWait(*frame->TopFrame()));
    return frame;
  }
  // Gives false after 20 seconds and does not fail by itself, so the caller chooses between ASSERT
  // and EXPECT.
  static bool WaitForTitle(kit::WebView& view, const std::string& title) {
    return gui::RunUntil([&] { return view.PageTitle() == title; }, 20s);
  }
  // The click runs as a script in the page and its effect comes later, so callers wait for a
  // result. The id goes into the script unescaped and must not contain a quote.
  static void Click(CBrowserFrame& frame, const std::string& id) {
    frame.Html().View().RunScript("document.getElementById('" + id + "').click()", {});
  }
  // Looks through everything the service has recorded since SetUp, not just the last navigation,
  // so the counts in a test add up over its pages.
  std::vector<peers::WebService::Request> Posts(const std::string& prefix) const {
    std::vector<peers::WebService::Request> posts;
    for (auto& request : service_->Requests())
      if (request.method == "POST" && request.target.starts_with(prefix)) posts.push_back(request);
    return posts;
  }

  std::filesystem::path folder_;
  peers::PortalEndpoints portal_;
  std::unique_ptr<peers::WebService> service_;
  qv::testing::MemorySettings settings_;
  // Weak, because the toolkit owns the frames and deletes each with its window.
  std::vector<wxWeakRef<CBrowserFrame>> frames_;
  std::string saved_user_, saved_digest_;
  double saved_zoom_ = 0;
};

// The login and the page asked for travel in one form post: the portal gets the name, the digest
// and the address to go on to.
TEST_F(BrowserFrameTest, APortalPageOpensLoggedInWithOnePost) {
  CBrowserFrame* frame = OpenFrame();
  ASSERT_NE(frame, nullptr);
  const std::string page = Url("/portal/page.html?n=1");
  frame->Navigate(page);
  ASSERT_TRUE(WaitForTitle(frame->Html().View(), "Portal page 1"));

  const auto posts = Posts("/user/do_login.html");
  ASSERT_EQ(posts.size(), 1u);
  const auto form = peers::ParseForm(posts[0].body);
  // The whole map is compared, so an extra field fails the test just as a missing one does.
  EXPECT_EQ(form, (std::map<std::string, std::string>{
                      {"name", "ann"},
                      {"password_m", LoginProfile::MakePasswordDigest("secret")},
                      {"redirect", page}}));
  EXPECT_EQ(posts[0].Header("User-Agent"), CQvHtmlCtrl::kUserAgent);
  // Every request of the view names the program.
  for (const auto& request : service_->Requests())
    EXPECT_EQ(request.Header("User-Agent"), CQvHtmlCtrl::kUserAgent) << request.target;
  EXPECT_EQ(portal_.Logins(), 1);
  // The toolbar is there, back waits for a page to go back to.
  ASSERT_NE(frame->Bars(), nullptr);
  EXPECT_NE(frame->Bars()->GetToolBar(CBrowserFrame::kToolBar), nullptr);
  // The page drawn once its load has ended, not only its title come.
  ASSERT_TRUE(gui::RunUntil([&] { return frame->Html().View().FinishedLoads() >= 1; }, 20s));
  gui::Flush();
  // The picture is kept for people to look at; the check is only that one was saved.
  EXPECT_FALSE(gui::SaveScreenshot(*frame->TopFrame(), "browser_frame").empty());
}

// A link that asks for a new window has to load in the same view, and then be an ordinary step in
// its history.
TEST_F(BrowserFrameTest, NewWindowsLoadInPlaceAndHistoryStepsBackAndForth) {
  CBrowserFrame* frame = OpenFrame();
  ASSERT_NE(frame, nullptr);
  frame->Navigate(Url("/portal/page.html?n=1"));
  kit::WebView& view = frame->Html().View();
  ASSERT_TRUE(WaitForTitle(view, "Portal page 1"));
  Click(*frame, "popup");
  ASSERT_TRUE(WaitForTitle(view, "Portal pop-up"));
  // A pop-up given a frame of its own would make this 2.
  EXPECT_EQ(CBrowserFrame::OpenFrames(), 1);
  // The pop-up was loaded plainly: no second login.
  EXPECT_EQ(Posts("/user/do_login.html").size(), 1u);

  // RunCommand does not ask whether a command is enabled, and the history may be updated after the
  // title, so the test waits for the button's state before going back.
  ASSERT_TRUE(gui::RunUntil([&] { return frame->IsCommandEnabled(CBrowserFrame::kBack); }, 10s));
  EXPECT_TRUE(frame->RunCommand(CBrowserFrame::kBack));
  ASSERT_TRUE(WaitForTitle(view, "Portal page 1"));
  ASSERT_TRUE(gui::RunUntil([&] { return frame->IsCommandEnabled(CBrowserFrame::kForward); }, 10s));
  EXPECT_TRUE(frame->RunCommand(CBrowserFrame::kForward));
  EXPECT_TRUE(WaitForTitle(view, "Portal pop-up"));
}

// Announcements opened from two pages must land in one shared window beside the frame, and not in
// the frame itself.
TEST_F(BrowserFrameTest, CompanyAnnouncementsShareOneSecondWindow) {
  CBrowserFrame* frame = OpenFrame();
  ASSERT_NE(frame, nullptr);
  kit::WebView& view = frame->Html().View();
  CIEBrowser& announcements = CIEBrowser::Announcements();
  // The announcements browser is shared by the whole process, so windows are counted from this
  // starting value and not from zero.
  const int made = announcements.WindowsMade();
  for (int page : {1, 2}) {
    const std::string title = "Portal page " + std::to_string(page);
    frame->Navigate(Url("/portal/page.html?n=" + std::to_string(page)));
    ASSERT_TRUE(WaitForTitle(view, title));
    Click(*frame, "announcement");
    // View() may still be null right after the click, and the next line dereferences it.
    ASSERT_TRUE(gui::RunUntil([&] { return announcements.View() != nullptr; }, 10s));
    ASSERT_TRUE(WaitForTitle(announcements.View()->View(),
                             "Company announcement " + std::to_string(page)));
    // The frame's own page stays.
    EXPECT_EQ(view.PageTitle(), title);
  }
  // Two announcements, one new window: the second page reused the first one's.
  EXPECT_EQ(announcements.WindowsMade(), made + 1);
  // Once the user closed it, the next one opens a new window.
  announcements.Close();
  // The closing has to be worked off before the click, or the old window might still be there to
  // take the announcement.
  gui::Flush();
  Click(*frame, "announcement");
  ASSERT_TRUE(gui::RunUntil([&] { return announcements.WindowsMade() == made + 2; }, 10s));
}

TEST_F(BrowserFrameTest, PrintLinksPrintAndAPageSavesAsPdf) {
  CBrowserFrame* frame = OpenFrame();
  ASSERT_NE(frame, nullptr);
  CQvHtmlCtrl& html = frame->Html();
  const std::filesystem::path pdf = folder_ / "printed.pdf";
  bool printed = false;
  std::string error;
  // Printing is replaced by saving to a file, so the test needs no printer and has a result it can
  // read.
  html.SetPrinter([&] {
    html.SaveAsPdfTo(pdf.string(), [&](bool ok, const std::string& why) {
      printed = ok;
      error = why;
    });
  });
  frame->Navigate(Url("/portal/page.html?n=3"));
  ASSERT_TRUE(WaitForTitle(html.View(), "Portal page 3"));
  Click(*frame, "print");
  // Set only by the callback on success; a failed save runs into the timeout, and the reason it
  // gave is printed.
  ASSERT_TRUE(gui::RunUntil([&] { return printed; }, 20s)) << error;
  EXPECT_EQ(html.Prints(), 1);
  // A PDF file starts with these four bytes, so this tells a real document from an empty or
  // missing file.
  EXPECT_EQ(ReadFile(pdf).substr(0, 4), "%PDF");
  // The link printed; it did not navigate.
  EXPECT_EQ(html.View().PageTitle(), "Portal page 3");
}

TEST_F(BrowserFrameTest, ADownloadAsksWithTheSuggestedNameAndSaysWhereItWent) {
  CBrowserFrame* frame = OpenFrame();
  ASSERT_NE(frame, nullptr);
  CQvHtmlCtrl& html = frame->Html();
  std::vector<std::string> asked;
  // Stands in for the file dialog: it notes the suggested name and answers with a path in the
  // test's folder.
  html.SetDownloadAsker([&](const std::string& name) {
    asked.push_back(name);
    return (folder_ / name).string();
  });
  // Captures the closing message and answers OK, so that no modal box waits for a user.
  kit::ScopedMessageBoxCapture boxes(wxID_OK);
  frame->Navigate(Url("/portal/page.html?n=1"));
  ASSERT_TRUE(WaitForTitle(html.View(), "Portal page 1"));
  Click(*frame, "download");
  // The message comes after the download has ended, so once it is shown the file can be read.
  ASSERT_TRUE(gui::RunUntil([&] { return !boxes.Shown().empty(); }, 20s));
  // Comparing the whole list also proves that the question came just once.
  EXPECT_EQ(asked, std::vector<std::string>{"report.csv"});
  const std::string saved = (folder_ / "report.csv").string();
  // The text is compared exactly, including the two spaces after the first word.
  EXPECT_EQ(boxes.Shown()[0].text, "The  File: < " + saved + " > has been downloaded successfully.");
  EXPECT_EQ(boxes.Shown()[0].caption, CQvHtmlCtrl::kDownloadedCaption);
  EXPECT_EQ(ReadFile(saved), peers::PortalEndpoints::kDownloadText);
}

// Plays a restart within one process: the value in memory is wiped and read back, then a new frame
// must open at the stored level.
TEST_F(BrowserFrameTest, TheZoomLevelIsKeptAcrossARestart) {
  CBrowserFrame* frame = OpenFrame();
  ASSERT_NE(frame, nullptr);
  frame->Navigate(Url("/portal/page.html?n=1"));
  ASSERT_TRUE(WaitForTitle(frame->Html().View(), "Portal page 1"));
  EXPECT_TRUE(frame->RunCommand(CBrowserFrame::kZoom));
  EXPECT_TRUE(frame->RunCommand(CBrowserFrame::kZoom));
  // Two steps take the level from 0, set in SetUp, to 1.0.
  EXPECT_EQ(frame->Html().View().ZoomLevel(), 1.0);
  // The next start reads the level back from the settings.
  CAppearanceManagerImpl& appearance = CAppearanceManagerImpl::instance();
  // This must clear only the value in memory. Were the 0 also written to the settings, Load would
  // bring it back and the next check would fail.
  appearance.SetBrowserZoomFactor(0);
  appearance.Load();
  EXPECT_EQ(appearance.GetBrowserZoomFactor(), 1.0);
  // The first frame stays open; the new one has to take its level from the appearance manager.
  CBrowserFrame* next = OpenFrame();
  ASSERT_NE(next, nullptr);
  next->Navigate(Url("/portal/page.html?n=2"));
  ASSERT_TRUE(WaitForTitle(next->Html().View(), "Portal page 2"));
  EXPECT_EQ(next->Html().View().ZoomLevel(), 1.0);
}

TEST_F(BrowserFrameTest, AReturningLoginPageIsPostedToTwiceThenShown) {
  // Replaced before the frame navigates, so the very first post already carries the wrong digest.
  // TearDown restores the saved one.
  LoginProfile::instance().password_digest = LoginProfile::MakePasswordDigest("wrong");
  CBrowserFrame* frame = OpenFrame();
  ASSERT_NE(frame, nullptr);
  frame->Navigate(Url("/portal/page.html?n=1"));
  kit::WebView& view = frame->Html().View();
  // The first post and two more, each answered with the login page; after
  // the third the view sends nothing more and the portal's page stays.
  ASSERT_TRUE(gui::RunUntil([&] { return view.FinishedLoads() >= 3; }, 20s));
  ASSERT_TRUE(WaitForTitle(view, "Portal login"));
  EXPECT_NE(view.LastResult().url.find("/user/login.html"), std::string::npos);
  // The navigator must have given up. Were it still in a login, a later page could be mistaken for
  // the answer to it.
  EXPECT_FALSE(frame->Html().Navigator().login_in_progress());
  EXPECT_EQ(Posts("/user/do_login.html").size(), 3u);
  // Checked once more at the end: a fourth load would mean that another post had gone out.
  EXPECT_EQ(view.FinishedLoads(), 3);
}

// NavigateView must not log in, and a failed load must not keep the next Navigate from working.
TEST_F(BrowserFrameTest, NavigateViewOpensThePageAndAnUnreachableOneLeavesTheFrameUsable) {
  CBrowserFrame* frame = OpenFrame();
  ASSERT_NE(frame, nullptr);
  kit::WebView& view = frame->Html().View();
  frame->NavigateView(Url("/users/welcome.pl"));
  ASSERT_TRUE(WaitForTitle(view, "Welcome to the portal"))
      << view.PageTitle() << " " << view.CurrentUrl() << " " << view.FinishedLoads() << " " << view.LastResult().url;
  EXPECT_TRUE(Posts("/user/do_login.html").empty());

  // A service started and stopped again gives a well-formed address at which nothing listens any
  // more.
  peers::WebService gone({});
  const std::string unreachable = gone.BaseUrl() + "/nothing";
  gone.Stop();
  frame->NavigateView(unreachable);
  ASSERT_TRUE(WaitForTitle(view, "This page could not be loaded"));
  // The plain Navigate goes through the login, so this also shows that the failed page left no
  // state in its way.
  frame->Navigate(Url("/portal/page.html?n=4"));
  EXPECT_TRUE(WaitForTitle(view, "Portal page 4"));
}

// The folder mixes what must be listed with what must not: a hidden file, a link to a local file
// and a file that is no link. Sub-folders come before links.
TEST_F(BrowserFrameTest, FavouritesListSubFoldersThenLinksOnceEachAndOpenInTheFrame) {
  const std::filesystem::path favourites = folder_ / "favourites";
  std::filesystem::create_directories(favourites / "Z");
  auto write = [&](const std::filesystem::path& file, const std::string& url) {
    std::ofstream(file) << "[InternetShortcut]\nURL=" << url << "\n";
  };
  write(favourites / "b.url", Url("/portal/page.html?n=8"));
  // Written after "b.url", so the expected order cannot come from the order of creation.
  write(favourites / "A.url", Url("/portal/page.html?n=7"));
  write(favourites / ".hidden.url", Url("/portal/page.html?n=9"));
  write(favourites / "local.url", "file:///etc/passwd");
  std::ofstream(favourites / "c.txt") << "text";
  write(favourites / "Z" / "inner.url", Url("/users/welcome.pl"));

  CBrowserFrame* frame = OpenFrame();
  ASSERT_NE(frame, nullptr);
  // The toolbar's drop-down lists the folder of the setting.
  ASSERT_NE(frame->Bars()->GetPopup(CBrowserFrame::kFavourites), nullptr);
  // Exchange takes its value by reference, so the path needs a variable of its own.
  std::string setting = favourites.string();
  settings_.OpenSection(CBrowserFrame::kSettingsSection, false)
      ->Exchange(CBrowserFrame::kFavouritesKey, setting);
  EXPECT_EQ(CBrowserFrame::FavouritesFolder(), favourites.string());
  wxMenu menu;
  std::vector<std::string> labels;
  // The second pass fills the same menu again; entries left from the first would show up as
  // doubles.
  for (int drop = 0; drop < 2; ++drop) {
    frame->FillFavourites(menu, favourites.string());
    labels.clear();
    for (wxMenuItem* item : menu.GetMenuItems()) labels.push_back(item->GetItemLabelText().utf8_string());
    EXPECT_EQ(labels, (std::vector<std::string>{"Z", "A", "b"})) << "drop " << drop;
  }
  ASSERT_NE(menu.FindItemByPosition(0)->GetSubMenu(), nullptr);
  // Exactly one entry: the link inside "Z", and no "(empty)" placeholder.
  EXPECT_EQ(menu.FindItemByPosition(0)->GetSubMenu()->GetMenuItemCount(), 1u);
  // Position 1 is "A", whose page is number 7. Its id is 32101, because the link inside "Z" was
  // numbered first and took 32100.
  EXPECT_TRUE(frame->OpenFavourite(menu.FindItemByPosition(1)->GetId()));
  EXPECT_TRUE(WaitForTitle(frame->Html().View(), "Portal page 7"));
  // Three links use the ids 32100 to 32102, so the last id of the range belongs to none and must
  // be refused.
  EXPECT_FALSE(frame->OpenFavourite(CBrowserFrame::kLastFavourite));
}

}  // namespace
}  // namespace qv2

namespace qv2 {
namespace {

// Covers the frame inside a window of the caller, where no CBrowserWindow exists to close it.
TEST_F(BrowserFrameTest, TheNewsFrameSitsInItsParentWithTheToolbar) {
  auto* parent = new wxFrame(nullptr, wxID_ANY, "news", wxPoint(40, 40), wxSize(700, 450));
  auto* news = new CNewsBrowserFrame();
  ASSERT_TRUE(news->CreateAsChild(0, wxRect(0, 0, 700, 450), parent));
  EXPECT_EQ(news->GetParent(), parent);
  // The parent is a plain wxFrame, and TopFrame answers only for the browser's own window class.
  EXPECT_EQ(news->TopFrame(), nullptr);
  ASSERT_NE(news->Bars(), nullptr);
  EXPECT_NE(news->Bars()->GetToolBar(CBrowserFrame::kToolBar), nullptr);
  EXPECT_TRUE(gui::ShowAndWait(*parent));
  news->Navigate(Url("/portal/page.html?n=5"));
  EXPECT_TRUE(WaitForTitle(news->Html().View(), "Portal page 5"));
  // Closing a child frame's page keeps the page: the news frame has its flag.
  news->OnFrameClose();
  EXPECT_EQ(news->Html().View().PageTitle(), "Portal page 5");
  // This parent is not in frames_, so TearDown would not destroy it; the news frame goes with it
  // as its child.
  parent->Destroy();
}

}  // namespace
}  // namespace qv2

namespace qv2 {
namespace {

// When the logged-in user is a service account, the view must change to the alternate user once
// and then still arrive at the page first asked for.
TEST_F(BrowserFrameTest, AServiceAccountSwitchesToItsUserThenShowsThePage) {
  LoginProfile& profile = LoginProfile::instance();
  // Given back however the test ends.
  struct Restore {
    // The initialisers take the copies when `restore` is built, so it has to stand before the
    // changes below. The destructor also runs when an ASSERT leaves the test early, and TearDown
    // does not cover these two values.
    std::vector<std::string> names = service_account_names();
    std::string alternate = LoginProfile::instance().alternate_user;
    ~Restore() {
      set_service_account_names(names);
      LoginProfile::instance().alternate_user = alternate;
    }
  } restore;
  set_service_account_names({"ann"});
  profile.alternate_user = "client";
  // The portal has to accept this user as well, or the change would be refused.
  portal_.AllowAlternateUser("client");

  CBrowserFrame* frame = OpenFrame();
  ASSERT_NE(frame, nullptr);
  frame->Navigate(Url("/portal/page.html?n=6"));
  kit::WebView& view = frame->Html().View();
  // The page, the change of user, its answer, the loading page, the page.
  ASSERT_TRUE(gui::RunUntil([&] { return view.FinishedLoads() >= 4 && view.PageTitle() == "Portal page 6"; },
                            20s))
      << view.PageTitle() << " after " << view.FinishedLoads() << " loads";
  const auto changes = Posts("/user/do_change_user.html");
  // A second change would mean that the view switched again when the page came back.
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(peers::ParseForm(changes[0].body),
            (std::map<std::string, std::string>{{"user_name", "client"}}));
  // The change of user goes on from the first login and must not cause another.
  EXPECT_EQ(Posts("/user/do_login.html").size(), 1u);
}

}  // namespace
}  // namespace qv2

namespace qv2 {
namespace {

// The view has to take over the id, rectangle and parent of a control laid out in a dialog, so
// that code looking the control up by id finds the view.
TEST_F(BrowserFrameTest, TheViewTakesThePlaceOfADialogsControl) {
  auto* window = new wxFrame(nullptr, wxID_ANY, "dialog", wxPoint(60, 60), wxSize(500, 300));
  auto* placeholder = new wxPanel(window, 4321, wxPoint(10, 20), wxSize(300, 150));
  // Turns null when the control is deleted, which is how the test sees that it was replaced and
  // not just covered.
  wxWeakRef<wxWindow> gone = placeholder;
  CQvHtmlCtrl view;
  // An id the window does not have is refused, and the placeholder survives for the call that
  // follows.
  EXPECT_FALSE(view.CreateInPlaceOf(999, window));
  ASSERT_TRUE(view.CreateInPlaceOf(4321, window));
  // Gives a deletion that was only queued the chance to happen before the weak reference is read.
  gui::Flush();
  EXPECT_FALSE(gone);
  ASSERT_NE(view.Window(), nullptr);
  EXPECT_EQ(view.Window()->GetId(), 4321);
  EXPECT_EQ(view.Window()->GetRect(), wxRect(10, 20, 300, 150));
  EXPECT_EQ(view.Window()->GetParent(), window);
  // Without the login, the page loads as it is.
  view.SetLoginAware(false);
  view.Navigate(Url("/users/welcome.pl"));
  EXPECT_TRUE(WaitForTitle(view.View(), "Welcome to the portal"));
  // With the login switched off, even Navigate must send no login post.
  EXPECT_TRUE(Posts("/user/do_login.html").empty());
  // The window goes while `view` is still in scope, so the control object outlives the window it
  // made.
  window->Destroy();
  gui::Flush();
}

}  // namespace
}  // namespace qv2
