/*
 * Puts a market scanner together from a list of filter conditions, an editor for the selected
 * condition and a grid of results, with two toolbars driving them. The view holds one tree of
 * conditions; the list shows it and the editor changes its members in place, so a scan reads the
 * edited conditions directly. A selection travels from list to view to editor, and an edit goes
 * back the same way to the condition, its row and the scan button. A scan turns the tree into an
 * expression, hands it to the view's channel with the sorting and row limit, and starts a
 * countdown that locks the button. Calls that run later test a shared flag first, since the view
 * may be gone by then.
 */
#include "qv_orbisk/scanner/ui/filter_scanner_view.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <limits>
#include <sstream>
#include <utility>
#include <vector>

#include "kit/prop_exchange.h"
#include "kit/wx/command_bars.h"
#include "kit/wx/least_size.h"
#include "kit/wx/report_control.h"
#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/channels/instrument_channels.h"
#include "qv_orbisk/channels/instrument_menu.h"
#include "qv_orbisk/channels/watchlist_container.h"
#include "qv_orbisk/common/market_settings.h"
#include "qv_orbisk/common/ui/child_dlg_base.h"
#include "qv_orbisk/common/ui/range_slider.h"
#include "qv_orbisk/common/ui/window_helpers.h"
#include "qv_orbisk/listviews/inst_row_observer.h"
#include "qv_orbisk/listviews/watchlist_control_button.h"
#include "qv_orbisk/panels/ui/wnd_panel.h"
#include "qv_orbisk/scanner/filter_conditions.h"
#include "qv_orbisk/scanner/scanner_templates.h"
#include "qv_orbisk/widgets/cell_value.h"
#include "qv_orbisk/widgets/report_items.h"

namespace qv2 {

namespace {

// The filter classes keep their text as UTF-8 in std::string, so text for a control passes through
// here and comes back through utf8_string().
wxString U(const std::string& text) { return wxString::FromUTF8(text); }

// The panes stay docked above the grid: not closable, floatable or captioned.
constexpr unsigned kPaneFlags = 0x20D;

}  // namespace

// --- the condition list

CFilterListCtrl::CFilterListCtrl() : widget::ReportCtrl(kSettingsName) {}

// Undoes the registration made in OnInitControl, so that rows_ holds no pointer to a control that
// is being destroyed.
CFilterListCtrl::~CFilterListCtrl() { rows_.remove_listener(this); }

// Adds the columns first, then the listeners, then the rows. The columns are added in the order in
// which BuildRow lays out its cells, so a new column needs a cell at the same place there.
bool CFilterListCtrl::OnInitControl() {
  using widget::ReportColumn;
  const auto add = [this](std::unique_ptr<widget::CDyncReportItem> prototype, int item,
                          const char* caption, int width, bool shown, int alignment) {
    AddColumn(ReportColumn(std::move(prototype), item, caption, width, true, -1, false, shown,
                           shown),
              alignment, false);
  };
  add(std::make_unique<widget::CDynGeneralItem<std::int64_t>>(), kIndex, "Index", 100, false,
      widget::kAlignRight);
  add(std::make_unique<widget::CCheckBoxRecordItem>(false), kActive, " #Active", 50, true,
      widget::kAlignCenter);
  add(std::make_unique<widget::CTextRecordItem>(), kText, "Filter", 500, true, widget::kAlignLeft);
  add(std::make_unique<widget::CTextRecordItem>(), kDescription, "Description", 500, true,
      widget::kAlignLeft);
  // From here on, changes to rows_ reach the grid through this listener, so RefreshRows and
  // UpdateFilterRow only touch rows_ and never the control.
  rows_.add_listener(this);
  // The casts name the listener interface meant, since this one object is attached once for its
  // cell events and once for its focus changes.
  attach(static_cast<widget::ReportCellEventListener*>(this));
  attach(static_cast<widget::ReportFocusedRowListener*>(this));
  SetKeepSelection(true);
  RefreshRows();
  return true;
}

// The cells follow the column order of index, active, text and description. The index is widened
// to std::int64_t because that is the type its column's item was made for.
widget::ReportDataModel::Row CFilterListCtrl::BuildRow(int index, const CFilterBase& filter) const {
  return {widget::CellValue(static_cast<std::int64_t>(index)),
          widget::CellValue(filter.IsActive()), widget::CellValue(filter.GetFilterText()),
          widget::CellValue(filter.GetDescription())};
}

void CFilterListCtrl::SetFilter(std::shared_ptr<CCompositeFilter> filter) {
  model_.SetFilter(std::move(filter));
  RefreshRows();
}

// Rebuilds all rows from the model. The new rows are complete in a local vector before rows_ is
// cleared, so the grid's source is empty only between the last two calls.
void CFilterListCtrl::RefreshRows() {
  // OnInitControl comes here before the view has handed over its tree, and then there is nothing
  // to show.
  if (!model_.GetFilter()) return;
  std::vector<widget::ReportDataModel::Row> rows;
  for (int i = 0; i < model_.RowCount(); ++i)
    if (FilterPtr f = model_.GetFilterAt(i)) rows.push_back(BuildRow(i, *f));
  rows_.clear();
  rows_.insert_rows(0, rows.begin(), rows.end());
}

// Rewrites one row in place, which spares the full rebuild on every keystroke in the editor. The
// row is found by the filter's address, so a copy of a condition would not be found.
void CFilterListCtrl::UpdateFilterRow(const CFilterBase* filter) {
  const int row = model_.RowOf(filter);
  // The second test covers a model that holds more conditions than the grid has rows, where the
  // index would lie past the end of rows_.
  if (row < 0 || static_cast<std::size_t>(row) >= rows_.row_count()) return;
  rows_.update_row(static_cast<std::size_t>(row), BuildRow(row, *filter), 0, 4);
}

// The rows are rebuilt rather than removed one by one because the conditions behind a deleted one
// move up, and their index cells must be numbered anew.
void CFilterListCtrl::DeleteConditions() {
  model_.DeleteRows(GetSelectedRowIndices());
  RefreshRows();
}

// Clicks in other columns are ignored. ToggleActive may refuse the change, and then the row keeps
// the cells it has.
void CFilterListCtrl::on_cell_check(int row, int column) {
  if (column != kActive) return;
  const FilterPtr filter = model_.GetFilterAt(row);
  if (!model_.ToggleActive(row) || !filter) return;
  UpdateFilterRow(filter.get());
}

void CFilterListCtrl::on_cell_right_click(int row, int /*column*/) {
  kit::ReportControl* control = GetControl();
  if (!control) return;
  // Below the rows conditions are added; on a row they are deleted.
  wxMenu menu;
  if (row < 0)
    menu.Append(kAddConditions, "&Add Conditions");
  else
    menu.Append(kDeleteConditions, "&Delete Conditions");
  // The call waits for the user and gives back wxID_NONE when the menu is dismissed, which matches
  // neither test below.
  const int chosen = control->GetPopupMenuSelectionFromUser(menu);
  if (chosen == kDeleteConditions) DeleteConditions();
  if (chosen == kAddConditions) AddConditions();
}

// The picker hands over its conditions through on_condition_selected, so this control has to be
// attached before ShowModal starts. It is detached before the picker, a local object, goes out of
// scope.
void CFilterListCtrl::AddConditions() {
  CConditionsDialog picker(GetControl());
  picker.SetVolumeScale(volume_scale_);
  picker.attach(this);
  picker.ShowModal();
  picker.detach(this);
}

// When the model does not take the condition, the rows stay as they are and the grid is not
// rebuilt.
void CFilterListCtrl::on_condition_selected(FilterPtr condition) {
  if (model_.AddCondition(condition)) RefreshRows();
}

// on_selected is empty until the view sets it, so focus changes before that go nowhere. The
// condition passed on may be null, which the view and the editor accept.
void CFilterListCtrl::on_focused_row_changed(int row) {
  if (on_selected) on_selected(model_.GetFilterAt(row));
}

void CFilterListCtrl::NotifyItemMetrics(int record_index, int column_item_index, int child_index,
                                        widget::ReportItemMetrics& metrics) {
  // The base class fills in the metrics first; called afterwards, it could overwrite the grey set
  // below.
  widget::ReportCtrl::NotifyItemMetrics(record_index, column_item_index, child_index, metrics);
  if (!model_.IsGreyed(record_index)) return;
  const wxColour grey = wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
  metrics.has_text_color = true;
  metrics.text_color = static_cast<ThemeColor>(grey.GetRGB());  // 0x00BBGGRR, as wxColour keeps it
}

bool CFilterListPane::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                             const wxSize& size, long style) {
  // The panel must exist before the list is created, because it is the list's parent.
  if (!wxPanel::Create(parent, id, pos, size, style)) return false;
  if (!list_.Create(this, wxID_ANY)) return false;
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  // The grid scrolls: its columns' width must not become the pane's least
  // size, or the pane would spread under its neighbours.
  if (kit::ReportControl* control = list_.GetControl()) {
    control->SetMinSize(FromDIP(wxSize(100, 60)));
    sizer->Add(control, 1, wxEXPAND);
  }
  SetSizer(sizer);
  SetMinSize(FromDIP(wxSize(100, 60)));
  return true;
}

