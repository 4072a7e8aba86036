#pragma once

#include <exception>
#include <string>

namespace qv {

// Base of the query library's errors that carry a fixed or built message
// text, which what() returns.
class TextError : public std::exception {
 public:
  explicit TextError(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

}  // namespace qv
