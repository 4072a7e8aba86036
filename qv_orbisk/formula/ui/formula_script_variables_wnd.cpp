/*
 * Shows a ScriptVariablesModel as a grid and turns toolbar commands and cell entries into calls on
 * it. The model alone holds the values: a record has no text of its own and reads the model's row
 * at its index, so the grid is rebuilt when rows come, go or move. A command runs through
 * OnCommand() and Rebuild(), an entry through OnValueChanged(), and both end by sending the
 * listeners the full parameter list. Create() must come before any command, since toolbar, grid
 * and note are null until then.
 */
#include "qv_orbisk/formula/ui/formula_script_variables_wnd.h"

#include <memory>

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>

#include "kit/wx/report_control.h"

using formula_editor::ScriptVariablesModel;

namespace {

// A row of the grid: the model's row at the record's place.
class VariableRecord : public kit::ReportRecord {
 public:
  explicit VariableRecord(const ScriptVariablesModel& model) : model_(model) {}
  std::string GetCaption(int item) const override {
    // The index is asked for on each call, because a record's place decides which variable it
    // shows. A place or cell out of range gives an empty caption.
    const int row = GetIndex();
    if (row < 0 || static_cast<std::size_t>(row) >= model_.RowCount() || item < 0 ||
        item >= formula_editor::kVarCellCount)
      return {};
    return model_.Rows()[static_cast<std::size_t>(row)][static_cast<std::size_t>(item)];
  }

 private:
  // A reference and not a copy, so a changed value shows at the next redraw without touching the
  // record.
  const ScriptVariablesModel& model_;
};

struct ColumnSpec {
  const char* caption;
  int width;
};
// Create() reads this by cell number, so the entries must keep the order of the model's cells.
// With an entry too few the last caption would be null.
constexpr ColumnSpec kColumns[formula_editor::kVarCellCount] = {
    {"Name", 40}, {"Default", 50}, {"Min.", 50},        {"Max.", 50},
    {"Type", 50}, {"Options", 80}, {"Description", 50},
};

const wxColour kShutCell(211, 211, 211);

}  // namespace

CFormulaScriptVariablesWnd::CFormulaScriptVariablesWnd(const FormulaParams& params)
    : model_(params) {}

CFormulaScriptVariablesWnd::~CFormulaScriptVariablesWnd() = default;

bool CFormulaScriptVariablesWnd::Create(wxWindow* parent, wxWindowID id) {
  if (!wxPanel::Create(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL)) return false;
  // Text without icons, which is why the tools can be added with null bitmaps.
  toolbar_ = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                           wxTB_FLAT | wxTB_HORIZONTAL | wxTB_TEXT | wxTB_NOICONS);
  toolbar_->AddTool(kCmdAdd, "Add", wxNullBitmap, "Add Input Variable");
  toolbar_->AddTool(kCmdDelete, "Delete", wxNullBitmap, "Delete Input Variable");
  toolbar_->AddTool(kCmdMoveUp, "Move Up", wxNullBitmap, "Move Up Variable");
  toolbar_->AddTool(kCmdMoveDown, "Move Down", wxNullBitmap, "Move Down Variable");
  toolbar_->Realize();
  toolbar_->Bind(wxEVT_TOOL, [this](wxCommandEvent& event) { OnCommand(event.GetId()); });

  grid_ = new kit::ReportControl(this, kGridId);
  for (int item = 0; item < formula_editor::kVarCellCount; ++item) {
    kit::ReportColumnInfo column;
    column.item = item;
    column.caption = kColumns[item].caption;
    column.width = kColumns[item].width;
    column.sortable = false;
    // Open for the whole column; can_edit below then decides cell by cell.
    column.editable = true;
    if (item == formula_editor::kVarType) column.choices = formula_editor::variable_type_choices();
    if (item == formula_editor::kVarOptions)
      column.choices = formula_editor::variable_option_choices();
    grid_->AddColumn(column);
  }
  grid_->SetFitIntoView(true);
  // Fixed columns: widths may change, nothing else of the header.
  grid_->SetHeaderPermissions({false, false, true, false});
  grid_->SetGridLines(true, false);
  grid_->SetHideSelectionWhenUnfocused(false);
  grid_->can_edit = [this](const kit::ReportRecord& record, int item) {
    return model_.IsEditable(static_cast<std::size_t>(record.GetIndex()), item);
  };
  // The lists set on the columns are the same for every row; this one lets the model offer choices
  // that depend on the row.
  grid_->cell_choices = [this](const kit::ReportRecord& record, int item) {
    return model_.CellChoices(static_cast<std::size_t>(record.GetIndex()), item);
  };
  grid_->metrics_hook = [this](const kit::ReportRecord& record, const kit::ReportRecord* group,
                               int item, kit::ReportCellMetrics& metrics) {
    // `group` is tested first, so the model is asked only about records that stand for a variable.
    if (!group && !model_.IsEditable(static_cast<std::size_t>(record.GetIndex()), item))
      metrics.background = kShutCell;
  };
  grid_->on_value_changed = [this](kit::ReportRecord& record, int item, const std::string& text) {
    OnValueChanged(record.GetIndex(), item, text);
  };

  note_ = new wxStaticText(this, wxID_ANY, wxString());
  note_->SetForegroundColour(*wxRED);

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(toolbar_, 0, wxEXPAND);
  sizer->Add(grid_, 1, wxEXPAND);
  sizer->Add(note_, 0, wxEXPAND | wxALL, FromDIP(3));
  SetSizer(sizer);
  // Shows the variables given to the constructor; the listeners aren't told, as nothing has
  // changed.
  Rebuild(-1);
  return true;
}

