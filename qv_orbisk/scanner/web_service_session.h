#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "qv_orbisk/common/http_session.h"

class LoginProfile;

// The session of one web-service operation: a plain HTTP session that forgets
// its request headers (the token among them) when it goes.
class CWebServiceSession : public CHttpSession {
 public:
  CWebServiceSession() = default;
  ~CWebServiceSession() override;
};

// How one web-service request travels. Codes follow CHttpSession: 1 for 200,
// else the status or a failure number (CHttpSession::ERROR_INTERNET_TIMEOUT...).
class WebTransport {
 public:
  using Headers = std::vector<std::pair<std::string, std::string>>;
  virtual ~WebTransport() = default;
  // `verb` is a CHttpSession::Verb; HTTP_VERB_GET sends no body. With
  // `wantHeaders` the reply is the reply's header block instead of its body.
  virtual int Send(int verb, const std::string& url, const Headers& headers,
                   const std::string& body, bool wantHeaders, std::string& reply) = 0;
  // The same, given up as soon as `cancelled` answers true, also in the
  // middle of the transfer. A transport that cannot stop one sends it whole.
  virtual int SendCancellable(int verb, const std::string& url, const Headers& headers,
                              const std::string& body, bool wantHeaders, std::string& reply,
                              const std::function<bool()>& /*cancelled*/) {
    return Send(verb, url, headers, body, wantHeaders, reply);
  }
};

// The program's transport: one CWebServiceSession per request.
class HttpSessionTransport : public WebTransport {
 public:
  int Send(int verb, const std::string& url, const Headers& headers, const std::string& body,
           bool wantHeaders, std::string& reply) override;
  int SendCancellable(int verb, const std::string& url, const Headers& headers,
                      const std::string& body, bool wantHeaders, std::string& reply,
                      const std::function<bool()>& cancelled) override;
};

// Asks a running screen to stop; the screen's waits between polls end at once.
class ScreenStop {
 public:
  void Stop();
  bool Stopped() const;
  // Waits the time; true when the stop came first (or had come before).
  bool WaitFor(std::chrono::milliseconds time) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool stopped_ = false;
};

// The screener web service's client: token login, configuration reads,
// template changes and screens. Every operation blocks its caller. The web
// token is read from and written to the login profile (under its lock), sent
// only with requests to the service's base address, and never reported.
class WebServiceClient {
 public:
  // The service's fixed address.
  static constexpr const char* kDefaultBaseUrl = "https://screener.quorvex.example/web_services/v3";

  // Shows a failure to the user: caption and text, as a modal error box.
  using ErrorReporter = std::function<void(const std::string& caption, const std::string& text)>;

  struct Settings {
    std::string baseUrl = kDefaultBaseUrl;
    std::chrono::milliseconds pollInterval{2000};
    // A screen still incomplete after this long is given up.
    std::chrono::milliseconds screenDeadline{std::chrono::minutes(10)};
  };

  WebServiceClient(LoginProfile& profile, WebTransport& transport, Settings settings,
                   ErrorReporter reporter = {});

  const std::string& BaseUrl() const { return settings_.baseUrl; }

  // POST /user/login.json; on success the profile holds the new token.
  bool Login();
  // GET of a path below the base address (it must begin with "/").
  bool Get(const std::string& path, std::string& reply);
  bool CreateTemplate(const std::string& name, const std::string& criteria);
  // An empty name or criteria text leaves that part of the template as it is.
  bool UpdateTemplate(const std::string& id, const std::string& name, const std::string& criteria);
  bool DeleteTemplate(const std::string& id);
  // The user's templates in their new order, by id.
  bool ReorderTemplates(const std::vector<std::string>& ids);

  // Submits the criteria XML for the market ("sgx"...) and polls until the
  // service reports the screen complete, the stop comes, or the deadline
  // passes. `result` is the last poll's JSON, emptied on any failure; `error`
  // says what went wrong, or stays empty.
  bool RunScreen(const std::string& xml, const std::string& market, std::string& result,
                 std::string& error, const ScreenStop* stop = nullptr);

  // One request, repeated once only when it met a 401 and a new token login
  // succeeded. Returns the code of the last attempt.
  int PostWithRelogin(const std::string& url, const std::string& body, std::string& reply,
                      int verb = CHttpSession::HTTP_VERB_POST);
  int GetWithRelogin(const std::string& url, std::string& reply);

  // While one lives, the failures this client reports on the thread that
  // made it are gathered instead of shown; when it goes, they are shown as
  // one box (the first failure's caption, every failure named in its text).
  class GatheredReports {
   public:
    explicit GatheredReports(const WebServiceClient& client);
    ~GatheredReports();
    GatheredReports(const GatheredReports&) = delete;
    GatheredReports& operator=(const GatheredReports&) = delete;

   private:
    friend class WebServiceClient;
    const WebServiceClient& client_;
    GatheredReports* outer_;
    std::vector<std::pair<std::string, std::string>> reports_;
  };

  // The text of a form: name=value pairs joined by "&", each part percent-encoded.
  static std::string FormBody(const std::vector<std::pair<std::string, std::string>>& fields);

 private:
  int SendWithRelogin(int verb, const std::string& url, const std::string& body, std::string& reply,
                      const ScreenStop* stop = nullptr);
  // The "Authorization" header, for URLs of the service only.
  WebTransport::Headers HeadersFor(const std::string& url) const;
  bool IsServiceUrl(const std::string& url) const;
  void Report(const std::string& caption, const std::string& text) const;
  bool TemplateResult(int code, const char* caption) const;

  LoginProfile& profile_;
  WebTransport& transport_;
  Settings settings_;
  ErrorReporter reporter_;
};

// Runs one screen at a time and tells its result apart from those of screens
// started before it: each screen gets a sequence number, and only the outcome
// of the current, uncancelled one is accepted.
class ScreenRunner {
 public:
  struct Outcome {
    std::uint64_t sequence = 0;
    bool ok = false;
    std::string result;
    std::string error;
  };

  explicit ScreenRunner(WebServiceClient& client) : client_(client) {}

  // A new screen's number; the screen running so far is stopped.
  std::uint64_t Begin();
  // Runs the screen of that number on the calling thread (the scanner's task).
  Outcome Run(std::uint64_t sequence, const std::string& xml, const std::string& market);
  // Stops the current screen; its outcome will not be accepted.
  void Cancel();
  // Whether an outcome belongs to the current, uncancelled screen.
  bool Accept(const Outcome& outcome) const;

 private:
  WebServiceClient& client_;
  mutable std::mutex mutex_;
  std::uint64_t current_ = 0;
  bool cancelled_ = false;
  std::shared_ptr<ScreenStop> stop_;
};

class ScreenerConfig;

// The screener service's loading job (ScreenerService::Load): a token login,
// then the configuration loaded into `config`; true when it came.
bool screener_startup_job(WebServiceClient& client, ScreenerConfig& config);
