/*
 * Stores records under the values of their key fields and runs parsed select, insert, update and
 * delete statements on them. Reading and changing share one path: `matching` turns a row into an
 * expression context and keeps those for which the condition is true. Changes are worked out and
 * checked first, then go through `upsert` or `remove`, which keep the next free number and the
 * count of non-text keys in step with the rows, and come back as before and after images.
 * Expression errors raised on the way leave as StatementError.
 */
#include "peers/data_server/domain_table.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "lib_qv_protocol/query/field_record.h"
#include "lib_qv_protocol/wire/msg_field_factory.h"

namespace peers {
namespace {

// The visitor passes on the alternative the field holds, so numbers stay numbers and texts stay
// texts in comparisons.
qv::ExprValue to_expr_value(const qv::FieldValue& value) {
  return std::visit([](const auto& v) { return qv::ExprValue(v); }, value);
}

// Folds the six kinds of expression result into the three stored here: whole number, floating
// point and text. True becomes 1 and false 0. The case numbers are the positions of the
// alternatives in qv::ExprValue, so a change of their order there must be followed here, in `rank`
// and in `number_of`.
qv::FieldValue to_field_value(const qv::ExprValue& value) {
  switch (value.index()) {
    case 0: {
      const qv::Logic logic = std::get<qv::Logic>(value);
      // Unknown is neither 0 nor 1, and storing either would turn a missing answer into a definite
      // one.
      if (logic == qv::Logic::Unknown) throw StatementError("Cannot assign an unknown value");
      return static_cast<long long>(logic == qv::Logic::True);
    }
    case 1:
      return static_cast<long long>(std::get<bool>(value));
    case 2:
      return static_cast<long long>(std::get<std::int32_t>(value));
    case 3:
      return std::get<long long>(value);
    case 4:
      return std::get<double>(value);
    default:
      return std::get<std::string>(value);
  }
}

}  // namespace

// Copies every field of the row into a new record, a cost paid once per row tested; `row_matches`
// avoids it when there is no condition.
qv::FieldRecord row_context(const DataRow& row) {
  qv::FieldRecord context;
  for (const auto& [field, value] : row) {
    context.set_field(static_cast<qv::FieldID>(field), to_expr_value(value));
  }
  return context;
}

namespace {

// Sort order of order-by keys: unknown values first, then numbers by value,
// then texts byte-wise.
int rank(const qv::ExprValue& value) {
  // Index 5 is the text alternative. A known Logic value falls through to 1 and sorts among the
  // numbers.
  if (value.index() == 5) return 2;
  if (value.index() == 0 && std::get<qv::Logic>(value) == qv::Logic::Unknown) return 0;
  return 1;
}

// Only for values that `rank` puts at 1: the default branch reads a double and would throw on a
// text.
double number_of(const qv::ExprValue& value) {
  switch (value.index()) {
    case 0:
      return static_cast<double>(static_cast<int>(std::get<qv::Logic>(value)));
    case 1:
      return std::get<bool>(value) ? 1.0 : 0.0;
    case 2:
      return std::get<std::int32_t>(value);
    case 3:
      return static_cast<double>(std::get<long long>(value));
    default:
      return std::get<double>(value);
  }
}

// The rank decides between different kinds, so the number 100 sorts before the text "9". Two
// unknowns are equal, neither less than the other, as a sort's ordering requires.
bool key_less(const qv::ExprValue& a, const qv::ExprValue& b) {
  const int ra = rank(a);
  const int rb = rank(b);
  if (ra != rb) return ra < rb;
  if (ra == 2) return std::get<std::string>(a) < std::get<std::string>(b);
  if (ra == 1) return number_of(a) < number_of(b);
  return false;
}

// An expression that cannot be evaluated refuses the statement. A LIKE
// pattern that is no regular expression fails in the pattern library, with
// its own error type: that refuses the statement too.
template <class F>
auto evaluating(F&& body) {
  try {
    return body();
  } catch (const StatementError&) {
    // Passed on unchanged, ahead of the broader handlers, so that its message and type reach the
    // caller as thrown.
    throw;
  } catch (const qv::InvalidExpr& e) {
    throw StatementError(e.what());
  } catch (const std::runtime_error& e) {
    throw StatementError(e.what());
  }
}

// A value the wire cannot carry (a number beyond the 64-bit range once
// scaled to its field's precision) would leave a record that no answer can
// hold: the statement that makes it is refused instead.
void check_sendable(const DataRow& row) {
  std::string text;
  for (const auto& [field, value] : row) {
    // A trial run of the sending: the wire field is created, given the value and written out as
    // text, which is then dropped. Any standard exception on the way counts as a refusal.
    try {
      const qv::MsgFieldPtr wire = qv::MsgFieldFactory::instance().create(field);
      wire->set_value(value);
      text.clear();
      wire->append_text(text);
    } catch (const std::exception&) {
      throw StatementError("Value out of range for field " + std::to_string(field));
    }
  }
}

}  // namespace

// The pointer leads into the row itself, so it must not be used after a field is added to that
// row.
const qv::FieldValue* find_field(const DataRow& row, int field) {
  for (const auto& entry : row) {
    if (entry.first == field) return &entry.second;
  }
  return nullptr;
}

// Replaces in place or appends, so a row built through here holds a field once and the last
// assignment to it wins.
void set_field(DataRow& row, int field, qv::FieldValue value) {
  for (auto& entry : row) {
    if (entry.first == field) {
      entry.second = std::move(value);
      return;
    }
  }
  row.emplace_back(field, std::move(value));
}

// An unknown result is no match, just as false is; a missing condition matches everything.
bool context_matches(const qv::ExprPtr& condition, const qv::EvalContext& context) {
  return condition.get() == nullptr ||
         qv::to_logic(condition->evaluate(context)) == qv::Logic::True;
}

// Finds a text that `field` must equal for the condition to hold. For `f = 'A' AND g > 1` and
// field f it gives "A". It descends only through And, since one side of any other operator need
// not hold for the whole to be true, and it wants the field on the left. With two such equalities
// the first is returned, so the caller must still test the full condition. The pointer lives as
// long as the expression.
const std::string* equality_literal(const qv::ExprPtr& expr, int field) {
  if (const auto* both = dynamic_cast<const qv::And*>(expr.get())) {
    if (const std::string* found = equality_literal(both->left(), field)) return found;
    return equality_literal(both->right(), field);
  }
  const auto* eq = dynamic_cast<const qv::Eq*>(expr.get());
  if (eq == nullptr) return nullptr;
  const auto* name = dynamic_cast<const qv::LeafExpr<qv::FieldID>*>(eq->left().get());
  const auto* text = dynamic_cast<const qv::LeafExpr<std::string>*>(eq->right().get());
  if (name == nullptr || text == nullptr || name->value() != field) return nullptr;
  return &text->value();
}

bool row_matches(const qv::ExprPtr& condition, const DataRow& row) {
  return condition.get() == nullptr || context_matches(condition, row_context(row));
}

DomainTable::DomainTable(std::vector<int> key_fields) : key_fields_(std::move(key_fields)) {
  // Without key fields every record would have the same empty key and replace the one before it.
  if (key_fields_.empty()) throw std::invalid_argument("a domain needs at least one key field");
}

void DomainTable::set_key_field(int key_field) { set_key_fields({key_field}); }

void DomainTable::set_key_fields(std::vector<int> key_fields) {
  if (key_fields.empty()) throw std::invalid_argument("a domain needs at least one key field");
  // Stored rows stay filed under the keys they came in with, so other key fields would no longer
  // find them. Setting the same fields again is allowed at any time.
  if (key_fields != key_fields_ && !rows_.empty()) {
    throw std::invalid_argument("the key field of a domain with records cannot change");
  }
  key_fields_ = std::move(key_fields);
}

// Puts the key fields that were not asked for in front: with key 20 and fields 104 and 105 asked,
// the answer has 20, 104, 105. A key that was asked for keeps its place. An empty request, or a
// table without a field list, gets the request back as it is.
std::vector<int> DomainTable::answer_fields(const std::vector<int>& asked) const {
  if (fields_.empty() || asked.empty()) return asked;
  std::vector<int> fields;
  for (int key : key_fields_) {
    if (std::find(asked.begin(), asked.end(), key) == asked.end()) fields.push_back(key);
  }
  fields.insert(fields.end(), asked.begin(), asked.end());
  return fields;
}

// The values stand in the order of `key_fields_`, not of the row. One missing key field means no
// key at all.
std::optional<RowKey> DomainTable::key_of(const DataRow& row) const {
  RowKey key;
  key.values.reserve(key_fields_.size());
  for (int field : key_fields_) {
    const qv::FieldValue* value = find_field(row, field);
    if (value == nullptr) return std::nullopt;
    key.values.push_back(*value);
  }
  return key;
}

DomainTable::Change DomainTable::upsert(DataRow row) {
  std::optional<RowKey> key = key_of(row);
  if (!key) {
    // `key_of` fails only for a missing key field, so this loop is sure to throw and the key can
    // be dereferenced below.
    for (int field : key_fields_) {
      if (find_field(row, field) == nullptr) {
        throw std::invalid_argument("record lacks the key field " + std::to_string(field));
      }
    }
  }
  // Keeps `next_key_` above every single numeric key stored: with 10 as the next number, a record
  // 9047 moves it to 9048, while a record 7 leaves it alone.
  if (key->values.size() == 1) {
    if (const auto* number = std::get_if<long long>(&key->values.front());
        number && *number >= next_key_) {
      next_key_ = *number + 1;
    }
  }
  Change change;
  // Read before try_emplace, which may move the key away.
  const bool text = is_text_key(*key);
  auto [it, added] = rows_.try_emplace(std::move(*key));
  if (added && !text) ++other_keys_;
  // The old row is moved out before the new one takes its place; `before` stays empty for a new
  // record.
  if (!added) change.before = std::move(it->second);
  it->second = std::move(row);
  change.after = it->second;
  return change;
}

// A key of several fields never counts as text, even when all its parts are texts.
bool DomainTable::is_text_key(const RowKey& key) {
  return key.values.size() == 1 && std::holds_alternative<std::string>(key.values.front());
}

std::optional<DataRow> DomainTable::remove(const RowKey& key) {
  const auto it = rows_.find(key);
  if (it == rows_.end()) return std::nullopt;
  DataRow row = std::move(it->second);
  // Must come before the erase, which destroys the key it looks at. When the count is back at 0,
  // `matching` can look up text keys directly again.
  if (!is_text_key(it->first)) --other_keys_;
  rows_.erase(it);
  return row;
}

// The pointers lead into `rows_`, so callers copy what they need before they change the table.
std::vector<const DataRow*> DomainTable::matching(const qv::ExprPtr& condition,
                                                  const RowFilter& filter) const {
  return evaluating([&] {
    std::vector<const DataRow*> found;
    // A condition that holds only for one text value of the key reaches
    // its row at once: a client subscribes to each instrument of a long
    // list by its code, and a scan per code made the list quadratic. Where
    // any key is no text the scan stays, since comparing a text with a
    // number is an error the statement reports.
    const std::string* key =
        key_fields_.size() == 1 && other_keys_ == 0 ? equality_literal(condition, key_field())
                                                    : nullptr;
    if (key != nullptr) {
      const auto it = rows_.find(RowKey(*key));
      if (it == rows_.end()) return found;
      ++rows_examined_;
      // The equality is just one part of the condition, so the row found still has to pass the
      // filter and the whole condition.
      if ((!filter || filter(it->second)) && row_matches(condition, it->second)) {
        found.push_back(&it->second);
      }
      return found;
    }
    for (const auto& entry : rows_) {
      ++rows_examined_;
      // The filter goes first, so a row it hides cannot fail the statement with an evaluation
      // error.
      if (filter && !filter(entry.second)) continue;
      if (row_matches(condition, entry.second)) found.push_back(&entry.second);
    }
    return found;
  });
}

std::vector<const DataRow*> DomainTable::select(const Statement& statement,
                                                const RowFilter& filter) const {
  std::vector<const DataRow*> found = matching(statement.where, filter);
  if (!statement.order_by.empty()) {
    evaluating([&] {
      // Each row's keys once, then a stable sort on them.
      std::vector<std::pair<std::vector<qv::ExprValue>, const DataRow*>> keyed;
      keyed.reserve(found.size());
      for (const DataRow* row : found) {
        const qv::FieldRecord context = row_context(*row);
        std::vector<qv::ExprValue> keys;
        for (const auto& key : statement.order_by) keys.push_back(key->evaluate(context));
        keyed.emplace_back(std::move(keys), row);
      }
      // Keys are compared from the left, the next one deciding only on a tie: (1, "B") comes
      // before (2, "A"). Rows equal in all keys keep the order `matching` gave them.
      std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return std::lexicographical_compare(a.first.begin(), a.first.end(), b.first.begin(),
                                            b.first.end(), key_less);
      });
      for (std::size_t i = 0; i < keyed.size(); ++i) found[i] = keyed[i].second;
      return 0;
    });
  }
  // Cut only after the sort, so the limit keeps the first rows of the requested order.
  if (statement.limit && found.size() > static_cast<std::size_t>(*statement.limit)) {
    found.resize(static_cast<std::size_t>(*statement.limit));
  }
  return found;
}

