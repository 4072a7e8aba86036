#pragma once

#include <string>

#include "lib_qv_protocol/socket/basic_socket.h"
#include "lib_qv_protocol/socket/socket_export.h"

// A BasicSocket that accepts every operation and moves no data: sends
// report everything sent, reads deliver nothing. Used through BasicSocket.
class QV_SOCKET_API DummySocket : public BasicSocket {
 private:
  bool connect(std::string destination, Error* error) override;
  bool disconnect(Error* error) override;
  unsigned int send(const char* data, unsigned int size, Error* error) override;
  unsigned int recv(char* buffer, unsigned int size, Error* error) override;
};
