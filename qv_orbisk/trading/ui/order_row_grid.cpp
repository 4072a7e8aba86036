/*
 * Shows order rows as records of the report grid and carries out the merge's edits on them. An
 * OrderRow's values go into a record's cells by column index, and the handle given back for a row
 * is the address of its record, which the grid owns from the moment it is inserted. Changed values
 * go straight into the existing cells, while a row added, moved or removed sets changed_.
 * PopulateIfChanged, called after the edits, turns any number of those into one rebuild.
 */
#include "qv_orbisk/trading/ui/order_row_grid.h"

#include <stdexcept>

#include "kit/wx/report_control.h"
#include "qv_orbisk/common/theme_color_table.h"
#include "qv_orbisk/widgets/ui/report_ctrl.h"

namespace trading {

// The base stores the text first because the style is looked up from the stored text, not from the
// raw value. "Expired", for example, gets theme entry 1 lightened by 125, in bold.
void CTradeTextRecordItem::SetValue(const widget::CellValue& value) {
  widget::CTextRecordItem::SetValue(widget::CellValue(widget::cell_value_as_text(value)));
  const TradeTextStyle style = trade_text_style(this->value());
  ThemeColor colour = get_theme_color(style.theme_entry);
  if (style.lighten != 0) colour = lighten_color(colour, style.lighten);
  SetTextColor(colour);
  SetBold(style.bold);
}

std::unique_ptr<widget::CDyncReportItem> CTradeTextRecordItem::Clone() const {
  auto copy = std::make_unique<CTradeTextRecordItem>();
  // The qualified call goes past this class's own SetValue, so copying does no theme lookup.
  copy->widget::CTextRecordItem::SetValue(widget::CellValue(value()));
  return copy;
}

namespace {

void add_text_item(widget::ReportRecord& record) {
  record.AddItem(std::make_unique<widget::CTextRecordItem>());
}
void add_time_item(widget::ReportRecord& record, const char* format) {
  record.AddItem(std::make_unique<widget::CTimeRecordItem>(format));
}
void add_trade_text_item(widget::ReportRecord& record) {
  record.AddItem(std::make_unique<CTradeTextRecordItem>());
}

}  // namespace

CTransactionsRecord::CTransactionsRecord(OrderRow row) : row_(std::move(row)) {
  // Items are added in column order, so an item's index is its column. SetItemValues relies on
  // that and on the same choice of cases.
  for (std::size_t i = 0; i < kOrderColumnCount; ++i) {
    switch (i) {
      case kColAlert:
        AddItem(std::make_unique<widget::CCheckBoxRecordItem>(false));
        break;
      case kColAction:
      case kColStatus:
        add_trade_text_item(*this);
        break;
      case kColTransactionTime:
        add_time_item(*this, kTransactionTimeFormat);
        break;
      case kColExpiry:
        add_time_item(*this, kExpiryFormat);
        break;
      default:
        add_text_item(*this);
    }
  }
  // Comes after the loop because SetItemValues dereferences each item without a null check.
  SetItemValues();
}

void CTransactionsRecord::SetRow(OrderRow row) {
  row_ = std::move(row);
  SetItemValues();
}

// The alert flag and the two times come from their own typed fields; the other columns take their
// text from texts[i].
void CTransactionsRecord::SetItemValues() {
  for (std::size_t i = 0; i < kOrderColumnCount; ++i) {
    widget::CDyncReportItem& item = *GetItem(i);
    switch (i) {
      case kColAlert:
        item.SetValue(widget::CellValue(row_.alert));
        break;
      case kColTransactionTime:
        item.SetValue(widget::CellValue(widget::CTime(row_.transact_time)));
        break;
      case kColExpiry:
        item.SetValue(widget::CellValue(widget::CTime(row_.expire_date)));
        break;
      default:
        item.SetValue(widget::CellValue(row_.texts[i]));
    }
  }
}

// An index past the last item gives an empty caption.
std::string CTransactionsRecord::GetCaption(std::size_t item) const {
  const widget::CDyncReportItem* i = GetItem(item);
  return i ? i->GetCaption() : std::string();
}

OrderRowTree::Row GridOrderRowTree::InsertTop(OrderRow row) {
  auto record = std::make_unique<CTransactionsRecord>(std::move(row));
  // Taken before the move, which leaves the unique_ptr empty; moving ownership does not change the
  // record's address.
  const CTransactionsRecord* handle = record.get();
  grid_.GetWindowBackend().InsertRecord(0, std::move(record));
  changed_ = true;
  return handle;
}

OrderRowTree::Row GridOrderRowTree::Replace(Row at, OrderRow row) {
  // The record stays where it is, with its children, selection and focus;
  // only the values it shows change.
  RecordOf(at)->SetRow(std::move(row));
  // The handle is unchanged, so the merge can go on using the one it holds.
  return at;
}

void GridOrderRowTree::RemoveTop(Row row) {
  widget::ReportWindowBackend& backend = grid_.GetWindowBackend();
  const kit::ReportRecord* wrapper = backend.WrapperOf(RecordOf(row));
  // A record the grid does not know is ignored, and no rebuild is asked for.
  if (wrapper == nullptr) return;
  if (wrapper->GetParent() != nullptr)
    throw std::logic_error("a child row is not removed on its own");
  backend.RemoveRecordAt(wrapper->GetIndex());
  changed_ = true;
}

void GridOrderRowTree::AdoptAsFirstChild(Row parent, Row top) {
  widget::ReportWindowBackend& backend = grid_.GetWindowBackend();
  if (!backend.MoveRecordUnder(*RecordOf(top), *RecordOf(parent), 0))
    throw std::logic_error("a row cannot go under itself");
  // Runs after the move, since it counts the children including the new one.
  ShowLegs(parent);
  changed_ = true;
}

OrderRowTree::Row GridOrderRowTree::AppendChild(Row parent, OrderRow row) {
  auto record = std::make_unique<CTransactionsRecord>(std::move(row));
  const CTransactionsRecord* handle = record.get();
  if (!grid_.GetWindowBackend().AppendChildRecord(*RecordOf(parent), std::move(record)))
    throw std::logic_error("a child row needs a parent in the grid");
  ShowLegs(parent);
  changed_ = true;
  return handle;
}

void GridOrderRowTree::ShowLegs(Row parent) {
  // A transaction shows its legs open when it gains one; a parent the user
  // folded stays folded.
  kit::ReportRecord* wrapper = grid_.GetWindowBackend().WrapperOf(RecordOf(parent));
  kit::ReportControl* control = grid_.GetControl();
  // The count is 1 just after the first leg arrives; a second or third leg makes it 2 or 3 and
  // leaves the folding alone.
  if (wrapper && control && wrapper->GetChildCount() == 1) control->Expand(*wrapper, true);
}

std::size_t GridOrderRowTree::ChildCount(Row parent) const {
  return RecordOf(parent)->GetChildCount();
}

OrderRowTree::Row GridOrderRowTree::ChildAt(Row parent, std::size_t index) const {
  // The cast holds because the children put here by AppendChild and AdoptAsFirstChild are
  // CTransactionsRecords.
  return static_cast<const CTransactionsRecord*>(RecordOf(parent)->GetChild(index));
}

const OrderRow& GridOrderRowTree::Values(Row row) const { return RecordOf(row)->Row(); }

void GridOrderRowTree::Clear() {
  grid_.GetWindowBackend().RemoveAllRecords();
  changed_ = true;
}

bool GridOrderRowTree::PopulateIfChanged() {
  if (!changed_) {
    // Changed cells need a repaint but no new rows.
    grid_.GetWindowBackend().RedrawControl();
    return false;
  }
  changed_ = false;
  grid_.Populate();
  return true;
}

}  // namespace trading
