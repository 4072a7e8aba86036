/*
 * Checks CHttpSession against live local servers and pins down the result number, the output text
 * and the error text of each outcome. The fixtures start a peers::WebService over a temporary
 * folder, one plain and one with a certificate, and the tests read back what its echo pages
 * received. Malformed, oversized and trickling replies come from a raw TCP peer instead, which
 * writes the bytes it is given. Tests that change a process-wide default put it back, because
 * later tests in the same process would otherwise start their sessions with it.
 */
#include "qv_orbisk/common/http_session.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "peers/web_service/web_service.h"
#include "qv_orbisk/common/background_task_url_download.h"
#include "testing/raw_tcp_peer.h"
#include "testing/temp_folder.h"
#include "testing/test_certificate.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a fresh folder and server. The files are written before the service starts, and
// each temporary stream closes at the end of its statement, so their contents are on disk by then.
class HttpSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = qv::testing::MakeTempFolder("http-session");
    // The length 9 is passed because the text holds a zero byte, where a plain literal would end
    // after "price". The blank after \0 matters too: "\042" would be read as a single octal
    // escape.
    std::ofstream(root_ / "quote.txt", std::ios::binary) << std::string("price\0 42", 9);
    std::ofstream(root_ / "empty.txt");
    peers::WebService::Options options;
    options.fileRoot = root_;
    service_ = std::make_unique<peers::WebService>(options);
  }
  void TearDown() override {
    // The server goes first, so that it no longer serves from the folder when the folder is
    // removed.
    service_.reset();
    fs::remove_all(root_);
  }

  std::string Url(const std::string& path) const { return service_->BaseUrl() + path; }

  // The echo of the one GET the session makes to /echo<suffix>.
  nlohmann::json Echo(CHttpSession& session, const std::string& suffix = "") {
    std::string body;
    EXPECT_EQ(session.Get(Url("/echo" + suffix), body), 1);
    // With exceptions turned off, a reply that is no JSON gives a discarded value rather than a
    // throw, and the comparisons in the test then fail.
    return nlohmann::json::parse(body, nullptr, false);
  }

  fs::path root_;
  std::unique_ptr<peers::WebService> service_;
};

// The body starts as "old" so that an untouched output can be told from an emptied one: the empty
// file must clear it, while each failure must leave it alone.
TEST_F(HttpSessionTest, GetMapsRepliesToTheResultConvention) {
  struct Case {
    const char* path;
    int result;
    std::string body;  // what the body text holds afterwards (it starts as "old")
  };
  const std::vector<Case> cases = {
      {"/files/quote.txt", 1, std::string("price\0 42", 9)},
      {"/files/empty.txt", 1, ""},
      {"/files/missing.txt", 404, "old"},
      {"/files/../etc/passwd", 404, "old"},
      {"/status/500", 500, "old"},
      {"/status/201", 201, "old"},
      {"/close", CHttpSession::kNoStatus, "old"},
      {"/garbage", CHttpSession::kNoStatus, "old"},
  };
  for (const auto& c : cases) {
    CHttpSession session;
    std::string body = "old";
    std::string error;
    EXPECT_EQ(session.Get(Url(c.path), body, &error), c.result) << c.path;
    EXPECT_EQ(body, c.body) << c.path;
    // A refusal by the server is said with its status, for the log lines.
    if (c.result > 1 && c.result < 1000) {
      EXPECT_EQ(error, "the server answered " + std::to_string(c.result)) << c.path;
    }
  }
}

TEST_F(HttpSessionTest, FailuresOnTheWayGiveTheirNumberAndText) {
  // The address is taken while the service runs and used after Stop, so the port is a real one on
  // which nothing listens any more.
  const std::string closedUrl = service_->BaseUrl() + "/files/quote.txt";
  service_->Stop();
  struct Case {
    std::string url;
    int result;
  };
  // The second address has a scheme the client does not speak, and the third lacks the closing
  // bracket of its IPv6 host.
  const std::vector<Case> cases = {
      {closedUrl, CHttpSession::ERROR_INTERNET_CANNOT_CONNECT},
      {"ftp://127.0.0.1/x", CHttpSession::ERROR_INTERNET_UNRECOGNIZED_SCHEME},
      {"http://[::1", CHttpSession::ERROR_INTERNET_INVALID_URL},
  };
  for (const auto& c : cases) {
    CHttpSession session;
    std::string body = "old";
    std::string error;
    EXPECT_EQ(session.Get(c.url, body, &error), c.result) << c.url;
    EXPECT_FALSE(error.empty()) << c.url;
    EXPECT_EQ(body, "old") << c.url;
    // The error text is optional.
    EXPECT_EQ(session.Get(c.url, body), c.result) << c.url;
  }
}