// --- the condition editor

bool CFilterEditor::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                           const wxSize& size, long style) {
  // Below the caption lie four panels, one for each FilterEditorKind, all in the same sizer. They
  // start hidden and ShowKind shows the one that fits; a hidden window takes no room in a sizer,
  // so the shown one gets the whole area.
  if (!wxPanel::Create(parent, id, pos, size, style | wxCLIP_CHILDREN, "Editor")) return false;
  SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  caption_ = new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, wxSize(-1, FromDIP(22)),
                              wxST_NO_AUTORESIZE);
  caption_->SetFont(wxFontInfo(13).Bold().FaceName("Arial"));
  caption_->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW));
  sizer->Add(caption_, 0, wxEXPAND);

  range_ = new ChildDlgBase(this, 292);
  auto* grid = new wxFlexGridSizer(3, FromDIP(4), FromDIP(6));
  lower_label_ = new wxStaticText(range_, 2194, "Min. (>=)");
  lower_ = new wxTextCtrl(range_, 2092);
  lower_posfix_ = new wxStaticText(range_, 2075, "");
  upper_label_ = new wxStaticText(range_, 2195, "Max. (<=)");
  upper_ = new wxTextCtrl(range_, 2094);
  upper_posfix_ = new wxStaticText(range_, 2076, "");
  // The flex grid has three columns and fills them row by row, so this order yields label, field
  // and posfix for the lower bound, then the same for the upper.
  for (wxWindow* w : std::initializer_list<wxWindow*>{lower_label_, lower_, lower_posfix_,
                                                       upper_label_, upper_, upper_posfix_})
    grid->Add(w, 0, wxALIGN_CENTER_VERTICAL);
  invert_ = new wxCheckBox(range_, 2101, "Invert Range");
  auto* fields = new wxBoxSizer(wxVERTICAL);
  fields->Add(grid, 0, wxALL, FromDIP(6));
  fields->Add(invert_, 0, wxLEFT | wxBOTTOM, FromDIP(6));
  problem_ = new wxStaticText(range_, wxID_ANY, "");
  problem_->SetForegroundColour(*wxRED);
  fields->Add(problem_, 0, wxLEFT | wxBOTTOM, FromDIP(6));
  // The slider beside the fields pictures what the bounds ask for.
  slider_ = new CRangeSlider(range_, 2052, wxDefaultPosition, FromDIP(wxSize(20, 90)));
  // Tall enough for its prompt ("Define Range") whole.
  slider_->SetMinSize(wxSize(FromDIP(20), slider_->PromptLength()));
  auto* range_sizer = new wxBoxSizer(wxHORIZONTAL);
  range_sizer->Add(fields, 0);
  range_sizer->Add(slider_, 0, wxEXPAND | wxALL, FromDIP(6));
  range_->SetSizer(range_sizer);
  // The slider also reports events in which no marker moved. Passing those on would rewrite the
  // edits' text without need.
  range_->Bind(EVT_RANGE_CHANGED, [this](wxCommandEvent& event) {
    if (event.GetInt() != CRangeSlider::kNothingMoved) OnSliderMoved();
  });
  // SetFilter loads the edits with ChangeValue, which raises no wxEVT_TEXT. OnSliderMoved uses
  // SetValue, which does, so a drag arrives here just as typing does.
  lower_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { Edited(); });
  upper_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { Edited(); });
  invert_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { Edited(); });

  selection_ = new ChildDlgBase(this, 293);
  choices_ = new wxListBox(selection_, 2046);
  auto* selection_sizer = new wxBoxSizer(wxVERTICAL);
  selection_sizer->Add(choices_, 1, wxEXPAND | wxALL, FromDIP(4));
  selection_->SetSizer(selection_sizer);
  choices_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { Edited(); });

  search_ = new ChildDlgBase(this, 294);
  search_text_ = new wxTextCtrl(search_, 2130);
  auto* search_sizer = new wxBoxSizer(wxVERTICAL);
  search_sizer->Add(search_text_, 0, wxEXPAND | wxALL, FromDIP(6));
  search_->SetSizer(search_sizer);
  search_text_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { Edited(); });

  none_ = new ChildDlgBase(this, 295);
  notice_ = new wxStaticText(none_, 2162, "");
  notice_->SetFont(wxFontInfo(14).Bold().FaceName("Arial"));
  notice_->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
  auto* none_sizer = new wxBoxSizer(wxVERTICAL);
  none_sizer->Add(notice_, 0, wxALL, FromDIP(8));
  none_->SetSizer(none_sizer);

  for (ChildDlgBase* panel : {range_, selection_, search_, none_}) {
    panel->SetMinSize(FromDIP(wxSize(100, 40)));
    sizer->Add(panel, 1, wxEXPAND);
    panel->Hide();
  }
  // The range editor's slider shows its prompt whole: the editor is no
  // shorter than the caption and the slider with its margins.
  range_->SetMinSize(wxSize(FromDIP(100), slider_->GetMinSize().y + 2 * FromDIP(6)));
  SetSizer(sizer);
  // The editor's own least height is built from the caption and the range panel;
  // post_install_panes reads it back to set the least height of the pane.
  SetMinSize(wxSize(FromDIP(100), caption_->GetSize().y + range_->GetMinSize().y));
  return true;
}

// Besides showing the panel, this records the kind, from which ApplyToFilter knows which controls
// to read. Layout is needed because showing or hiding a window does not arrange the sizer again.
void CFilterEditor::ShowKind(FilterEditorKind kind) {
  kind_ = kind;
  range_->Show(kind == FilterEditorKind::kRange);
  selection_->Show(kind == FilterEditorKind::kSelection);
  search_->Show(kind == FilterEditorKind::kSearchText);
  none_->Show(kind == FilterEditorKind::kNone);
  Layout();
}

