/*
 * Covers the way of a links document from its download through parsing to the opening of a link.
 * The fixture points the site setting at a local web service and replaces the shell-open function,
 * so addresses for the system browser end up in a list; FakeWindows records the windows asked for.
 * Tests that download rely on the queue dispatcher, which delivers the completion when the test
 * runs its jobs. The opening tests build link descriptions directly and compare results and
 * addresses.
 */
#include "qv_orbisk/shell/web_links.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/shell_open.h"
#include "kit/ui_dispatcher.h"
#include "peers/web_service/web_service.h"
#include "qv_orbisk/shell/memory_settings_fixture.h"
#include "qv_orbisk/shell/web_links_fixture.h"
#include "testing/log_capture.h"
#include "testing/wait.h"

namespace {

// A folder with two links, then a link; between them an element of another
// name and an item of another kind (with a link inside), both to be skipped.
constexpr const char* kNestedDocument = R"(<?xml version="1.0"?>
<root>
  <qv_links item="folder" name="Screens">
    <qv_links item="link" name="Gainers &amp; losers" group="" logon="1" type="193" url=""/>
    <qv_links item="folder" name="Deeper">
      <qv_links item="link" name="Deepest" group="External" type="194" url=""/>
    </qv_links>
  </qv_links>
  <other item="link" name="Other element"/>
  <qv_links item="separator" name="Skipped">
    <qv_links item="link" name="Inside skipped"/>
  </qv_links>
  <qv_links item="link" name="Home" type="51"/>
</root>)";

// The stand-in's redirect page: the nested document for the useful links,
// an error for the technical screens, text that is no document for the rest.
bool AnswerRedirect(const peers::WebService::Request& request, peers::WebService::Reply& reply) {
  if (!request.target.starts_with("/home/redirect.html")) return false;
  reply.contentType = "text/xml";
  // The closing ampersand makes the whole type name match and also requires another parameter
  // after it, which is the platform in these downloads.
  if (request.target.find("type=https_menu_useful_links&") != std::string::npos) {
    reply.body = kNestedDocument;
  } else if (request.target.find("type=https_menu_technicals&") != std::string::npos) {
    // The error reply carries a well-formed link, so keeping the body of a failed reply would give
    // an entry and break the test for empty results.
    reply.status = 500;
    reply.body = "<root><qv_links item=\"link\" name=\"error page\"/></root>";
  } else {
    reply.body = "Service unavailable";
  }
  return true;
}

class WebLinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Downloads report back through the main dispatcher, so it must be set before one starts;
    // without it start() fails, as DownloadThatCannotStartEndsEmpty shows.
    kit::UiDispatcher::SetMain(dispatcher_);
    peers::WebService::Options options;
    options.handler = AnswerRedirect;
    service_ = std::make_unique<peers::WebService>(options);
    // The service has to exist first, because its address becomes the portal's site, from which
    // redirect addresses are built and against which the hosts of links are checked.
    settings_.set_site(service_->BaseUrl());
    previous_open_ = kit::SetShellOpenFunction([this](const std::string& target) {
      opened_.push_back(target);
      return true;
    });
  }
  void TearDown() override {
    // The installed function captures this fixture, so it must be replaced before the fixture is
    // destroyed.
    kit::SetShellOpenFunction(std::move(previous_open_));
    service_.reset();
    kit::UiDispatcher::SetMain(nullptr);
  }

  // Downloads the links document of `type` and returns its entries.
  std::vector<WebLinkEntry> Download(int type) {
    RedirectDownloader downloader;
    int completions = 0;
    downloader.set_on_done([&] { ++completions; });
    EXPECT_TRUE(downloader.start(type));
    EXPECT_TRUE(downloader.requested());
    // Still not done, however fast the reply came: the completion waits in the dispatcher's queue
    // until this thread runs it.
    EXPECT_FALSE(downloader.done());
    EXPECT_TRUE(dispatcher_->RunJobs(1, qv::testing::kWaitLimit));
    EXPECT_TRUE(downloader.done());
    EXPECT_EQ(completions, 1);
    return parse_web_links(downloader.text());
  }

  std::string Redirect(const std::string& name) {
    return service_->BaseUrl() + "/home/redirect.html?&type=" + name;
  }

  std::shared_ptr<kit::QueueDispatcher> dispatcher_ = std::make_shared<kit::QueueDispatcher>();
  qv::testing::MemorySettings settings_;
  std::unique_ptr<peers::WebService> service_;
  kit::ShellOpenFunction previous_open_;
  std::vector<std::string> opened_;  // what went to the system browser
};

