#pragma once
// One domain of the data-server stand-in: its records, keyed on one field,
// and the evaluation of statements against them.

#include <concepts>
#include <cstdint>
#include <functional>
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
// The text literal compared with `field` by an equality inside a chain of
// ANDs, or null: a condition that holds only where the field is that text.
const std::string* equality_literal(const qv::ExprPtr& expr, int field);

// The rows a session may reach (an empty filter: every row).
using RowFilter = std::function<bool(const DataRow&)>;
// Looks at, and may complete, a row an insert or update is about to store;
// throws StatementError to refuse the whole statement.
using RowCheck = std::function<void(DataRow&)>;

// The values of a record's key fields, in the order of the domain's key. A
// single value converts to the key of a domain keyed on one field.
struct RowKey {
  RowKey() = default;
  explicit RowKey(std::vector<qv::FieldValue> values) : values(std::move(values)) {}
  template <class T>
    requires std::constructible_from<qv::FieldValue, T>
  RowKey(T&& value) : values{qv::FieldValue(std::forward<T>(value))} {}

  friend bool operator<(const RowKey& a, const RowKey& b) { return a.values < b.values; }
  friend bool operator==(const RowKey& a, const RowKey& b) { return a.values == b.values; }

  std::vector<qv::FieldValue> values;
};

class DomainTable {
 public:
  // What one change did to one record: absent before (added) or after (removed).
  struct Change {
    std::optional<DataRow> before;
    std::optional<DataRow> after;
  };

  explicit DomainTable(int key_field) : key_fields_{key_field} {}
  // A key of several fields (at least one), e.g. an entry's id and its time.
  explicit DomainTable(std::vector<int> key_fields);

  int key_field() const noexcept { return key_fields_.front(); }
  const std::vector<int>& key_fields() const noexcept { return key_fields_; }
  // std::invalid_argument when records exist and the key field would change.
  void set_key_field(int key_field);
  void set_key_fields(std::vector<int> key_fields);
  // The fields that inserts and updates may assign; empty: any field. A
  // domain with a field list answers its key fields with every record, also
  // when a statement does not ask for them (as a server sends the key).
  void set_fields(std::vector<int> fields) { fields_ = std::move(fields); }
  // The fields to answer a statement asking for `asked` (empty: all).
  std::vector<int> answer_fields(const std::vector<int>& asked) const;
  // Whether an insert without the key gets the next free number (see apply).
  void set_assigns_keys(bool assigns) noexcept { assigns_keys_ = assigns; }

  const std::map<RowKey, DataRow>& rows() const noexcept { return rows_; }

  // std::invalid_argument when the row lacks a key field.
  Change upsert(DataRow row);
  std::optional<DataRow> remove(const RowKey& key);

  // The rows a select or subscribe statement asks for: those matching its
  // where-clause (and the filter), sorted by its order-by keys (stable,
  // after the key order), at most its limit. StatementError for a condition
  // or key that cannot be evaluated.
  std::vector<const DataRow*> select(const Statement& statement,
                                     const RowFilter& filter = {}) const;

  // Applies an update, insert or delete statement as a whole or not at all;
  // StatementError with the reason when it cannot be applied. Updates and
  // deletes reach only the rows the filter passes; `check` sees every row
  // an insert or update would store. In a domain that assigns keys (keyed
  // on one field), an insert without the key or with the text "NULL" as key
  // gets the next free number: one more than the greatest integer key the
  // domain has held.
  std::vector<Change> apply(const Statement& statement, const RowFilter& filter = {},
                            const RowCheck& check = {});
  // The rows whose conditions statements have evaluated so far: a statement
  // naming one key evaluates one row, whatever the size of the domain.
  std::size_t rows_examined() const noexcept { return rows_examined_; }

  // The record's key; none when it lacks a key field.
  std::optional<RowKey> key_of(const DataRow& row) const;

 private:
  std::vector<Change> apply_insert(const Statement& statement, const RowCheck& check);
  std::vector<Change> apply_update(const Statement& statement, const RowFilter& filter,
                                   const RowCheck& check);
  std::vector<Change> apply_delete(const Statement& statement, const RowFilter& filter);
  std::vector<const DataRow*> matching(const qv::ExprPtr& condition,
                                       const RowFilter& filter = {}) const;
  void check_assigned_fields(const Statement& statement) const;
  static bool is_text_key(const RowKey& key);

  std::vector<int> key_fields_;
  std::vector<int> fields_;
  std::map<RowKey, DataRow> rows_;
  long long next_key_ = 1;
  bool assigns_keys_ = false;
  std::size_t other_keys_ = 0;  // rows keyed on anything but one text
  mutable std::size_t rows_examined_ = 0;
};

}  // namespace peers
