/*
 * Runs a small HTTP or HTTPS server on the loopback address, with one accepting thread and one
 * thread per connection. Each connection reads requests in a loop, records each one and answers
 * it, first through the optional handler and then through built-in paths for echoes, statuses,
 * delays, files and error reports. One mutex guards the records and the connection list. Stop()
 * shuts the sockets down, wakes sleeping answers and joins the threads.
 */
#include "peers/web_service/web_service.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <condition_variable>
#include <fstream>
#include <list>
#include <sstream>
#include <thread>

namespace peers {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// 8 MiB. A larger body makes the read in Serve() fail, which ends the connection without a reply.
constexpr std::size_t kBodyLimit = 8u << 20;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value of one key of a query string ("a=1&b=2"), decoded.
std::string QueryValue(std::string_view target, std::string_view key) {
  // Keys are compared as sent and only the value is decoded. The first match wins, a key without
  // '=' gives empty text, and the empty pair in "?&type=x" is passed over.
  const auto question = target.find('?');
  if (question == target.npos) return {};
  std::string_view query = target.substr(question + 1);
  while (!query.empty()) {
    const auto amp = query.find('&');
    const auto pair = query.substr(0, amp);
    const auto eq = pair.find('=');
    if (pair.substr(0, eq) == key)
      return DecodeQueryValue(eq == pair.npos ? "" : pair.substr(eq + 1));
    // Needed before the next line: npos + 1 wraps to 0, so nothing would be removed and the loop
    // would never end.
    if (amp == query.npos) break;
    query.remove_prefix(amp + 1);
  }
  return {};
}

// A path below the root made of plain names only: no "..", no absolute path.
bool SafeRelative(const std::filesystem::path& relative) {
  // The loop below also refuses a trailing slash, since "a/" has an empty last part.
  if (relative.empty() || relative.is_absolute()) return false;
  for (const auto& part : relative)
    if (part == ".." || part == "." || part.empty()) return false;
  return true;
}

bool ParseNumber(std::string_view text, long& value) {
  // The whole text must be a number: for "12x" parsing stops at the 'x', so the end pointer does
  // not match. A number too large for long is reported in ec.
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
}

std::string HtmlEscape(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '&')
      out += "&amp;";
    else if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
}

}  // namespace

// Type and id are joined first and escaped once for the title: "factsheet" and "D05.SI" give
// "factsheet D05.SI". Empty parts leave out their paragraph.
std::string RedirectPage(const std::string& type, const std::string& id,
                         const std::string& platform) {
  const std::string title = HtmlEscape(id.empty() ? type : type + " " + id);
  std::string page = "<html><head><meta charset=\"utf-8\"><title>" + title +
                     "</title></head><body style=\"font-family: sans-serif\"><h1>" +
                     HtmlEscape(type) + "</h1>";
  if (!id.empty()) page += "<p>Instrument or article: <b>" + HtmlEscape(id) + "</b></p>";
  if (!platform.empty()) page += "<p>Platform: " + HtmlEscape(platform) + "</p>";
  return page + "</body></html>";
}

// A '%' without two hex digits after it is copied as it stands, so "%4" stays "%4". "%2B" gives 2
// << 4 | 11 = 43, a '+', which is not turned into a space because the text is passed over only
// once.
std::string DecodeQueryValue(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) << 4 | HexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// Header names match without regard to case and the first match wins. A missing header and an
// empty one both give empty text.
std::string WebService::Request::Header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (beast::iequals(key, beast::string_view(name.data(), name.size()))) return value;
  return {};
}

struct WebService::Impl {
  Options options;
  asio::io_context io;
  tcp::acceptor acceptor{io};
  // Null means plain HTTP; AcceptLoop() and BaseUrl() both decide by it.
  std::unique_ptr<asio::ssl::context> tls;
  std::thread acceptThread;

