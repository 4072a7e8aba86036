/*
 * Builds one kit::HttpRequest from a session's stored headers, time-outs, CA file and limits,
 * performs it, and folds the outcome into a single int. Get and Post hand over to Request, which
 * copies the settings afresh on each call, so a change made between two calls affects just the
 * later one. The constructor copies the process-wide default CA file and time limit; changing a
 * default afterwards leaves existing sessions as they were. Those two defaults are shared between
 * threads, the file under a mutex and the limit as an atomic.
 */
#include "qv_orbisk/common/http_session.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>

#include "kit/http_client.h"
#include "qv_orbisk/common/data_folders.h"

namespace {

// Held for each read or write of g_defaultCaFile, since a path must not be copied while another
// thread assigns it.
std::mutex g_caMutex;
std::filesystem::path g_defaultCaFile;
// Kept as a plain millisecond count so that it fits an atomic and needs no lock; it starts at
// 120000.
std::atomic<std::chrono::milliseconds::rep> g_defaultTimeLimit{
    CHttpSession::kDefaultRequestTimeLimit.count()};

// The error text handed to callers is bounded, as their buffers were.
constexpr std::size_t kMaxErrorText = 1023;

// Several causes share a number: a failed send and a failed receive both give 12030, so only the
// error text can tell them apart.
int ResultOf(kit::HttpError error) {
  using E = kit::HttpError;
  switch (error) {
    case E::None:
      return CHttpSession::kSuccess;
    case E::InvalidUrl:
      return CHttpSession::ERROR_INTERNET_INVALID_URL;
    case E::UnsupportedScheme:
      return CHttpSession::ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case E::ResolveFailed:
      return CHttpSession::ERROR_INTERNET_NAME_NOT_RESOLVED;
    case E::ConnectFailed:
      return CHttpSession::ERROR_INTERNET_CANNOT_CONNECT;
    case E::TimedOut:
      return CHttpSession::ERROR_INTERNET_TIMEOUT;
    case E::CertificateRejected:
      return CHttpSession::ERROR_INTERNET_INVALID_CA;
    case E::TlsFailed:
      return CHttpSession::ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    case E::SendFailed:
    case E::ReceiveFailed:
      return CHttpSession::ERROR_INTERNET_CONNECTION_ABORTED;
    case E::NoResponse:
      return CHttpSession::kNoStatus;
    case E::Cancelled:
      return CHttpSession::ERROR_INTERNET_OPERATION_CANCELLED;
    // A refused body ends here too: 17 MiB against the default bound of 16 MiB comes back as -20,
    // not as a number of the 12000 family.
    case E::InvalidHeader:
    case E::TooLarge:
    case E::Other:
      return CHttpSession::kNoRequest;
  }
  // Reached only by a value outside the enumerators above. With no default label in the switch, a
  // compiler can still warn when a new enumerator is left out.
  return CHttpSession::kNoRequest;
}

// Gives a string literal, so the pointer stays valid for good. A number outside 0 to 5 gives null,
// which Post has to test before it goes on to Request.
const char* VerbName(int verb) {
  switch (verb) {
    case CHttpSession::HTTP_VERB_POST:
      return "POST";
    case CHttpSession::HTTP_VERB_GET:
      return "GET";
    case CHttpSession::HTTP_VERB_HEAD:
      return "HEAD";
    case CHttpSession::HTTP_VERB_PUT:
      return "PUT";
    case CHttpSession::HTTP_VERB_OPTIONS:
      return "OPTIONS";
    case CHttpSession::HTTP_VERB_DELETE:
      return "DELETE";
    default:
      return nullptr;
  }
}

// The reply header a query level selects; nothing for a level we do not know.
std::string SelectHeader(const kit::HttpResponse& response, int level) {
  // A header the server did not send becomes empty text, so a caller cannot tell it from one sent
  // with an empty value.
  const auto header = [&](const char* name) { return response.GetHeader(name).value_or(""); };
  switch (level) {
    case CHttpSession::HTTP_QUERY_CONTENT_TYPE:
      return header("Content-Type");
    case CHttpSession::HTTP_QUERY_CONTENT_LENGTH:
      return header("Content-Length");
    case CHttpSession::HTTP_QUERY_DATE:
      return header("Date");
    case CHttpSession::HTTP_QUERY_LAST_MODIFIED:
      return header("Last-Modified");
    case CHttpSession::HTTP_QUERY_LOCATION:
      return header("Location");
    case CHttpSession::HTTP_QUERY_SET_COOKIE:
      return header("Set-Cookie");
    case CHttpSession::HTTP_QUERY_STATUS_CODE:
      // Request gets here only after a 200, so the text is "200" whenever this level is asked for.
      return std::to_string(response.status);
    case CHttpSession::HTTP_QUERY_STATUS_TEXT:
      return response.statusText;
    case CHttpSession::HTTP_QUERY_RAW_HEADERS_CRLF:
      return response.rawHeaders;
    default:
      return {};
  }
}

}  // namespace

