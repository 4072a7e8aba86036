/*
 * Wraps POSIX address lookups and descriptor calls in small functions that share no state.
 * Failures come back as an empty optional or an empty string, not as an exception. Addresses stay
 * in network byte order from resolve_ipv4 or bind_address through to make_ipv4_endpoint, which
 * converts just the port.
 */
#include "lib_qv_protocol/socket/posix_socket_support.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace qv::socket_detail {

namespace {

bool may_be_host_name(const std::string& host) {
  // The lambda takes unsigned char because isalnum is undefined for negative values, which a plain
  // char above 0x7f can be.
  return !host.empty() && std::all_of(host.begin(), host.end(), [](unsigned char c) {
    return std::isalnum(c) != 0 || c == '.' || c == '-' || c == '_';
  });
}

}  // namespace

std::optional<in_addr> resolve_ipv4(const std::string& host) {
  if (!may_be_host_name(host)) {
    return std::nullopt;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
    return std::nullopt;
  }
  // The address is copied out first, because freeaddrinfo releases the list that `found` points
  // into.
  in_addr address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return address;
}

std::optional<in_addr> bind_address(const std::string& host) {
  if (host.empty()) {
    return in_addr{htonl(INADDR_ANY)};
  }
  return resolve_ipv4(host);
}

std::optional<sockaddr_in> socket_end(int handle, bool peer) {
  sockaddr_in end{};
  socklen_t size = sizeof end;
  auto* address = reinterpret_cast<sockaddr*>(&end);
  if ((peer ? getpeername(handle, address, &size) : getsockname(handle, address, &size)) != 0) {
    return std::nullopt;
  }
  return end;
}

std::string ipv4_text(const in_addr& address) {
  char text[INET_ADDRSTRLEN];
  if (inet_ntop(AF_INET, &address, text, sizeof text) == nullptr) {
    return {};
  }
  return text;
}

sockaddr_in make_ipv4_endpoint(int port, in_addr address) {
  sockaddr_in endpoint{};
  endpoint.sin_family = AF_INET;
  endpoint.sin_port = htons(static_cast<std::uint16_t>(port));
  endpoint.sin_addr = address;
  return endpoint;
}

timeval milliseconds_to_timeval(int milliseconds) {
  timeval value{};
  value.tv_sec = milliseconds / 1000;
  // The remainder is below one second: 1500 ms becomes 1 s and 500000 µs.
  value.tv_usec = (milliseconds % 1000) * 1000;
  return value;
}

void close_handle(int& handle) {
  if (handle >= 0) {
    ::close(handle);
    // With the caller's variable at -1, a second call does nothing and cannot close a descriptor
    // number that was reused meanwhile.
    handle = -1;
  }
}

}  // namespace qv::socket_detail
