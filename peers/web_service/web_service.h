#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace peers {

// Our stand-in for the maker's web services, for tests and the demo. It listens
// on 127.0.0.1 (port 0 picks a free port) over HTTP, or HTTPS when given a
// certificate and key, and answers:
//   /files/<path>          the file below the file root (404 when missing)
//   /echo...               a JSON object with the request's method, target,
//                          headers and body (any method)
//   /status/<code>         that status, body "status <code>"
//   /delay/<ms>...         waits that long, then 200 with body "delayed"
//   /home/redirect.html?&type=T&id=I&platform=P
//                          the portal's page of a link: an HTML page titled
//                          "T I" that names the type, the id and the platform
//   /logger.pl?user=&txt=  records an error report (decoded), body "OK"
//   /close                 closes the connection without a reply
//   /garbage               answers bytes that are no HTTP reply
// Every request is recorded for the tests to inspect.
class WebService {
 public:
  struct Request;
  // An answer made by an added endpoint (see Options::handler).
  struct Reply {
    unsigned status = 200;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::chrono::milliseconds delay{0};  // waited before answering
  };
  // Added endpoints: asked first for every request; true when it answered.
  using Handler = std::function<bool(const Request&, Reply&)>;

  struct Options {
    std::filesystem::path fileRoot;  // served under /files/; empty: none
    std::filesystem::path certFile;  // PEM; with keyFile the service speaks TLS
    std::filesystem::path keyFile;
    unsigned short port = 0;
    Handler handler;
  };

  struct Request {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    std::string Header(std::string_view name) const;  // empty when absent
  };

  struct ErrorReport {
    std::string user;
    std::string text;
    std::string target;  // as it came over the wire
  };

  // Starts listening at once; throws when the port cannot be had.
  explicit WebService(Options options);
  ~WebService();
  WebService(const WebService&) = delete;
  WebService& operator=(const WebService&) = delete;

  unsigned short Port() const;
  // "http://127.0.0.1:<port>" (or https).
  std::string BaseUrl() const;

  std::vector<Request> Requests() const;
  // How many requests had a target that starts with the prefix.
  std::size_t CountRequests(std::string_view targetPrefix) const;
  std::vector<ErrorReport> ErrorReports() const;

  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Percent-decoding of a query value ("+" is a blank); a broken escape is kept
// as it stands.
std::string DecodeQueryValue(std::string_view text);

}  // namespace peers