// Loads a condition into the controls that suit its dynamic type. Null is allowed and means that
// nothing is selected: all three casts then fail and the notice is shown instead.
void CFilterEditor::SetFilter(const FilterPtr& filter) {
  // The controls change without telling: loading is no edit.
  loading_ = true;
  const FilterEditorKind kind = EditorKindFor(filter.get());
  if (auto* range = dynamic_cast<CRangeFilter*>(filter.get())) {
    const RangeEditState state = RangeEditState::Load(*range);
    // Kept for OnSliderMoved, which formats both markers with the lower bound's number of
    // decimals.
    precision_ = range->GetLowerBound().GetPrecision();
    lower_->ChangeValue(U(state.lower));
    upper_->ChangeValue(U(state.upper));
    lower_posfix_->SetLabel(U(state.lower_posfix));
    upper_posfix_->SetLabel(U(state.upper_posfix));
    invert_->SetValue(state.invert);
  } else if (auto* selection = dynamic_cast<CSelectionFilter*>(filter.get())) {
    choices_->Clear();
    for (int i = 0; i < selection->GetSelectionCount(); ++i)
      choices_->Append(U(selection->GetSelectionText(i)));
    // A negative index means that the condition has no choice yet, and the freshly filled list
    // then stays without a selection.
    if (selection->GetSelectIndex() >= 0) choices_->SetSelection(selection->GetSelectIndex());
  } else if (auto* text = dynamic_cast<CStringFilter*>(filter.get())) {
    search_text_->ChangeValue(U(text->GetSearchStr()));
  } else {
    notice_->SetLabel(NoneEditorNotice(filter.get()));
  }
  caption_->SetLabel(U(EditorCaption(filter.get())));
  // Clears the message left by the previous condition, which says nothing about the one just
  // loaded.
  ShowProblem({});
  ShowKind(kind);
  RefreshRangeLabels();
  loading_ = false;
}

void CFilterEditor::ShowProblem(const std::string& text) {
  // This runs on every edit, so an unchanged message returns before the label is set and the panel
  // laid out again.
  if (problem_->GetLabel() == U(text)) return;
  problem_->SetLabel(U(text));
  range_->Layout();
}

// Builds a state from the controls and not from the condition, so the labels, the invert box and
// the slider follow the text even while it cannot be applied.
void CFilterEditor::RefreshRangeLabels() {
  RangeEditState state;
  state.lower = lower_->GetValue().utf8_string();
  state.upper = upper_->GetValue().utf8_string();
  state.invert = invert_->GetValue();
  lower_label_->SetLabel(U(state.LowerLabel()));
  upper_label_->SetLabel(U(state.UpperLabel()));
  // Disabling the box does not clear its tick. For that reason RefreshSlider and ApplyToFilter
  // both combine the tick with CanInvert before they use it.
  invert_->Enable(state.CanInvert());
  RefreshSlider(state);
}

// Places the markers at the bounds and picks a scale around them. Bounds 10 and 30 have a span of
// 20 and give a scale from -10 to 50; a single bound of 8 gives 0 to 16, and a single bound of 0
// falls back to a span of 1 and gives -1 to 1.
void CFilterEditor::RefreshSlider(const RangeEditState& state) {
  bool empty = false;
  // An empty edit and a text that does not parse both end as nullopt, which means no marker for
  // that side.
  const std::optional<double> low = state.lower.empty() ? std::nullopt : ParseBoundText(state.lower, empty);
  const std::optional<double> high = state.upper.empty() ? std::nullopt : ParseBoundText(state.upper, empty);
  // Set ahead of the return for a drag, so the way the markers are drawn keeps up with the edits
  // during the drag as well.
  slider_->SetMarkerMode(state.invert && state.CanInvert());
  if (slider_->IsDragging()) return;  // the user's drag wrote the edits
  slider_->ClearMarkers();
  if (low) slider_->SetLowMarker(*low);
  if (high) slider_->SetHighMarker(*high);
  // A scale of the bounds' span around them (or the bound's own size for
  // one bound), so that there is room to drag either way.
  if (!low && !high) return;
  // With one bound only, both ends take its value, and the span then comes from its absolute size,
  // so -5 gives a scale from -10 to 0.
  const double lo = low ? *low : *high, hi = high ? *high : *low;
  double span = low && high ? hi - lo : std::abs(lo);
  // Written as a negation so that zero, a negative span and NaN all end up as 1.
  if (!(span > 0)) span = 1;
  // Two bounds the wrong way round, such as 30 and 10, leave the scale as it was; a low end above
  // the high end is not passed on this way.
  if (!low || !high || lo <= hi) slider_->SetRange(lo - span, hi + span);
}

void CFilterEditor::OnSliderMoved() {
  // The markers become the edits' texts, at the condition's precision; the
  // edits raise the change as typing would.
  const auto text = [this](double value) {
    // A marker that is not set reads as NaN and becomes an empty edit, which stands for no bound.
    if (std::isnan(value)) return std::string();
    std::ostringstream out;
    out << std::fixed << std::setprecision(precision_) << value;
    return out.str();
  };
  // Both texts are taken before either edit is written, because writing the first one already runs
  // Edited and with it a refresh of the slider.
  const std::string low = text(slider_->GetLowMarker()), high = text(slider_->GetHighMarker());
  // SetValue raises a text event even for equal text, so the comparison saves an edit for a marker
  // that did not move. The comparison is between texts: at two decimals a typed 5 differs from
  // 5.00 and is rewritten when the other marker is dragged.
  if (lower_->GetValue().utf8_string() != low) lower_->SetValue(U(low));
  if (upper_->GetValue().utf8_string() != high) upper_->SetValue(U(high));
}

// The labels are refreshed before the view is told, and the view answers on_edited by calling
// ApplyToFilter, which reads the same controls again.
void CFilterEditor::Edited() {
  if (loading_) return;
  RefreshRangeLabels();
  if (on_edited) on_edited();
}

// Writes the controls into the condition and returns the problem to show, or an empty string when
// there is none. A condition whose type does not match the shown kind is left unchanged.
std::string CFilterEditor::ApplyToFilter(CFilterBase& filter) {
  if (kind_ == FilterEditorKind::kRange) {
    auto* range = dynamic_cast<CRangeFilter*>(&filter);
    if (!range) return {};
    // Starting from the condition's own state keeps the parts the user cannot edit here, such as
    // the posfixes; only the two texts and the invert flag are replaced.
    RangeEditState state = RangeEditState::Load(*range);
    state.lower = lower_->GetValue().utf8_string();
    state.upper = upper_->GetValue().utf8_string();
    // A tick left in the disabled box must not invert a range that cannot be inverted.
    state.invert = invert_->GetValue() && state.CanInvert();
    return state.Apply(*range).value_or(std::string());
  }
  if (kind_ == FilterEditorKind::kSelection) {
    // GetSelection gives wxNOT_FOUND, which is -1, when nothing is chosen; SetFilter treats a
    // negative index as no choice in the same way.
    if (auto* selection = dynamic_cast<CSelectionFilter*>(&filter))
      selection->SetSelectIndex(choices_->GetSelection());
  } else if (kind_ == FilterEditorKind::kSearchText) {
    if (auto* text = dynamic_cast<CStringFilter*>(&filter))
      text->SetSearchStr(search_text_->GetValue().utf8_string());
  }
  return {};
}

