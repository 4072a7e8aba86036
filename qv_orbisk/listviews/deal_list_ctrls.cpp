/*
 * Sets up two report grids, one for direct deals and one for buying-in, each over its own data
 * model. Both take the same path: `OnInitControl` calls `SetupColumns`, which adds the columns
 * from two parallel tables and then hands over to `FinishSetup`. From then on the model feeds the
 * grid as its listener, until the grid's destructor takes it off again.
 */
#include "qv_orbisk/listviews/deal_list_ctrls.h"

#include <memory>

#include "qv_orbisk/widgets/report_items.h"

namespace qv2 {

namespace {

using widget::BuyingInList;
using widget::DirectDealList;
using widget::ReportColumn;

constexpr const char* kTimeFormat = "%H:%M:%S %d/%m/%y";

struct ColumnDef {
  int item;
  const char* caption;
  int width;
  int alignment;
  bool sortable;
  bool visible;
};

// Chooses the record item class of a column. The constexpr tables hold this value in place of the
// item itself, which `MakeItem` creates anew for each column.
enum class Kind { kText, kTime, kVolume, kPrice, kType };

std::unique_ptr<widget::CDyncReportItem> MakeItem(Kind kind) {
  switch (kind) {
    case Kind::kTime: return std::make_unique<widget::CTimeRecordItem>(kTimeFormat);
    case Kind::kVolume: return std::make_unique<widget::CVolumnRecordItem>(-1);
    case Kind::kPrice: return std::make_unique<widget::CPriceRecordItem>(3);
    case Kind::kType: return std::make_unique<widget::CQuoteActionRecordItem>();
    // Leaves the switch, so that text and a value outside the enum share the return below.
    case Kind::kText: break;
  }
  return std::make_unique<widget::CTextRecordItem>();
}

// Both arrays must have the same length `N`, so a column without its kind does not compile. Their
// order is not checked: entry i of one describes entry i of the other.
template <std::size_t N>
void AddColumns(widget::ReportCtrl& grid, const ColumnDef (&defs)[N], const Kind (&kinds)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    const ColumnDef& c = defs[i];
    grid.AddColumn(ReportColumn(MakeItem(kinds[i]), c.item, c.caption, c.width, true, -1,
                                c.sortable, c.visible, true),
                   c.alignment, false);
  }
}

// The shared tail of both grids' set-up: the model feeds the grid, the
// columns now are the default layout, then the user's saved view 0.
void FinishSetup(widget::ReportCtrl& grid, widget::ReportDataModel& model, int sort_column,
                 bool ascending, const char* text) {
  // The sort order and the label need a control; without one they are skipped and the rest still
  // runs.
  if (kit::ReportControl* control = grid.GetControl()) {
    control->SetSortOrder({{sort_column, ascending}});
    control->SetLabel(text);
  }
  model.add_listener(&grid);
  // Captured after the columns are added and before the saved view is loaded; the other way round,
  // the user's layout would become the default.
  grid.CaptureColumnLayout();
  grid.LoadTemplateView(0, false);
}

}  // namespace

// --- CQvDirectTransactionCtrl ---

CQvDirectTransactionCtrl::CQvDirectTransactionCtrl() : ReportCtrl(kSettingsName) {}

// The model is a member and outlives this body, so the grid can still be taken off its listeners
// here.
CQvDirectTransactionCtrl::~CQvDirectTransactionCtrl() { model_.remove_listener(this); }

bool CQvDirectTransactionCtrl::OnInitControl() {
  SetupColumns();
  return true;
}

void CQvDirectTransactionCtrl::SetupColumns() {
  using widget::kAlignCenter;
  using widget::kAlignLeft;
  using widget::kAlignRight;
  static constexpr ColumnDef kColumns[] = {
      {DirectDealList::kCode, "Stock Code", 70, kAlignLeft, false, false},
      {DirectDealList::kName, "Stock Name", 120, kAlignLeft, true, true},
      {DirectDealList::kDate, "Contract Date", 125, kAlignLeft, true, true},
      {DirectDealList::kVolume, "Volume", 80, kAlignRight, true, true},
      {DirectDealList::kValue, "Value", 80, kAlignRight, true, true},
      {DirectDealList::kType, "Type", 80, kAlignCenter, false, true},
      {DirectDealList::kRemark, "Remark", 140, kAlignLeft, true, true},
  };
  static constexpr Kind kKinds[] = {Kind::kText,   Kind::kText,  Kind::kTime, Kind::kVolume,
                                    Kind::kPrice,  Kind::kType,  Kind::kText};
  AddColumns(*this, kColumns, kKinds);
  // False sorts descending, so the latest contract date comes first.
  FinishSetup(*this, model_, DirectDealList::kDate, false, kWindowText);
}

// --- CQvBuyingInListCtrl ---

CQvBuyingInListCtrl::CQvBuyingInListCtrl() : ReportCtrl(kSettingsName) {}

CQvBuyingInListCtrl::~CQvBuyingInListCtrl() { model_.remove_listener(this); }

bool CQvBuyingInListCtrl::OnInitControl() {
  SetupColumns();
  return true;
}

void CQvBuyingInListCtrl::SetupColumns() {
  using widget::kAlignCenter;
  using widget::kAlignLeft;
  using widget::kAlignRight;
  static constexpr ColumnDef kColumns[] = {
      {BuyingInList::kCode, "Stock Code", 70, kAlignLeft, false, false},
      {BuyingInList::kName, "Stock Name", 120, kAlignLeft, true, true},
      {BuyingInList::kAutoOffer, "Auto Offer", 80, kAlignRight, true, true},
      {BuyingInList::kAutoDone, "Auto Done", 80, kAlignRight, true, true},
      {BuyingInList::kManualOffer, "Manual Offer", 80, kAlignRight, true, true},
      {BuyingInList::kManualDone, "Manual Done", 80, kAlignRight, true, true},
      {BuyingInList::kPrice, "Price", 80, kAlignRight, true, true},
      {BuyingInList::kDate, "Date", 125, kAlignCenter, true, true},
  };
  static constexpr Kind kKinds[] = {Kind::kText,   Kind::kText,   Kind::kVolume, Kind::kVolume,
                                    Kind::kVolume, Kind::kVolume, Kind::kPrice,  Kind::kTime};
  AddColumns(*this, kColumns, kKinds);
  // This grid starts in ascending order of the stock name.
  FinishSetup(*this, model_, BuyingInList::kName, true, kWindowText);
}

}  // namespace qv2
