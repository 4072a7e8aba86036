#include "kit/wx/web_view.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/socket.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "testing/gui/gui_harness.h"

namespace kit {
namespace {

using namespace std::chrono_literals;
using qv::testing::gui::RunUntil;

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
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "web", wxPoint(30, 30), wxSize(500, 300));
    ASSERT_TRUE(view_.Create(frame_));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(view_.Window(), 1, wxEXPAND);
    frame_->SetSizer(sizer);
    frame_->Show();
  }
  void TearDown() override { frame_->Destroy(); }

  bool WaitForLoads(int count) {
    return RunUntil([&] { return view_.FinishedLoads() >= count; }, 20s);
  }
  bool WaitForTitle(const std::string& text) {
    return RunUntil([&] { return view_.PageTitle().find(text) != std::string::npos; }, 20s);
  }

  wxFrame* frame_ = nullptr;
  WebView view_;
};

TEST(WebViewZoomTest, StepsUpToTheTopThenBackToZero) {
  EXPECT_EQ(WebView::NextZoomLevel(0), 0.5);
  EXPECT_EQ(WebView::NextZoomLevel(4.5), 5.0);
  EXPECT_EQ(WebView::NextZoomLevel(5.0), 0.0);
  for (double level : {0.0, 0.5, 2.5, 5.0})
    EXPECT_EQ(WebView::ZoomLevelOf(WebView::ZoomFactorOf(level)), level) << level;
  EXPECT_EQ(WebView::ZoomLevelOf(0.5), 0.0);
  EXPECT_EQ(WebView::ZoomLevelOf(1000.0), 5.0);
}

TEST_F(WebViewTest, LoadsAPageAndStepsThroughHistory) {
  view_.Load("data:text/html,<title>first page</title><p>1</p>");
  ASSERT_TRUE(WaitForLoads(1));
  EXPECT_TRUE(view_.LastResult().ok);
  ASSERT_TRUE(WaitForTitle("first page"));
  view_.Load("data:text/html,<title>second page</title><p>2</p>");
  ASSERT_TRUE(WaitForLoads(2));
  ASSERT_TRUE(WaitForTitle("second page"));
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
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("qv_web_view_" + std::to_string(::getpid()) + ".pdf");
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
  std::string head(4, '\0');
  in.read(head.data(), 4);
  EXPECT_EQ(head, "%PDF");
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace kit
