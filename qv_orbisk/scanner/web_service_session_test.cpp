/*
 * Runs the web-service client and ScreenRunner against a test service whose handler comes from
 * ScreenerEndpoints. The fixture points each client at that service, shortens the poll interval
 * and collects the reported failures in messages_. The tests set up delays, refusals or poll
 * counts at the endpoints, call the client, then check three sides: what it returned, which
 * requests the service received, and what the user would have been told. Two tests run a screen on
 * a second thread to cancel it from the first, one of them against a bare TCP peer that never
 * answers.
 */
#include "qv_orbisk/scanner/web_service_session.h"

#include <gtest/gtest.h>

#include <future>

#include "kit/http_client.h"
#include "peers/web_service/screener_endpoints.h"
#include "peers/web_service/web_service.h"
#include "qv_orbisk/scanner/screener_config.h"
#include "qv_orbisk/session/login_profile.h"
#include "testing/raw_tcp_peer.h"

namespace {

using namespace std::chrono_literals;

// A transport that gives up on a silent server quickly (the session's own
// requests wait a minute), so that a time-out can be shown in a test.
class QuickTransport : public WebTransport {
 public:
  // Only Send is overridden, so SendCancellable falls back to it and a cancel goes unheeded here.
  // A verb other than GET goes out as POST, which covers the login, create and screen requests
  // made with it.
  int Send(int verb, const std::string& url, const Headers& headers, const std::string& body,
           bool wantHeaders, std::string& reply) override {
    kit::HttpRequest request;
    request.method = verb == CHttpSession::HTTP_VERB_GET ? "GET" : "POST";
    request.url = url;
    request.headers = headers;
    if (verb != CHttpSession::HTTP_VERB_GET) request.body = body;
    request.idleTimeout = 200ms;
    const auto result = kit::HttpClient::Perform(request);
    // Told apart from the other failures first, since the tests look for the time-out's own code.
    if (result.error == kit::HttpError::TimedOut) return CHttpSession::ERROR_INTERNET_TIMEOUT;
    if (!result.Ok()) return CHttpSession::ERROR_INTERNET_CANNOT_CONNECT;
    // A status other than 200 is returned as it is, and reply is left untouched.
    if (result.response.status != 200) return static_cast<int>(result.response.status);
    // Login asks for the headers, to find its token there.
    reply = wantHeaders ? result.response.rawHeaders : result.response.body;
    return CHttpSession::kSuccess;
  }
};

struct Message {
  std::string caption;
  std::string text;
  // Lets whole lists of messages be compared with EXPECT_EQ.
  bool operator==(const Message&) const = default;
};

class ScreenerServiceTest : public ::testing::Test {
 protected:
  ScreenerServiceTest() {
    endpoints_.AddUser("alice", "Secret");
    // The default for tests that don't set their own number of polls.
    endpoints_.SetPollsBeforeResult(2);
    profile_.user_id = "alice";
    profile_.password_digest = LoginProfile::MakePasswordDigest("Secret");
  }

  // Called while service_ is being built, so it may use only members declared before that one.
  peers::WebService::Options Options() {
    peers::WebService::Options options;
    options.handler = endpoints_.Handler();
    return options;
  }

  WebServiceClient::Settings Settings() const {
    WebServiceClient::Settings settings;
    settings.baseUrl = service_.BaseUrl() + peers::ScreenerEndpoints::kBasePath;
    // Replaces the 2 s default, so that polled screens finish quickly.
    settings.pollInterval = 10ms;
    return settings;
  }

  WebServiceClient Client(WebTransport& transport) {
    // The reporter holds `this`, so a client must not outlive the fixture. The lock is there
    // because a client may report from the thread that runs a screen.
    return WebServiceClient(profile_, transport, Settings(), [this](auto& caption, auto& text) {
      std::lock_guard lock(mutex_);
      messages_.push_back({caption, text});
    });
  }

  std::vector<Message> Messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }

  // The path is compared as a prefix: "/screener/query" also counts requests with a query string
  // after it.
  std::size_t Count(const std::string& method, const std::string& path) const {
    std::size_t n = 0;
    for (const auto& r : service_.Requests())
      if (r.method == method && r.target.starts_with(peers::ScreenerEndpoints::kBasePath + path))
        ++n;
    return n;
  }

