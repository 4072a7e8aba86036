/*
 * Takes the rows of a screen's answer, lists them in a report grid and keeps status, price and
 * volume moving with the market. OnInitControl has to run first, since it ties the model to the
 * grid and makes the columns. ShowResults then appends the rows to results_, copies them into
 * model_ and subscribes to each row's quote. A reply passes through OnQuoteResult into results_,
 * which names the row and cells that changed, and just those cells are written to model_. A row
 * has the same index in results_ and in model_, so ResetResults empties both together.
 */
#include "qv_orbisk/scanner/ui/market_scanner_view.h"

#include <algorithm>
#include <cmath>

#include "lib_qv_protocol/base/market.h"
#include "lib_qv_protocol/source/data_source.h"
#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/common/ui/instrument_drop_target.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/listviews/instrument_menu_popup.h"
#include "qv_orbisk/widgets/report_items.h"
#include "qv_orbisk/widgets/ui/report_exporter.h"
#include "qv_orbisk/widgets/ui/report_printer.h"

namespace {

using R = ScreenerResults;

// These four fields are what SubscribeQuote asks for. The code field does double duty: it also
// picks the record in the query's condition.
constexpr int kCodeField = 30;
constexpr int kStatusField = 33;
constexpr int kPriceField = 41;
constexpr int kVolumeField = 81;
// The widest volume the Vol column is made for, as the grid shows it.
constexpr const char* kWidestVolume = "999,999,999";

// One line of the table in OnInitControl. The code column is made with visible false: its cell is
// still filled, because CodeOfRow reads the code from there for clicks and drags.
struct FixedColumn {
  int item;
  const char* caption;
  int width;
  int alignment;
  bool visible;
};

// An item without a case of its own, each attribute column among them, is drawn as plain text.
std::unique_ptr<widget::CDyncReportItem> MakeItem(int item) {
  switch (item) {
    case R::kNumber:
      return std::make_unique<widget::CNumberRecordItem>();
    case R::kLastDone:
      return std::make_unique<widget::CPriceHighlightItem>(3);
    case R::kVol:
      return std::make_unique<widget::CVolumnHighlightItem>();
    default:
      return std::make_unique<widget::CTextRecordItem>();
  }
}

// A volume without board size has no number to show: the item shows "-" for 0.
double VolumeCell(double volume) { return std::isfinite(volume) ? volume : 0.0; }

// Asks the data cache for the instrument of a code. ShowResults takes the short name from it,
// OnQuoteResult the board lot.
const Instrument LookUp(const std::string& code) {
  return CDataMediator::instance().instrument_engine().get_instrument(code);
}

}  // namespace

CMarketScannerView::CMarketScannerView() : ReportCtrl(std::string()) {}

CMarketScannerView::~CMarketScannerView() {
  // The kept queries go without their unsubscriptions; replies still on
  // their way end with this object's query token.
  model_.remove_listener(this);
}

// Makes the fixed columns first, then a hidden, untitled column for each attribute slot, so that a
// later screen only has to title and show slots that already exist.
bool CMarketScannerView::OnInitControl() {
  model_.add_listener(this);
  SetKeepFocusedRow(false);
  // The class implements several listener interfaces. The casts name the one each attach is meant
  // for.
  SubjectSourceImpl<widget::ReportCellEventListener>::attach(
      static_cast<widget::ReportCellEventListener*>(this));
  SubjectSourceImpl<widget::ReportMouseListener>::attach(
      static_cast<widget::ReportMouseListener*>(this));
  static constexpr FixedColumn kFixed[] = {
      {R::kNumber, "No.", 35, widget::kAlignCenter, true},
      {R::kName, "Name", 100, widget::kAlignLeft, true},
      {R::kRem, "Rem", 30, widget::kAlignCenter, true},
      {R::kLastDone, "Last Done", 70, widget::kAlignRight, true},
      {R::kVol, "Vol", 80, widget::kAlignRight, true},
      {R::kCode, "Code", 40, widget::kAlignCenter, false},
  };
  for (const FixedColumn& c : kFixed)
    AddColumn(widget::ReportColumn(MakeItem(c.item), c.item, c.caption, c.width, true, -1, true,
                                   c.visible, true),
              c.alignment, false);
  for (int i = 0; i < R::kAttributeColumns; ++i)
    AddColumn(widget::ReportColumn(MakeItem(R::kFirstAttribute + i), R::kFirstAttribute + i, "", 80,
                                   true, -1, true, false, false),
              widget::kAlignRight, false);
  if (kit::ReportControl* control = GetControl()) {
    control->SetName("Screener Results");
    // Volumes come after the fill, so no best fit sees them: the column
    // starts wide enough for a day's volume of hundreds of millions.
    const wxFont font = control->GetGridFont();
    int width = 0, height = 0;
    control->GetTextExtent(kWidestVolume, &width, &height, nullptr, nullptr, &font);
    // The text's width is taken to DIPs and given 8 more, with 80 as the floor: a text of 90 gives
    // a column of 98, one of 60 gives 80.
    control->SetColumnDefaultWidth(R::kVol, std::max(control->ToDIP(width) + 8, 80));
  }
  if (kit::WindowMessageMap* messages = GetWindowBackend().Messages())
    messages->On(kFillFinished, [this](std::uintptr_t, std::intptr_t) {
      FitColumns();
      return 0L;
    });
  return true;
}

