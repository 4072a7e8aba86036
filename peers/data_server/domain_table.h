#pragma once
// One domain of the data-server stand-in: its records, keyed on one field,
// and the evaluation of statements against them.

#include <map>
#include <optional>
#include <vector>

#include "lib_qv_protocol/query/expr.h"
#include "lib_qv_protocol/query/field_record.h"
#include "lib_qv_protocol/wire/field_value.h"
#include "peers/data_server/data_server.h"
#include "peers/data_server/statement.h"

namespace peers {

// The first value of the field in the row, or null.
const qv::FieldValue* find_field(const DataRow& row, int field);
// Sets the field's value, appending the field when the row lacks it.
void set_field(DataRow& row, int field, qv::FieldValue value);
// The row as the evaluation context of conditions.
qv::FieldRecord row_context(const DataRow& row);
// True when the context satisfies the condition (an empty condition holds
// always); qv::InvalidExpr for a condition whose types do not fit.
bool context_matches(const qv::ExprPtr& condition, const qv::EvalContext& context);
// True when the row satisfies the condition (an empty condition holds for
// every row; a comparison with a field the row lacks does not hold).
// qv::InvalidExpr for a condition whose types do not fit.
bool row_matches(const qv::ExprPtr& condition, const DataRow& row);

class DomainTable {
 public:
  // What one change did to one record: absent before (added) or after (removed).
  struct Change {
    std::optional<DataRow> before;
    std::optional<DataRow> after;
  };

  explicit DomainTable(int key_field) : key_field_(key_field) {}

  int key_field() const noexcept { return key_field_; }
  // std::invalid_argument when records exist and the key field would change.
  void set_key_field(int key_field);

  const std::map<qv::FieldValue, DataRow>& rows() const noexcept { return rows_; }

  // std::invalid_argument when the row lacks the key field.
  Change upsert(DataRow row);
  std::optional<DataRow> remove(const qv::FieldValue& key);

  // The rows a select or subscribe statement asks for: those matching its
  // where-clause, sorted by its order-by keys (stable, after the key order),
  // at most its limit. StatementError for a condition or key that cannot be
  // evaluated.
  std::vector<const DataRow*> select(const Statement& statement) const;

  // Applies an update, insert or delete statement as a whole or not at all;
  // StatementError with the reason when it cannot be applied.
  std::vector<Change> apply(const Statement& statement);

 private:
  std::vector<Change> apply_insert(const Statement& statement);
  std::vector<Change> apply_update(const Statement& statement);
  std::vector<Change> apply_delete(const Statement& statement);
  std::vector<const DataRow*> matching(const qv::ExprPtr& condition) const;

  int key_field_;
  std::map<qv::FieldValue, DataRow> rows_;
};

}  // namespace peers