  // Must stay ahead of service_, whose options take their handler from it.
  peers::ScreenerEndpoints endpoints_;
  peers::WebService service_{Options()};
  LoginProfile profile_;
  HttpSessionTransport transport_;
  std::mutex mutex_;
  std::vector<Message> messages_;
};

TEST_F(ScreenerServiceTest, LoginSendsTheDigestAndKeepsTheToken) {
  auto client = Client(transport_);
  ASSERT_TRUE(client.Login());
  EXPECT_EQ(profile_.GetWebToken(), "token-1");
  const auto login = service_.Requests().back();
  EXPECT_EQ(login.Header("Authorization"), "");
  // The fixture made its digest from "Secret", yet the one made from "secret" is expected here:
  // the case of the password makes no difference to the digest.
  EXPECT_EQ(peers::DecodeForm(login.body),
            (std::vector<std::pair<std::string, std::string>>{
                {"username", "alice"},
                {"password", LoginProfile::MakePasswordDigest("secret")},
                {"service", "qv-orbisk"}}));

  profile_.password_digest = LoginProfile::MakePasswordDigest("wrong");
  EXPECT_FALSE(client.Login());
  EXPECT_EQ(profile_.GetWebToken(), "token-1");  // a refused login keeps the old token
  EXPECT_EQ(endpoints_.LoginCount(), 2);         // and is not repeated
  // The first login succeeded and reported nothing; the single message belongs to the refused one.
  EXPECT_EQ(Messages(), (std::vector<Message>{{"Error in token login", "Status Code: 401"}}));
}

TEST_F(ScreenerServiceTest, StaleTokenLeadsToOneLoginAndOneRepeat) {
  auto client = Client(transport_);
  ASSERT_TRUE(client.Login());
  // From here token-1 is refused: the GET meets a 401, Login fetches token-2, and the repeat
  // succeeds. That makes two logins and two GETs.
  endpoints_.ExpireTokens();
  std::string reply;
  EXPECT_TRUE(client.Get("/screener/config?version=v4", reply));
  EXPECT_NE(reply.find("faPE"), std::string::npos);
  EXPECT_EQ(endpoints_.LoginCount(), 2);
  EXPECT_EQ(Count("GET", "/screener/config"), 2u);
  const auto requests = service_.Requests();
  EXPECT_EQ(requests.back().Header("Authorization"), "token-2");
  // A 401 mended by a new login is not reported.
  EXPECT_TRUE(Messages().empty());

  // A second refusal after the new login goes back to the caller.
  endpoints_.FailNext("/screener/templates/", 401, 2);
  EXPECT_FALSE(client.DeleteTemplate("7"));
  EXPECT_EQ(endpoints_.LoginCount(), 3);
  EXPECT_EQ(Count("DELETE", "/screener/templates/7"), 2u);
  EXPECT_EQ(Messages(), (std::vector<Message>{{"Error in delete template", "Status Code: 401"}}));
}

TEST_F(ScreenerServiceTest, FailuresOtherThanARefusedTokenAreNotRepeated) {
  auto client = Client(transport_);
  ASSERT_TRUE(client.Login());
  endpoints_.FailNext("/screener/templates/", 500, 1);
  EXPECT_FALSE(client.DeleteTemplate("7"));
  // Although just one failure was set up and a second DELETE would have got past it, none is sent.
  EXPECT_EQ(Count("DELETE", "/screener/templates/7"), 1u);
  EXPECT_EQ(endpoints_.LoginCount(), 1);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], (Message{"Error in delete template", "Status Code: 500"}));
}