using qv::testing::FakeWindows;

TEST_F(WebLinksTest, NestedDocumentGivesFoldersAndLinksAndSkipsTheRest) {
  const auto entries = Download(192);
  EXPECT_EQ(
      service_->CountRequests("/home/redirect.html?&type=https_menu_useful_links&platform=orbisk"),
      1u);
  // Four elements stand under the root; the one of another name and the separator drop out, the
  // latter together with the link inside it.
  ASSERT_EQ(entries.size(), 2u);
  const auto& folder = entries[0];
  EXPECT_TRUE(folder.folder);
  EXPECT_EQ(folder.name, "Screens");
  ASSERT_EQ(folder.children.size(), 2u);
  EXPECT_FALSE(folder.children[0].folder);
  EXPECT_EQ(folder.children[0].name, "Gainers & losers");
  ASSERT_TRUE(folder.children[1].folder);
  ASSERT_EQ(folder.children[1].children.size(), 1u);
  EXPECT_EQ(folder.children[1].children[0].name, "Deepest");
  EXPECT_FALSE(entries[1].folder);
  EXPECT_EQ(entries[1].name, "Home");

  // The description carries every attribute of the source, in order.
  EXPECT_EQ(folder.children[0].description,
            "<qv_links group=\"\" logon=\"1\" name=\"Gainers &amp; losers\" type=\"193\" "
            "url=\"\"/>\r\n");
  const auto link = read_link_description(folder.children[0].description);
  ASSERT_TRUE(link);
  EXPECT_EQ(link->name, "Gainers & losers");
  EXPECT_EQ(link->logon, "1");
  EXPECT_EQ(link->type, "193");
}

TEST_F(WebLinksTest, FailedOrForeignRepliesGiveNoEntries) {
  EXPECT_TRUE(Download(194).empty());  // status 500, whatever its body
  EXPECT_TRUE(Download(195).empty());  // no document
  // In turn: no text, a root left open, a root of another name, an empty root, and an element
  // without the "item" attribute that tells links from folders.
  for (const char* text : {"", "<root>", "<other><qv_links item=\"link\" name=\"x\"/></other>",
                           "<root></root>", "<root><qv_links name=\"no item\"/></root>"})
    EXPECT_TRUE(parse_web_links(text).empty()) << text;
}

TEST_F(WebLinksTest, FoldersNestedTooDeepAreSkippedWithTheirLinks) {
  // A link in every folder of a chain: those within the depth are read, the
  // deeper folders are left out, and a chain far too deep reads without
  // running out of stack.
  for (const int depth : {kMaxLinkFolderDepth, kMaxLinkFolderDepth + 1, 200000}) {
    std::string text = "<root>";
    for (int i = 0; i < depth; ++i)
      text += "<qv_links item=\"folder\" name=\"f\"><qv_links item=\"link\" name=\"l\"/>";
    for (int i = 0; i < depth; ++i) text += "</qv_links>";
    text += "</root>";
    const auto entries = parse_web_links(text);
    ASSERT_EQ(entries.size(), 1u) << depth;
    // Each folder holds its link, then the next folder.
    int folders = 0;
    const std::vector<WebLinkEntry>* level = &entries;
    // The deepest folder kept holds a link alone, so the last entry there is no folder and the
    // walk stops.
    while (!level->empty() && level->back().folder) {
      ++folders;
      level = &level->back().children;
      ASSERT_FALSE(level->empty()) << depth;
      EXPECT_EQ(level->front().name, "l");
    }
    // With the limit of 32, all three chains give 32 folders: the first fits exactly, the second
    // loses its last folder, the third nearly all.
    EXPECT_EQ(folders, std::min(depth, kMaxLinkFolderDepth)) << depth;
  }
}

