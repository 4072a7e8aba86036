#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

#include "lib_qv_protocol/base/protocol_error.h"
#include "lib_qv_protocol/socket/socket_export.h"

// A byte-stream endpoint that is connected to a destination given as text,
// written, read and disconnected: TCP, UDP, serial port, file replay or
// nothing at all.
//
// Every operation takes a `BasicSocket::Error*` as its last argument. With an
// error object a failure is written into it and the call returns its failure
// value; without one a failure throws `BasicSocket::Error`. A report with
// number ERR_NONE is only a warning: it reaches callers through an error
// object and is never thrown.
class QV_SOCKET_API BasicSocket {
 public:
  enum error_types : std::int32_t {
    ERR_NONE = 0,
    ERR_TIMEOUT = 1,
    ERR_FAILED = 2,
    ERR_NOT_READY = 3,
    ERR_NOT_CONNECTED = 4,
    ERR_MSG_SIZE = 5,
    ERR_BROKEN_PIPE = 6,
    ERR_REFUSED = 7,
    ERR_INTERRUPTED = 255,
  };

  // The error record of a socket operation; also what is thrown.
  class QV_SOCKET_API Error : public qv::ProtocolError {
   public:
    explicit Error(error_types number = ERR_NONE) : qv::ProtocolError({}), error_no(number) {}
    // An error known only by its text counts as a failure.
    explicit Error(const std::string& text) : qv::ProtocolError(text), error_no(ERR_FAILED) {}
    Error(error_types number, std::string text)
        : qv::ProtocolError(std::move(text)), error_no(number) {}

    // Errors compare by number only: two reports of the same kind are equal
    // whatever their texts say.
    virtual bool operator==(const Error& other) const { return error_no == other.error_no; }
    virtual bool operator!=(const Error& other) const { return !(*this == other); }

    error_types get_error_no() const { return error_no; }
    void set_error_no(const error_types& number) { error_no = number; }
    void set_error_str(const std::string& text) { set_message(text); }
    void reset() {
      error_no = ERR_NONE;
      set_message({});
    }

   private:
    error_types error_no;
  };

  BasicSocket() = default;
  BasicSocket(const BasicSocket&) = default;
  BasicSocket& operator=(const BasicSocket&) = default;
  virtual ~BasicSocket() = default;

  virtual bool connect(std::string destination, Error* error) = 0;
  virtual bool disconnect(Error* error) = 0;
  // Sends the bytes of `data`; returns the count sent.
  virtual unsigned int send(const std::string& data, Error* error);
  virtual unsigned int send(const char* data, unsigned int size, Error* error) = 0;
  // One read of at most `recv_chunk_size` bytes; empty when it delivered none.
  virtual std::string recv(Error* error);
  virtual unsigned int recv(char* buffer, unsigned int size, Error* error) = 0;

  static constexpr unsigned int recv_chunk_size = 2048;

 protected:
  // Reports a failure: into `error` when given, else thrown unless `number`
  // is ERR_NONE.
  static void set_error(Error* error, error_types number, const std::string& text);
  static void clear_error(Error* error);
};
