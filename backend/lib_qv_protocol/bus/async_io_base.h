#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "lib_qv_protocol/base/protocol_error.h"

// Begin/end asynchronous I/O with completion callbacks over elements of type T
// (packets for bus end points, messages for the network message socket).
//
// A begin operation never waits. Completion is reported by calling the
// callback with the result the begin operation returned, possibly before the
// begin operation returns, and then on the calling thread. The end operations
// wait for nothing; they only raise IOClosed when the object was closed.
template <class T>
class AsyncIOBase {
 public:
  using Element = T;

  struct AsyncResult {
    AsyncResult(T element, bool ok) : element(std::move(element)), ok(ok) {}
    T element;
    bool ok;
  };
  using ResultPtr = std::shared_ptr<AsyncResult>;
  using Callback = std::function<void(const ResultPtr&)>;

  class IOError : public qv::ProtocolError {
   public:
    explicit IOError(const std::string& text) : qv::ProtocolError(text) {}
  };

  class IOClosed : public IOError {
   public:
    explicit IOClosed(const std::string& text = {}) : IOError("IO closed." + text) {}
  };

  virtual ResultPtr beginSend(T element, Callback callback) = 0;
  virtual void endSend(const ResultPtr& result) = 0;
  virtual ResultPtr beginReceive(T placeholder, Callback callback) = 0;
  virtual void endReceive(const ResultPtr& result) = 0;
  virtual void close() = 0;

 protected:
  // Owned through shared references of the concrete type, never deleted through this base.
  ~AsyncIOBase() = default;
};
