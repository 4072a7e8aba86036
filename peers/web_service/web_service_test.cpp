/*
 * Runs the local web service and talks to it over real HTTP, checking the query decoder, the
 * confinement of served files to the file root, and the redirect page. The decoder test needs no
 * service. The other two start one on a free port, build their URLs from BaseUrl(), send them
 * through kit::HttpClient and stop the service at the end.
 */
#include "peers/web_service/web_service.h"

#include <gtest/gtest.h>

#include <fstream>

#include "kit/http_client.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(WebServiceDecode, QueryValuesDecodeAndBrokenEscapesStay) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a%20b+c", "a b c"}, {"%26%3D%23", "&=#"}, {"%C3%BC", "ü"},
      {"100%", "100%"},     {"%zz%4", "%zz%4"},   {"", ""},
  };
  for (const auto& [text, decoded] : cases) EXPECT_EQ(peers::DecodeQueryValue(text), decoded);
}

TEST(WebService, ServesOnlyFilesBelowItsRoot) {
  const fs::path base = qv::testing::MakeTempFolder("web-service");
  fs::create_directories(base / "root" / "sub");
  std::ofstream(base / "root" / "sub" / "a.txt") << "inside";
  // This file lies beside the root, so a path that climbs out with decoded ".." parts would reach
  // it; its text is what the loop looks for in the replies.
  std::ofstream(base / "secret.txt") << "outside";
  peers::WebService::Options options;
  options.fileRoot = base / "root";
  peers::WebService service(options);
  struct Case {
    const char* path;
    long status;
  };
  // Encoded dots reach the service as they are: the client does not fold them.
  for (const auto& c :
       {Case{"/files/sub/a.txt", 200}, Case{"/files/%2e%2e/secret.txt", 404},
        Case{"/files/sub/%2E%2E/%2E%2E/secret.txt", 404}, Case{"/files/%2Fetc%2Fhostname", 404},
        Case{"/files/sub", 404}, Case{"/nothing", 404}}) {
    kit::HttpRequest request;
    request.url = service.BaseUrl() + c.path;
    const auto result = kit::HttpClient::Perform(request);
    // Ok() has to hold for the 404 cases too: it tells whether a reply came, not whether its
    // status is a success.
    ASSERT_TRUE(result.Ok()) << c.path << ": " << result.message;
    EXPECT_EQ(result.response.status, c.status) << c.path << " " << result.response.body;
    EXPECT_EQ(result.response.body.find("outside"), std::string::npos) << c.path;
  }
  // Five of the six paths start with "/files/"; "/nothing" is not counted.
  EXPECT_EQ(service.CountRequests("/files/"), 5u);
  service.Stop();
  fs::remove_all(base);
}

}  // namespace

TEST(WebService, RedirectLinksAnswerAPageNamingTypeAndId) {
  peers::WebService service({});
  struct Case {
    const char* query;
    const char* title;
    const char* absent;  // must not appear raw
  };
  // Without an id the title is the type alone, with no blank after it. In the last case the id
  // decodes to a script tag and must come back escaped.
  for (const auto& c : {Case{"?&type=factsheet&id=D05.SI&platform=orbisk",
                             "<title>factsheet D05.SI</title>", nullptr},
                        Case{"?&type=faq", "<title>faq</title>", nullptr},
                        Case{"?&type=event&id=%3Cscript%3E", "<title>event &lt;script&gt;</title>", "<script>"}}) {
    kit::HttpRequest request;
    request.url = service.BaseUrl() + "/home/redirect.html" + c.query;
    const auto result = kit::HttpClient::Perform(request);
    ASSERT_TRUE(result.Ok()) << result.message;
    EXPECT_EQ(result.response.status, 200);
    EXPECT_NE(result.response.body.find(c.title), std::string::npos) << result.response.body;
    if (c.absent) {
      EXPECT_EQ(result.response.body.find(c.absent), std::string::npos) << result.response.body;
    }
  }
  service.Stop();
}