// Brings the attribute columns in line with results_. Slot i is looked up by its item number, not
// by its position in the grid, and a column whose title and visibility already agree is left
// alone.
void CMarketScannerView::ShowColumns() {
  kit::ReportControl* control = GetControl();
  if (!control) return;
  for (int i = 0; i < R::kAttributeColumns; ++i) {
    const kit::ReportColumnInfo* found = nullptr;
    for (int c = 0; c < control->GetColumnCount() && !found; ++c)
      if (control->GetColumn(c) && control->GetColumn(c)->item == R::kFirstAttribute + i)
        found = control->GetColumn(c);
    if (!found) continue;
    const auto& column = results_.Columns()[static_cast<std::size_t>(i)];
    if (found->caption == column.title && found->visible == column.shown) continue;
    kit::ReportColumnInfo info = *found;
    info.caption = column.title;
    info.visible = column.shown;
    // A slot the screen doesn't use leaves the column menu too, so the user isn't offered a column
    // without a title.
    info.in_menu = column.shown;
    control->AddColumn(info);
  }
}

// ShowColumns comes after the reset of results_, because it reads the titles and shown flags from
// there.
void CMarketScannerView::ResetResults() {
  model_.clear();
  results_.Reset();
  ShowColumns();
  UnsubscribeQuotes();
}

// Append returns the index of the first new row, and both loops start there. With two rows listed
// and three added, they run over rows 2 to 4, so earlier rows are neither copied nor subscribed a
// second time.
void CMarketScannerView::ShowResults(const std::vector<ScreenResultRow>& rows, int market,
                                     const ScreenerConfig& config) {
  const std::size_t first = results_.Append(
      rows, config, [](const std::string& code) { return LookUp(code).short_name; });
  ShowColumns();
  std::vector<widget::ReportDataModel::Row> cells;
  cells.reserve(results_.Rows().size() - first);
  for (std::size_t r = first; r < results_.Rows().size(); ++r) {
    const R::Row& row = results_.Rows()[r];
    // Price and volume start at 0, which the grid shows as "-" until a quote comes; a row whose
    // code has no quote stays that way.
    widget::ReportDataModel::Row cell(R::kCells, widget::CellValue(std::int64_t{0}));
    cell[R::kNumber] = row.number;
    cell[R::kName] = row.name;
    cell[R::kRem] = std::string();
    cell[R::kLastDone] = 0.0;
    cell[R::kVol] = 0.0;
    cell[R::kCode] = row.code;
    for (int a = 0; a < R::kAttributeColumns; ++a)
      cell[R::kFirstAttribute + a] = row.attributes[static_cast<std::size_t>(a)];
    cells.push_back(std::move(cell));
  }
  // The rows go into the model before their subscriptions start, since OnQuoteResult drops a
  // change for a row the model doesn't have yet.
  model_.insert_rows(model_.row_count(), cells.begin(), cells.end());
  for (std::size_t r = first; r < results_.Rows().size(); ++r)
    SubscribeQuote(market, results_.Rows()[r].code);
  // Once the rows are in the grid (their changes are queued), the columns
  // take their texts' widths; later quotes leave the widths as they are.
  GetWindowBackend().PostMessage(kFillFinished, 0, 0);
}

