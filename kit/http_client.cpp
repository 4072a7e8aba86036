#include "kit/http_client.h"

#include <curl/curl.h>
#include <sys/mman.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

namespace kit {

namespace {

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != text.npos; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

// A block of a body of unknown length. Its pages are a mapping of its own,
// so that releasing it hands them back to the system at once: a freed heap
// block may stay with the process, and the body would then be held twice
// while its blocks are joined.
class BodyBlock {
 public:
  static constexpr std::size_t kSize = 1u << 20;

  BodyBlock() = default;
  BodyBlock(BodyBlock&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  BodyBlock(const BodyBlock&) = delete;
  BodyBlock& operator=(const BodyBlock&) = delete;
  BodyBlock& operator=(BodyBlock&&) = delete;
  ~BodyBlock() { Release(); }

  // False when the system has no room for it.
  bool Map() {
    void* pages = mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) return false;
    data_ = static_cast<char*>(pages);
    return true;
  }
  bool Full() const { return size_ == kSize; }
  // Takes what fits of `text`; returns how much.
  std::size_t Append(std::string_view text) {
    const std::size_t part = std::min(text.size(), kSize - size_);
    std::memcpy(data_ + size_, text.data(), part);
    size_ += part;
    return part;
  }
  std::string_view View() const { return {data_, size_}; }
  void Release() {
    if (data_) munmap(data_, kSize);
    data_ = nullptr;
    size_ = 0;
  }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
};

struct Transfer {
  const HttpRequest& request;
  HttpResponse& response;
  std::chrono::steady_clock::time_point lastActivity = std::chrono::steady_clock::now();
  curl_off_t lastDown = 0;
  curl_off_t lastUp = 0;
  bool idleExpired = false;
  bool cancelled = false;
  bool tooLarge = false;
  bool outOfMemory = false;
  // The blank line that ends the last reply's headers came: a reply whose
  // connection closed before it has no whole header block.
  bool headersEnded = false;
  // A body of unknown length comes into blocks, joined once at the end into
  // a string of its exact size, each block released as soon as it is copied:
  // the body's pages are held once (plus one block), never in a string that
  // doubles as it grows.
  std::vector<BodyBlock> blocks{};
  std::size_t received = 0;
};

void JoinBlocks(Transfer& transfer) {
  if (transfer.blocks.empty()) return;
  std::string& body = transfer.response.body;
  // `received` counts what went straight into the body too.
  body.reserve(transfer.received);
  for (BodyBlock& block : transfer.blocks) {
    body.append(block.View());
    block.Release();
  }
  transfer.blocks.clear();
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  if (!transfer.request.readBody) return bytes;
  std::string& body = transfer.response.body;
  if (transfer.received + bytes > transfer.request.maxBodyBytes) {
    transfer.tooLarge = true;
    return 0;  // makes libcurl stop with a write error
  }
  transfer.received += bytes;
  // A body whose announced length was reserved goes straight in.
  if (transfer.blocks.empty() && body.size() + bytes <= body.capacity()) {
    body.append(data, bytes);
    return bytes;
  }
  std::string_view rest(data, bytes);
  while (!rest.empty()) {
    if (transfer.blocks.empty() || transfer.blocks.back().Full()) {
      transfer.blocks.emplace_back();
      if (!transfer.blocks.back().Map()) {
        transfer.outOfMemory = true;
        return 0;
      }
    }
    rest.remove_prefix(transfer.blocks.back().Append(rest));
  }
  return bytes;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  auto& response = transfer.response;
  const std::size_t bytes = size * count;
  const std::string_view line(data, bytes);
  transfer.headersEnded = line == "\r\n" || line == "\n";
  if (line.starts_with("HTTP/")) {
    // A new status line: an interim (100) or redirected reply came before.
    response.headers.clear();
    response.rawHeaders.clear();
    response.statusText.clear();
    const auto first = line.find(' ');
    if (first != line.npos) {
      const auto second = line.find(' ', first + 1);
      if (second != line.npos) response.statusText = std::string(Trim(line.substr(second + 1)));
    }
  } else if (const auto colon = line.find(':'); colon != line.npos) {
    response.headers.emplace_back(std::string(Trim(line.substr(0, colon))),
                                  std::string(Trim(line.substr(colon + 1))));
    // An announced length within the cap is room made once for the body.
    const auto& [name, value] = response.headers.back();
    if (transfer.request.readBody && EqualsNoCase(name, "Content-Length") &&
        transfer.received == 0 && transfer.blocks.empty()) {
      char* end = nullptr;
      const unsigned long long length = std::strtoull(value.c_str(), &end, 10);
      if (end != value.c_str() && *end == '\0' && length <= transfer.request.maxBodyBytes)
        response.body.reserve(static_cast<std::size_t>(length));
    }
  }
  if (!Trim(line).empty()) {
    response.rawHeaders.append(Trim(line));
    response.rawHeaders.append("\r\n");
  }
  return bytes;
}

int OnProgress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
  auto& transfer = *static_cast<Transfer*>(user);
  if (transfer.request.cancelled && transfer.request.cancelled()) {
    transfer.cancelled = true;
    return 1;  // aborts the transfer
  }
  if (transfer.request.idleTimeout.count() <= 0) return 0;
  const auto now = std::chrono::steady_clock::now();
  if (down != transfer.lastDown || up != transfer.lastUp) {
    transfer.lastDown = down;
    transfer.lastUp = up;
    transfer.lastActivity = now;
    return 0;
  }
  if (now - transfer.lastActivity > transfer.request.idleTimeout) {
    transfer.idleExpired = true;
    return 1;  // aborts the transfer
  }
  return 0;
}

HttpError MapError(CURLcode code) {
  switch (code) {
    case CURLE_OK:
      return HttpError::None;
    case CURLE_URL_MALFORMAT:
      return HttpError::InvalidUrl;
    case CURLE_UNSUPPORTED_PROTOCOL:
      // The scheme was checked before sending, so this is a reply that is
      // not HTTP (libcurl refuses HTTP/0.9) or a redirect to another scheme.
      return HttpError::NoResponse;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return HttpError::ResolveFailed;
    case CURLE_COULDNT_CONNECT:
      return HttpError::ConnectFailed;
    case CURLE_OPERATION_TIMEDOUT:
      return HttpError::TimedOut;
    case CURLE_FILESIZE_EXCEEDED:
      return HttpError::TooLarge;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
      return HttpError::CertificateRejected;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_USE_SSL_FAILED:
      return HttpError::TlsFailed;
    case CURLE_SEND_ERROR:
      return HttpError::SendFailed;
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
      return HttpError::ReceiveFailed;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
      return HttpError::NoResponse;
    default:
      return HttpError::Other;
  }
}

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

std::optional<std::string> HttpResponse::GetHeader(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (EqualsNoCase(key, name)) return value;
  return std::nullopt;
}

HttpResult HttpClient::Perform(const HttpRequest& request) {
  GlobalInit();
  HttpResult result;

  // Header lines are built from the caller's texts: a line break in one would
  // let it add headers or a second request of its own.
  if (HasLineBreak(request.method) || HasLineBreak(request.userAgent) ||
      HasLineBreak(request.url)) {
    result.error = HttpError::InvalidHeader;
    result.message = "line break in the request line or user agent";
    return result;
  }
  const auto schemeEnd = request.url.find("://");
  const std::string scheme =
      schemeEnd == std::string::npos ? std::string() : request.url.substr(0, schemeEnd);
  if (!EqualsNoCase(scheme, "http") && !EqualsNoCase(scheme, "https")) {
    result.error =
        schemeEnd == std::string::npos ? HttpError::InvalidUrl : HttpError::UnsupportedScheme;
    result.message = "only http and https addresses are served: " + request.url;
    return result;
  }
  std::unique_ptr<curl_slist, ListDeleter> headerList;
  for (const auto& [name, value] : request.headers) {
    if (name.empty() || HasLineBreak(name) || HasLineBreak(value) || name.find(':') != name.npos) {
      result.error = HttpError::InvalidHeader;
      result.message = "bad request header: " + name;
      return result;
    }
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    curl_slist* grown = curl_slist_append(headerList.get(), line.c_str());
    if (!grown) {
      result.error = HttpError::Other;
      result.message = "out of memory";
      return result;
    }
    headerList.release();
    headerList.reset(grown);
  }
  // libcurl would add "Expect: 100-continue" to larger bodies; servers of the
  // services do not all answer it.
  if (request.body) {
    curl_slist* grown = curl_slist_append(headerList.get(), "Expect:");
    if (grown) {
      headerList.release();
      headerList.reset(grown);
    }
  }

  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) {
    result.error = HttpError::Other;
    result.message = "cannot create a request";
    return result;
  }
  CURL* h = easy.get();
  Transfer transfer{request, result.response};
  char errorBuffer[CURL_ERROR_SIZE] = {};

  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  // A CA file adds to the system's trusted certificates (the system folder
  // stays in use), it does not replace them.
  if (!request.caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, request.caFile.c_str());
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
  if (!request.userAgent.empty()) curl_easy_setopt(h, CURLOPT_USERAGENT, request.userAgent.c_str());
  if (headerList) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());

  if (request.method == "GET" && !request.body) {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else if (request.method == "HEAD") {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else {
    if (request.body) {
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(request.body->size()));
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body->data());
    }
    if (request.method != "POST" || !request.body)
      curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }

  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  if (request.connectTimeout.count() > 0)
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(request.connectTimeout.count()));
  if (request.totalTimeout.count() > 0)
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.totalTimeout.count()));
  // A reply that announces a body past the cap is refused at its header, not
  // after reading up to the cap.
  if (request.readBody)
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
  if (request.idleTimeout.count() > 0 || request.cancelled) {
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
  }

  const CURLcode code = curl_easy_perform(h);
  // A failed request's blocks are released unread.
  if (code == CURLE_OK) JoinBlocks(transfer);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  result.response.status = status;

  if (code != CURLE_OK) {
    if (transfer.cancelled) {
      result.error = HttpError::Cancelled;
      result.message = "the request was cancelled";
    } else if (transfer.idleExpired) {
      result.error = HttpError::TimedOut;
      result.message = "no data moved within the time-out";
    } else if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
      result.error = HttpError::TooLarge;
      result.message = "the reply is larger than allowed";
    } else if (transfer.outOfMemory) {
      result.error = HttpError::Other;
      result.message = "no memory left for the reply";
    } else {
      result.error = MapError(code);
      result.message = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
    }
    // A request that failed part-way leaves no half reply behind.
    result.response.body.clear();
  } else if (status == 0) {
    result.error = HttpError::NoResponse;
    result.message = "no status line in the reply";
  } else if (!transfer.headersEnded) {
    result.error = HttpError::ReceiveFailed;
    result.message = "the connection closed in the middle of the reply's headers";
    result.response.body.clear();
  }
  return result;
}

}  // namespace kit