std::string CFormulaScriptVariablesWnd::Note() const { return note_->GetLabel().utf8_string(); }

// The records are all alike, so their number is all that counts here. A focus of -1, or one past
// the end, sets none.
void CFormulaScriptVariablesWnd::Rebuild(int focus) {
  grid_->RemoveAllRecords();
  std::vector<std::unique_ptr<kit::ReportRecord>> records;
  for (std::size_t i = 0; i < model_.RowCount(); ++i)
    records.push_back(std::make_unique<VariableRecord>(model_));
  grid_->InsertRecords(0, records);
  grid_->Populate();
  if (focus >= 0 && focus < grid_->GetRecordCount()) grid_->SetFocusedRow(focus);
}

void CFormulaScriptVariablesWnd::NotifyVariablesChanged() {
  const FormulaParams params = model_.Variables();
  for_each([&](ScriptVariablesWndListener* listener) { listener->OnVariablesChanged(params); });
}

void CFormulaScriptVariablesWnd::OnCommand(int id) {
  // Cleared before the command is looked at, so an old refusal goes away even if the command then
  // does nothing.
  note_->SetLabel(wxString());
  const int focused = grid_->GetFocusedRow();
  switch (id) {
    case kCmdAdd:
      // Add() runs before Rebuild() and returns the new row's index, which then gets the focus.
      Rebuild(static_cast<int>(model_.Add()));
      break;
    case kCmdDelete:
      // With no focused row, or when the model refuses, it leaves before the listeners are told.
      if (focused < 0 || !model_.Delete(static_cast<std::size_t>(focused))) return;
      // The focus stays at the same index or falls back to the new last row: deleting row 2 of
      // three gives min(2, 1) = 1. Deleting the only row gives -1, no focus.
      Rebuild(std::min(focused, static_cast<int>(model_.RowCount()) - 1));
      break;
    case kCmdMoveUp:
    case kCmdMoveDown:
      // The focus may be -1 here; it goes to Move() as it is, and the row Move() returns gets the
      // focus.
      Rebuild(model_.Move(focused, id == kCmdMoveUp));
      break;
    default:
      return;
  }
  NotifyVariablesChanged();
}

void CFormulaScriptVariablesWnd::OnValueChanged(int row, int cell, const std::string& text) {
  if (row < 0) return;
  const ScriptVariablesModel::EditResult result =
      model_.Edit(static_cast<std::size_t>(row), cell, text);
  note_->SetLabel(wxString::FromUTF8(result.message));
  // The note's size follows its text, so the panel is laid out again after each message.
  Layout();
  // The row shows its value again, or the cells the entry changed.
  grid_->RedrawChangedItems();
  if (result.changed) NotifyVariablesChanged();
}
