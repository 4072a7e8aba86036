// The order list's rows in the report grid: a record per order row with the
// cells of its 28 columns, the coloured "Action" and "Status" cells, and the
// tree of rows the merge keeps in step, built on the grid's records and their
// child records.
#pragma once

#include <memory>
#include <string>

#include "qv_orbisk/trading/order_row_merge.h"
#include "qv_orbisk/trading/order_rows.h"
#include "qv_orbisk/widgets/report_ctrl_base.h"
#include "qv_orbisk/widgets/report_items.h"

namespace widget {
class ReportCtrl;
}

namespace trading {

// The text of an "Action" or "Status" cell in the colour and weight its
// text calls for (trade_text_style), read from the theme when the value is
// set.
class CTradeTextRecordItem : public widget::CTextRecordItem {
 public:
  void SetValue(const widget::CellValue& value) override;
  // The caption text only: colour and bold come with the next value.
  std::unique_ptr<widget::CDyncReportItem> Clone() const override;
};

// The formats of the two time columns.
inline constexpr const char* kTransactionTimeFormat = "%H:%M:%S %d/%m/%y";
inline constexpr const char* kExpiryFormat = "%d/%m/%y";

// One order's row: its items by column item, made from the row's values,
// which it keeps for the merge.
class CTransactionsRecord final : public widget::ReportRecord {
 public:
  explicit CTransactionsRecord(OrderRow row);

  const OrderRow& Row() const { return row_; }
  // The new values go into the record's own items, so the grid repaints
  // only the cells that now show something else.
  void SetRow(OrderRow row);
  std::string GetCaption(std::size_t item) const;

 private:
  void SetItemValues();
  OrderRow row_;
};

// The merge's tree over a report grid's records. A row's values change in
// place (the grid repaints the changed cells on its paint tick); rows added,
// removed or moved under another row show once the owner calls
// PopulateIfChanged after a refresh, so that one refresh costs one rebuild
// of the rows at most.
class GridOrderRowTree final : public OrderRowTree {
 public:
  explicit GridOrderRowTree(widget::ReportCtrl& grid) : grid_(grid) {}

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
  // call, else asks for the changed cells to be repainted; true when it
  // rebuilt.
  bool PopulateIfChanged();

  static CTransactionsRecord* RecordOf(Row row) {
    return const_cast<CTransactionsRecord*>(static_cast<const CTransactionsRecord*>(row));
  }

 private:
  void ShowLegs(Row parent);
  widget::ReportCtrl& grid_;
  bool changed_ = false;
};

}  // namespace trading