CHttpSession::CHttpSession(std::string agent)
    : agent_(std::move(agent)), timeLimit_(GetDefaultRequestTimeLimit()) {
  // Settled once, here: the profile name is read for an empty agent only, and Request later sends
  // agent_ as it stands.
  if (agent_.empty()) agent_ = get_application_profile_name();
  caFile_ = GetDefaultCaFile();
}

void CHttpSession::SetDefaultCaFile(std::filesystem::path file) {
  std::lock_guard lock(g_caMutex);
  g_defaultCaFile = std::move(file);
}

std::filesystem::path CHttpSession::GetDefaultCaFile() {
  // The returned copy is made before the lock is released, so the caller holds a path of its own
  // that a later SetDefaultCaFile cannot change.
  std::lock_guard lock(g_caMutex);
  return g_defaultCaFile;
}

void CHttpSession::SetDefaultRequestTimeLimit(std::chrono::milliseconds limit) {
  g_defaultTimeLimit.store(limit.count());
}

std::chrono::milliseconds CHttpSession::GetDefaultRequestTimeLimit() {
  return std::chrono::milliseconds(g_defaultTimeLimit.load());
}

void CHttpSession::SetOption(Option option, unsigned long value) { options_[option] = value; }

unsigned long CHttpSession::GetOption(Option option) const {
  const auto found = options_.find(option);
  // An option that was not set reads as 0, the same as one set to 0. Request relies on this when
  // it takes the largest of the idle time-outs.
  return found == options_.end() ? 0 : found->second;
}

void CHttpSession::SetTimeouts(unsigned long milliseconds) {
  for (const Option option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                              INTERNET_OPTION_RECEIVE_TIMEOUT, INTERNET_OPTION_DATA_SEND_TIMEOUT,
                              INTERNET_OPTION_DATA_RECEIVE_TIMEOUT})
    SetOption(option, milliseconds);
}

// Two names that differ only in case are equivalent under this order, which makes the map treat
// them as one key. It has to stay a strict ordering, or lookups in headers_ break.
bool CHttpSession::NameLess::operator()(const std::string& a, const std::string& b) const {
  // Only A to Z are shifted, so 'X' (88) compares as 'x' (120) whatever the locale. The bytes are
  // taken as unsigned, so those above 127 sort after the ASCII ones.
  const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) {
    return lower(static_cast<unsigned char>(x)) < lower(static_cast<unsigned char>(y));
  });
}

void CHttpSession::SetRequestHeader(const std::string& name, const std::string& value) {
  // The newest spelling of the name goes out, with the newest value.
  headers_.erase(name);
  // emplace does nothing when an equivalent key exists, so without the erase the old value would
  // stay; assigning through the key would keep the old spelling.
  headers_.emplace(name, value);
}

