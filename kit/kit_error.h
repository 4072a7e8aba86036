// The kit's errors. Every error the kit throws is a kit::Error and also the
// standard exception of its kind (std::invalid_argument for a bad name, and so
// on), so callers may catch either.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace kit {

// Base of the kit's errors: the message is held as a std::string. Context is
// added in front of the message of the caught error itself, so rethrowing it
// with `throw;` keeps its kind:
//   catch (kit::Error& e) { e.add_context("loading profile x"); throw; }
class Error {
 public:
  virtual ~Error() = default;
  virtual const char* what() const noexcept { return message_.c_str(); }
  const std::string& message() const noexcept { return message_; }
  // The message becomes "<context>: <message>".
  void add_context(std::string_view context) {
    message_.insert(0, std::string(context) + ": ");
  }

 protected:
  explicit Error(std::string message) : message_(std::move(message)) {}
  Error(const Error&) = default;
  Error& operator=(const Error&) = default;

 private:
  std::string message_;
};

// A kit error of the standard kind `Kind`; what() of either base gives the
// message with its context.
template <class Kind>
class KindError final : public Kind, public Error {
 public:
  explicit KindError(std::string message) : Kind(std::string()), Error(std::move(message)) {}
  const char* what() const noexcept override { return Error::what(); }
};

using InvalidArgument = KindError<std::invalid_argument>;
using LogicError = KindError<std::logic_error>;
using OutOfRange = KindError<std::out_of_range>;
using RuntimeError = KindError<std::runtime_error>;

}  // namespace kit