TEST_F(HttpSessionTest, ReceiveTimeOutEndsASlowRequest) {
  CHttpSession session;
  // Only one of the four idle options is set, the others read as 0, so Request's maximum is 300
  // ms. The default limit on the whole request is 120 s and plays no part in the short wait.
  session.SetOption(CHttpSession::INTERNET_OPTION_RECEIVE_TIMEOUT, 300);
  std::string body = "old";
  std::string error;
  EXPECT_EQ(session.Get(Url("/delay/20000"), body, &error), CHttpSession::ERROR_INTERNET_TIMEOUT);
  EXPECT_EQ(body, "old");
  // Within the time-out the same session gets its answer.
  EXPECT_EQ(session.Get(Url("/delay/10"), body), 1);
  EXPECT_EQ(body, "delayed");
}

TEST_F(HttpSessionTest, StoredHeadersGoWithEveryRequestLastValueWinning) {
  CHttpSession session;
  session.SetRequestHeader("X-Token", "first");
  session.SetRequestHeader("X-Token", "second");
  session.SetRequestHeader("Accept-Language", "en");
  // The block comes out in name order, not in the order of the calls: Accept-Language was stored
  // last but stands first.
  EXPECT_EQ(session.GetRequestHeaderBlock(), "Accept-Language: en\r\nX-Token: second\r\n");
  // Two rounds show that a request does not use up the stored headers.
  for (int i = 0; i < 2; ++i) {
    const auto echo = Echo(session);
    EXPECT_EQ(echo["headers"]["X-Token"], "second");
    EXPECT_EQ(echo["headers"]["Accept-Language"], "en");
    EXPECT_EQ(echo["headers"]["User-Agent"], "Quorvex Orbisk");
  }
  // A name that differs only in letter case is the same header: it replaces
  // the stored one, and one header goes out.
  session.SetRequestHeader("x-token", "third");
  EXPECT_EQ(session.GetRequestHeaderBlock(), "Accept-Language: en\r\nx-token: third\r\n");
  // Both spellings are counted, so a stale "X-Token" sent beside "x-token" would give 2 and fail.
  std::size_t tokens = 0;
  const auto echo = Echo(session);
  for (const auto& [name, value] : echo["headers"].items()) {
    if (name == "X-Token" || name == "x-token") {
      ++tokens;
      EXPECT_EQ(value, "third");
    }
  }
  EXPECT_EQ(tokens, 1u);
  session.ClearRequestHeaders();
  EXPECT_EQ(session.GetRequestHeaderBlock(), "");
  EXPECT_FALSE(Echo(session)["headers"].contains("X-Token"));
}

// The search for "redirect" in the address respects letter case and covers the whole address, the
// query included: "/echo/Redirect" keeps the normal agent, "/echo?to=redirect" changes it. The
// last request has no such word, yet still carries the build agent, because the header was stored
// in the session.
TEST_F(HttpSessionTest, RedirectLinksSendTheBuildUserAgentFromThenOn) {
  CHttpSession plain;
  EXPECT_EQ(Echo(plain, "/Redirect")["headers"]["User-Agent"], "Quorvex Orbisk");
  CHttpSession session;
  EXPECT_EQ(Echo(session, "?to=redirect")["headers"]["User-Agent"], "qvorbisk b858");
  EXPECT_EQ(Echo(session)["headers"]["User-Agent"], "qvorbisk b858");
}