// --- the templates' popup

CScannerTemplateControlButton::CScannerTemplateControlButton(wxMenu& menu, wxMenuItem* placeholder)
    // No channel entries: every entry is a command of the view.
    : CGeneratedMenuButton(menu, placeholder, nullptr, 0, -1) {}

// Fills the popup from a ScannerTemplates object made for this call, so nothing about the
// templates is kept here between two calls. OnTemplateLoad turns an entry's command back into its
// template.
void CScannerTemplateControlButton::Generate() {
  ScannerTemplates templates;
  auto* files = new wxMenu;
  // With no templates there is nothing to export, while importing stays possible and is a way to
  // get the first ones.
  files->Append(kTemplateExportCommand, "Export...")->Enable(templates.Count() > 0);
  files->Append(kTemplateImportCommand, "Import...");
  AddCommandEntry(wxID_ANY, "Export/Import Templates", true, files);
  AddCommandEntry(kTemplateSaveAsCommand, "Save as...", true);
  AddCommandEntry(kTemplateOrganizeCommand, "Organize...", true);
  bool first = true;
  for (const TemplateMenuEntry& entry : TemplateMenuEntries(templates)) {
    AddCommandEntry(entry.command, entry.caption, first);
    first = false;
  }
}

// --- the view

CQVMarketScannerView::CQVMarketScannerView(kit::MdiTabHost& host)
    : CInstrumentListViewBase(host, kSettingsName), tree_(BuildDefaultFilter()) {
  // Left unanswered, the main frame would keep the command disabled as one
  // of its own not built.
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
    // OnSaveSelection works on the selected rows, so the command is available only while there is
    // at least one.
    event.Enable(!GetReport().GetSelectedRowIndices().empty());
  }, kSaveSelection);
}

// Cancelling the timer stops the next tick, but calls queued with CallAfter cannot be taken back.
// They hold their own reference to the flag cleared here and test it before they touch the view.
CQVMarketScannerView::~CQVMarketScannerView() {
  *alive_ = false;
  if (timer_) kit::TimerService::Instance()->Cancel(timer_);
}

widget::ColumnLayout CQVMarketScannerView::ScannerLayout(bool featured_broker) {
  widget::ColumnLayout layout = {
      {12, kArrowCell, 0},      {35, kPosCell, 0},           {100, kNameCell, -1},
      {30, kRemarksCell, 0},    {80, kTrendCell, 0},         {100, kPreSessionCell, 0},
      {55, kLastCell, 0},       {55, kChangeCell, 0},        {55, kChangePercentCell, 0},
      {60, kVolumeCell, 0},     {50, kBuyVolumeCell, 0},     {50, kBuyCell, 0},
      {50, kSellCell, 0},       {50, kSellVolumeCell, 0},    {50, kHighCell, 0},
      {50, kLowCell, 0},
  };
  // The trade column belongs in the middle of the layout, which is why the list is built in two
  // parts with this step between them.
  if (featured_broker) layout.push_back({20, kTradeCell, 0});
  const widget::ColumnLayout rest = {
      {120, kLastTradedCell, 0}, {55, kOpenCell, 0},          {80, kMarketCapCell, 0},
      {50, kEpsCell, 0},         {50, kPeCell, 0},            {50, kNavCell, 0},
      {70, kPriceNavCell, 0},    {70, kDividendCell, 0},      {70, kDividendYieldCell, 0},
      {70, kPriceRevenueCell, 0}, {70, kRevenueGrowthCell, 0}, {70, kNetMarginCell, 0},
      {70, kNetGrowthCell, 0},   {50, kRoaCell, 0},           {50, kRoeCell, 0},
      {50, kCurrentRatioCell, 0}, {70, kHigh52Cell, 0},       {70, kHighRatioCell, 0},
      {70, kLow52Cell, 0},       {70, kLowRatioCell, 0},
  };
  layout.insert(layout.end(), rest.begin(), rest.end());
  return layout;
}

// Translates the number of a sort field into the results column that shows it, so field 71 gives
// kChangePercentCell. A field without an entry gives -1. A sort choice added elsewhere needs an
// entry here if its ranking is to be shown in the grid.
int CQVMarketScannerView::ResultSortCell(int field) {
  static constexpr std::pair<int, int> kCells[] = {
      {41, kLastCell},
      {71, kChangePercentCell},
      {81, kVolumeCell},
      {80, kTurnoverCell},
      {151, kPeCell},
      {167, kRollingPeCell},
      {161, kRoaCell},
      {162, kRoeCell},
      {156, kMarketCapCell},
      {154, kPriceNavCell},
      {155, kDividendYieldCell},
  };
  for (const auto& [sorted, cell] : kCells)
    if (sorted == field) return cell;
  return -1;
}

void CQVMarketScannerView::GetDefaultColumnLayout(widget::ColumnLayout& layout) {
  const auto& hook = GetInstrumentViewHooks().featured_brokers;
  // The hook may be unset, which counts as having no featured brokers and leaves the trade column
  // out.
  layout = ScannerLayout(hook ? hook() > 0 : false);
}

void CQVMarketScannerView::SetupReport() { SetupColumns(kScannerMode); }

