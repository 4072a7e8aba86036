#pragma once

#include <stdexcept>
#include <string>

namespace qv {

// The one base of every error the protocol library throws (sockets, bus,
// wire, query and streaming source). The message is held as a string that
// the error owns; context is added in place, so that an error caught,
// given its context and thrown on with `throw;` keeps its class.
class ProtocolError : public std::runtime_error {
 public:
  explicit ProtocolError(std::string message)
      : std::runtime_error(std::string()), message_(std::move(message)) {}

  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& message() const noexcept { return message_; }

  // Puts `context` before the message ("<context><message>").
  void add_context(const std::string& context) { message_.insert(0, context); }

 protected:
  void set_message(std::string message) { message_ = std::move(message); }

 private:
  std::string message_;
};

}  // namespace qv
