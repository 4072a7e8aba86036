#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "lib_qv_protocol/socket/basic_socket.h"
#include "lib_qv_protocol/socket/socket_export.h"

// A BasicSocket over an IPv4 TCP connection. Destinations are "host:port".
// Reads, writes and accepts may wait for readiness within an I/O time-out
// (`set_opt(IO_TIMEOUT, ms)`); forced transfers loop until a whole buffer has
// moved. The object owns its descriptor: it moves but does not copy.
class QV_SOCKET_API InetSocket : public BasicSocket {
 public:
  enum BlockMode : int {
    WAIT_SELECT = 0,   // blocking; waits for readiness before every transfer
    SINGLE_PASS = 1,   // blocking; no wait, forced transfers stop after one pass
    NON_BLOCKING = 2,  // non-blocking descriptors, no wait
  };

  enum IO_Type : int { IO_READ = 0, IO_WRITE = 1, IO_EXCEPT = 2, IO_READ_WRITE = 3, IO_ALL = 4 };

  // IO_TIMEOUT is the I/O time-out in milliseconds, kept by the object. Any
  // other value is a socket-level option number as the family's callers have
  // always written it (0x0004 address reuse, 0x0008 keep-alive, 0x0020
  // broadcast, 0x1001 send buffer, 0x1002 receive buffer, 0x1005 send
  // time-out and 0x1006 receive time-out in milliseconds, ...), translated to
  // this system's number.
  enum Option : int { IO_TIMEOUT = 0x2004 };

  explicit InetSocket(BlockMode mode = WAIT_SELECT, int handle = -1);
  InetSocket(InetSocket&& other) noexcept;
  InetSocket& operator=(InetSocket&& other) noexcept;
  InetSocket(const InetSocket&) = delete;
  InetSocket& operator=(const InetSocket&) = delete;
  ~InetSocket() override;

  using BasicSocket::recv;
  using BasicSocket::send;

  bool connect(std::string destination, Error* error) override;
  bool disconnect(Error* error) override;
  unsigned int send(const char* data, unsigned int size, Error* error) override;
  unsigned int recv(char* buffer, unsigned int size, Error* error) override;

  virtual bool listen(int backlog, Error* error);
  // The accepted connection in this socket's block mode; null on failure.
  virtual std::unique_ptr<InetSocket> accept(Error* error);
  // Shuts sending (and receiving when `both`) down. Its failures are warnings.
  virtual bool shutdown(bool both, Error* error);
  virtual int get_handle(Error* error);
  virtual bool bind(int port, std::string host, Error* error);

  bool set_opt(Option option, int value, Error* error);
  bool wait_io(IO_Type type, Error* error);
  // Waits for readiness at most `limit` (0: without limit), whatever the I/O
  // time-out is; false with ERR_TIMEOUT when nothing was ready in time. It
  // leaves the I/O time-out alone, so a reader may wait so while another
  // thread writes.
  bool wait_io_within(IO_Type type, std::chrono::milliseconds limit, Error* error);
  // TCP keep-alive: after `idle` without traffic the system probes the peer
  // every `interval`, and `count` unanswered probes break the connection, so
  // that a peer that died without closing is noticed by the next read.
  bool set_keep_alive(std::chrono::seconds idle, std::chrono::seconds interval, int count,
                      Error* error);

  // Move a whole buffer. Unfinished after one pass in SINGLE_PASS mode, or
  // when a transfer moves nothing, they return the count moved so far and
  // resume on the next call with the same buffer.
  unsigned int send_forcedly(const char* data, unsigned int size, Error* error);
  unsigned int recv_forcedly(char* buffer, unsigned int size, Error* error);

  std::string get_host_name(Error* error);
  std::string get_host_addr(Error* error);
  int get_host_port(Error* error);
  std::string get_peer_addr(Error* error);
  std::string get_peer_name(Error* error);
  int get_peer_port(Error* error);

  // True once the peer ended the stream or writing broke off.
  bool is_peer_closed() const { return peer_closed; }

 protected:
  void get_socket();
  void reset();
  std::unique_ptr<InetSocket> create(int new_handle, Error* error);
  void lookup_error(Error* error, const std::string& prefix);

 private:
  // A forced transfer in progress.
  struct Transfer {
    bool idle = true;
    unsigned int total = 0;
    unsigned int left = 0;
  };
  // The port of the local or remote end, reported with `prefix` on failure.
  int end_port(bool peer, const char* prefix, Error* error);
  // False once the connection is gone.
  bool has_peer() const;
  template <typename Buffer, typename Step>
  unsigned int transfer_forcedly(Transfer& state, Buffer data, unsigned int size, Step step,
                                 const char* again_text, Error* error);

  int handle;
  Transfer sending;
  Transfer receiving;
  // Set by the reading and the writing thread of a connection alike.
  std::atomic<bool> peer_closed{false};
  BlockMode block_mode;
  int timeout_sec = 0;
  int timeout_usec = 0;
};
