// Base of the formula library's errors.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// Every error the formula library throws: a script that does not compile or
// run, a built-in called wrongly. It is a std::runtime_error, as the library's
// callers catch it, with the message held as a std::string. Context goes in
// front of the message of the caught error itself, so rethrowing it with
// `throw;` keeps its kind:
//   catch (FormulaError& e) { e.add_context("formula MA5"); throw; }
class FormulaError : public std::runtime_error {
 public:
  explicit FormulaError(std::string message)
      : std::runtime_error(std::string()), message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& message() const noexcept { return message_; }
  // The message becomes "<context>: <message>".
  void add_context(std::string_view context) { message_.insert(0, std::string(context) + ": "); }

 private:
  std::string message_;
};
