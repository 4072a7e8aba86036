/*
 * Text sends and reads are turned into the derived class's buffer operations here, and failures
 * pass through one helper that fills or throws.
 */
#include "lib_qv_protocol/socket/basic_socket.h"

unsigned int BasicSocket::send(const std::string& data, Error* error) {
  return send(data.data(), static_cast<unsigned int>(data.size()), error);
}

std::string BasicSocket::recv(Error* error) {
  char buffer[recv_chunk_size];
  const unsigned int n = recv(buffer, sizeof buffer, error);
  // A count above 2048 is cut, so the string never reads past the buffer.
  return std::string(buffer, n < sizeof buffer ? n : sizeof buffer);
}

void BasicSocket::set_error(Error* error, error_types number, const std::string& text) {
  if (error != nullptr) {
    error->set_error_no(number);
    error->set_error_str(text);
  } else if (number != ERR_NONE) {
    throw Error(number, text);
  }
}

void BasicSocket::clear_error(Error* error) {
  if (error != nullptr) {
    error->reset();
  }
}