TEST_F(ScreenerServiceTest, APostThatTimedOutIsNotSentAgain) {
  QuickTransport quick;
  auto client = Client(quick);
  ASSERT_TRUE(client.Login());
  // Ten times the transport's 200 ms idle time-out, so the client gives up before the reply comes.
  endpoints_.SetDelay("/screener/templates/create", 2s);
  EXPECT_FALSE(client.CreateTemplate("Slow", "[]"));
  // One request only: a time-out is no 401, so SendWithRelogin does not repeat it.
  EXPECT_EQ(Count("POST", "/screener/templates/create"), 1u);
  EXPECT_EQ(Messages(),
            (std::vector<Message>{
                {"Error in create template",
                 "Status Code: " + std::to_string(CHttpSession::ERROR_INTERNET_TIMEOUT)}}));
  // The service did act: one template, not two.
  EXPECT_EQ(endpoints_.Templates().size(), 1u);

  endpoints_.SetDelay("/screener/screen", 2s);
  std::string result, error;
  EXPECT_FALSE(client.RunScreen("<AND></AND>", "sgx", result, error));
  EXPECT_EQ(endpoints_.ScreenCount(), 1);
  EXPECT_EQ(Count("POST", "/screener/screen"), 1u);
  // The submission itself failed, so the text names the screen path; polling was never reached.
  EXPECT_EQ(error, "Url: /screener/screen\nStatus Code: " +
                       std::to_string(CHttpSession::ERROR_INTERNET_TIMEOUT));
}

TEST_F(ScreenerServiceTest, TemplatesAreCreatedRenamedReorderedAndDeleted) {
  auto client = Client(transport_);
  ASSERT_TRUE(client.Login());
  // A name holding form syntax stays one field.
  const std::string tricky = "A&criteria=[]&name=B +-%";
  const std::string criteria = R"([[{"key":"faPE","operator":"LTEQ","val":"10"}]])";
  ASSERT_TRUE(client.CreateTemplate(tricky, criteria));
  ASSERT_TRUE(client.CreateTemplate("Second", "[]"));
  auto stored = endpoints_.Templates();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].name, tricky);
  EXPECT_EQ(stored[0].criteria, criteria);
  // CreateTemplate puts an extra "&" before the first field; the endpoints still read name and
  // criteria correctly, as checked above.
  EXPECT_TRUE(service_.Requests().back().body.starts_with("&name="));

  ScreenerConfig config;
  // Reads the templates back through the configuration, which also gives the ids that the service
  // assigned.
  config.LoadUserTemplates(client);
  auto templates = config.GetUserTemplates();
  ASSERT_EQ(templates.size(), 2u);
  EXPECT_EQ(templates[0].name, tricky);
  ASSERT_EQ(templates[0].groups.size(), 1u);
  EXPECT_EQ(templates[0].groups[0][0].op, "LTEQ");
  const std::string first = std::to_string(templates[0].id);
  const std::string second = std::to_string(templates[1].id);

  // An empty criteria text is left out of the form, as the exact field list below shows; sending
  // it empty could wipe the stored criteria.
  ASSERT_TRUE(client.UpdateTemplate(first, "Renamed", ""));
  EXPECT_EQ(peers::DecodeForm(service_.Requests().back().body),
            (std::vector<std::pair<std::string, std::string>>{{"id", first}, {"name", "Renamed"}}));
  ASSERT_TRUE(client.UpdateTemplate(first, "", ""));
  // With both texts empty only the id is left to send.
  EXPECT_EQ(service_.Requests().back().body, "id=" + first);
  ASSERT_TRUE(client.ReorderTemplates({second, first}));
  ASSERT_TRUE(client.DeleteTemplate(second));
  // An id the service does not know: the 404 gives the one message expected at the end.
  EXPECT_FALSE(client.DeleteTemplate("999"));

  // Loaded again because the changes were made at the service, not in config.
  config.LoadUserTemplates(client);
  templates = config.GetUserTemplates();
  ASSERT_EQ(templates.size(), 1u);
  EXPECT_EQ(templates[0].name, "Renamed");
  EXPECT_EQ(templates[0].groups.size(), 1u);  // criteria kept by a rename
  stored = endpoints_.Templates();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(Messages(), (std::vector<Message>{{"Error in delete template", "Status Code: 404"}}));
}