// Sets the callbacks and icons before it adds the toolbars, so they are in place whenever the
// items are built. A result other than 1 from the base class stops it with 0; a view without
// command bars still returns 1.
int CQVMarketScannerView::pre_install_panes() {
  if (CInstrumentListViewBase::pre_install_panes() != 1) return 0;
  kit::CommandBars* bars = GetCommandBars();
  if (!bars) return 1;
  bars->SetCreateControl([this](wxAuiToolBar& bar, const kit::ToolBarItem& item) -> wxControl* {
    switch (item.id) {
      case kSortField: {
        sort_box_ = new wxChoice(&bar, kSortField, wxDefaultPosition, wxSize(bar.FromDIP(130), -1));
        for (const SortChoice& choice : SortChoices()) sort_box_->Append(choice.text);
        fit_choice_texts(*sort_box_);
        sort_box_->SetSelection(0);
        // Each box passes on its own value together with the current value of the other, so
        // changing one keeps the other. SetSort may write to this box in turn, since SetSelection
        // raises no wxEVT_CHOICE.
        sort_box_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
          SetSort(sort_box_->GetSelection(), descending_);
        });
        return sort_box_;
      }
      case kSortDirection: {
        direction_box_ =
            new wxChoice(&bar, kSortDirection, wxDefaultPosition, wxSize(bar.FromDIP(90), -1));
        for (const char* text : kSortDirections) direction_box_->Append(text);
        fit_choice_texts(*direction_box_);
        // The first sort choice ranks nothing, so the direction starts disabled until SetSort
        // receives a later one.
        direction_box_->SetSelection(0);
        direction_box_->Enable(false);
        direction_box_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
          // The second entry, index 1, means descending, and SetSort uses the same mapping when it
          // writes the box.
          SetSort(sort_index_, direction_box_->GetSelection() == 1);
        });
        return direction_box_;
      }
      case kMaxRows: {
        // Never narrower than its buttons and digits need, however narrow the
        // window: the toolkit's spin box breaks when squeezed below that.
        rows_box_ = new kit::KeepsItsLeastSize<wxSpinCtrl>(
            &bar, kMaxRows, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
            kMinScanRows, kMaxScanRows, max_rows_);
        // The least width is the larger of what the control asks for and 105 device-independent
        // pixels, so the digits keep room even if the toolkit reports less.
        const wxSize best = rows_box_->GetBestSize();
        rows_box_->SetMinSize(wxSize(std::max(best.x, bar.FromDIP(105)), best.y));
        rows_box_->SetSize(rows_box_->GetMinSize());
        rows_box_->Enable(sort_index_ > 0);
        rows_box_->Bind(wxEVT_SPINCTRL,
                        [this](wxSpinEvent& event) { SetMaxRows(event.GetPosition()); });
        return rows_box_;
      }
      default:
        return nullptr;
    }
  });
  bars->SetCreatePopup([this](wxAuiToolBar&, const kit::ToolBarItem& item, kit::PopupButton& popup) {
    if (item.id != kCustomisedScans) return;
    // The popup's one item is the button, which puts the entries in its place.
    wxMenuItem* placeholder =
        popup.menu().Append(CScannerTemplateControlButton::kButtonId, "Customised Scans");
    templates_button_ = std::make_shared<CScannerTemplateControlButton>(popup.menu(), placeholder);
  });
  static const std::vector<kit::CommandIcons::Pair> kIcons = {
      {1117, CFilterListCtrl::kAddConditions}, {1116, CFilterListCtrl::kDeleteConditions},
      {1229, kScanNow}, {1190, kSaveSelection}, {1191, kCustomisedScans}};
  if (auto bundle = kit::ResourceBundle::Current()) bars->Icons().Register(kIcons, *bundle);
  bars->AddToolBar(kMainBar, kMainBar, "Main");
  bars->AddToolBar(kCustomResultBar, kCustomResultBar, "Custom Result");
  // The view sets these itself, after every edit and every second of the
  // lock, and as rows are selected.
  bars->SetManualUpdate(kScanNow, true);
  bars->SetManualUpdate(CFilterListCtrl::kDeleteConditions, true);
  bars->SetManualUpdate(kCustomisedScans, true);
  bars->SetManualUpdate(CFilterListCtrl::kAddConditions, true);
  bars->EnableButton(CFilterListCtrl::kAddConditions, true);
  // With automatic updating off for these buttons, their first state has to be set by hand.
  UpdateScanButton();
  ArrangeToolBars();
  // Skip lets the other size handlers run, and the toolbars are arranged only after this event has
  // been dealt with, when the view has its new size.
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    CallAfter([this, alive = alive_] {
      if (*alive) ArrangeToolBars();
    });
  });
  return 1;
}

// Fits both toolbars to the width of the view. With "Main" 400 wide and "Custom Result" 300, a
// room of 800 puts them side by side, 600 moves the second bar to the next row, and 350 also takes
// captions off the first.
void CQVMarketScannerView::ArrangeToolBars() {
  kit::CommandBars* bars = GetCommandBars();
  wxAuiToolBar* main = bars ? bars->GetToolBar(kMainBar) : nullptr;
  wxAuiToolBar* custom = bars ? bars->GetToolBar(kCustomResultBar) : nullptr;
  if (!main || !custom) return;
  const int room = GetClientSize().x;
  // A view narrower than "Main" with its captions shows the buttons'
  // pictures only (their tips still name them); "Scan Now!" keeps its
  // caption, which counts the lock down.
  static const std::pair<int, const char*> kCaptions[] = {
      {CFilterListCtrl::kAddConditions, "Add Conditions"},
      {CFilterListCtrl::kDeleteConditions, "Delete Conditions"},
      {kCustomisedScans, "Customised Scans"},
      {kSaveSelection, "Save Selection to..."}};
  // The full width can be measured only while the captions are shown. The stored value is what
  // later tells that the captions fit again; measuring the compact bar instead would make it
  // switch back and forth.
  if (!compact_bar_) main_full_width_ = main->GetBestSize().x;
  const bool compact = room > 0 && main_full_width_ > room;
  // The captions are touched only when the mode changes, not on every resize.
  if (compact != compact_bar_) {
    compact_bar_ = compact;
    for (const auto& [command, caption] : kCaptions) bars->SetButtonText(command, compact ? "" : caption);
  }
  wxAuiManager& aui = pane_manager().GetAuiManager();
  wxAuiPaneInfo& main_pane = aui.GetPane(main);
  wxAuiPaneInfo& custom_pane = aui.GetPane(custom);
  if (!main_pane.IsOk() || !custom_pane.IsOk()) return;
  // Only the arrangement this view makes: a bar the user moved stays put.
  if (main_pane.IsFloating() || custom_pane.IsFloating() || main_pane.dock_direction != wxAUI_DOCK_TOP ||
      custom_pane.dock_direction != wxAUI_DOCK_TOP || main_pane.dock_layer != custom_pane.dock_layer)
    return;
  // Both bars are measured here, after the captions may have changed, because the compact "Main"
  // can leave room for both in one row.
  const bool side_by_side = main->GetBestSize().x + custom->GetBestSize().x <= room;
  const int row = side_by_side ? main_pane.dock_row : main_pane.dock_row + 1;
  // A bar already in its place is left alone. Side by side, the second bar must also have the
  // higher position in the row, or it would stand before "Main".
  if (custom_pane.dock_row != row || (side_by_side && custom_pane.dock_pos <= main_pane.dock_pos))
    custom_pane.Row(row).Position(side_by_side ? main_pane.dock_pos + 1 : 0);
  // The panes keep the size recorded earlier, so it is renewed after a change of captions, and
  // Update then applies the whole arrangement.
  main_pane.BestSize(main->GetBestSize());
  custom_pane.BestSize(custom->GetBestSize());
  aui.Update();
}

// Creates, docks and shows the two panes, and only then connects them to the view, because
// GetFilterList and GetFilterEditor need the windows that showing the panes creates.
bool CQVMarketScannerView::post_install_panes() {
  if (!CInstrumentListViewBase::post_install_panes()) return false;
  // The panes open high enough for the ten conditions of a new scan (the
  // grid's header, ten rows and its scroll bar) and may take up to half the
  // view's height for that, rather than the docks' usual third.
  constexpr int kConditionsHeight = 230;
  auto list = std::make_shared<CWndPanel<CFilterListPane>>(0, kListPaneId);
  list->set_flags(kPaneFlags);
  list->set_default_size({300, kConditionsHeight});
  list->set_min_track_size({150, 120});
  auto editor = std::make_shared<CWndPanel<CFilterEditor>>(0, kEditorPaneId);
  editor->set_flags(kPaneFlags);
  editor->set_default_size({100, kConditionsHeight});
  editor->set_min_track_size({260, 120});
  pane_manager().GetAuiManager().SetDockSizeConstraint(1.0 / 3, 0.5);
  add_panelet(list, kit::DockDirection::Top);
  add_panelet(editor, kit::DockDirection::Top);
  dock_panelet(editor, list, kit::DockDirection::Right);
  // Shown, each pane takes its window into its own layout.
  list->show(true);
  editor->show(true);
  list_pane_ = list;
  editor_pane_ = editor;
  // The editor's least height (its range slider's prompt whole) is the
  // pane's, so that the docks never cut it.
  if (CFilterEditor* edit = GetFilterEditor())
    editor->set_min_track_size({260, std::max(120, edit->ToDIP(edit->GetMinSize()).y)});
  if (CFilterListCtrl* filters = GetFilterList()) {
    // The list is filled before on_selected is set, so filling it cannot select a condition in the
    // view.
    filters->SetFilter(tree_);
    filters->on_selected = [this](FilterPtr filter) { OnFilterSelected(std::move(filter)); };
  }
  if (CFilterEditor* edit = GetFilterEditor()) {
    // Starts the editor with its notice, as no condition is selected yet; on_edited follows
    // afterwards.
    edit->SetFilter(nullptr);
    edit->on_edited = [this] { OnFilterEdited(); };
  }
  pane_manager().GetAuiManager().Update();
  AddProbe();
  return true;
}