  mutable std::mutex mutex;  // guards everything below
  std::condition_variable stopCv;
  bool stopping = false;
  struct Connection {
    std::thread thread;
    int fd = -1;
    // Atomic because the connection's thread sets it without taking the mutex.
    std::atomic<bool> done{false};
  };
  // A list, because each thread keeps a reference to its Connection, which must stay valid while
  // others are added and removed.
  std::list<Connection> connections;
  std::vector<Request> requests;
  std::vector<ErrorReport> reports;

  void AcceptLoop();
  template <typename Stream>
  void Serve(Stream& stream);
  template <typename Stream>
  bool Answer(Stream& stream, const http::request<http::string_body>& request,
              const WebService::Request& recorded);
  WebService::Request Record(const http::request<http::string_body>& request);
  // Waits the time unless the service stops first; false when it stops.
  bool Sleep(std::chrono::milliseconds time);
};

WebService::WebService(Options options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  // TLS needs both files; with only one of them the service speaks plain HTTP.
  if (!impl_->options.certFile.empty() && !impl_->options.keyFile.empty()) {
    impl_->tls = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
    impl_->tls->use_certificate_chain_file(impl_->options.certFile.string());
    impl_->tls->use_private_key_file(impl_->options.keyFile.string(), asio::ssl::context::pem);
  }
  const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), impl_->options.port);
  impl_->acceptor.open(endpoint.protocol());
  // Lets a new service take the same port soon after a stop, while old connections still linger in
  // the system.
  impl_->acceptor.set_option(asio::socket_base::reuse_address(true));
  impl_->acceptor.bind(endpoint);
  impl_->acceptor.listen();
  // Started last, since the loop uses the acceptor and the TLS context set up above.
  impl_->acceptThread = std::thread([impl = impl_.get()] { impl->AcceptLoop(); });
}

WebService::~WebService() { Stop(); }

// Asks the socket itself, so it gives the real port even when the options asked for port 0. It
// throws once Stop() has closed the acceptor.
unsigned short WebService::Port() const { return impl_->acceptor.local_endpoint().port(); }

std::string WebService::BaseUrl() const {
  return std::string(impl_->tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(Port());
}

std::vector<WebService::Request> WebService::Requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

std::size_t WebService::CountRequests(std::string_view targetPrefix) const {
  std::lock_guard lock(impl_->mutex);
  return static_cast<std::size_t>(
      std::count_if(impl_->requests.begin(), impl_->requests.end(),
                    [&](const Request& r) { return r.target.starts_with(targetPrefix); }));
}

std::vector<WebService::ErrorReport> WebService::ErrorReports() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->reports;
}

// Only the first call does the work; a later one returns at once. A handler must not call it,
// because it would join the thread it runs on.
void WebService::Stop() {
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->stopping) return;
    impl_->stopping = true;
    // Blocked reads of open connections end when their sockets shut down.
    for (auto& connection : impl_->connections)
      if (connection.fd >= 0) ::shutdown(connection.fd, SHUT_RDWR);
  }
  impl_->stopCv.notify_all();
  // The accept loop wakes when its listening socket shuts down.
  ::shutdown(impl_->acceptor.native_handle(), SHUT_RDWR);
  if (impl_->acceptThread.joinable()) impl_->acceptThread.join();
  // Done without the mutex: the connection threads take it in Record() and Release, so holding it
  // here would deadlock. The list cannot change any more, as the accept thread has ended.
  for (auto& connection : impl_->connections)
    if (connection.thread.joinable()) connection.thread.join();
  boost::system::error_code ignored;
  impl_->acceptor.close(ignored);
}

