#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kit {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method = "GET";
  std::string url;  // http:// or https:// only
  HttpHeaders headers;
  std::optional<std::string> body;              // sent as the request body when set
  std::string userAgent;                        // a "User-Agent" entry of headers wins over it
  std::chrono::milliseconds connectTimeout{0};  // 0: the library's default
  std::chrono::milliseconds idleTimeout{0};     // give up when no byte moves this long; 0: never
  std::chrono::milliseconds totalTimeout{0};    // 0: no limit
  std::string caFile;  // certificates trusted besides the system's; never turns checks off
  // Asked while the transfer runs (at least once a second, and whenever bytes
  // move); true gives the request up at once with HttpError::Cancelled.
  std::function<bool()> cancelled;
  bool readBody = true;
  bool followRedirects = true;
  std::size_t maxBodyBytes = 256u << 20;  // a larger reply is refused, not truncated
};

struct HttpResponse {
  long status = 0;  // 0 when no status line was read
  std::string statusText;
  HttpHeaders headers;     // of the final reply, in arrival order
  std::string rawHeaders;  // the final reply's status line and header lines, CR LF each
  std::string body;

  // The first header of that name (names compare without case).
  std::optional<std::string> GetHeader(std::string_view name) const;
};

enum class HttpError {
  None,
  InvalidUrl,
  UnsupportedScheme,
  InvalidHeader,
  ResolveFailed,
  ConnectFailed,
  TimedOut,
  TlsFailed,
  CertificateRejected,
  SendFailed,
  ReceiveFailed,
  NoResponse,  // the request went out but no status line came back
  TooLarge,
  Cancelled,  // the request's `cancelled` asked to stop
  Other,
};

struct HttpResult {
  HttpError error = HttpError::None;
  std::string message;  // the library's description of the error
  HttpResponse response;

  bool Ok() const { return error == HttpError::None; }
};

// A blocking HTTP(S) client on libcurl. Each call is one request on a fresh
// connection; calls on different threads run independently. Certificate and
// host-name checks are always on.
class HttpClient {
 public:
  static HttpResult Perform(const HttpRequest& request);
};

}  // namespace kit