TEST_F(WebLinksTest, DownloadThatCannotStartEndsEmpty) {
  kit::UiDispatcher::SetMain(nullptr);  // no thread to report back to
  qv::testing::LogCapture log("qv.shell");
  RedirectDownloader downloader;
  // A start that fails leaves the downloader both requested and done, with an empty text, so
  // done() does not stay false for a menu that checks it.
  EXPECT_FALSE(downloader.start(192));
  EXPECT_TRUE(downloader.requested());
  EXPECT_TRUE(downloader.done());
  EXPECT_TRUE(parse_web_links(downloader.text()).empty());
  EXPECT_TRUE(log.contains(log4cplus::WARN_LOG_LEVEL, "cannot be downloaded"));
}

TEST_F(WebLinksTest, LinksOpenTheirUrlOrTheRedirectOfTheirType) {
  FakeWindows windows;
  WebLinkOpener opener(windows);
  const std::string page = service_->BaseUrl() + "/pages/screen?x=1";
  struct Case {
    WebLink link;
    WebLinkOpener::Result result;
    std::string window_url;   // empty: no window
    std::string browser_url;  // empty: nothing for the system browser
  };
  // An address in the link wins over its type, which may then even be empty; without an address
  // the type number picks the redirect page, 51 giving "qvorbisk_home" and 53 "faq". The group
  // "External" sends the page to the system browser, while the other groups here get a window.
  const Case cases[] = {
      {{"", "", "Home", "51", ""}, WebLinkOpener::Result::opened, Redirect("qvorbisk_home"), ""},
      {{"Default", "", "Screen", "53", page}, WebLinkOpener::Result::opened, page, ""},
      {{"Research", "", "No type", "", page}, WebLinkOpener::Result::opened, page, ""},
      {{"External", "", "Faq", "53", ""},
       WebLinkOpener::Result::opened_external,
       "",
       Redirect("faq")},
      {{"External", "", "Screen", "53", page}, WebLinkOpener::Result::opened_external, "", page},
  };
  for (const auto& c : cases) {
    // The opener still holds windows from earlier cases. Dropping their records does not disturb
    // them, since a window shares ownership of its open flag and can still clear it on closing.
    windows.made.clear();
    opened_.clear();
    EXPECT_EQ(opener.open(make_link_description(c.link), c.link.name), c.result) << c.link.name;
    if (c.window_url.empty()) {
      EXPECT_TRUE(windows.made.empty()) << c.link.name;
    } else {
      ASSERT_EQ(windows.made.size(), 1u) << c.link.name;
      EXPECT_EQ(windows.made[0].title, c.link.name);
      EXPECT_EQ(windows.made[0].url, c.window_url);
    }
    EXPECT_EQ(opened_, c.browser_url.empty() ? std::vector<std::string>{}
                                             : std::vector<std::string>{c.browser_url})
        << c.link.name;
  }
  // Nothing is asked of the portal when a page is opened.
  EXPECT_EQ(service_->Requests().size(), 0u);
}

TEST_F(WebLinksTest, OneWindowPerTypeNumber) {
  FakeWindows windows;
  WebLinkOpener opener(windows);
  const auto open = [&](const std::string& name, const std::string& type) {
    return opener.open(make_link_description({"", "", name, type, ""}), name);
  };
  ASSERT_EQ(open("First", "193"), WebLinkOpener::Result::opened);
  ASSERT_EQ(open("Other type", "194"), WebLinkOpener::Result::opened);
  ASSERT_EQ(open("Second", "193"), WebLinkOpener::Result::opened);
  ASSERT_EQ(windows.made.size(), 3u);
  EXPECT_FALSE(*windows.made[0].open);  // replaced by "Second"
  EXPECT_TRUE(*windows.made[1].open);
  EXPECT_TRUE(*windows.made[2].open);
  EXPECT_NE(opener.window(193), nullptr);
  EXPECT_NE(opener.window(194), nullptr);

  // A window that cannot be made leaves its type without one.
  windows.fail = true;
  // The old window goes even though no new one comes, so window(193) turns null instead of keeping
  // the page of "Second".
  EXPECT_EQ(open("Third", "193"), WebLinkOpener::Result::failed);
  EXPECT_FALSE(*windows.made[2].open);
  EXPECT_EQ(opener.window(193), nullptr);
}