TEST_F(HttpSessionTest, PostSendsTheFormUnchangedWithItsVerb) {
  struct Case {
    int verb;
    const char* method;
  };
  for (const auto& c :
       {Case{CHttpSession::HTTP_VERB_POST, "POST"}, Case{CHttpSession::HTTP_VERB_PUT, "PUT"},
        Case{CHttpSession::HTTP_VERB_DELETE, "DELETE"}}) {
    CHttpSession session;
    std::string reply;
    // The form mixes an escaped blank, a plus sign and a raw non-ASCII letter; encoding or
    // decoding it again on the way would change at least one of them.
    const std::string form = "user=a%20b&pass=x+y&note=ü";
    // An assertion, not an expectation, since the parse below throws on a reply that is no JSON.
    ASSERT_EQ(session.Post(Url("/echo/form"), form, reply, 0, nullptr, c.verb), 1) << c.method;
    const auto echo = nlohmann::json::parse(reply);
    EXPECT_EQ(echo["method"], c.method);
    EXPECT_EQ(echo["body"], form);
    EXPECT_EQ(echo["headers"]["Content-Type"], "application/x-www-form-urlencoded");
    // Shows that Post leaves its 60-second time-outs behind in the session.
    EXPECT_EQ(session.GetOption(CHttpSession::INTERNET_OPTION_RECEIVE_TIMEOUT), 60'000u);
  }
  CHttpSession session;
  std::string reply = "old";
  EXPECT_EQ(session.Post(Url("/status/403"), "a=1", reply), 403);
  EXPECT_EQ(reply, "old");
  // 99 is no Verb, so Post returns before anything is sent.
  EXPECT_EQ(session.Post(Url("/echo"), "a=1", reply, 0, nullptr, 99), CHttpSession::kNoRequest);
}

TEST_F(HttpSessionTest, PostWithAnInfoLevelReturnsThatReplyHeader) {
  struct Case {
    int level;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {CHttpSession::HTTP_QUERY_CONTENT_TYPE, "application/json"},
      {CHttpSession::HTTP_QUERY_STATUS_CODE, "200"},
      {CHttpSession::HTTP_QUERY_STATUS_TEXT, "OK"},
  };
  for (const auto& c : cases) {
    CHttpSession session;
    std::string reply;
    ASSERT_EQ(session.Post(Url("/echo"), "a=1", reply, c.level), 1);
    EXPECT_EQ(reply, c.expected) << c.level;
  }
  CHttpSession session;
  std::string reply;
  // The raw header text starts with the status line, which is why the check below looks for
  // "HTTP/1.1 200 OK" ahead of the named headers.
  ASSERT_EQ(session.Post(Url("/echo"), "a=1", reply, CHttpSession::HTTP_QUERY_RAW_HEADERS_CRLF), 1);
  EXPECT_TRUE(reply.starts_with("HTTP/1.1 200 OK\r\n")) << reply;
  EXPECT_NE(reply.find("Content-Type: application/json\r\n"), std::string::npos) << reply;
  EXPECT_EQ(reply.find("\"body\""), std::string::npos) << "the body is not read";
}

// Replies that are refused or garbled reach the caller with their reason, so
// that a log line names it: a reply that is no HTTP, headers cut by the
// close, and a body past the session's bound (a chunked one, without a
// length), whose default is a few megabytes.
TEST(HttpSessionReplies, RefusedAndGarbledRepliesCarryTheirReason) {
  struct Case {
    const char* name;
    std::string reply;
    int result;
    const char* reason;  // a part of the error text
  };
  std::string big = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  const std::string chunk(1u << 20, 'x');
  // Chunk sizes are written in hexadecimal: 100000 is 1048576 bytes, the length of chunk. Sixteen
  // of them make exactly the 16 MiB bound, and the seventeenth takes the body to 17825792 bytes,
  // past it. With no Content-Length the client can notice this only while reading.
  for (int i = 0; i < 17; ++i) big += "100000\r\n" + chunk + "\r\n";
  big += "0\r\n\r\n";
  const std::vector<Case> cases = {
      {"no HTTP", "garbage\r\n\r\n", CHttpSession::kNoStatus, ""},
      {"headers cut", "HTTP/1.1 200 OK\r\nContent-Ty",
       CHttpSession::ERROR_INTERNET_CONNECTION_ABORTED, "headers"},
      {"past the bound", big, CHttpSession::kNoRequest, "larger"},
  };
  EXPECT_EQ(CHttpSession::kDefaultMaxBodyBytes, 16u << 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string reply = c.reply;
    // The handler holds its own copy of the reply. It reads up to the blank line that ends the
    // request's headers before it answers, so the client has sent its request by the time the
    // bytes arrive.
    qv::testing::RawTcpPeer peer([reply](qv::testing::RawTcpPeer::Connection& conn) {
      conn.ReadUntil("\r\n\r\n");
      conn.Write(reply);
    });
    CHttpSession session;
    session.SetTimeouts(5'000);
    std::string body = "old";
    std::string error;
    EXPECT_EQ(session.Get("http://" + peer.Address() + "/", body, &error), c.result);
    EXPECT_FALSE(error.empty());
    // An empty reason is found in any text, so for the "no HTTP" case only the check above, that
    // some text was given, has weight.
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(body, "old");
  }
}

// HTTPS against a certificate the test makes: refused while it is not trusted,
// accepted once a CA file names it; the check is never switched off.
TEST(HttpSessionLimit, EverySessionEndsAServerThatTricklesAtTheDefaultLimit) {
  using namespace std::chrono_literals;
  EXPECT_EQ(CHttpSession::GetDefaultRequestTimeLimit(), 120s);
  qv::testing::RawTcpPeer peer(qv::testing::RawTcpPeer::TricklingHttpReply());
  // The default must be short while the session is constructed, because that is when it is copied.
  // It can be restored straight afterwards: this session keeps its 300 ms.
  CHttpSession::SetDefaultRequestTimeLimit(300ms);
  CHttpSession session;
  CHttpSession::SetDefaultRequestTimeLimit(CHttpSession::kDefaultRequestTimeLimit);
  // Raises the idle time-outs only and leaves the limit on the whole request alone. An end within
  // 5 s therefore cannot come from the 60 s idle bound.
  session.SetTimeouts(60'000);  // as the template sync, history and URL downloads do
  std::string body = "old";
  std::string error;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(session.Get("http://" + peer.Address() + "/", body, &error),
            CHttpSession::ERROR_INTERNET_TIMEOUT);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_NE(error.find("timed out"), std::string::npos) << error;
  EXPECT_EQ(body, "old");
}

// A URL download keeps the session's text, so that its caller can say the
// service timed out rather than that the reply was empty.
TEST(HttpSessionLimit, AUrlDownloadFromATricklingServerSaysItTimedOut) {
  using namespace std::chrono_literals;
  qv::testing::RawTcpPeer peer(qv::testing::RawTcpPeer::TricklingHttpReply());
  CTaskUrlDownload task;
  task.SetUrl("http://" + peer.Address() + "/");
  // The short default stays set for all of Execute, since only a session constructed in that span
  // picks it up, and it is restored before the checks.
  CHttpSession::SetDefaultRequestTimeLimit(300ms);
  task.Execute();
  CHttpSession::SetDefaultRequestTimeLimit(CHttpSession::kDefaultRequestTimeLimit);
  EXPECT_EQ(task.GetStatus(), CHttpSession::ERROR_INTERNET_TIMEOUT);
  EXPECT_NE(task.GetError().find("timed out"), std::string::npos) << task.GetError();
  EXPECT_EQ(task.GetResult(), "");
}

// The certificate has to exist before the service is built from it. If it cannot be made, the
// assertion leaves SetUp early, googletest skips the test body, and TearDown still runs with
// service_ null, which reset accepts.
class HttpsSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = qv::testing::MakeTempFolder("https-session");
    ASSERT_TRUE(qv::testing::MakeTestCertificate(dir_)) << "openssl could not make a certificate";
    std::ofstream(dir_ / "page.txt") << "secure page";
    peers::WebService::Options options;
    options.fileRoot = dir_;
    options.certFile = dir_ / "cert.pem";
    options.keyFile = dir_ / "key.pem";
    service_ = std::make_unique<peers::WebService>(options);
  }
  void TearDown() override {
    service_.reset();
    fs::remove_all(dir_);
  }

  fs::path dir_;
  std::unique_ptr<peers::WebService> service_;
};

TEST_F(HttpsSessionTest, UntrustedCertificateIsRefusedAndATrustedOneServes) {
  const std::string url = service_->BaseUrl() + "/files/page.txt";
  // Makes sure that TLS is really in play; over plain http the refusal below could not occur.
  ASSERT_TRUE(url.starts_with("https://"));
  CHttpSession untrusted;
  std::string body = "old";
  std::string error;
  EXPECT_EQ(untrusted.Get(url, body, &error), CHttpSession::ERROR_INTERNET_INVALID_CA);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(body, "old");

  CHttpSession trusted;
  // The server's own certificate serves as the CA file, so trusting it is the one difference from
  // the refused session.
  trusted.SetCaFile(dir_ / "cert.pem");
  EXPECT_EQ(trusted.Get(url, body), 1);
  EXPECT_EQ(body, "secure page");

  // The process-wide setting serves sessions made after it.
  CHttpSession::SetDefaultCaFile(dir_ / "cert.pem");
  // Constructed between setting and clearing the default, so the request below succeeds only if
  // the session kept its own copy of the path.
  CHttpSession later;
  CHttpSession::SetDefaultCaFile({});
  EXPECT_EQ(later.Get(url, body), 1);
}

}  // namespace