void WebService::Impl::AcceptLoop() {
  for (;;) {
    boost::system::error_code ec;
    tcp::socket socket(io);
    acceptor.accept(socket, ec);
    // The check for stopping and the entry in the list happen under one lock. Either Stop() finds
    // the new connection and shuts it down, or this loop sees the flag and drops the socket.
    std::lock_guard lock(mutex);
    if (stopping) return;
    if (ec) continue;
    // Finished connections are reaped as new ones come.
    connections.remove_if([](Connection& c) {
      // Only finished threads are joined, because the mutex is held here and a running thread may
      // still need it. Setting done is a thread's last step, after its final use of the mutex.
      if (!c.done) return false;
      if (c.thread.joinable()) c.thread.join();
      return true;
    });
    auto& connection = connections.emplace_back();
    // Read before the socket is moved into the thread.
    connection.fd = socket.native_handle();
    connection.thread = std::thread([this, &connection, socket = std::move(socket)]() mutable {
      // The descriptor is forgotten before its socket closes, so that Stop()
      // never shuts down a descriptor the system has handed out again.
      struct Release {
        Impl* impl;
        Connection* connection;
        ~Release() {
          std::lock_guard lock(impl->mutex);
          connection->fd = -1;
        }
      };
      try {
        if (tls) {
          asio::ssl::stream<tcp::socket> stream(std::move(socket), *tls);
          // Declared after the stream, so it is destroyed first and clears fd while the descriptor
          // is still open.
          Release release{this, &connection};
          boost::system::error_code handshake;
          stream.handshake(asio::ssl::stream_base::server, handshake);
          if (!handshake) Serve(stream);
        } else {
          Release release{this, &connection};
          Serve(socket);
        }
      } catch (const std::exception&) {
        // A broken connection ends only itself.
      }
      connection.done = true;
    });
  }
}

template <typename Stream>
void WebService::Impl::Serve(Stream& stream) {
  // Lives across requests, since a read may take in the start of the next one. The parser is made
  // anew because it handles one message only.
  beast::flat_buffer buffer;
  for (;;) {
    http::request_parser<http::string_body> parser;
    parser.body_limit(kBodyLimit);
    boost::system::error_code ec;
    http::read(stream, buffer, parser, ec);
    // Covers a client that has closed, a malformed or too large request, and the shutdown by
    // Stop().
    if (ec) return;
    const auto& request = parser.get();
    const WebService::Request recorded = Record(request);
    if (!Answer(stream, request, recorded) || !request.keep_alive()) return;
  }
}

// Runs before the answer, so requests that get a delay, an error or no reply are recorded too. The
// copy it returns can be read without the lock while other threads add to the vector.
WebService::Request WebService::Impl::Record(const http::request<http::string_body>& request) {
  Request recorded;
  recorded.method = std::string(request.method_string());
  recorded.target = std::string(request.target());
  for (const auto& field : request)
    recorded.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  recorded.body = request.body();
  std::lock_guard lock(mutex);
  requests.push_back(recorded);
  return recorded;
}

bool WebService::Impl::Sleep(std::chrono::milliseconds time) {
  std::unique_lock lock(mutex);
  // wait_for gives the value of the predicate: true when stopping, so the result is turned round.
  // The predicate also catches a stop that came before the wait. The mutex is free during the
  // wait.
  return !stopCv.wait_for(lock, time, [this] { return stopping; });
}