void CQVMarketScannerView::activate() {
  CInstrumentListViewBase::activate();
  // Activation can come before the panes exist, and then post_install_panes adds the probe later.
  if (list_pane_) AddProbe();
}

// Registers callbacks through which the view can be driven and questioned from outside: whether it
// has settled, what it shows, text to type and commands to run. They use the same methods as the
// user's actions do.
void CQVMarketScannerView::AddProbe() {
  RoadProbe probe;
  probe.name = "filter-scanner";
  probe.window = this;
  // This is more than a question, because a pending save is started from here. After a scan or a
  // requested save it holds back until there is at least one row and each row has a last price
  // above zero.
  probe.ready = [this] {
    if (!GetFilterList() || !GetFilterEditor() || command_pending_) return false;
    if (!scanned_ && !save_pending_) return true;
    // The scan's rows, each with its live last price.
    for (const Row& row : GetModel().rows())
      if (!(widget::cell_value_as_double(row[kLastCell]) > 0)) return false;
    if (GetRowCount() == 0) return false;
    if (save_pending_) {
      // "Save Selection to..." as its user takes it, once there are rows:
      // the first rows selected, the first watchlist picked from its popup.
      save_pending_ = false;
      // save_pending_ is cleared before the call is queued so that the next question does not
      // start a second save, and command_pending_ keeps the answer at false until the queued call
      // has run.
      command_pending_ = true;
      CallAfter([this, alive = alive_] {
        if (!*alive) return;
        command_pending_ = false;
        SaveFirstRowsForRoad();
      });
      return false;
    }
    // Saved: ready once the watchlist holds the codes.
    if (!saved_to_) return true;
    for (const std::string& code : saved_codes_)
      if (std::find(saved_to_->contents().begin(), saved_to_->contents().end(), code) ==
          saved_to_->contents().end())
        return false;
    return true;
  };
  probe.report = [this] {
    // Counts the rows whose last price lies within the noted bounds, both ends included; each
    // comparison adds 0 or 1.
    int inside = 0;
    for (const Row& row : GetModel().rows()) {
      const double last = widget::cell_value_as_double(row[kLastCell]);
      inside += last >= probe_low_ && last <= probe_high_;
    }
    std::string text = "filter scanner: " + std::to_string(tree_->size()) + " conditions, " +
                       std::to_string(GetRowCount()) + " rows";
    if (scanned_) text += ", " + std::to_string(inside) + " with Last Done Price within bounds";
    for (const auto& child : *tree_)
      if (child && child->IsActive()) text += "; " + child->GetFilterText();
    if (saved_to_) {
      text += "; saved " + std::to_string(saved_codes_.size()) + " rows to \"" +
              saved_to_->caption() + "\":";
      for (const std::string& code : saved_codes_) text += " " + code;
    }
    return text;
  };
  probe.type = [this](const std::string& text) { return TypeLastDoneBounds(text); };
  // The toolbar's commands as a click sends them: from the event loop, since
  // "Add Conditions" runs the picker's own loop.
  probe.command = [this](int id) {
    const bool load = id >= kTemplateFirstLoadCommand && id <= kTemplateLastLoadCommand;
    // If the grid already has rows, setting the flag is enough and ready starts the save.
    // Otherwise the command turns into a scan, and the save waits for its rows.
    if (id == kSaveSelection) {
      // The rows to select come from a scan of the conditions shown.
      save_pending_ = true;
      if (GetRowCount() > 0) return true;
      id = kScanNow;
    }
    if (id != CFilterListCtrl::kAddConditions && id != kScanNow && id != kTemplateSaveAsCommand &&
        id != kTemplateOrganizeCommand && !load)
      return false;
    command_pending_ = true;
    CallAfter([this, id, load, alive = alive_] {
      if (!*alive) return;
      command_pending_ = false;
      OnCommand(id);
      // A scan (or a loaded one) is reported against the bounds it asked for.
      if (id == kScanNow || load) scanned_ = NoteLastDoneBounds() || scanned_;
    });
    return true;
  };
  probe_ = AddRoadProbe(std::move(probe));
}

// Takes either two bounds or the name of a condition to select. The search for the dash starts at
// the second character, so a leading minus stays with the first number: 10-20 gives 10 and 20, and
// -5-3 gives -5 and 3.
bool CQVMarketScannerView::TypeLastDoneBounds(const std::string& text) {
  const auto dash = text.find('-', 1);
  CFilterListCtrl* list = GetFilterList();
  CFilterEditor* editor = GetFilterEditor();
  if (!list || !editor) return false;
  if (dash == std::string::npos) {
    for (int i = 0; i < list->Model().RowCount(); ++i) {
      if (list->Model().GetFilterAt(i)->GetName() != text) continue;
      if (kit::ReportControl* control = list->GetControl()) control->SetFocusedRow(i);
      // Called directly, so the editor is loaded whether or not the grid reports the focus change.
      OnFilterSelected(list->Model().GetFilterAt(i));
      return true;
    }
    return false;
  }
  bool empty = false;
  // The numbers are parsed here to reject bad input before anything changes and to note the bounds
  // for the report. The edits below receive the text itself.
  const auto low = ParseBoundText(text.substr(0, dash), empty);
  const auto high = ParseBoundText(text.substr(dash + 1), empty);
  if (!low || !high) return false;
  int row = -1;
  for (int i = 0; i < list->Model().RowCount(); ++i)
    if (list->Model().GetFilterAt(i)->GetName() == "Last Done Price") row = i;
  if (row < 0) return false;
  OnFilterSelected(list->Model().GetFilterAt(row));
  // Typed into the edits: each change is an edit as the keyboard's are.
  editor->LowerEdit()->SetValue(wxString::FromUTF8(text.substr(0, dash)));
  editor->UpperEdit()->SetValue(wxString::FromUTF8(text.substr(dash + 1)));
  SetSort(1, true);
  probe_low_ = *low;
  probe_high_ = *high;
  // ScanNow is called directly and not through OnCommand, so here the countdown of an earlier scan
  // does not hold it back.
  scanned_ = ScanNow();
  return scanned_;
}

// Notes the bounds of the first active "Last Done Price" range, so the report can count the rows
// within them. OnCommand does not tell whether a scan took place, so a running countdown is taken
// as the sign of it.
bool CQVMarketScannerView::NoteLastDoneBounds() {
  for (const auto& child : *tree_) {
    auto price = std::dynamic_pointer_cast<CRangeFilter>(child);
    if (!price || price->GetName() != "Last Done Price" || !price->IsActive()) continue;
    // A missing bound is replaced by a limit: a lower bound of 5 alone is noted as 5 up to the
    // largest double, an upper bound alone as 0 up to that bound.
    probe_low_ = price->GetLowerBound().HasValue() ? price->GetLowerBound().GetValue() : 0;
    probe_high_ = price->GetUpperBound().HasValue() ? price->GetUpperBound().GetValue()
                                                    : std::numeric_limits<double>::max();
    return countdown_.SecondsLeft() > 0;  // scanned just now
  }
  return false;
}

