/*
 * Narrows the row filter of a ranked select so that a top list holds only rows whose measure has
 * the right sign. The first order key is matched against the shapes "0 - field" and "field - 0"; a
 * match yields a field and a sign, and the returned filter tests each row by them after the
 * caller's own scope. A statement that does not match gets its scope back unchanged.
 */
#include "peers/data_server/top_lists.h"

#include <optional>
#include <utility>

#include "lib_qv_protocol/query/expr.h"
#include "lib_qv_protocol/wire/field_value.h"

namespace peers {
namespace {

constexpr int kChange = 70;
constexpr int kPercentChange = 71;
constexpr int kTurnover = 80;
constexpr int kVolume = 81;

// The zero may be an integer or a double leaf; a compound expression is not taken as zero even if
// it would come to 0.
bool is_zero_literal(const qv::Expr& e) {
  if (const auto* i = dynamic_cast<const qv::LeafExpr<long long>*>(&e)) return i->value() == 0;
  if (const auto* d = dynamic_cast<const qv::LeafExpr<double>*>(&e)) return d->value() == 0;
  return false;
}

std::optional<int> field_of(const qv::Expr& e) {
  if (const auto* f = dynamic_cast<const qv::LeafExpr<qv::FieldID>*>(&e))
    return static_cast<int>(f->value());
  return std::nullopt;
}

// The measure and its sign the list asks for: +1 above 0, -1 below.
struct Meaning {
  int field;
  int sign;
};

// With keys in ascending order, changes of 3 and -2 under "0 - Change" give keys -3 and 2, so the
// 3 leads and the sign is +1.
std::optional<Meaning> meaning_of(const qv::Expr& key) {
  const auto* minus = dynamic_cast<const qv::Minus*>(&key);
  if (!minus || !minus->left() || !minus->right()) return std::nullopt;
  const bool largest_first = is_zero_literal(*minus->left());
  const bool smallest_first = is_zero_literal(*minus->right());
  // The field is sought on the side opposite the zero. "0 - 0" counts as largest first but has no
  // field there, so it has no meaning.
  const std::optional<int> field =
      largest_first ? field_of(*minus->right()) : smallest_first ? field_of(*minus->left()) : std::nullopt;
  if (!field) return std::nullopt;
  if (*field == kChange || *field == kPercentChange) return Meaning{*field, largest_first ? 1 : -1};
  // The most traded: only what has traded today, nothing at 0.
  if ((*field == kVolume || *field == kTurnover) && largest_first) return Meaning{*field, 1};
  return std::nullopt;
}

}  // namespace

RowFilter top_list_filter(int domain, const Statement& statement, RowFilter scope) {
  if ((domain != 0 && domain != 4) || statement.order_by.empty() || !statement.order_by.front())
    return scope;
  const std::optional<Meaning> meaning = meaning_of(*statement.order_by.front());
  if (!meaning) return scope;
  // The filter owns its meaning and scope and does not refer to the statement once this returns.
  return [meaning = *meaning, scope = std::move(scope)](const DataRow& row) {
    // An empty scope lets every row through to the sign test.
    if (scope && !scope(row)) return false;
    const qv::FieldValue* value = find_field(row, meaning.field);
    // A row without the measure is dropped, as is one at exactly 0, since both comparisons below
    // are strict.
    if (!value) return false;
    const double v = qv::field_value_to_double(*value);
    return meaning.sign > 0 ? v > 0 : v < 0;
  };
}

}  // namespace peers