template <typename Stream>
bool WebService::Impl::Answer(Stream& stream, const http::request<http::string_body>& request,
                              const WebService::Request& recorded) {
  const std::string target(request.target());
  const std::string path = target.substr(0, target.find('?'));
  http::response<http::string_body> reply;
  reply.version(request.version());
  reply.keep_alive(request.keep_alive());
  reply.result(http::status::ok);
  reply.set(http::field::content_type, "text/plain");

  WebService::Reply added;
  // The handler goes first and can take over a built-in path. It runs without this service's mutex
  // and on several threads at once, so it must guard its own state.
  const bool answered = options.handler && options.handler(recorded, added);
  if (answered) {
    if (added.delay.count() > 0 && !Sleep(added.delay)) return false;
    reply.result(added.status);
    reply.set(http::field::content_type, added.contentType);
    // set replaces a field of the same name, so a content type among the added headers wins over
    // the one above.
    for (const auto& [name, value] : added.headers) reply.set(name, value);
    reply.body() = std::move(added.body);
  } else if (path == "/close") {
    // False makes Serve() return, which closes the connection without a byte of reply.
    return false;
  } else if (path == "/garbage") {
    asio::write(stream, asio::buffer(std::string_view("this is not an answer\r\n\r\n")));
    return false;
  } else if (path.starts_with("/echo")) {
    nlohmann::json headers = nlohmann::json::object();
    for (const auto& field : request)
      headers[std::string(field.name_string())] = std::string(field.value());
    const nlohmann::json echo = {{"method", std::string(request.method_string())},
                                 {"target", target},
                                 {"headers", headers},
                                 {"body", request.body()}};
    reply.set(http::field::content_type, "application/json");
    reply.body() = echo.dump();
  } else if (path.starts_with("/status/")) {
    long code = 0;
    // 8 is the length of "/status/", so "/status/404" leaves "404". Codes below 200 are left out
    // because they announce interim replies, after which a client waits for another.
    if (!ParseNumber(std::string_view(path).substr(8), code) || code < 200 || code > 599) {
      reply.result(http::status::bad_request);
      reply.body() = "bad status";
    } else {
      reply.result(static_cast<unsigned>(code));
      // HTTP allows no body with 204 and 304.
      if (code != 204 && code != 304) reply.body() = "status " + std::to_string(code);
    }
  } else if (path.starts_with("/delay/")) {
    long ms = 0;
    auto rest = std::string_view(path).substr(7);
    // Anything after a further slash is ignored, so "/delay/200/a" waits 200 ms. This lets a test
    // use distinct targets with the same delay.
    rest = rest.substr(0, rest.find('/'));
    if (!ParseNumber(rest, ms) || ms < 0 || ms > 60'000) {
      reply.result(http::status::bad_request);
      reply.body() = "bad delay";
    } else {
      if (!Sleep(std::chrono::milliseconds(ms))) return false;
      reply.body() = "delayed";
    }
  } else if (path == "/home/redirect.html") {
    reply.set(http::field::content_type, "text/html; charset=utf-8");
    reply.body() = RedirectPage(QueryValue(target, "type"), QueryValue(target, "id"),
                                QueryValue(target, "platform"));
  } else if (path == "/logger.pl") {
    // Keeps the decoded user and text together with the target as it was sent.
    ErrorReport report{QueryValue(target, "user"), QueryValue(target, "txt"), target};
    {
      std::lock_guard lock(mutex);
      reports.push_back(std::move(report));
    }
    reply.body() = "OK";
  } else if (path.starts_with("/files/") && !options.fileRoot.empty()) {
    // Decoded before the check, so that "%2e%2e" is judged as "..".
    const std::filesystem::path relative(DecodeQueryValue(std::string_view(path).substr(7)));
    std::ifstream file;
    if (SafeRelative(relative)) file.open(options.fileRoot / relative, std::ios::binary);
    // On POSIX systems opening a directory for reading can succeed, so an open stream alone does
    // not prove that there is a file.
    if (!file.is_open() || std::filesystem::is_directory(options.fileRoot / relative)) {
      reply.result(http::status::not_found);
      reply.body() = "not found";
    } else {
      std::ostringstream content;
      content << file.rdbuf();
      reply.set(http::field::content_type, "application/octet-stream");
      reply.body() = content.str();
    }
  } else {
    reply.result(http::status::not_found);
    reply.body() = "not found";
  }
  if (request.method() == http::verb::head) {
    // A HEAD reply states the length of the body that the path produced but sends the header only.
    // The length must therefore be taken before the body is cleared.
    reply.content_length(reply.body().size());
    reply.body().clear();
    http::response_serializer<http::string_body> serializer(reply);
    serializer.split(true);
    boost::system::error_code ec;
    http::write_header(stream, serializer, ec);
    return !ec;
  }
  // Sets the content length from the body; on a connection that stays open the client needs it to
  // know where the reply ends.
  reply.prepare_payload();
  boost::system::error_code ec;
  http::write(stream, reply, ec);
  return !ec;
}

}  // namespace peers