void CQVMarketScannerView::SaveFirstRowsForRoad() {
  kit::ReportControl* control = GetReport().GetControl();
  if (!control) return;
  // The top rows as shown, clicked and shift-clicked in the grid.
  std::vector<int> shown;
  // Takes at most three rows, so with two rows in the grid both are selected.
  for (int row = 0; row < std::min(control->GetRowCount(), 3); ++row) shown.push_back(row);
  control->SetFocus();
  control->SetFocusedRow(0);
  control->SelectRows(shown);
  // The codes are read back from the selection and not from the row numbers, because a row's place
  // in the sorted grid need not be its place in the data.
  const CodeDeque codes = GetCodesOfRows(GetReport().GetSelectedRowIndices());
  const auto container = qv::channels::ChannelRepository::instance().find_watchlist_container(
      qv::channels::kWatchlistContainerCode);
  if (!container || container->empty()) return;
  saved_to_ = std::dynamic_pointer_cast<qv::channels::SubscribableChannel>(container->front());
  if (!saved_to_) return;
  // Stored before the command runs, since ready compares these codes with the contents of the
  // watchlist to see that the save has arrived.
  saved_codes_.assign(codes.begin(), codes.end());
  OnSaveSelection(qv::channels::kAddToWatchlistBase);
}

// Gives null while the pane or its window does not exist yet, so callers test the result. The pane
// is held by a base class pointer, hence the cast.
CFilterListCtrl* CQVMarketScannerView::GetFilterList() const {
  auto* pane = dynamic_cast<CWndPanel<CFilterListPane>*>(list_pane_.get());
  CFilterListPane* window = pane ? pane->window() : nullptr;
  return window ? &window->List() : nullptr;
}

CFilterEditor* CQVMarketScannerView::GetFilterEditor() const {
  auto* pane = dynamic_cast<CWndPanel<CFilterEditor>*>(editor_pane_.get());
  return pane ? pane->window() : nullptr;
}

void CQVMarketScannerView::OnFilterSelected(FilterPtr filter) {
  CFilterEditor* editor = GetFilterEditor();
  if (!editor) return;
  // This is the same object that the tree holds, not a copy, so later edits change the condition
  // that will be scanned. Null means that nothing is selected.
  current_ = std::move(filter);
  editor->SetFilter(current_);
}

// Applies the edit first, since the validity, the row's text and the scan button's state are all
// read from the changed condition.
void CQVMarketScannerView::OnFilterEdited() {
  CFilterEditor* editor = GetFilterEditor();
  if (!editor || !current_) return;
  edit_error_ = editor->ApplyToFilter(*current_);
  editor->ShowProblem(edit_error_);
  // Editing a condition into a valid state switches it on, which saves the user the click in the
  // list. An invalid one keeps the active state it had.
  if (current_->IsValid()) current_->SetActive(true);
  if (CFilterListCtrl* list = GetFilterList()) list->UpdateFilterRow(current_.get());
  UpdateScanButton();
}

// Brings the number into the permitted range before storing it. The box is written only when it
// differs, as its own handler is one of the callers.
void CQVMarketScannerView::SetMaxRows(int rows) {
  max_rows_ = ClampScanRows(rows);
  if (rows_box_ && rows_box_->GetValue() != max_rows_) rows_box_->SetValue(max_rows_);
}

// An index outside the list of choices, as a stored setting might hold, becomes 0 and means no
// ranking. The values are kept even while the toolbar boxes do not exist.
void CQVMarketScannerView::SetSort(int index, bool descending) {
  sort_index_ = index < 0 || index >= static_cast<int>(SortChoices().size()) ? 0 : index;
  descending_ = descending;
  if (sort_box_ && sort_box_->GetSelection() != sort_index_) sort_box_->SetSelection(sort_index_);
  if (direction_box_) {
    direction_box_->SetSelection(descending_ ? 1 : 0);
    direction_box_->Enable(sort_index_ > 0);
  }
  // The row count needs a ranking to mean the top rows; it still limits
  // every scan.
  if (rows_box_) rows_box_->Enable(sort_index_ > 0);
}

// Returns false, and starts neither a scan nor the countdown, when the tree gives no expression.
// It does not test the lock itself; OnCommand and OnTemplateLoad do so before they call it.
bool CQVMarketScannerView::ScanNow() {
  qv::ExprPtr where = tree_->CreateExpr();
  if (!where) return false;
  auto channel = std::dynamic_pointer_cast<qv::channels::MarketScannerChannel>(GetChannel());
  if (channel) channel->set_query(std::move(where), BuildSortList(sort_index_, descending_), max_rows_);
  ShowScanRanking();
  countdown_.Start();
  // A tick still scheduled from an earlier scan would count down alongside the new one and shorten
  // the lock.
  if (timer_) kit::TimerService::Instance()->Cancel(timer_);
  timer_ = kit::TimerService::Instance()->Schedule(std::chrono::seconds(1), [this, alive = alive_] {
    if (*alive) Tick();
  });
  UpdateScanButton();
  return true;
}

// Sorts the results grid the way the scan was ranked. Without a ranking, or when the grid has no
// column for the field, the grid keeps its present order.
void CQVMarketScannerView::ShowScanRanking() {
  if (sort_index_ < 1) return;
  // The index is at least 1 here, and SetSort keeps it below the number of choices, so the access
  // stays within the list.
  const int cell = ResultSortCell(SortChoices()[static_cast<std::size_t>(sort_index_)].field);
  kit::ReportControl* control = GetReport().GetControl();
  const kit::ReportColumnInfo* column = control ? control->FindColumn(cell) : nullptr;
  if (!column) return;
  // A ranking by a hidden column could not be followed by the user, so the column is shown.
  if (!column->visible) control->SetColumnVisible(cell, true);
  // The second value means ascending, hence the negation.
  control->SetSortOrder({{cell, !descending_}});
  GetReport().Populate();
}

// Runs once a second during the lock. Each timer call fires once, so the next is scheduled here
// until the countdown reports that it is over.
void CQVMarketScannerView::Tick() {
  // The timer that led here is spent; zero keeps ScanNow and the destructor from cancelling its
  // old number.
  timer_ = 0;
  if (!countdown_.Tick())
    timer_ = kit::TimerService::Instance()->Schedule(std::chrono::seconds(1),
                                                     [this, alive = alive_] {
                                                       if (*alive) Tick();
                                                     });
  UpdateScanButton();
}

// Renews the caption, which carries the seconds left, and the enabled states. It has to be called
// after whatever changes the countdown, the tree or the selected condition, as these buttons are
// not updated automatically.
void CQVMarketScannerView::UpdateScanButton() {
  kit::CommandBars* bars = GetCommandBars();
  if (!bars) return;
  bars->SetButtonText(kScanNow, countdown_.Caption());
  bars->EnableButton(kScanNow, countdown_.CanScan(tree_->IsValid()));
  bars->EnableButton(CFilterListCtrl::kDeleteConditions, current_ != nullptr);
}

