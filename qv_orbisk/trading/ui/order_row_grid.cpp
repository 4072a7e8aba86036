#include "qv_orbisk/trading/ui/order_row_grid.h"

#include <memory>
#include <stdexcept>

namespace trading {

std::string CTransactionsRecord::GetCaption(int item) const {
  if (item < 0 || static_cast<std::size_t>(item) >= kOrderColumnCount) return {};
  return row_.texts[static_cast<std::size_t>(item)];
}

OrderRowTree::Row GridOrderRowTree::InsertTop(OrderRow row) {
  auto record = std::make_unique<CTransactionsRecord>(std::move(row));
  // New orders show with their legs open.
  record->SetExpandedBeforeInsert(true);
  const CTransactionsRecord* handle = record.get();
  grid_.InsertRecord(0, std::move(record));
  changed_ = true;
  return handle;
}

OrderRowTree::Row GridOrderRowTree::Replace(Row at, OrderRow row) {
  // The record stays where it is, with its children, selection and focus;
  // only the values it shows change.
  RecordOf(at)->SetRow(std::move(row));
  return at;
}

void GridOrderRowTree::RemoveTop(Row row) {
  CTransactionsRecord* record = RecordOf(row);
  if (record->GetParent() != nullptr)
    throw std::logic_error("a child row is not removed on its own");
  const int index = record->GetIndex();
  if (index < 0) return;
  grid_.RemoveRecordAt(index);
  changed_ = true;
}

void GridOrderRowTree::AdoptAsFirstChild(Row parent, Row top) {
  if (!grid_.MoveRecord(*RecordOf(top), RecordOf(parent), 0))
    throw std::logic_error("a row cannot go under itself");
  changed_ = true;
}

OrderRowTree::Row GridOrderRowTree::AppendChild(Row parent, OrderRow row) {
  auto record = std::make_unique<CTransactionsRecord>(std::move(row));
  const CTransactionsRecord* handle = record.get();
  RecordOf(parent)->AddChild(std::move(record));
  changed_ = true;
  return handle;
}

std::size_t GridOrderRowTree::ChildCount(Row parent) const {
  return static_cast<std::size_t>(RecordOf(parent)->GetChildCount());
}

OrderRowTree::Row GridOrderRowTree::ChildAt(Row parent, std::size_t index) const {
  CTransactionsRecord* record = RecordOf(parent);
  if (index >= static_cast<std::size_t>(record->GetChildCount())) return nullptr;
  return static_cast<const CTransactionsRecord*>(&record->GetChild(static_cast<int>(index)));
}

const OrderRow& GridOrderRowTree::Values(Row row) const { return RecordOf(row)->Row(); }

void GridOrderRowTree::Clear() {
  grid_.RemoveAllRecords();
  changed_ = true;
}

bool GridOrderRowTree::PopulateIfChanged() {
  if (!changed_) return false;
  changed_ = false;
  grid_.Populate();
  return true;
}

}  // namespace trading
