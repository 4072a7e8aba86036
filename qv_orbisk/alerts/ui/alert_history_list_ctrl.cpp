/*
 * Shows the history of triggered alerts in a sorted grid and hosts that grid in a pane of the
 * alert list view. Setup makes the columns and links the control to its row model; after that,
 * OnHistoryUpdated merges incoming history and changes the model, and the control follows it.
 * Clearing and opening news also work on the model's rows, whose cells are indexed by the
 * alert_history cell ids. A probe reports when rows are really drawn and accepts typed column
 * changes. The pane creates the list before placing it in a sizer, then attaches it to the key for
 * all codes.
 */
#include "qv_orbisk/alerts/ui/alert_history_list_ctrl.h"

#include <algorithm>
#include <iterator>

#include <wx/sizer.h>
#include <wx/weakref.h>
#include <wx/window.h>
#include <vector>

#include "qv_orbisk/alerts/alert_manager.h"
#include "qv_orbisk/listviews/alert_list_view.h"
#include "qv_orbisk/listviews/instrument_menu_popup.h"
#include "qv_orbisk/panels/ui/wnd_panel.h"
#include "qv_orbisk/widgets/news_list.h"
#include "qv_orbisk/widgets/report_items.h"

namespace qv2 {
namespace {

namespace H = alert_history;
using widget::ReportColumn;

// One line of the column table, holding both looks of the list: width and visible serve the normal
// one, popup_width and popup_visible the popup one. The other fields apply to both.
struct ColumnDef {
  int item;
  const char* caption;
  int width;
  int popup_width;
  int alignment;
  bool auto_size;
  bool sortable;
  bool visible;
  bool popup_visible;
  bool listed;
};

// Picks how a column draws its cells. The time pattern puts the clock before the date: five past
// nine on 3 February 2024 shows as "09:05:00 03/02/24". Ids other than time and alert id are drawn
// as text.
std::unique_ptr<widget::CDyncReportItem> MakeItem(int item) {
  switch (item) {
    case H::kTime:
      return std::make_unique<widget::CTimeRecordItem>("%H:%M:%S %d/%m/%y");
    case H::kAlertId:
      return std::make_unique<widget::CNumberRecordItem>();
    default:
      return std::make_unique<widget::CTextRecordItem>();
  }
}

}  // namespace

CQvAlertHistoryListCtrl::CQvAlertHistoryListCtrl(int popup_mode)
    : ReportCtrl(kSettingsName), popup_mode_(popup_mode) {}

// Takes the control off the model's listeners while both still exist.
CQvAlertHistoryListCtrl::~CQvAlertHistoryListCtrl() { model_.remove_listener(this); }

bool CQvAlertHistoryListCtrl::OnInitControl() {
  SetupColumns();
  return true;
}

void CQvAlertHistoryListCtrl::AddProbe(std::function<bool()> also_ready) {
  // The extra condition is moved into the lambda because it is called long after AddProbe returns.
  // An empty one counts as met.
  auto ready = [this, also_ready = std::move(also_ready)] {
    // The control takes the model's rows a little later than the model has
    // them; the report reads the first drawn row, so it waits for that too.
    const kit::ReportControl* control = GetControl();
    return model_.row_count() > 0 && control && control->GetRowRecord(0) &&
           (!also_ready || also_ready());
  };
  // The result is kept in probe_, so calling AddProbe again replaces the probe set before.
  probe_ = AddRoadProbe({"alert-history",
                         std::move(ready),
                         [this]() -> std::string {
                           const auto& top = model_.get_row(0);
                           // Row 0 of the model need not be the row drawn at the top, since the
                           // control sorts by time; hence "one of" in the text. The row exists
                           // because the ready test above asks for at least one.
                           return "alert history " + code() + ": " +
                                  std::to_string(model_.row_count()) + " entries, one of " +
                                  widget::cell_value_as_text(top[H::kName]) + " \"" +
                                  widget::cell_value_as_text(top[H::kDetail]) + "\"; " +
                                  ShownNewestTimeText() + "; columns: " + ColumnLayoutText();
                         },
                         GetControl(),
                         {},
                         true,
                         [this](const std::string& text) { return TypeColumnLayout(text); }});
}

std::string CQvAlertHistoryListCtrl::ShownNewestTimeText() const {
  const kit::ReportControl* control = GetControl();
  const kit::ReportRecord* top = control ? control->GetRowRecord(0) : nullptr;
  if (!top) return "newest shown: none";
  // The text as the first row draws it, and the room its column gives it.
  const std::string text = top->GetCaption(H::kTime);
  // Measured in the control's own font, so the two numbers can be compared: "(118 of 140 px)"
  // means the time fits, while a first number above the second means it is cut off.
  const int width = control->GetTextExtent(wxString::FromUTF8(text)).x;
  return "newest shown \"" + text + "\" (" + std::to_string(width) + " of " +
         std::to_string(control->GetColumnScreenWidth(H::kTime)) + " px)";
}

std::string CQvAlertHistoryListCtrl::ColumnLayoutText() const {
  std::string text;
  const kit::ReportControl* control = GetControl();
  if (!control) return text;
  for (int i = 0; i < control->GetColumnCount(); ++i) {
    const kit::ReportColumnInfo* column = control->GetColumn(i);
    // Hidden columns are left out, so the text lists what the user sees, for instance "Triggerred
    // Time 60, Detail 100".
    if (!column || !column->visible) continue;
    if (!text.empty()) text += ", ";
    text += column->caption + " " + std::to_string(column->width);
  }
  return text;
}

// Takes parts separated by single spaces: CAPTION=WIDTH sets a width, -CAPTION hides, and an
// underscore stands for a space. "Detail=250 -Alert_Content" makes Detail 250 wide and hides Alert
// Content.
bool CQvAlertHistoryListCtrl::TypeColumnLayout(const std::string& text) {
  kit::ReportControl* control = GetControl();
  if (!control || text.empty()) return false;
  std::vector<kit::ReportColumnInfo> changed;
  std::size_t start = 0;
  while (start <= text.size()) {
    // After the last part no space is found and end becomes the text's length, so start moves past
    // it and the loop stops. A doubled or trailing space makes an empty part, which names no
    // column, and the whole text is refused.
    const std::size_t end = std::min(text.find(' ', start), text.size());
    const std::string part = text.substr(start, end - start);
    start = end + 1;
    const bool hide = !part.empty() && part[0] == '-';
    const std::size_t equals = part.find('=');
    // A hiding part is taken whole as the caption, so "-Detail=5" looks for a column called
    // "Detail=5" and fails.
    std::string caption = hide ? part.substr(1) : part.substr(0, std::min(equals, part.size()));
    std::replace(caption.begin(), caption.end(), '_', ' ');
    const kit::ReportColumnInfo* found = nullptr;
    for (int i = 0; i < control->GetColumnCount() && !found; ++i)
      if (control->GetColumn(i) && control->GetColumn(i)->caption == caption)
        found = control->GetColumn(i);
    if (!found) return false;
    // The change is made on a copy; the control keeps its own column until all parts have been
    // accepted.
    kit::ReportColumnInfo column = *found;
    if (hide) {
      column.visible = false;
    } else {
      if (equals == std::string::npos) return false;
      const std::string digits = part.substr(equals + 1);
      // At most four digits, so widths run from 0 to 9999 and std::stoi cannot overflow or meet a
      // sign.
      if (digits.empty() || digits.size() > 4 ||
          digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
      column.width = std::stoi(digits);
      // Automatic sizing is switched off so that the typed width stands.
      column.auto_size = false;
    }
    changed.push_back(std::move(column));
  }
  // Nothing changes unless every part names a column.
  for (const kit::ReportColumnInfo& column : changed) control->AddColumn(column);
  return true;
}

void CQvAlertHistoryListCtrl::SetupColumns() {
  using widget::kAlignCenter;
  using widget::kAlignLeft;
  // News ID and News Source are hidden in both looks; OpenNews reads their cells from the model.
  // The ids tie a column to its cell, so the lines may be reordered without touching
  // OnHistoryUpdated.
  static constexpr ColumnDef kColumns[] = {
      {H::kTime, "Triggerred Time", 60, 60, kAlignLeft, true, true, true, true, true},
      {H::kAlertId, "Alert ID", 30, 30, kAlignCenter, true, true, false, false, false},
      {H::kName, "Instrument Name", 70, 70, kAlignLeft, true, true, true, false, true},
      {H::kContent, "Alert Content", 120, 120, kAlignLeft, true, true, true, false, true},
      {H::kDetail, "Detail", 100, 80, kAlignLeft, true, true, true, true, true},
      {H::kNewsId, "News ID", 1, 1, kAlignLeft, false, false, false, false, false},
      {H::kNewsSource, "News Source", 1, 1, kAlignLeft, false, false, false, false, false},
  };
  // Mode 1 is the popup look; any other value gives the normal one. In the popup only the time and
  // Detail show, with Detail at 80 instead of 100.
  const bool popup = popup_mode_ == 1;
  for (const ColumnDef& c : kColumns) {
    AddColumn(
        ReportColumn(MakeItem(c.item), c.item, c.caption, popup ? c.popup_width : c.width,
                     c.auto_size, -1, c.sortable, popup ? c.popup_visible : c.visible, c.listed),
        c.alignment, false);
  }
  if (kit::ReportControl* control = GetControl()) {
    // ShownNewestTimeText takes the first drawn row as the newest, so it rests on this sort by
    // time.
    control->SetSortOrder({{H::kTime, false}});
    control->SetLabel(kWindowText);
    // The few columns share the pane's width, the headline taking the rest.
    control->SetFitIntoView(true);
  }
  if (kit::ReportControl* control = GetControl()) control->SetName(kWindowText);
  model_.add_listener(this);
  // The typed pointer settles which listener base is passed to attach; the control listens to its
  // own cell events, such as the right click.
  ReportCellEventListener* cells = this;
  SubjectSourceImpl<widget::ReportCellEventListener>::attach(cells);
  // Runs before LoadTemplateView, while the columns still stand as the table above made them.
  CaptureColumnLayout();
  LoadTemplateView(0, false);
}

void CQvAlertHistoryListCtrl::OnHistoryUpdated(const_iterator first, const_iterator last,
                                               int kind) {
  // A manager set on the control goes before the shared one. With neither there is no source to
  // merge from, and the update is dropped.
  const CAlertManager* manager = manager_ ? manager_ : CAlertManager::GetInstance();
  if (!manager) return;
  H::HistoryPush push = H::MergeHistoryPush(H::ManagerHistorySource(*manager), first, last, kind);
  // Clearing comes before the insertion, so a push with both replaces the rows. A push that only
  // clears empties the list and returns at the next test.
  if (push.clear) model_.clear();
  if (push.entries.empty()) return;
  std::vector<widget::ReportDataModel::Row> rows;
  rows.reserve(push.entries.size());
  for (H::HistoryEntry& entry : push.entries) {
    // Made with the full number of cells at once, since the lines below assign by cell id and do
    // not append.
    widget::ReportDataModel::Row row(H::kCellCount);
    row[H::kTime] = widget::CTime(entry.time);
    row[H::kAlertId] = entry.alert_id;
    // The texts are moved out of the push, which is local and not read again after this loop.
    row[H::kName] = std::move(entry.name);
    row[H::kContent] = std::move(entry.content);
    row[H::kDetail] = std::move(entry.detail.detail);
    row[H::kNewsId] = std::move(entry.detail.news_id);
    row[H::kNewsSource] = std::move(entry.detail.source);
    rows.push_back(std::move(row));
  }
  // One insertion at the top; the sort then places the rows by time.
  model_.insert_rows(0, std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
}

// The place of the click does not matter, because the one command offered acts on the whole list.
// Closing the menu without choosing it changes nothing.
void CQvAlertHistoryListCtrl::on_cell_right_click(int /*row*/, int /*column*/) {
  kit::ReportControl* control = GetControl();
  if (!control) return;
  qv::channels::InstrumentMenuEntry clear;
  clear.id = kClearAllCommand;
  clear.caption = "&Clear All...";
  if (ChooseMenuCommand(*control, {clear}) == kClearAllCommand) ClearAll();
}

void CQvAlertHistoryListCtrl::ClearAll() {
  // Not awaited: the rows go at once whatever the server does.
  H::ClearHistory(CDataMediator::instance().alert_history_engine(), code());
  model_.clear();
}

// The row is a position in the model. The id and source cells together decide the type, and type 0
// means there is nothing to open for this entry, so the result is false.
bool CQvAlertHistoryListCtrl::OpenNews(int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= model_.row_count()) return false;
  const auto& cells = model_.get_row(static_cast<std::size_t>(row));
  const std::string id = widget::cell_value_as_text(cells[H::kNewsId]);
  const int type = H::NewsRedirectType(id, widget::cell_value_as_text(cells[H::kNewsSource]));
  if (type == 0) return false;
  return widget::NewsOpener::instance().Open({type, id});
}

bool AlertHistoryPaneWindow::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                    const wxSize& size, long style) {
  if (!wxWindow::Create(parent, id, pos, size, style)) return false;
  // The list's control must exist before the sizer takes it. After SetSizer the window owns the
  // sizer and deletes it.
  if (!list_.Create(this, wxID_ANY)) return false;
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(list_.GetControl(), 1, wxEXPAND);
  SetSizer(sizer);
  // Attached last, when the list has its columns and its place in the pane.
  list_.attach_code(H::kAllKey);
  OnViewActivated();
  return true;
}

// Climbs the parents to the nearest alert list view and may find none. The probe then holds an
// empty reference, and the history does not wait for another list.
void AlertHistoryPaneWindow::OnViewActivated() {
  // The picture waits for the alert list above to show its alerts too.
  wxWindow* view = GetParent();
  while (view && !dynamic_cast<CAlertListView*>(view)) view = view->GetParent();
  // A weak reference, because the probe may be asked after the view is destroyed. It then gives
  // null, which the test below takes as ready.
  wxWeakRef<wxWindow> list_view(view);
  list_.AddProbe([list_view] {
    auto* alerts = dynamic_cast<CAlertListView*>(list_view.get());
    return !alerts || alerts->IsFilled();
  });
}

// Hands the alert list view a function that makes a new history panel for each pane id it is
// called with, so the view can create the pane without naming its class.
void InstallAlertHistoryPanel() {
  CAlertListView::SetHistoryPanelMaker([](int pane_id) -> PaneletPtr {
    return std::make_shared<CWndPanel<AlertHistoryPaneWindow>>(0, pane_id);
  });
}

}  // namespace qv2
