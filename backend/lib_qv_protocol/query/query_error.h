#pragma once

#include "lib_qv_protocol/query/text_error.h"

namespace qv {

// A query that cannot be built or sent; what() is the fixed text.
class QueryError : public TextError {
 public:
  using TextError::TextError;
};

// A builder call made in the wrong state: "Incorrect Calling Order".
class CallingOrderError : public QueryError {
 public:
  CallingOrderError() : QueryError("Incorrect Calling Order") {}
};

// A builder call with an empty or invalid argument: "Incomplete Query Statement".
class IncompleteError : public QueryError {
 public:
  IncompleteError() : QueryError("Incomplete Query Statement") {}
};

}  // namespace qv