void CHttpSession::ClearRequestHeaders() { headers_.clear(); }

std::string CHttpSession::GetRequestHeaderBlock() const {
  std::string block;
  for (const auto& [name, value] : headers_) block += name + ": " + value + "\r\n";
  return block;
}

int CHttpSession::Get(const std::string& url, std::string& body, std::string* error) {
  return Request("GET", url, nullptr, body, HTTP_QUERY_NONE, error);
}

// The content type and the 60-second time-outs are stored in the session, replacing earlier
// values, and still hold for requests made after this one.
int CHttpSession::Post(const std::string& url, const std::string& form, std::string& reply,
                       int infoLevel, std::string* error, int verb) {
  SetRequestHeader("Content-Type", "application/x-www-form-urlencoded");
  SetTimeouts(60'000);
  const char* method = VerbName(verb);
  if (!method) return kNoRequest;
  return Request(method, url, &form, reply, infoLevel, error);
}

// A null form sends no body. The output is assigned only after a 200, and exceptions raised while
// building or performing the request are turned into kNoRequest.
int CHttpSession::Request(const char* method, const std::string& url, const std::string* form,
                          std::string& output, int infoLevel, std::string* error) {
  try {
    // Links of the redirect service are told apart by the server from the
    // user agent; the header stays for the session's later requests.
    if (url.find("redirect") != std::string::npos)
      SetRequestHeader("User-Agent", "qvorbisk b" + std::to_string(kBuildNumber));

    kit::HttpRequest request;
    request.method = method;
    request.url = url;
    request.userAgent = agent_;
    request.caFile = caFile_.string();
    // A query for a reply header needs no body, so the client is told not to read one.
    request.readBody = infoLevel == HTTP_QUERY_NONE;
    // A stored User-Agent travels here besides request.userAgent; the redirect case above counts
    // on the stored one being what the server sees.
    for (const auto& [name, value] : headers_) request.headers.emplace_back(name, value);
    if (form) request.body = *form;
    request.connectTimeout = std::chrono::milliseconds(GetOption(INTERNET_OPTION_CONNECT_TIMEOUT));
    // Send and receive time-outs bound how long a request may stand without
    // any byte moving. Connect retries are not made: one attempt is made.
    unsigned long idle = 0;
    // The four options collapse into one idle bound, the largest: with only the receive time-out
    // set to 300 this is max(0, 300, 0, 0) = 300 ms. A smaller value beside a larger one therefore
    // has no effect.
    for (const Option option :
         {INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT,
          INTERNET_OPTION_DATA_SEND_TIMEOUT, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT})
      idle = std::max(idle, GetOption(option));
    request.idleTimeout = std::chrono::milliseconds(idle);
    request.totalTimeout = timeLimit_;
    // Zero leaves the bound that kit::HttpRequest starts with.
    if (maxBody_ != 0) request.maxBodyBytes = maxBody_;
    request.cancelled = cancelled_;

    kit::HttpResult result = kit::HttpClient::Perform(request);
    if (!result.Ok()) {
      const int code = ResultOf(result.error);
      if (error) *error = result.message.substr(0, kMaxErrorText);
      return code;
    }
    // Only 200 counts as success; a 201 is returned as 201, and its body is dropped before the
    // output is touched.
    if (result.response.status != 200) {
      // A log line or a box that reports the failure names the answer.
      if (error) *error = "the server answered " + std::to_string(result.response.status);
      return static_cast<int>(result.response.status);
    }
    output = infoLevel == HTTP_QUERY_NONE ? std::move(result.response.body)
                                          : SelectHeader(result.response, infoLevel);
    return kSuccess;
  } catch (const std::exception& e) {
    if (error) *error = std::string("the request could not be made: ") + e.what();
    return kNoRequest;
  } catch (...) {
    if (error) *error = "the request could not be made";
    return kNoRequest;
  }
}