bool CQVMarketScannerView::OnCommand(int id) {
  switch (id) {
    case kScanNow:
      // The button's state is not relied on, since the command can also arrive through the probe.
      // A refused scan still counts as handled.
      if (countdown_.CanScan(tree_->IsValid())) ScanNow();
      return true;
    case CFilterListCtrl::kDeleteConditions:
      if (CFilterListCtrl* list = GetFilterList()) list->DeleteConditions();
      UpdateScanButton();
      return true;
    case CFilterListCtrl::kAddConditions:
      if (CFilterListCtrl* list = GetFilterList()) list->AddConditions();
      // Adding or deleting conditions can change whether the tree is valid, so the scan button is
      // judged again after both.
      UpdateScanButton();
      return true;
    case kSaveSelection:
      OnSaveSelection();
      return true;
    case kTemplateSaveAsCommand:
      OnTemplateSaveAs();
      return true;
    case kTemplateOrganizeCommand:
      OnTemplateOrganize();
      return true;
    case kTemplateExportCommand:
      OnTemplateExport();
      return true;
    case kTemplateImportCommand:
      OnTemplateImport();
      return true;
    default:
      if (id >= kTemplateFirstLoadCommand && id <= kTemplateLastLoadCommand) {
        OnTemplateLoad(id);
        return true;
      }
      return CInstrumentListViewBase::OnCommand(id);
  }
}

void CQVMarketScannerView::attach(const std::string& code) {
  // The base class goes first, because GetChannel below has to give the channel that belongs to
  // this code.
  CInstrumentListViewBase::attach(code);
  if (!std::dynamic_pointer_cast<qv::channels::MarketScannerChannel>(GetChannel())) return;
  // "Volume" is picked in the market's own lot.
  const MarketInfo market =
      MarketSettings::instance().find_market(static_cast<int>(qv::market_of_instrument(code)));
  // The list keeps the scale and passes it to the picker each time AddConditions opens one.
  if (CFilterListCtrl* list = GetFilterList()) list->SetVolumeScale(market.get_unit());
}

// Without a chosen command the popup asks for the watchlist; with one, as the probe passes it, no
// popup appears and the command is carried out directly.
void CQVMarketScannerView::OnSaveSelection(std::optional<int> chosen) {
  wxMenu menu;
  fill_watchlist_menu(menu, qv::channels::kAddToWatchlistBase, nullptr, true);
  // Read before the popup opens, so the rows saved are those selected when the command was given.
  const CodeDeque codes = GetCodesOfRows(GetReport().GetSelectedRowIndices());
  int command = 0;
  if (chosen) {
    command = *chosen;
  } else if (kit::ReportControl* control = GetReport().GetControl()) {
    if (menu.GetMenuItemCount() == 0) return;
    command = control->GetPopupMenuSelectionFromUser(menu);
  }
  if (command < qv::channels::kAddToWatchlistBase) return;  // dismissed
  qv::channels::CChannelManager::instance().ExecuteInstrumentCommand(
      command, qv::channels::CodeList(codes.begin(), codes.end()));
}

void CQVMarketScannerView::OnTemplateSaveAs() {
  ScannerTemplates templates;
  SerializableUIAdapter adapter = FilterTreeAdapter(tree_);
  templates.Helper().SaveAsDialog(&adapter);
}

void CQVMarketScannerView::OnTemplateOrganize() {
  ScannerTemplates templates;
  templates.Helper().Organize();
}

// Returns false, with the list and editor untouched, when the template is gone or cannot be
// loaded. Otherwise the list gets the loaded tree and the scan starts at once unless the lock is
// running.
bool CQVMarketScannerView::OnTemplateLoad(int command) {
  ScannerTemplates templates;
  const std::shared_ptr<CTemplateItem> item = templates.ItemOfCommand(command);
  // The folder may have changed since the popup was made.
  if (!item) return false;
  SerializableUIAdapter adapter = FilterTreeAdapter(tree_);
  if (!item->Load(&adapter)) return false;
  CFilterListCtrl* list = GetFilterList();
  if (!list) return true;
  // The list has to be given the tree again, because its rows still show the conditions from
  // before the load.
  list->SetFilter(tree_);
  // The selected condition may belong to the previous content of the tree. Kept, it would go on
  // taking edits that no scan reads.
  current_.reset();
  if (CFilterEditor* editor = GetFilterEditor()) editor->SetFilter(nullptr);
  // During the lock the scan is only loaded.
  if (countdown_.SecondsLeft() == 0) ScanNow();
  // Needed also when no scan was started, since ScanNow updates the button only after a scan.
  UpdateScanButton();
  return true;
}

// A folder passed in is used as it is, so the export can run without a dialog; an empty one makes
// the user choose.
int CQVMarketScannerView::OnTemplateExport(const std::string& folder) {
  ScannerTemplates templates;
  const std::string target = folder.empty() ? browse_for_folder("", nullptr) : folder;
  return ExportScannerTemplates(templates, target);
}

int CQVMarketScannerView::OnTemplateImport(const std::string& folder) {
  ScannerTemplates templates;
  const std::string source = folder.empty() ? browse_for_folder("", nullptr) : folder;
  return ImportScannerTemplates(templates, source);
}

// Null until the toolbar has created the popup for "Customised Scans".
wxMenu* CQVMarketScannerView::TemplatesMenu() const {
  return templates_button_ ? &templates_button_->menu() : nullptr;
}

// Serves both saving and loading. The controls and the selection are touched only when loading,
// after all values have been read.
void CQVMarketScannerView::DoPropExchange(kit::PropExchange& px, int mode) {
  CInstrumentListViewBase::DoPropExchange(px, mode);
  px.Exchange("MaxRows", max_rows_, kDefaultScanRows);
  // The sorting goes through local copies so that loaded values reach the members only by way of
  // SetSort, which checks the index and sets the boxes to match.
  int sort = sort_index_;
  bool descending = descending_;
  px.Exchange("SortBy", sort, 0);
  px.Exchange("Descending", descending, false);
  if (auto section = px.GetSection(kFilterSettingSection)) ExchangeFilterSetting(*section, tree_);
  if (px.IsLoading()) {
    // The loaded number was written straight into the member, so it is passed through SetMaxRows
    // to be brought into range and shown in the box.
    SetMaxRows(max_rows_);
    SetSort(sort, descending);
    if (CFilterListCtrl* list = GetFilterList()) list->SetFilter(tree_);
    // As after loading a template, the old selection may no longer be part of the tree, so the
    // editor goes back to its notice.
    current_.reset();
    if (CFilterEditor* editor = GetFilterEditor()) editor->SetFilter(nullptr);
    UpdateScanButton();
  }
}

namespace {

// Returns null when there is no host or the frame cannot be created, so callers have to test the
// result.
qv::channels::ChannelViewFactory ScannerFactory() {
  return [](kit::MdiTabHost* host, int /*resource_id*/) -> qv::channels::ChannelFrame* {
    if (!host) return nullptr;
    auto* view = new CQVMarketScannerView(*host);
    if (view->CreateFrame()) return view;
    // A wxWidgets window is disposed of with Destroy and not with delete, so that events still
    // pending for it are dealt with first.
    view->Destroy();
    return nullptr;
  };
}

}  // namespace

// Has to run before the manager is asked for a view of the kMarketScanner kind, since this
// supplies the factory for it.
void RegisterScannerViews(qv::channels::CChannelManager& manager) {
  manager.RegisterViewFactory(qv::channels::ChannelView::kMarketScanner, ScannerFactory());
}

}  // namespace qv2