TEST_F(ScreenerServiceTest, ScreenIsPolledToItsResult) {
  auto client = Client(transport_);
  ASSERT_TRUE(client.Login());
  // The result comes with the third poll, hence exactly three GETs below. Their target also shows
  // the queue number from the submission and the market in the query.
  endpoints_.SetPollsBeforeResult(3);
  endpoints_.SetScreenResult(R"([{"counter":"D05","attributes":{"faPE":{"value_f":"9.5"}}}])");
  const std::string xml = "<GTEQ><Field>faPE</Field><DblVal>1</DblVal></GTEQ>";
  std::string result, error;
  EXPECT_TRUE(client.RunScreen(xml, "sgx", result, error));
  EXPECT_EQ(error, "");
  EXPECT_EQ(Count("GET", "/screener/query?queue_num=1&market=sgx"), 3u);
  const auto rows = ScreenerJsonParser::ParseResults(result);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].counter, "D05");
  EXPECT_EQ(rows[0].values.at("faPE"), "9.5");
  // Without this flag the loop would pass even if no screen request had been made.
  bool sawScreen = false;
  for (const auto& r : service_.Requests())
    if (r.target.ends_with("/screener/screen")) {
      sawScreen = true;
      EXPECT_EQ(peers::DecodeForm(r.body), (std::vector<std::pair<std::string, std::string>>{
                                               {"xml", xml}, {"market", "sgx"}}));
    }
  EXPECT_TRUE(sawScreen);
}

TEST_F(ScreenerServiceTest, ScreenRepliesThatEndWithoutAResult) {
  auto client = Client(transport_);
  ASSERT_TRUE(client.Login());
  std::string result, error;
  // No criteria: the service answers with its message instead of a queue number.
  EXPECT_TRUE(client.RunScreen("", "sgx", result, error));
  // Built from the reply's message and status_code fields. The call still returns true, because
  // the HTTP request itself succeeded.
  EXPECT_EQ(error, "missing criteria(400)");
  EXPECT_EQ(result, "");
  EXPECT_EQ(Count("GET", "/screener/query"), 0u);

  // The submission goes through and the first poll fails, so the error names the query path and
  // result is emptied.
  endpoints_.FailNext("/screener/query", 500, 1);
  // RunScreen writes to error but does not empty it, so text from the step before would remain.
  error.clear();
  EXPECT_FALSE(client.RunScreen("<AND></AND>", "sgx", result, error));
  EXPECT_EQ(error, "Url: /screener/query\nStatus Code: 500");
  EXPECT_EQ(result, "");

  endpoints_.SetPollsBeforeResult(1);
  // Puts "success":false into the reply after an empty list. The poll is a plain 200, so RunScreen
  // returns true and tells the failure in error alone.
  endpoints_.SetScreenResult(R"([], "success":false)");
  error.clear();
  EXPECT_TRUE(client.RunScreen("<AND></AND>", "sgx", result, error));
  EXPECT_EQ(error, "Error encountered! Please rescan.");
  EXPECT_EQ(result, "");

  // A screen that never completes is given up at its deadline.
  endpoints_.SetPollsBeforeResult(1 << 30);
  auto settings = Settings();
  // Room for a few polls at the 10 ms interval. Made without a reporter, since RunScreen gives its
  // failure in error.
  settings.screenDeadline = 100ms;
  WebServiceClient bounded(profile_, transport_, settings);
  error.clear();
  EXPECT_FALSE(bounded.RunScreen("<AND></AND>", "sgx", result, error));
  EXPECT_EQ(error, "The screen took too long. Please rescan.");
  EXPECT_EQ(result, "");
}

TEST_F(ScreenerServiceTest, ACancelledScreenStopsAndItsResultIsNeverAccepted) {
  auto client = Client(transport_);
  ASSERT_TRUE(client.Login());
  endpoints_.SetPollsBeforeResult(1 << 30);
  ScreenRunner runner(client);
  const auto first = runner.Begin();
  // Run blocks until the screen ends, so it needs a thread of its own to be cancelled from this
  // one.
  auto running = std::async(std::launch::async, [&] { return runner.Run(first, "<AND></AND>", "sgx"); });
  // Cancel once the screen is being polled.
  for (int i = 0; i < 500 && Count("GET", "/screener/query") == 0; ++i)
    ASSERT_EQ(running.wait_for(10ms), std::future_status::timeout);
  // The screen is now either waiting between polls or inside a GET; the stop ends both.
  runner.Cancel();
  // An upper bound that keeps a broken cancel from hanging the test; a working one ends far
  // sooner.
  ASSERT_EQ(running.wait_for(10s), std::future_status::ready);
  const auto cancelled = running.get();
  EXPECT_FALSE(runner.Accept(cancelled));
  EXPECT_EQ(cancelled.result, "");

  // A screen outrun by a newer one: its result comes, but is not accepted.
  endpoints_.SetPollsBeforeResult(1);
  const auto older = runner.Begin();
  // The numbers are now 2 and 3, and this second Begin has already stopped screen 2.
  const auto newer = runner.Begin();
  // Run finds that 2 is not the current number and returns before it sends anything.
  const auto late = runner.Run(older, "<AND></AND>", "sgx");
  EXPECT_FALSE(runner.Accept(late));
  const auto current = runner.Run(newer, "<AND></AND>", "sgx");
  EXPECT_TRUE(current.ok);
  // Running the older screen did not disturb the current one: its number still matches and nothing
  // cancelled it.
  EXPECT_TRUE(runner.Accept(current));
  EXPECT_NE(current.result.find("\"complete\":true"), std::string::npos);
}

