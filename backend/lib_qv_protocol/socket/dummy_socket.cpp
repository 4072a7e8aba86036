/*
 * Success is immediate: each call clears a given error object, send claims the whole size, and
 * recv returns 0 without touching the buffer.
 */
#include "lib_qv_protocol/socket/dummy_socket.h"

bool DummySocket::connect(std::string /*destination*/, Error* error) {
  clear_error(error);
  return true;
}

bool DummySocket::disconnect(Error* error) {
  clear_error(error);
  return true;
}

unsigned int DummySocket::send(const char* /*data*/, unsigned int size, Error* error) {
  clear_error(error);
  return size;
}

unsigned int DummySocket::recv(char* /*buffer*/, unsigned int /*size*/, Error* error) {
  clear_error(error);
  return 0;
}
