/*
 * Drives the user-data endpoints over real HTTP on the local machine and compares statuses and
 * bodies with what the object itself holds. One fixture keeps a single service for a whole test
 * and sets tokens, failures and delays on the endpoints directly. The other builds the endpoints
 * and service anew for each run on the same SQLite file, which stands for a restart.
 */
#include "peers/web_service/user_data_endpoints.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "kit/http_client.h"
#include "peers/kept_store/kept_folder_fixture.h"

namespace {

struct Exchange {
  long status;
  std::string body;
};

// The handler points into endpoints_, so that member is declared before service_: members are
// destroyed in reverse order, and the service has joined its threads before the endpoints go.
class UserDataEndpointsTest : public ::testing::Test {
 protected:
  UserDataEndpointsTest() {
    peers::WebService::Options options;
    options.handler = endpoints_.Handler();
    service_ = std::make_unique<peers::WebService>(options);
  }

  // Without a token no Authorization header is sent at all. A failed transfer is recorded as a
  // test failure but does not stop the test.
  Exchange Post(const std::string& body, const std::string& token = {}) {
    kit::HttpRequest request;
    request.url = service_->BaseUrl() + peers::UserDataEndpoints::kPath;
    request.method = "POST";
    request.body = body;
    if (!token.empty()) request.headers.emplace_back("Authorization", token);
    const auto result = kit::HttpClient::Perform(request);
    EXPECT_TRUE(result.Ok()) << result.message;
    return {result.response.status, result.response.body};
  }