// The filter limits which existing rows an update or delete may reach and plays no part in an
// insert; the check looks at new contents, so a delete does without it.
std::vector<DomainTable::Change> DomainTable::apply(const Statement& statement,
                                                   const RowFilter& filter,
                                                   const RowCheck& check) {
  switch (statement.kind) {
    case Statement::Kind::Insert:
      return apply_insert(statement, check);
    case Statement::Kind::Update:
      return apply_update(statement, filter, check);
    case Statement::Kind::Delete:
      return apply_delete(statement, filter);
    default:
      throw StatementError(std::string(statement_name(statement.kind)) + " changes no records");
  }
}

void DomainTable::check_assigned_fields(const Statement& statement) const {
  // A table without a declared field list accepts any field.
  if (fields_.empty()) return;
  for (const auto& assignment : statement.assignments) {
    if (std::find(fields_.begin(), fields_.end(), assignment.field) == fields_.end()) {
      throw StatementError("Unknown field " + std::to_string(assignment.field));
    }
  }
}

std::vector<DomainTable::Change> DomainTable::apply_insert(const Statement& statement,
                                                          const RowCheck& check) {
  check_assigned_fields(statement);
  DataRow row;
  evaluating([&] {
    // Values are evaluated against an empty record, so one assignment of an insert cannot read
    // another.
    const qv::FieldRecord none;
    for (const auto& assignment : statement.assignments) {
      set_field(row, assignment.field, to_field_value(assignment.value->evaluate(none)));
    }
    return 0;
  });
  // A table that assigns keys fills in a missing key, or one given as the text "NULL". `next_key_`
  // itself moves on only in `upsert`, so an insert refused further down uses up no number.
  if (assigns_keys_ && key_fields_.size() == 1) {
    const qv::FieldValue* given = find_field(row, key_field());
    const auto* text = given ? std::get_if<std::string>(given) : nullptr;
    if (given == nullptr || (text != nullptr && *text == "NULL")) {
      set_field(row, key_field(), next_key_);
    }
  }
  // Runs after the key is filled in, so the check sees the number the record will have.
  if (check) check(row);
  const std::optional<RowKey> key = key_of(row);
  if (!key) {
    for (int field : key_fields_) {
      if (find_field(row, field) == nullptr) {
        throw StatementError("Insert needs the key field " + std::to_string(field));
      }
    }
  }
  // `upsert` would silently replace the existing record.
  if (rows_.count(*key) != 0) throw StatementError("Duplicate key");
  check_sendable(row);
  return {upsert(std::move(row))};
}

