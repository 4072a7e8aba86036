/*
 * Tests a web view inside a real top-level frame: loads and history, an unreachable address,
 * printing, form pages, and the callbacks for navigations, new windows and downloads. The view
 * answers later, on the event loop, so a test starts an action, waits in RunUntil until a title,
 * counter or captured variable shows the outcome, and then checks it. The document tests use the
 * same fixture, switched to a restricted mode before the view is created.
 */
#include "kit/wx/web_view.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/socket.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testing/gui/gui_harness.h"

namespace kit {
namespace {

using namespace std::chrono_literals;
using qv::testing::gui::RunUntil;

// Port 0 lets the system pick a free port, and GetLocal reads back which one. The server closes on
// return, so nothing of ours listens there.
int FreePort() {
  wxIPV4address address;
  address.LocalHost();
  address.Service(0);
  wxSocketServer server(address);
  wxIPV4address bound;
  server.GetLocal(bound);
  return bound.Service();
}

class WebViewTest : public ::testing::Test {
 protected:
  // frame_ is set before the assertion, so TearDown has a frame to destroy even when Create fails;
  // gtest then skips the test body.
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "web", wxPoint(30, 30), wxSize(500, 300));
    if (documents_) view_.SetDocumentsOnly();
    ASSERT_TRUE(view_.Create(frame_));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(view_.Window(), 1, wxEXPAND);
    frame_->SetSizer(sizer);
    frame_->Show();
  }
  void TearDown() override { frame_->Destroy(); }

  // `count` is the total since the view was made, not the number of further loads. Failed loads
  // count too, so a caller that cares about success must look at LastResult.
  bool WaitForLoads(int count) {
    return RunUntil([&] { return view_.FinishedLoads() >= count; }, 20s);
  }
  bool WaitForTitle(const std::string& text) {
    return RunUntil([&] { return view_.PageTitle().find(text) != std::string::npos; }, 20s);
  }

  wxFrame* frame_ = nullptr;
  WebView view_;
  bool documents_ = false;
};

// Levels go from 0 to 5 in steps of 0.5, and the step after 5 wraps to 0.
TEST(WebViewZoomTest, StepsUpToTheTopThenBackToZero) {
  EXPECT_EQ(WebView::NextZoomLevel(0), 0.5);
  EXPECT_EQ(WebView::NextZoomLevel(4.5), 5.0);
  EXPECT_EQ(WebView::NextZoomLevel(5.0), 0.0);
  for (double level : {0.0, 0.5, 2.5, 5.0})
    EXPECT_EQ(WebView::ZoomLevelOf(WebView::ZoomFactorOf(level)), level) << level;
  // These are factors, not levels: 0.5 falls on the bottom level and 1000 on the top one, so
  // extreme factors still give a level inside the range.
  EXPECT_EQ(WebView::ZoomLevelOf(0.5), 0.0);
  EXPECT_EQ(WebView::ZoomLevelOf(1000.0), 5.0);
}

TEST_F(WebViewTest, LoadsAPageAndStepsThroughHistory) {
  view_.Load("data:text/html,<title>first page</title><p>1</p>");
  ASSERT_TRUE(WaitForLoads(1));
  EXPECT_TRUE(view_.LastResult().ok);
  ASSERT_TRUE(WaitForTitle("first page"));
  std::string html;
  view_.GetHtml([&](bool, const std::string& text) { html = text; });
  EXPECT_TRUE(RunUntil([&] { return html.find("<p>1</p>") != std::string::npos; }, 10s)) << html;
  view_.Load("data:text/html,<title>second page</title><p>2</p>");
  ASSERT_TRUE(WaitForLoads(2));
  ASSERT_TRUE(WaitForTitle("second page"));
  // Polled, so the test does not rely on the history being up to date at the moment the load
  // finishes.
  ASSERT_TRUE(RunUntil([&] { return view_.CanGoBack(); }, 5s));
  view_.Back();
  EXPECT_TRUE(WaitForTitle("first page"));
  EXPECT_TRUE(RunUntil([&] { return view_.CanGoForward(); }, 5s));
  EXPECT_EQ(view_.NextZoom(), 0.5);
}