// The queued changes are applied first. Without that the best fit would measure a grid that lacks
// the new rows.
void CMarketScannerView::FitColumns() {
  kit::ReportControl* control = GetControl();
  if (!control) return;
  OnApplyDataChanges();
  // Prices and volumes come after the fill: their columns keep the room
  // they were given for them.
  control->BestFit(R::kName);
  for (int i = 0; i < R::kAttributeColumns; ++i)
    if (results_.Columns()[static_cast<std::size_t>(i)].shown)
      control->BestFit(R::kFirstAttribute + i);
}

void CMarketScannerView::SubscribeQuote(int market, const std::string& code) {
  qv::Query query(static_cast<qv::Market>(market));
  query
      .subscribe({qv::FieldID(kCodeField), qv::FieldID(kStatusField), qv::FieldID(kPriceField),
                  qv::FieldID(kVolumeField)})
      .domain(0)
      .where(qv::make_field_expr(kCodeField) == qv::make_code_expr(code));
  // The local query hides the member function of that name, hence the this->. Every row shares the
  // same callback: the row is found from the reply's content, not from the subscription it came
  // by.
  this->query(query, [this](qv::AsyncQueryResult result) { OnQuoteResult(result); });
  // Kept because UnsubscribeQuotes builds the unsubscription from the query itself.
  subscriptions_.push_back(std::move(query));
}

void CMarketScannerView::UnsubscribeQuotes() {
  for (qv::Query& query : subscriptions_) send(query.unsubscribe());
  subscriptions_.clear();
}

void CMarketScannerView::OnQuoteResult(const qv::AsyncQueryResult& result) {
  if (!result.records) return;
  const ScreenerQuote quote = read_screener_quote(
      *result.records, [](const std::string& code) { return LookUp(code).board_lot; });
  // The change carries a bit mask in which bit n stands for column item n. A trade that moves
  // price and volume sets the kLastDone and kVol bits, and the Rem cell isn't touched.
  const auto change = results_.Apply(quote);
  if (!change || change->cells == 0 || change->row >= model_.row_count()) return;
  const R::Row& row = results_.Rows()[change->row];
  if (change->cells & (1u << R::kRem)) model_.set_cell(change->row, R::kRem, row.status);
  if (change->cells & (1u << R::kLastDone)) model_.set_cell(change->row, R::kLastDone, row.price);
  if (change->cells & (1u << R::kVol))
    model_.set_cell(change->row, R::kVol, VolumeCell(row.volume));
}

// An index outside the model, such as -1, gives an empty code, which the mouse handlers take as
// "no row here".
std::string CMarketScannerView::CodeOfRow(int row) const {
  if (row < 0 || static_cast<std::size_t>(row) >= model_.row_count()) return {};
  return widget::cell_value_as_text(model_.get_row(static_cast<std::size_t>(row))[R::kCode]);
}

void CMarketScannerView::on_cell_double_click(int row, int) {
  const std::string code = CodeOfRow(row);
  if (!code.empty()) qv::channels::CChannelManager::instance().attach_code(code);
}

void CMarketScannerView::on_cell_right_click(int row, int) {
  if (CodeOfRow(row).empty() || !GetControl()) return;
  qv::channels::CodeList codes;
  // The menu works on the selected rows; the clicked row's code steps in only when the selection
  // yields none.
  for (int selected : GetSelectedRowIndices())
    if (std::string code = CodeOfRow(selected); !code.empty()) codes.push_back(std::move(code));
  if (codes.empty()) codes.push_back(CodeOfRow(row));
  qv2::RunInstrumentMenu(*GetControl(), nullptr, codes);
}

void CMarketScannerView::on_left_button_down(unsigned, widget::CellPoint point) {
  const std::string code = CodeOfRow(HitTestRowIndex(point));
  if (!code.empty()) drag_instrument_code(GetControl(), code);
}

bool CMarketScannerView::ExportToCsv(const std::string& title) {
  widget::CReportCtrlExporter exporter(*this);
  return exporter.ExportCsv(title, false);
}

void CMarketScannerView::PrintReport(const std::string& title) {
  widget::CReportCtrlPrinter printer(*this);
  printer.Print(title);
}
