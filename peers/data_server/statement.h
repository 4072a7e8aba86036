#pragma once
// A statement document from record field 200 of a query message, read into
// what the data-server stand-in needs to answer it.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "lib_qv_protocol/query/expr.h"

namespace peers {

// A statement that cannot be read; its text is the reason the client gets.
class StatementError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Statement {
  enum class Kind { Select, Subscribe, Unsubscribe, Update, Insert, Delete };

  struct Assignment {
    int field = 0;
    qv::ExprPtr value;
  };

  Kind kind = Kind::Select;
  std::vector<int> fields;  // "Return": the fields to answer, in order
  std::optional<int> domain;
  qv::ExprPtr where;  // empty: every record
  std::vector<qv::ExprPtr> order_by;
  std::optional<long long> limit;
  long long cancelled_id = 0;           // "Unsubscribe": the subscription's query id
  std::vector<Assignment> assignments;  // "NewValues" of update and insert

  // Reads the document; StatementError for anything but a well-formed
  // statement of the query language ("Group by is not supported" for the
  // grouping clauses, which the stand-in does not evaluate).
  static Statement parse(std::string_view xml);
};

// The root element's name of the kind ("Select", "Subscribe", ...).
const char* statement_name(Statement::Kind kind);

}  // namespace peers
