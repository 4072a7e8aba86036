#pragma once

#include <string>

#include "lib_qv_protocol/socket/basic_socket.h"
#include "lib_qv_protocol/socket/socket_export.h"

// A BasicSocket over a serial port. Destinations name the port number and
// the baud rate: "port=2,baud=115200" (each part optional; port 1 and 19200
// baud by default). Port n is the device that the device pattern names:
// "{port}" in the pattern stands for n and "{index}" for n - 1, so the
// default "/dev/ttyS{index}" maps port 1 to /dev/ttyS0.
//
// The line is raw: every byte value passes unchanged, without echo, line
// editing or software flow control. A last part "flow=xonxoff" turns
// software flow control on, "flow=rtscts" hardware flow control, "flow=none"
// both off; without it hardware flow control stays as the port has it.
//
// A write blocks until the whole count has moved; a read blocks until at
// least one byte is there and returns what one read of the line delivers, as
// a TCP socket does. The object owns the open port: it moves but does not
// copy.
class QV_SOCKET_API SerialPortSocket : public BasicSocket {
 public:
  static constexpr const char* default_device_pattern = "/dev/ttyS{index}";

  SerialPortSocket() = default;
  SerialPortSocket(SerialPortSocket&& other) noexcept;
  SerialPortSocket& operator=(SerialPortSocket&& other) noexcept;
  SerialPortSocket(const SerialPortSocket&) = delete;
  SerialPortSocket& operator=(const SerialPortSocket&) = delete;
  ~SerialPortSocket() override;

  using BasicSocket::recv;
  using BasicSocket::send;

  bool connect(std::string destination, Error* error) override;
  // Always true; closes the port when it is open.
  bool disconnect(Error* error) override;
  unsigned int send(const char* data, unsigned int size, Error* error) override;
  unsigned int recv(char* buffer, unsigned int size, Error* error) override;

  // Where later connects look for their port (a setting of the program).
  void set_device_pattern(std::string pattern) { device_pattern = std::move(pattern); }
  // The device of port `port` under `pattern`.
  static std::string device_path(const std::string& pattern, int port);

  bool is_opened() const { return is_open; }

 private:
  // One blocking read (`whole` false) or write of the whole count through `step`.
  template <typename Step>
  unsigned int transfer(unsigned int size, Step step, const char* closed_text,
                        const char* failed_text, bool whole, Error* error);

  int port_handle = -1;
  bool is_open = false;
  std::string device_pattern = default_device_pattern;
};