TEST_F(WebViewTest, PageThatCannotBeReachedSaysSoInThePage) {
  // A loopback port that was free a moment ago answers nothing.
  const std::string url = "http://127.0.0.1:" + std::to_string(FreePort()) + "/nothing";
  view_.Load(url);
  ASSERT_TRUE(WaitForLoads(1));
  EXPECT_FALSE(view_.LastResult().ok);
  EXPECT_FALSE(view_.LastResult().error.empty());
  EXPECT_TRUE(WaitForTitle("This page could not be loaded"));
  EXPECT_EQ(view_.CurrentUrl(), url);
  // The error page's own load is no second result.
  wxYield();
  EXPECT_EQ(view_.FinishedLoads(), 1);
}

}  // namespace
}  // namespace kit

namespace kit {
namespace {

TEST_F(WebViewTest, PrintsThePageToAPdfFile) {
  view_.Load("data:text/html,<title>to print</title><h1>Printed</h1>");
  ASSERT_TRUE(WaitForLoads(1));
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("qv_web_view_" + std::to_string(::getpid()) + ".pdf");
  // Clears a leftover of the same name, so the signature check below can only pass on a file from
  // this run.
  std::filesystem::remove(path);
  bool finished = false, ok = false;
  std::string error;
  view_.PrintToPdf(path.string(), [&](bool done_ok, const std::string& why) {
    finished = true;
    ok = done_ok;
    error = why;
  });
  ASSERT_TRUE(RunUntil([&] { return finished; }, 20s));
  EXPECT_TRUE(ok) << error;
  std::ifstream in(path, std::ios::binary);
  // Starts as four zero bytes: if the file is missing, the read leaves them alone and the
  // comparison fails plainly.
  std::string head(4, '\0');
  in.read(head.data(), 4);
  EXPECT_EQ(head, "%PDF");
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace kit

namespace kit {
namespace {

TEST(WebViewPostPageTest, EscapesTheFieldsAndTakesOnlyWebAddresses) {
  const std::string page =
      WebView::PostPage("https://portal.test/user/do_login.html?a=1&b=2",
                        {{"name", "a\"b<c>"}, {"redirect", "https://x.test/?q=1&r=\"2\""}});
  EXPECT_NE(page.find("action=\"https://portal.test/user/do_login.html?a=1&amp;b=2\""),
            std::string::npos);
  EXPECT_NE(page.find("name=\"name\" value=\"a&quot;b&lt;c&gt;\""), std::string::npos);
  EXPECT_NE(page.find("value=\"https://x.test/?q=1&amp;r=&quot;2&quot;\""), std::string::npos);
  // A raw quote would end the value attribute after `a` and let the rest be read as markup.
  EXPECT_EQ(page.find("a\"b"), std::string::npos);
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "", "https://"})
    EXPECT_EQ(WebView::PostPage(url, {{"a", "b"}}), "") << url;
}

// A page whose links and scripts ask for navigations, new windows and a
// download, with the program's answers recorded.
TEST_F(WebViewTest, AsksBeforeEachNavigationAndNeverOpensAWindow) {
  std::vector<std::string> asked, windows;
  // The answer decides the navigation: rfind at position 0 tests the prefix, so app:print gives
  // false and is vetoed, while other addresses go ahead.
  view_.SetNavigatingHandler([&](const std::string& url) {
    asked.push_back(url);
    return url.rfind("app:print", 0) != 0;
  });
  view_.SetNewWindowHandler([&](const std::string& url) { windows.push_back(url); });
  view_.SetUserAgent("Quorvex Orbisk V6.12");
  view_.Load(
      "data:text/html,<title>links</title><p id=\"p\">find me</p>"
      "<a id=\"print\" href=\"app:print\">print</a>"
      "<a id=\"pop\" target=\"_blank\" href=\"http://127.0.0.1:9/popped\">pop</a>"
      "<button id=\"open\" onclick=\"window.open('http://127.0.0.1:9/opened')\">open</button>");
  ASSERT_TRUE(WaitForTitle("links"));
  // The program's own Load is put to the handler as well, so the list already has entries before a
  // link is clicked.
  ASSERT_FALSE(asked.empty());

  std::string agent;
  bool ran = false;
  // `ran` takes the value of `ok`, so a failing script ends in the timeout instead of comparing an
  // empty agent.
  view_.RunScript("navigator.userAgent", [&](bool ok, const std::string& result) {
    ran = ok;
    agent = result;
  });
  ASSERT_TRUE(RunUntil([&] { return ran; }, 10s));
  EXPECT_EQ(agent, "Quorvex Orbisk V6.12");

  const std::size_t before = asked.size();
  view_.RunScript("document.getElementById('print').click()", {});
  ASSERT_TRUE(RunUntil([&] { return asked.size() > before; }, 10s));
  EXPECT_EQ(asked.back(), "app:print");
  // Each new window is awaited before the next click, which fixes the order in `windows`.
  view_.RunScript("document.getElementById('open').click()", {});
  ASSERT_TRUE(RunUntil([&] { return windows.size() == 1; }, 10s));
  EXPECT_EQ(windows.back(), "http://127.0.0.1:9/opened");
  view_.RunScript("document.getElementById('pop').click()", {});
  ASSERT_TRUE(RunUntil([&] { return windows.size() == 2; }, 10s));
  EXPECT_EQ(windows.back(), "http://127.0.0.1:9/popped");
  // Neither the vetoed link nor the pop-up left the page.
  wxYield();
  EXPECT_EQ(view_.PageTitle(), "links");

  bool failed_script = false;
  view_.RunScript("no_such_function()", [&](bool ok, const std::string&) { failed_script = !ok; });
  EXPECT_TRUE(RunUntil([&] { return failed_script; }, 10s));
}

TEST_F(WebViewTest, DownloadsAskWhereWithTheSuggestedBaseName) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("qv_download_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::vector<std::string> offered;
  bool refuse = true;
  std::string saved;
  int done = 0;
  // The first function names the target path, and an empty string refuses the download; the second
  // is told how a download ended. `refuse` is captured by reference, so changing it changes the
  // next answer.
  view_.SetDownloadHandler({[&](const std::string& name) {
                              offered.push_back(name);
                              return refuse ? std::string() : (folder / name).string();
                            },
                            [&](bool ok, const std::string& path, const std::string&) {
                              ++done;
                              if (ok) saved = path;
                            }});
  view_.Load(
      "data:text/html,<title>files</title>"
      "<a id=\"file\" href=\"data:application/octet-stream,report%20text\" "
      "download=\"report.csv\">file</a>");
  ASSERT_TRUE(WaitForTitle("files"));
  // Refused: nothing is written, nothing is reported.
  view_.RunScript("document.getElementById('file').click()", {});
  ASSERT_TRUE(RunUntil([&] { return offered.size() == 1; }, 10s));
  EXPECT_EQ(offered[0], "report.csv");
  refuse = false;
  view_.RunScript("document.getElementById('file').click()", {});
  // After both clicks there are two offers but one report, because the refused download never
  // reached the second function.
  ASSERT_TRUE(RunUntil([&] { return done == 1; }, 20s));
  EXPECT_EQ(offered.size(), 2u);
  EXPECT_EQ(saved, (folder / "report.csv").string());
  std::ifstream in(folder / "report.csv");
  // The extra parentheses keep this from being parsed as a function declaration. The %20 of the
  // link is decoded, so the file holds a space.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "report text");
  std::filesystem::remove_all(folder);
}

// A view of the program's own documents over a listening loopback socket:
// the document's script, pictures, style sheet, frame and refresh would
// each reach it.
class DocumentViewTest : public WebViewTest {
 protected:
  // Set in the constructor because gtest calls SetUp after it, and SetUp reads the flag before it
  // creates the view.
  DocumentViewTest() { documents_ = true; }

  // Turns the callback into a plain call by waiting in place. `done` is separate from the text, so
  // an empty answer also ends the wait. Inside a RunUntil condition it nests a second wait and
  // fetches the HTML anew at each check.
  std::string Html() {
    std::string html;
    bool done = false;
    view_.GetHtml([&](bool, const std::string& text) {
      html = text;
      done = true;
    });
    EXPECT_TRUE(RunUntil([&] { return done; }, 10s));
    return html;
  }
};

TEST_F(DocumentViewTest, ADocumentRunsNoScriptAndReachesNoNetwork) {
  wxIPV4address address;
  address.Hostname("127.0.0.1");
  address.Service(0);
  wxSocketServer server(address, wxSOCKET_NOWAIT | wxSOCKET_REUSEADDR);
  ASSERT_TRUE(server.IsOk());
  wxIPV4address bound;
  server.GetLocal(bound);
  const std::string remote = "http://127.0.0.1:" + std::to_string(bound.Service());
  // The remote references all point to the one listener, so a single connection gives any of them
  // away. Script would show itself by the changed title or by the attribute set when picture x
  // fails to load.
  const std::string document =
      "<html><head><title>described</title><link rel=\"stylesheet\" href=\"" + remote +
      "/s.css\"><meta http-equiv=\"refresh\" content=\"1; url=" + remote +
      "/away\"></head><body><p id=\"p\">text</p><img src=\"" + remote + "/i.png\"><iframe src=\"" +
      remote + "/f\"></iframe><div style=\"background: url(" + remote +
      "/b.png)\">b</div><script>document.title = 'ran'; fetch('" + remote +
      "/x'); new Image().src = '" + remote +
      "/y';</script><img src=\"x\" onerror=\"document.body.setAttribute('data-ran', "
      "'1')\"></body></html>";
  view_.SetHtml(document);
  ASSERT_TRUE(RunUntil([&] { return view_.PageTitle() == "described"; }, 20s));
  const std::string html = Html();
  EXPECT_NE(html.find("id=\"p\""), std::string::npos) << html;
  // The word also stands in the document's own onerror text, so its absence means the returned
  // HTML holds neither the attribute nor that handler.
  EXPECT_EQ(html.find("data-ran"), std::string::npos) << "an event handler of the page ran";
  EXPECT_EQ(html.find("data-qv-policy"), std::string::npos) << "the policy element is the view's";
  EXPECT_EQ(view_.PageTitle(), "described");
  EXPECT_EQ(view_.CurrentUrl(), "about:blank") << "the refresh was vetoed";
  // Nothing arrives at the socket within a second of the document shown.
  EXPECT_FALSE(RunUntil([&] { return server.WaitForAccept(0, 0); }, 1s));
}

TEST_F(DocumentViewTest, DesignModeEditsWithCommandsAndTellsEachChange) {
  int changes = 0;
  view_.SetChangeHandler([&](bool content) { changes += content ? 1 : 0; });
  view_.SetDesignMode(true);
  view_.SetHtml("<p>plain words</p>");
  ASSERT_TRUE(RunUntil([&] { return Html().find("plain words") != std::string::npos; }, 20s));
  const std::vector<std::string> commands{"bold", "italic", "insertUnorderedList"};
  std::vector<bool> states;
  // Bold applies to the selection, so everything is selected first. Scripts run by the program
  // still work here, although those of a document do not.
  view_.RunScript("document.execCommand('selectAll')", {});
  view_.ExecCommand("bold");
  ASSERT_TRUE(RunUntil([&] { return Html().find("<b>") != std::string::npos; }, 10s)) << Html();
  // The answers come in the order of `commands`: only bold was applied, giving true, false, false.
  // An empty `states` means no answer yet.
  view_.QueryCommandStates(commands, [&](const std::vector<bool>& on) { states = on; });
  ASSERT_TRUE(RunUntil([&] { return !states.empty(); }, 10s));
  EXPECT_EQ(states, (std::vector<bool>{true, false, false}));
  EXPECT_TRUE(RunUntil([&] { return changes > 0; }, 10s)) << "the edit was told";

  // An empty text gives an empty document.
  view_.SetHtml("");
  EXPECT_TRUE(RunUntil([&] { return Html() == "<html><head></head><body></body></html>"; }, 20s))
      << Html();
}

}  // namespace
}  // namespace kit
