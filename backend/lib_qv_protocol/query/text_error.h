#pragma once

#include <string>

#include "lib_qv_protocol/base/protocol_error.h"

namespace qv {

// Base of the query library's errors that carry a fixed or built message
// text, which what() returns.
class TextError : public ProtocolError {
 public:
  explicit TextError(std::string message) : ProtocolError(std::move(message)) {}
};

}  // namespace qv
