#pragma once

#include <netinet/in.h>
#include <sys/time.h>

#include <optional>
#include <string>

namespace qv::socket_detail {

// The first IPv4 address of a host name or dotted address. Texts that cannot
// be a host name (anything but letters, digits, '.', '-' and '_') give none
// without asking a resolver.
std::optional<in_addr> resolve_ipv4(const std::string& host);

// The address a socket binds to: any local address for an empty host, else
// the host's first address; none when the host cannot be resolved.
std::optional<in_addr> bind_address(const std::string& host);

// The local (`peer` false) or remote end of a socket; none when the system
// cannot tell, with errno set.
std::optional<sockaddr_in> socket_end(int handle, bool peer);

// The dotted text of an IPv4 address; empty when it cannot be formed.
std::string ipv4_text(const in_addr& address);

// An IPv4 socket address {family, port in host order, address}.
sockaddr_in make_ipv4_endpoint(int port, in_addr address);

// A time-out in milliseconds as the socket layer's time value.
timeval milliseconds_to_timeval(int milliseconds);

// Closes a descriptor that is open (0 or more) and marks it closed (-1).
void close_handle(int& handle);

}  // namespace qv::socket_detail