// A service that takes the screen and never answers: Cancel gives the
// request up in the middle of the transfer instead of waiting out its time-out.
TEST_F(ScreenerServiceTest, CancelAbortsTheRequestInFlight) {
  // Declared before the peer, whose handler refers to it, so that it outlives the peer.
  std::promise<void> received;
  qv::testing::RawTcpPeer silent([&](qv::testing::RawTcpPeer::Connection& c) {
    // The blank line ends the request's headers: from here on the client is waiting for a reply.
    c.ReadUntil("\r\n\r\n");
    received.set_value();
    // Keeps the connection open; closing it would end the request without any cancel.
    c.WaitForClose();
  });
  WebServiceClient::Settings settings = Settings();
  settings.baseUrl = "http://" + silent.Address() + peers::ScreenerEndpoints::kBasePath;
  // No login is made first: the request goes out with whatever token the profile holds, and this
  // peer does not check it.
  WebServiceClient client(profile_, transport_, settings);
  ScreenRunner runner(client);
  const auto sequence = runner.Begin();
  auto running =
      std::async(std::launch::async, [&] { return runner.Run(sequence, "<AND></AND>", "sgx"); });
  ASSERT_EQ(received.get_future().wait_for(10s), std::future_status::ready);  // the POST hangs
  // Taken before Cancel, so the time measured covers the whole way from the call to the end of
  // Run.
  const auto cancelled = std::chrono::steady_clock::now();
  runner.Cancel();
  ASSERT_EQ(running.wait_for(10s), std::future_status::ready);
  // Far below the session's own time-out of a minute, so a pass means that the transfer was cut
  // short.
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled, 1500ms);
  const auto outcome = running.get();
  EXPECT_FALSE(outcome.ok);
  EXPECT_FALSE(runner.Accept(outcome));
  // The aborted POST returns a failure code, but RunScreen asks the stop first and so tells a
  // cancel, not a network error.
  EXPECT_EQ(outcome.error, "The screen was cancelled.");
}

TEST_F(ScreenerServiceTest, TheTokenGoesOnlyToTheServiceAddress) {
  auto client = Client(transport_);
  ASSERT_TRUE(client.Login());
  std::string reply;
  // A path that is not below the base address would name another host.
  EXPECT_FALSE(client.Get("@evil.example/steal", reply));
  // The right host but outside the service's path: IsServiceUrl refuses it before anything is
  // sent.
  EXPECT_FALSE(client.PostWithRelogin(service_.BaseUrl() + "/echo", "", reply) ==
               CHttpSession::kSuccess);
  for (const auto& r : service_.Requests())
    if (!r.target.starts_with(peers::ScreenerEndpoints::kBasePath)) FAIL() << r.target;
  const auto messages = Messages();
  // Only Get reports here; PostWithRelogin just returns its code and leaves the telling to its
  // callers.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text.find("token"), std::string::npos);
}

