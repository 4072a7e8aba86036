#pragma once

#include <netinet/in.h>

#include <string>

#include "lib_qv_protocol/socket/basic_socket.h"
#include "lib_qv_protocol/socket/socket_export.h"

// A BasicSocket over an IPv4 datagram socket. `bind` sets both the local
// address and the destination of every later `send`. Each received datagram
// is delivered followed by eight end-of-text bytes (0x03), the frame
// delimiter of the wire format, so that a stream reader cuts it as a frame.
// The object owns its descriptor: it moves but does not copy.
class QV_SOCKET_API UDPSocket : public BasicSocket {
 public:
  enum Option : int {
    REUSE_ADDR = 0,
    BROADCAST = 1,  // always turned on, whatever the value
    JOIN_GROUP = 2,
    LEAVE_GROUP = 3,
    RECV_TIMEOUT = 5,  // milliseconds
    RECV_BUFFER = 6,
  };

  // How many end-of-text bytes follow each datagram.
  static constexpr unsigned int frame_trailer_size = 8;

  UDPSocket();
  UDPSocket(UDPSocket&& other) noexcept;
  UDPSocket& operator=(UDPSocket&& other) noexcept;
  UDPSocket(const UDPSocket&) = delete;
  UDPSocket& operator=(const UDPSocket&) = delete;
  ~UDPSocket() override;

  using BasicSocket::recv;
  using BasicSocket::send;

  // Always true: a datagram socket needs no connection. Nothing is touched.
  bool connect(std::string destination, Error* error) override;
  bool disconnect(Error* error) override;
  unsigned int send(const char* data, unsigned int size, Error* error) override;
  unsigned int recv(char* buffer, unsigned int size, Error* error) override;

  virtual bool shutdown(bool both, Error* error);
  virtual bool bind(int port, std::string host, Error* error);

  // `group` is the dotted multicast address for JOIN_GROUP and LEAVE_GROUP.
  bool set_opt(Option option, int value, std::string group, Error* error);

  // The local port, once bound (port 0 binds to a free one).
  int get_host_port(Error* error);

  bool is_peer_closed() const { return peer_closed; }

 private:
  void get_socket();
  void reset();
  void lookup_error(Error* error, const std::string& prefix);

  int handle = -1;
  bool peer_closed = false;
  bool bound = false;  // `address` holds a destination
  sockaddr_in address{};
};
