#include "qv_orbisk/chart/ui/check_box_report_list.h"

#include <wx/settings.h>

#include "kit/wx/canvas.h"
#include "kit/wx/report_control.h"

namespace {

// The room between a box and its name, in 96-dpi pixels.
constexpr int kCaptionGap = 4;

wxRect caption_rect(const wxRect& cell, double scale) {
  const wxRect box = kit::ReportCheckBoxRect(cell, kit::ReportAlignment::Left, scale);
  const int left = box.GetRight() + 1 + static_cast<int>(kCaptionGap * scale + 0.5);
  return {left, cell.y, std::max(0, cell.GetRight() + 1 - left), cell.height};
}

class Row : public kit::ReportRecord {
 public:
  Row(const CheckBoxListModel& model, int row, double scale)
      : model_(model), row_(row), scale_(scale) {}
  std::string GetCaption(int item) const override { return model_.GetName(row_, item); }
  // The box, the gap, the whole name and a gap before the next column's
  // box: what best fit makes room for.
  int MeasureItem(int item, kit::Canvas& canvas) const override {
    const std::string name = GetCaption(item);
    if (name.empty()) return 0;
    return caption_rect(wxRect(0, 0, 1 << 16, 1), scale_).x + canvas.TextExtent(name).GetWidth() +
           static_cast<int>(2 * kCaptionGap * scale_ + 0.5);
  }
  void DrawItem(const kit::ReportItemDraw& draw) const override {
    const std::string name = GetCaption(draw.item);
    // The blank cell after an odd last name shows neither box nor name.
    if (name.empty()) return;
    kit::DrawReportCheckBox(draw.canvas, draw.rect, kit::ReportAlignment::Left,
                            model_.IsChecked(row_, draw.item), draw.scale);
    kit::DrawReportCaption(draw, name, caption_rect(draw.rect, draw.scale), draw.metrics.text);
  }
  void AppendPaintKey(int item, std::string& key) const override {
    key += model_.IsChecked(row_, item) ? '1' : '0';
    key += GetCaption(item);
  }

 private:
  const CheckBoxListModel& model_;
  int row_;
  double scale_;
};

}  // namespace

struct CCheckBoxReportList::Press {
  wxPoint point;
};

CCheckBoxReportList::CCheckBoxReportList(wxWindow* parent, CheckBoxListModel& model)
    : model_(model), press_(std::make_unique<Press>()) {
  control_ = new kit::ReportControl(parent, kControlId, wxDefaultPosition, wxDefaultSize,
                                    wxBORDER_THEME | wxTAB_TRAVERSAL);
  for (int item = 0; item < CheckBoxListModel::kColumns; ++item) {
    kit::ReportColumnInfo column;
    column.item = item;
    column.caption = item == 0 ? "Index1" : "Index2";
    column.width = 150;
    column.sortable = false;
    control_->AddColumn(column);
  }
  control_->SetFitIntoView(true);
  control_->SetGridLines(false);
  control_->SetHeaderPermissions({false, false, false, false});
  control_->GetHeader()->Hide();
  const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
  kit::ReportColours colours;
  colours.background = colours.alternate = face;
  colours.text = text;
  // No row highlight: the dotted frame shows the focused cell.
  colours.selection = face;
  colours.selection_text = text;
  control_->SetColours(colours);
  control_->Layout();

  control_->overlay_painter = [this](kit::Canvas& canvas) {
    const auto [row, column] = model_.GetFocusedCell();
    if (row < 0) return;
    const wxRect cell = control_->GetCellRect(row, column);
    if (!cell.IsEmpty()) canvas.FocusRect(wxRect(cell).Deflate(1));
  };
  control_->on_left_down = [this](unsigned, wxPoint point) { press_->point = point; };
  control_->on_click = [this](int row, int item) {
    if (row < 0 || item < 0) return;
    model_.OnCellClick(row, item, IsOnCaption(row, item, press_->point));
  };
  control_->on_double_click = [this](int row, int item) {
    if (row >= 0 && item >= 0) model_.OnCellDoubleClick(row, item);
  };
  // The focus frame is drawn over the cells: the whole (small) body anew.
  model_.on_row_changed = [this](int) { control_->RedrawControl(); };
}

CCheckBoxReportList::~CCheckBoxReportList() {
  model_.on_row_changed = nullptr;
  // The grid is the parent's to destroy; it must not call back into a
  // list that is gone.
  if (control_) {
    control_->on_click = nullptr;
    control_->on_double_click = nullptr;
    control_->on_left_down = nullptr;
    control_->overlay_painter = nullptr;
  }
}

void CCheckBoxReportList::Reload() {
  control_->RemoveAllRecords();
  const double scale = control_->GetDPIScaleFactor();
  for (int row = 0; row < model_.GetRowCount(); ++row)
    control_->InsertRecord(row, std::make_unique<Row>(model_, row, scale));
  control_->Populate();
  // Every name shows whole: each column as wide as its longest name, and the
  // list at least as wide as both with the scroll bar and the frame.
  int needed = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, control_) +
               2 * control_->GetWindowBorderSize().GetWidth();
  for (int item = 0; item < CheckBoxListModel::kColumns; ++item) {
    control_->BestFit(item);
    if (const kit::ReportColumnInfo* column = control_->FindColumn(item))
      needed += control_->FromDIP(column->width);
  }
  const wxSize least = control_->GetMinSize();
  if (least.GetWidth() < needed) control_->SetMinSize(wxSize(needed, least.GetHeight()));
}

void CCheckBoxReportList::ShowFocused() {
  if (model_.GetFocusedCell().first >= 0) control_->EnsureVisible(model_.GetFocusedCell().first);
}

bool CCheckBoxReportList::IsOnCaption(int row, int column, wxPoint bodyPoint) const {
  const wxRect cell = control_->GetCellRect(row, column);
  if (cell.IsEmpty()) return false;
  const wxRect text = caption_rect(cell, control_->GetDPIScaleFactor());
  const int width = control_->GetTextExtent(wxString::FromUTF8(model_.GetName(row, column))).x;
  // The caption's small indent counts as the name.
  return bodyPoint.x >= text.x && bodyPoint.x < text.x + width + 4 && bodyPoint.y >= cell.y &&
         bodyPoint.y < cell.GetBottom() + 1;
}