  peers::UserDataEndpoints endpoints_;
  std::unique_ptr<peers::WebService> service_;
};

TEST_F(UserDataEndpointsTest, ActionsTokensAndHooks) {
  struct Case {
    const char* what;
    std::string body;
    std::string token;
    long status;
    std::string reply;
  };
  // The user name holds the form's own delimiters: "a%26b%3Dc" must come out as "a&b=c", which
  // works only if fields are split before they are decoded.
  const std::string user = "&user=a%26b%3Dc&key=StockChart";
  endpoints_.SetTokens({{"a&b=c", "t1"}});
  // The cases run in order on shared state: "no revision yet" needs an empty store, and "revision"
  // and "load" read what "save" stored. The loaded text equals the sent one because the encoder
  // also writes capital hex digits and "%20" for a space.
  const std::vector<Case> cases = {
      {"no revision yet", "&action=latest_revision" + user, "t1", 200, "0"},
      {"wrong token", "&action=save" + user + "&revision=3&value=x", "t2", 401, "token refused"},
      {"no token", "&action=latest_revision" + user, "", 401, "token refused"},
      {"save", "&action=save" + user + "&revision=3&value=%3CA%20b%3D%22%C3%AB%22%2F%3E", "t1", 200,
       "OK"},
      {"revision", "&action=latest_revision" + user, "t1", 200, "3"},
      {"load, encoded", "&action=load" + user, "t1", 200, "%3CA%20b%3D%22%C3%AB%22%2F%3E"},
      {"bad revision", "&action=save" + user + "&revision=x&value=y", "t1", 400, "bad revision"},
      {"unknown action", "&action=drop" + user, "t1", 400, "unknown action"},
  };
  for (const auto& c : cases) {
    const Exchange got = Post(c.body, c.token);
    EXPECT_EQ(got.status, c.status) << c.what;
    EXPECT_EQ(got.body, c.reply) << c.what;
  }
  // The store holds the decoded text, and the later bad revision has not replaced it with "y".
  EXPECT_EQ(endpoints_.Get("a&b=c", "StockChart")->value, "<A b=\"ë\"/>");

  endpoints_.FailNext(503, 1);
  // The failure is used up by this request, so the save below is handled normally again.
  EXPECT_EQ(Post("&action=load" + user, "t1").status, 503);
  endpoints_.AnswerSavesWith("busy", 1);
  EXPECT_EQ(Post("&action=save" + user + "&revision=9&value=z", "t1").body, "busy");
  EXPECT_EQ(endpoints_.Get("a&b=c", "StockChart")->revision, 3) << "a refused save changes nothing";
  // Refused saves count as well: the wrong token, the good save, the bad revision and the "busy"
  // one make 4.
  EXPECT_EQ(endpoints_.CountCalls("save"), 4u);
  EXPECT_EQ(endpoints_.Calls().back().authorization, "t1");

  // A slow answer: a client that gives up first sees no reply.
  endpoints_.SetDelay(std::chrono::milliseconds(500));
  kit::HttpRequest slow;
  slow.url = service_->BaseUrl() + peers::UserDataEndpoints::kPath;
  slow.method = "POST";
  slow.body = "&action=latest_revision" + user;
  slow.headers.emplace_back("Authorization", "t1");
  // Far shorter than the 500 ms delay, so the client gives up while the service is still waiting.
  slow.totalTimeout = std::chrono::milliseconds(50);
  EXPECT_FALSE(kit::HttpClient::Perform(slow).Ok());
  endpoints_.SetDelay(std::chrono::milliseconds(0));
  // The slow request may still be waiting on its own connection thread; it holds no lock of the
  // endpoints, so this one is answered at once.
  EXPECT_EQ(Post("&action=latest_revision" + user, "t1").body, "3");
}

// A staff token saves and reads any user's data; a user's own token reaches
// only that user's, and nothing a refused request asked for is stored.
TEST_F(UserDataEndpointsTest, AStaffTokenActsForEveryUserAndNoOtherTokenDoes) {
  // Carol has no entry here, so only a staff token can reach her data. The staff account is in
  // both lists, though the staff set alone would let it in.
  endpoints_.SetTokens({{"staff", "t-staff"}, {"alice", "t-alice"}, {"bob", "t-bob"}});
  endpoints_.SetStaffTokens({"t-staff"});
  struct Case {
    const char* what;
    std::string user;
    std::string token;
    long status;
  };
  const std::vector<Case> cases = {
      {"staff for bob", "bob", "t-staff", 200},
      {"staff for itself", "staff", "t-staff", 200},
      {"staff for a user without a token", "carol", "t-staff", 200},
      {"alice for herself", "alice", "t-alice", 200},
      {"alice for bob", "bob", "t-alice", 401},
      {"bob for the staff account", "staff", "t-bob", 401},
      {"no token for carol", "carol", "", 401},
  };
  // Each save stores the name of its own case as the value, so the checks after the loop show
  // which request wrote last. The load with the same token must meet the same verdict as the save.
  for (const auto& c : cases) {
    const std::string form = "&user=" + peers::EncodeFormValue(c.user) + "&key=FormulaScript";
    EXPECT_EQ(
        Post("&action=save" + form + "&revision=2&value=" + peers::EncodeFormValue(c.what), c.token)
            .status,
        c.status)
        << c.what;
    EXPECT_EQ(Post("&action=load" + form, c.token).status, c.status) << c.what;
  }
  // Alice's refused save for bob came later and would have left "alice for bob" here.
  EXPECT_EQ(endpoints_.Get("bob", "FormulaScript")->value, "staff for bob");
  EXPECT_EQ(endpoints_.Get("staff", "FormulaScript")->value, "staff for itself");
  EXPECT_EQ(endpoints_.Get("carol", "FormulaScript")->value, "staff for a user without a token");
}

// The templates a user saved are there again after a restart of the
// stand-in with the same file; a damaged file is told, kept aside and not
// written over, and the service goes on keeping into a new one.
class KeptUserDataTest : public peers::testing::KeptFolderTest {
 protected:
  // One start of the stand-in on the file: what Keep told, and the replies
  // to the requests in turn.
  std::vector<std::string> Run(const std::vector<std::string>& bodies, std::string& problem) {
    // Declared before the service so that it is destroyed after it. Both go when Run returns, and
    // the next call has to read everything back from the file.
    peers::UserDataEndpoints endpoints;
    // Called before the service starts, so the first request already sees the stored entries.
    problem = endpoints.Keep(folder_ / "web_service.sqlite", [](const std::string&) {});
    peers::WebService::Options options;
    options.handler = endpoints.Handler();
    peers::WebService service(options);
    std::vector<std::string> replies;
    for (const std::string& body : bodies) {
      kit::HttpRequest request;
      request.url = service.BaseUrl() + peers::UserDataEndpoints::kPath;
      request.method = "POST";
      request.body = body;
      const auto result = kit::HttpClient::Perform(request);
      EXPECT_TRUE(result.Ok()) << result.message;
      replies.push_back(result.response.body);
    }
    return replies;
  }
};

TEST_F(KeptUserDataTest, SavedTemplatesComeBackAfterARestartAndADamagedFileIsKeptAside) {
  const std::string form = "&user=demo&key=StockFrameTemplate";
  const std::string value = "<templates><t name=\"Quiet frame\"/></templates>";
  std::string problem;
  EXPECT_EQ(Run({"&action=save" + form + "&revision=3&value=" + peers::EncodeFormValue(value)},
                problem),
            std::vector<std::string>{"OK"});
  EXPECT_EQ(problem, "");
  // The second run sends no save, so both replies can come only from the file.
  EXPECT_EQ(Run({"&action=latest_revision" + form, "&action=load" + form}, problem),
            (std::vector<std::string>{"3", peers::EncodeFormValue(value)}));
  EXPECT_EQ(problem, "");

  // Bytes that are no database in its place.
  const std::filesystem::path file = folder_ / "web_service.sqlite";
  std::filesystem::remove(file);
  // The temporary stream closes at the end of this statement, so all 4096 bytes are written before
  // Run opens the file.
  std::ofstream(file, std::ios::binary) << std::string(4096, 'x');
  // Revision 0 shows that nothing was taken over from the damaged file, and "OK" that saving goes
  // on.
  EXPECT_EQ(Run({"&action=latest_revision" + form,
                 "&action=save" + form + "&revision=4&value=new"},
                problem),
            (std::vector<std::string>{"0", "OK"}));
  EXPECT_NE(problem, "");
  int aside = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
    // The folder also holds the new database, which is passed over here.
    if (entry.path().filename().string().find(".damaged-") == std::string::npos) continue;
    ++aside;
    // The unchanged size shows that the damaged file was moved as a whole and not written to.
    EXPECT_EQ(std::filesystem::file_size(entry.path()), 4096u);
  }
  EXPECT_EQ(aside, 1);
  // Reads the save back after one more restart, which shows that it reached the new file and not
  // just memory.
  EXPECT_EQ(Run({"&action=load" + form}, problem), std::vector<std::string>{"new"});
}

}  // namespace
