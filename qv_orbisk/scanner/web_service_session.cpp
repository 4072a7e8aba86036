/*
 * Sends the screener's requests: builds form bodies, attaches the login token, logs in anew after
 * a 401, and polls a submitted screen to its end. Reads, template changes and screens pass through
 * SendWithRelogin, which hands the request to the WebTransport and returns a code. Reads and
 * template changes turn a failing code into a Report, which goes to the thread's GatheredReports
 * for that client or else to the reporter; RunScreen returns its failure text in `error` instead.
 * The token is kept in the login profile, so a login made during one call serves the later ones.
 * ScreenRunner numbers the screens and shares a ScreenStop with the running one, so that another
 * thread can end it.
 */
#include "qv_orbisk/scanner/web_service_session.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include <boost/algorithm/string/predicate.hpp>

#include "qv_orbisk/common/url_escape.h"
#include "qv_orbisk/scanner/screener_config.h"
#include "qv_orbisk/session/login_profile.h"

namespace {

// Appended to the base address; the screen and query paths also stand alone in RunScreen's error
// texts.
constexpr const char* kTemplatesPath = "/screener/templates";
constexpr const char* kScreenPath = "/screener/screen";
constexpr const char* kQueryPath = "/screener/query";

// The value of a header in a raw header block ("Name: value" lines), compared
// without case; empty when absent.
std::string HeaderValue(const std::string& block, std::string_view name) {
  std::size_t start = 0;
  while (start < block.size()) {
    std::size_t end = block.find('\n', start);
    if (end == std::string::npos) end = block.size();
    std::string_view line(block.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The first colon splits the line, so a value may hold colons itself: "Date: 10:30" gives
    // "10:30". A status line such as "HTTP/1.1 200 OK" has none and is passed over.
    const auto colon = line.find(':');
    if (colon != line.npos && boost::iequals(line.substr(0, colon), name)) {
      std::string_view value = line.substr(colon + 1);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
        value.remove_suffix(1);
      return std::string(value);
    }
    // After a last line without a newline, end is the block's size, so start moves past it and the
    // loop ends.
    start = end + 1;
  }
  return {};
}

// The wait between polls of a screen nobody can stop.
const ScreenStop& NeverStop() {
  // Handed out as const, and Stop is not const: the flag stays false and WaitFor lasts its whole
  // time.
  static const ScreenStop never;
  return never;
}

std::string StatusText(int code) { return "Status Code: " + std::to_string(code); }

}  // namespace

// Must run here, while the base session and its headers still exist.
CWebServiceSession::~CWebServiceSession() { ClearRequestHeaders(); }

int HttpSessionTransport::Send(int verb, const std::string& url, const Headers& headers,
                               const std::string& body, bool wantHeaders, std::string& reply) {
  // The empty function means that there is nothing to ask about a cancel.
  return SendCancellable(verb, url, headers, body, wantHeaders, reply, {});
}

int HttpSessionTransport::SendCancellable(int verb, const std::string& url, const Headers& headers,
                                          const std::string& body, bool wantHeaders,
                                          std::string& reply,
                                          const std::function<bool()>& cancelled) {
  // A new session for each request: no header, the token least of all, is carried over to the next
  // one. The cancel check and the headers must be set before the request starts, since Get and
  // Post block.
  CWebServiceSession session;
  session.SetCancel(cancelled);
  for (const auto& [name, value] : headers) session.SetRequestHeader(name, value);
  if (verb == CHttpSession::HTTP_VERB_GET) return session.Get(url, reply);
  return session.Post(
      url, body, reply,
      wantHeaders ? CHttpSession::HTTP_QUERY_RAW_HEADERS_CRLF : CHttpSession::HTTP_QUERY_NONE,
      nullptr, verb);
}

void ScreenStop::Stop() {
  {
    // The flag changes under the mutex; otherwise a waiter could read false, miss the notification
    // and sleep its whole time. Notifying after the lock is released lets the woken thread take it
    // at once.
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  changed_.notify_all();
}

bool ScreenStop::Stopped() const {
  std::lock_guard lock(mutex_);
  return stopped_;
}

bool ScreenStop::WaitFor(std::chrono::milliseconds time) const {
  std::unique_lock lock(mutex_);
  // The predicate is tested before sleeping and after each wake-up, so an earlier stop returns
  // true at once and a spurious wake-up goes on waiting. At the time-out the flag's value is the
  // answer.
  return changed_.wait_for(lock, time, [this] { return stopped_; });
}

WebServiceClient::WebServiceClient(LoginProfile& profile, WebTransport& transport,
                                   Settings settings, ErrorReporter reporter)
    : profile_(profile),
      transport_(transport),
      settings_(std::move(settings)),
      reporter_(std::move(reporter)) {}

std::string WebServiceClient::FormBody(
    const std::vector<std::pair<std::string, std::string>>& fields) {
  // Fields keep their order: {"id","7"} and {"name","x"} give "id=7&name=x", and no fields give an
  // empty body. Each pair adds at least "=", so a non-empty body means that a separator is due.
  std::string body;
  for (const auto& [name, value] : fields) {
    if (!body.empty()) body += '&';
    body += url_escape(name, false);  // our own names: only what a form cannot carry
    body += '=';
    body += url_escape(value, true);
  }
  return body;
}

bool WebServiceClient::IsServiceUrl(const std::string& url) const {
  const std::string& base = settings_.baseUrl;
  if (base.empty() || !url.starts_with(base)) return false;
  return url.size() == base.size() || url[base.size()] == '/' || url[base.size()] == '?';
}

WebTransport::Headers WebServiceClient::HeadersFor(const std::string& url) const {
  if (!IsServiceUrl(url)) return {};
  // The token is read at each call, which is how a repeat after a new login carries the new one.
  return {{"Authorization", profile_.GetWebToken()}};
}

namespace {
// The gathering of the innermost GatheredReports of this thread, if any.
thread_local WebServiceClient::GatheredReports* gathering = nullptr;
}  // namespace

WebServiceClient::GatheredReports::GatheredReports(const WebServiceClient& client)
    : client_(client), outer_(gathering) {
  // Gatherings form a stack through outer_, so they must go in the reverse order of their making,
  // on the thread that made them.
  gathering = this;
}

WebServiceClient::GatheredReports::~GatheredReports() {
  // Unlinked before reporting; otherwise Report would find this gathering again and the text would
  // be lost with it. The box goes to an outer gathering of the same client, if there is one, else
  // to the reporter.
  gathering = outer_;
  if (reports_.empty()) return;
  std::string text;
  for (const auto& [caption, what] : reports_) {
    if (!text.empty()) text += "\n\n";
    text += caption + ":\n" + what;
  }
  client_.Report(reports_.front().first, text);
}

void WebServiceClient::Report(const std::string& caption, const std::string& text) const {
  // Walks from the innermost gathering outwards, skipping those of other clients. The list is per
  // thread, so a failure on another thread is not gathered here.
  for (GatheredReports* g = gathering; g; g = g->outer_) {
    if (&g->client_ != this) continue;
    // The token login tried again before each request fails alike: the box
    // tells it once.
    const std::pair<std::string, std::string> report(caption, text);
    if (std::find(g->reports_.begin(), g->reports_.end(), report) == g->reports_.end())
      g->reports_.push_back(report);
    return;
  }
  if (reporter_) reporter_(caption, text);
}

bool WebServiceClient::Login() {
  const std::string body = FormBody({{"username", profile_.user_id},
                                     {"password", profile_.password_digest},
                                     {"service", "qv-orbisk"}});
  // Receives the reply's header block, not its body: the token comes in a header.
  std::string headers;
  // The login itself is never repeated: a refusal is final.
  int code = transport_.Send(CHttpSession::HTTP_VERB_POST, settings_.baseUrl + "/user/login.json",
                             {}, body, true, headers);
  if (code == CHttpSession::kSuccess) {
    std::string token = HeaderValue(headers, "Authorization");
    if (token.empty()) {
      code = CHttpSession::kNoStatus;  // a 200 without a token lets nobody in
    } else {
      // Reached only with a token in hand, so a failed login leaves the previous one in the
      // profile.
      profile_.SetWebToken(std::move(token));
    }
  }
  if (code != CHttpSession::kSuccess) Report("Error in token login", StatusText(code));
  return code == CHttpSession::kSuccess;
}

int WebServiceClient::SendWithRelogin(int verb, const std::string& url, const std::string& body,
                                      std::string& reply, const ScreenStop* stop) {
  if (!IsServiceUrl(url)) return CHttpSession::kNoRequest;
  std::function<bool()> cancelled;
  // Holds the bare pointer, so the caller must keep the stop alive until this call returns.
  if (stop) cancelled = [stop] { return stop->Stopped(); };
  int code = transport_.SendCancellable(verb, url, HeadersFor(url), body, false, reply, cancelled);
  // Only a refused token is worth another try, and only with a new one: any
  // other failure (a time-out above all) may have come after the service acted.
  if (code == 401 && !(stop && stop->Stopped()) && Login())
    code = transport_.SendCancellable(verb, url, HeadersFor(url), body, false, reply, cancelled);
  return code;
}

int WebServiceClient::PostWithRelogin(const std::string& url, const std::string& body,
                                      std::string& reply, int verb) {
  return SendWithRelogin(verb, url, body, reply);
}

int WebServiceClient::GetWithRelogin(const std::string& url, std::string& reply) {
  return SendWithRelogin(CHttpSession::HTTP_VERB_GET, url, {}, reply);
}

bool WebServiceClient::Get(const std::string& path, std::string& reply) {
  // A path must stay below the base address, so that the token goes nowhere else.
  const int code = path.starts_with('/') ? GetWithRelogin(settings_.baseUrl + path, reply)
                                         : CHttpSession::kNoRequest;
  if (code != CHttpSession::kSuccess)
    Report("Error in GET request", "Url: " + path + "\n" + StatusText(code));
  return code == CHttpSession::kSuccess;
}

bool WebServiceClient::TemplateResult(int code, const char* caption) const {
  if (code != CHttpSession::kSuccess) Report(caption, StatusText(code));
  return code == CHttpSession::kSuccess;
}

bool WebServiceClient::CreateTemplate(const std::string& name, const std::string& criteria) {
  std::string reply;
  const int code = PostWithRelogin(settings_.baseUrl + kTemplatesPath + "/create",
                                   "&" + FormBody({{"name", name}, {"criteria", criteria}}), reply);
  return TemplateResult(code, "Error in create template");
}

bool WebServiceClient::UpdateTemplate(const std::string& id, const std::string& name,
                                      const std::string& criteria) {
  std::vector<std::pair<std::string, std::string>> fields{{"id", id}};
  // Empty texts are left out of the form rather than sent as empty values; the id is always sent.
  if (!name.empty()) fields.emplace_back("name", name);
  if (!criteria.empty()) fields.emplace_back("criteria", criteria);
  std::string reply;
  const int code = PostWithRelogin(settings_.baseUrl + kTemplatesPath + "/" + url_escape(id, true),
                                   FormBody(fields), reply);
  return TemplateResult(code, "Error in update template");
}

bool WebServiceClient::DeleteTemplate(const std::string& id) {
  std::string reply;
  const int code = PostWithRelogin(settings_.baseUrl + kTemplatesPath + "/" + url_escape(id, true),
                                   FormBody({{"id", id}}), reply, CHttpSession::HTTP_VERB_DELETE);
  return TemplateResult(code, "Error in delete template");
}

bool WebServiceClient::ReorderTemplates(const std::vector<std::string>& ids) {
  std::vector<std::pair<std::string, std::string>> fields;
  // The same field name is repeated for each id, and the order of the pairs is the new order.
  for (const auto& id : ids) fields.emplace_back("ordered_list[]", id);
  std::string reply;
  const int code =
      PostWithRelogin(settings_.baseUrl + kTemplatesPath + "/reorder", FormBody(fields), reply);
  return TemplateResult(code, "Error in reorder template");
}

bool WebServiceClient::RunScreen(const std::string& xml, const std::string& market,
                                 std::string& result, std::string& error, const ScreenStop* stop) {
  // Set before the submission, so the time that takes counts too; the steady clock ignores changes
  // of the system time.
  const auto deadline = std::chrono::steady_clock::now() + settings_.screenDeadline;
  std::string reply;
  int code = SendWithRelogin(CHttpSession::HTTP_VERB_POST, settings_.baseUrl + kScreenPath,
                             FormBody({{"xml", xml}, {"market", market}}), reply, stop);
  // Asked before the code is looked at: an aborted request also comes back as a failure, and must
  // be told as a cancel.
  if (stop && stop->Stopped()) {
    result.clear();
    error = "The screen was cancelled.";
    return false;
  }
  if (code != CHttpSession::kSuccess) {
    error = std::string("Url: ") + kScreenPath + "\n" + StatusText(code);
    return false;
  }
  std::string queue;
  std::string message;
  std::string status;
  // With exceptions off, text that is not JSON gives a discarded value, which is not an object;
  // queue then stays empty.
  const auto top = nlohmann::ordered_json::parse(reply, nullptr, false);
  if (top.is_object()) {
    for (const auto& [name, value] : top.items()) {
      if (name == "queue_num" && value.is_string()) {
        queue = value.get<std::string>();
        break;
      }
      if (name == "message" && value.is_string()) message = value.get<std::string>();
      if (name == "status_code" && value.is_number_integer()) status = value.dump();
    }
  }
  if (queue.empty()) {
    // The service answered, so this is true with the reason in `error`, as in "missing
    // criteria(400)". Callers must look at `error` as well as at the return value.
    error = message + "(" + status + ")";
    return true;
  }
  const std::string pollUrl =
      settings_.baseUrl + kQueryPath + "?" + FormBody({{"queue_num", queue}, {"market", market}});
  for (;;) {
    // The wait comes before the first poll too, and a stop during it ends the screen without
    // another request.
    if (stop ? stop->WaitFor(settings_.pollInterval)
             : NeverStop().WaitFor(settings_.pollInterval)) {
      result.clear();
      error = "The screen was cancelled.";
      return false;
    }
    code = SendWithRelogin(CHttpSession::HTTP_VERB_GET, pollUrl, {}, result, stop);
    if (stop && stop->Stopped()) {
      result.clear();
      error = "The screen was cancelled.";
      return false;
    }
    if (code != CHttpSession::kSuccess) {
      result.clear();
      error = std::string("Url: ") + kQueryPath + "\n" + StatusText(code);
      break;
    }
    // Matched as exact text in the raw reply; a reply without it ends the polling.
    if (result.find("\"complete\":false") == std::string::npos) break;
    // Looked at only after an incomplete poll, so each queued screen gets at least one. With the
    // default 2 s interval and 10 min deadline that makes 300 polls at most.
    if (std::chrono::steady_clock::now() >= deadline) {
      result.clear();
      error = "The screen took too long. Please rescan.";
      return false;
    }
  }
  // A failure told by the service in a 200 reply: the code is still kSuccess, so the method
  // returns true and only `error` tells. After a failed poll result is empty, and this is skipped.
  if (result.find("\"success\":false") != std::string::npos) {
    result.clear();
    error = "Error encountered! Please rescan.";
  }
  return code == CHttpSession::kSuccess;
}

std::uint64_t ScreenRunner::Begin() {
  std::lock_guard lock(mutex_);
  if (stop_) stop_->Stop();
  // A stop cannot be taken back, so each screen gets its own; the old one stays set for the screen
  // that still holds it.
  stop_ = std::make_shared<ScreenStop>();
  cancelled_ = false;
  return ++current_;
}

ScreenRunner::Outcome ScreenRunner::Run(std::uint64_t sequence, const std::string& xml,
                                        const std::string& market) {
  Outcome outcome;
  outcome.sequence = sequence;
  std::shared_ptr<ScreenStop> stop;
  {
    std::lock_guard lock(mutex_);
    // A screen replaced or cancelled before it got here sends nothing: its outcome has ok false
    // and empty texts.
    if (sequence != current_ || cancelled_) return outcome;
    stop = stop_;
  }
  // Runs without the lock, so that Begin and Cancel can get in meanwhile; the shared pointer
  // copied above keeps the stop alive even if Begin replaces stop_.
  outcome.ok = client_.RunScreen(xml, market, outcome.result, outcome.error, stop.get());
  return outcome;
}

void ScreenRunner::Cancel() {
  std::lock_guard lock(mutex_);
  // Stays set until the next Begin, so even an outcome finished just before the cancel is refused
  // by Accept.
  cancelled_ = true;
  if (stop_) stop_->Stop();
}

bool ScreenRunner::Accept(const Outcome& outcome) const {
  std::lock_guard lock(mutex_);
  return outcome.sequence == current_ && !cancelled_;
}

bool screener_startup_job(WebServiceClient& client, ScreenerConfig& config) {
  // The token login and the configuration's requests fail together when the
  // service is away: the user is told once, with what failed.
  WebServiceClient::GatheredReports one_box(client);
  client.Login();  // a failure is told; the configuration loads try again on 401
  // The result is settled before one_box goes and shows its box.
  return config.Load(client);
}