std::vector<DomainTable::Change> DomainTable::apply_update(const Statement& statement,
                                                          const RowFilter& filter,
                                                          const RowCheck& check) {
  check_assigned_fields(statement);
  // `upsert` files a row by its key, so a changed key would add a second record and leave the old
  // one behind.
  for (const auto& assignment : statement.assignments) {
    if (std::find(key_fields_.begin(), key_fields_.end(), assignment.field) != key_fields_.end()) {
      throw StatementError("The key field cannot be updated");
    }
  }
  // Work out every new record first, so a failing assignment changes nothing.
  std::vector<DataRow> updated;
  for (const DataRow* row : matching(statement.where, filter)) {
    updated.push_back(*row);
    evaluating([&] {
      // The context is the row as it was, so every assignment reads the old values: `a = b, b = a`
      // swaps the two.
      const qv::FieldRecord context = row_context(*row);
      for (const auto& assignment : statement.assignments) {
        set_field(updated.back(), assignment.field,
                  to_field_value(assignment.value->evaluate(context)));
      }
      return 0;
    });
    if (check) check(updated.back());
    check_sendable(updated.back());
  }
  // Reached only when every row has passed. The keys are unchanged, so each upsert replaces the
  // row it came from.
  std::vector<Change> changes;
  for (DataRow& row : updated) changes.push_back(upsert(std::move(row)));
  return changes;
}

std::vector<DomainTable::Change> DomainTable::apply_delete(const Statement& statement,
                                                          const RowFilter& filter) {
  std::vector<RowKey> keys;
  // Keys are copied out first because a removal destroys the row its pointer leads to. Each stored
  // row has its key, since `upsert` takes none without.
  for (const DataRow* row : matching(statement.where, filter)) keys.push_back(*key_of(*row));
  std::vector<Change> changes;
  for (const auto& key : keys) changes.push_back({remove(key), std::nullopt});
  return changes;
}

}  // namespace peers