TEST_F(WebLinksTest, UrlsOffThePortalAndTypesThatAreNoNumbersAreRefused) {
  FakeWindows windows;
  WebLinkOpener opener(windows);
  const std::string port = std::to_string(service_->Port());
  struct Case {
    std::string type;
    std::string url;
  };
  // The addresses fail by their scheme, by a host that merely resembles the portal's, or by a
  // blank. Text before an @ is the user part, so the host there is elsewhere.test; browsers read a
  // backslash as a slash, which ends the host at elsewhere.test as well. 99999999999 is all digits
  // but exceeds a 32-bit int, and an empty type needs an address to be accepted.
  const Case cases[] = {
      {"1", "file:///etc/passwd"},
      {"1", "javascript:alert(1)"},
      {"1", "ftp://127.0.0.1:" + port + "/"},
      {"1", "https://elsewhere.test/page"},
      {"1", "http://127.0.0.1.elsewhere.test/"},
      {"1", "http://127.0.0.1:" + port + "@elsewhere.test/"},
      {"1", "http://elsewhere.test\\@127.0.0.1:" + port + "/"},
      {"1", "http://127.0.0.1:" + port + "/a page"},
      {"5a", ""},
      {"-5", ""},
      {" 5", ""},
      {"99999999999", ""},
      {"", ""},
  };
  // Both groups run through the table because the refusal has to come before the choice between a
  // window and the system browser.
  for (const char* group : {"", "External"}) {
    for (const auto& c : cases) {
      qv::testing::LogCapture log("qv.shell");
      const WebLink link{group, "", "Bad", c.type, c.url};
      EXPECT_EQ(opener.open(make_link_description(link), "Bad"), WebLinkOpener::Result::refused)
          << group << " " << c.type << " " << c.url;
      EXPECT_TRUE(log.contains(log4cplus::WARN_LOG_LEVEL, "refused")) << c.url;
    }
  }
  EXPECT_TRUE(windows.made.empty());
  EXPECT_TRUE(opened_.empty());

  // The host compares without letter case, user part or port.
  const WebLink same_host{"External", "", "Upper", "1", "HTTP://127.0.0.1:1/x"};
  // Port 1 is not the service's port and the scheme is in capitals, yet the address passes and
  // goes out.
  EXPECT_EQ(opener.open(make_link_description(same_host), "Upper"),
            WebLinkOpener::Result::opened_external);

  for (const char* not_a_link : {"", "<other group=\"External\"/>", "not a document"})
    EXPECT_EQ(opener.open(not_a_link, "x"), WebLinkOpener::Result::not_a_link) << not_a_link;
}

TEST_F(WebLinksTest, InstrumentPagesGoToTheRedirectOfTheirTypeWithTheCodeEncoded) {
  FakeWindows windows;
  // The ampersand of the code becomes %26; left plain, it would end the id and start another
  // parameter.
  const auto window = open_instrument_page(windows, 23, "A&B.SI", "A and B");
  EXPECT_NE(window, nullptr);
  ASSERT_EQ(windows.made.size(), 1u);
  EXPECT_EQ(windows.made[0].title, "A and B");
  EXPECT_EQ(windows.made[0].url, Redirect("quote_movement&id=A%26B.SI&platform=orbisk"));
  // FakeWindows records a request before it fails, so made[1] holds the address although no window
  // came back.
  windows.fail = true;
  EXPECT_EQ(open_instrument_page(windows, 14, "D05.SI", "Calculator"), nullptr);
  EXPECT_EQ(windows.made[1].url,
            Redirect("intrinsic_value_analysis&id=D05.SI&platform=orbisk"));

  // The user's browser gets the page without the platform.
  EXPECT_TRUE(open_instrument_page_in_browser(321, "D05 SI"));
  EXPECT_EQ(opened_, (std::vector<std::string>{Redirect("ir_home&id=D05%20SI")}));
  // The function returned here may be dropped, because TearDown restores the one saved in SetUp.
  kit::SetShellOpenFunction([](const std::string&) { return false; });
  EXPECT_FALSE(open_instrument_page_in_browser(301, "D05.SI"));
}

}  // namespace
