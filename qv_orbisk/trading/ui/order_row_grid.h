// The order list's rows in the kit's grid: a record per order row, and the
// tree of rows the merge keeps in step, built on the grid's records and
// their child records.
#pragma once

#include <string>

#include "kit/wx/report_control.h"
#include "qv_orbisk/trading/order_row_merge.h"
#include "qv_orbisk/trading/order_rows.h"

namespace trading {

// One order's row: its cells are the row's values by column item.
class CTransactionsRecord final : public kit::ReportRecord {
 public:
  explicit CTransactionsRecord(OrderRow row) : row_(std::move(row)) {}

  std::string GetCaption(int item) const override;
  const OrderRow& Row() const { return row_; }
  void SetRow(OrderRow row) { row_ = std::move(row); }

 private:
  OrderRow row_;
};

// The merge's tree over a grid's records. A row's values change in place
// (the grid repaints the changed cells on its paint tick); rows added,
// removed or moved under another row show once the owner calls
// PopulateIfChanged after a refresh, so that one refresh costs one rebuild
// of the rows at most.
class GridOrderRowTree final : public OrderRowTree {
 public:
  explicit GridOrderRowTree(kit::ReportControl& grid) : grid_(grid) {}

  Row InsertTop(OrderRow row) override;
  Row Replace(Row at, OrderRow row) override;
  void RemoveTop(Row row) override;
  void AdoptAsFirstChild(Row parent, Row top) override;
  Row AppendChild(Row parent, OrderRow row) override;
  std::size_t ChildCount(Row parent) const override;
  Row ChildAt(Row parent, std::size_t index) const override;
  const OrderRow& Values(Row row) const override;
  void Clear() override;

  // Rebuilds the grid's rows when rows came, went or moved since the last
  // call; true when it did.
  bool PopulateIfChanged();

 private:
  static CTransactionsRecord* RecordOf(Row row) {
    return const_cast<CTransactionsRecord*>(static_cast<const CTransactionsRecord*>(row));
  }

  kit::ReportControl& grid_;
  bool changed_ = false;
};

}  // namespace trading