// The start-up job logs in and tells whether the configuration came; a
// failed configuration asks nothing more (the user's templates come with
// the next load).
TEST_F(ScreenerServiceTest, StartupJobLogsInAndTellsWhetherTheConfigurationCame) {
  auto client = Client(transport_);
  ScreenerConfig config;
  EXPECT_TRUE(screener_startup_job(client, config));
  EXPECT_EQ(endpoints_.LoginCount(), 1);
  EXPECT_EQ(config.GetCriterionFormTemplate("faPE"), "tmpl_times_for_years");
  // Asked once, after the configuration had come; the failed job below must leave this count at
  // one.
  EXPECT_EQ(Count("GET", "/screener/templates?version=v4"), 1u);
  EXPECT_TRUE(Messages().empty());

  endpoints_.FailNext("/screener/config", 503, 1);
  ScreenerConfig failed;
  EXPECT_FALSE(screener_startup_job(client, failed));
  EXPECT_EQ(endpoints_.LoginCount(), 2);
  EXPECT_TRUE(failed.GetFaGroups().empty());
  EXPECT_EQ(Count("GET", "/screener/templates?version=v4"), 1u);
  // One for each job: the categories are asked for even when the configuration fails.
  EXPECT_EQ(Count("GET", "/screener/categories"), 2u);
  EXPECT_EQ(Messages().size(), 1u);
}

// A service that refuses the login fails the token login and all four
// requests (each trying the login again): one box says so, naming each.
TEST_F(ScreenerServiceTest, AFailedStartupJobIsToldInOneBoxNamingWhatFailed) {
  profile_.password_digest = LoginProfile::MakePasswordDigest("wrong");
  auto client = Client(transport_);
  ScreenerConfig config;
  EXPECT_FALSE(screener_startup_job(client, config));
  const auto messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  // The login is the first thing to fail, so the box bears its caption.
  EXPECT_EQ(messages[0].caption, "Error in token login");
  for (const char* failed : {"/screener/groups?version=v4", "/screener/config?version=v4",
                             "/screener/templates/predefined",
                             "/screener/templates/portfolio_series", "Error in GET request"})
    EXPECT_NE(messages[0].text.find(failed), std::string::npos) << failed << "\n" << messages[0].text;
  // The token login, tried again before each request, is named once.
  const std::string login = "Error in token login:";
  // The second search starts one character further on, so it would find a repeated entry.
  const std::size_t first = messages[0].text.find(login);
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(messages[0].text.find(login, first + 1), std::string::npos) << messages[0].text;
  // Outside the job every failure is its own box again.
  std::string reply;
  EXPECT_FALSE(client.Get("/screener/groups?version=v4", reply));
  // The one box from the job plus two: the GET meets a 401, the login it tries fails with a
  // message of its own, and then the GET's failure is reported.
  EXPECT_EQ(Messages().size(), 3u);
}

TEST_F(ScreenerServiceTest, ConfigurationLoadTakesAllFourRepliesOrNone) {
  auto client = Client(transport_);
  ScreenerConfig config;
  // Logs in first, so that the load needs no repeat after a 401.
  client.Login();
  EXPECT_TRUE(config.Load(client));
  ASSERT_EQ(config.GetFaGroups().size(), 1u);
  EXPECT_EQ(config.GetFaGroups()[0].name, "fa");
  EXPECT_EQ(config.GetTaGroups()[0].criteria, std::vector<std::string>{"taMaCross"});
  EXPECT_EQ(config.GetCriterionFormTemplate("faPE"), "tmpl_times_for_years");
  EXPECT_EQ(config.GetPredefinedTemplates().size(), 1u);
  EXPECT_EQ(config.GetCategorySecondByFirst(ScreenerConfig::kBursa, "Plantation"),
            std::vector<std::string>{"PL"});
  EXPECT_TRUE(Messages().empty());

  // One failed configuration reply: nothing of the four is taken.
  endpoints_.FailNext("/screener/templates/predefined", 500, 1);
  ScreenerConfig partial;
  EXPECT_FALSE(partial.LoadConfig(client));
  EXPECT_TRUE(partial.GetFaGroups().empty());
  EXPECT_TRUE(partial.GetCriteriaDefinitions().empty());
  // One from the full load above and one from this attempt: a failed reply does not keep the rest
  // from being asked for.
  EXPECT_EQ(Count("GET", "/screener/templates/portfolio_series"), 2u);  // still asked
  EXPECT_EQ(Messages(),
            (std::vector<Message>{{"Error in GET request",
                                   "Url: /screener/templates/predefined\nStatus Code: 500"}}));
}

}  // namespace
