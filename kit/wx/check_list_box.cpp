/*
 * Draws a scrolling list whose rows each pair UTF-8 text with a checked flag, painting the check
 * box itself inside a wxVListBox-style control. The rows live in rows_, while the base class holds
 * its own item count and the selection, so code that adds or removes rows must bring both back
 * into step. Mouse and keyboard input goes through ToggleByUser, which flips the flag and sends
 * wxEVT_CHECKLISTBOX; Check changes it silently. Rows for which IsFixedRow is true show no box and
 * ignore user toggles.
 */
#include "kit/wx/check_list_box.h"

#include <wx/dc.h>
#include <wx/renderer.h>
#include <wx/settings.h>

namespace kit {

CheckListBox::CheckListBox(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                           long style)
    : FitsItsScrollBars(parent, id, pos, size, style) {
  Bind(wxEVT_LEFT_DOWN, &CheckListBox::OnLeftDown, this);
  Bind(wxEVT_LEFT_DCLICK, &CheckListBox::OnLeftDouble, this);
  Bind(wxEVT_KEY_DOWN, &CheckListBox::OnKey, this);
}

// Must follow a change in the number of rows, since the base class scrolls and paints by its own
// count.
void CheckListBox::Update() {
  SetItemCount(rows_.size());
  RefreshAll();
}

int CheckListBox::Append(const std::string& text, bool checked) {
  rows_.push_back({text, checked});
  Update();
  return GetCount() - 1;
}

void CheckListBox::Insert(int row, const std::string& text, bool checked) {
  // An out-of-range row, including a negative one, means append.
  if (row < 0 || row > GetCount()) row = GetCount();
  rows_.insert(rows_.begin() + row, Row{text, checked});
  const int selection = GetSelection();
  Update();
  // Keeps the same text selected after the shift. This needs the new count: with 3 rows and row 2
  // selected, inserting at 0 selects row 3, which is valid only once the count is 4.
  if (selection >= row) SetSelection(selection + 1);
}

void CheckListBox::Delete(int row) {
  if (row < 0 || row >= GetCount()) return;
  const int selection = GetSelection();
  rows_.erase(rows_.begin() + row);
  // The selection moves before the count shrinks, so it never points past the end. Deleting the
  // selected row leaves nothing selected; deleting row 0 with row 2 selected gives row 1.
  if (selection == row) {
    SetSelection(wxNOT_FOUND);
  } else if (selection > row) {
    SetSelection(selection - 1);
  }
  Update();
}

void CheckListBox::Clear() {
  rows_.clear();
  wxVListBox::Clear();
}

void CheckListBox::SetString(int row, const std::string& text) {
  if (row < 0 || row >= GetCount() || rows_[row].text == text) return;
  rows_[row].text = text;
  RefreshRow(row);
}

std::string CheckListBox::GetString(int row) const {
  return row >= 0 && row < GetCount() ? rows_[row].text : std::string();
}

void CheckListBox::Check(int row, bool checked) {
  if (row < 0 || row >= GetCount() || rows_[row].checked == checked) return;
  rows_[row].checked = checked;
  RefreshRow(row);
}

bool CheckListBox::IsChecked(int row) const {
  return row >= 0 && row < GetCount() && rows_[row].checked;
}

int CheckListBox::GetRowHeight() const {
  const int box = wxRendererNative::Get().GetCheckBoxSize(const_cast<CheckListBox*>(this)).y;
  // The taller of text and box wins: at 100% scaling, 15-pixel text and a 16-pixel box give
  // max(19, 18) = 19.
  return std::max(GetCharHeight() + FromDIP(4), box + FromDIP(2));
}

int CheckListBox::GetCheckBoxWidth() const {
  return wxRendererNative::Get().GetCheckBoxSize(const_cast<CheckListBox*>(this)).x;
}

wxRect CheckListBox::GetRowRect(int row) const {
  // A row scrolled out of view yields an empty rectangle, which InCheckZone treats as a miss.
  if (row < 0 || row >= GetCount() || !IsVisible(row)) return {};
  return GetItemRect(row);
}

bool CheckListBox::InCheckZone(int row, const wxPoint& point) const {
  const wxRect rect = GetRowRect(row);
  // The zone runs from the row's left edge to where the text area starts: a 16-pixel box at 100%
  // scaling accepts offsets 0 to 17.
  return !rect.IsEmpty() && !IsFixedRow(row) && rect.Contains(point) &&
         point.x - rect.x < GetCheckBoxWidth() + FromDIP(2);
}

void CheckListBox::ToggleByUser(int row) {
  if (row < 0 || row >= GetCount() || IsFixedRow(row)) return;
  if (GetSelection() != row) SetSelection(row);
  rows_[row].checked = !rows_[row].checked;
  RefreshRow(row);
  // Sent after the flag has changed, so a handler can call IsChecked with the event's row and get
  // the new state.
  wxCommandEvent event(wxEVT_CHECKLISTBOX, GetId());
  event.SetEventObject(this);
  event.SetInt(row);
  ProcessWindowEvent(event);
}

void CheckListBox::OnLeftDown(wxMouseEvent& event) {
  const int row = RowAt(event.GetPosition());
  if (row != wxNOT_FOUND && InCheckZone(row, event.GetPosition())) {
    // Without Skip the default press handling doesn't run, so focus is taken here.
    SetFocus();
    ToggleByUser(row);
    return;
  }
  event.Skip();
}

void CheckListBox::OnLeftDouble(wxMouseEvent& event) { OnDoubleClickAt(event.GetPosition()); }

// The second press of a quick pair arrives as a double click, not a left-down; toggling here makes
// two fast clicks count as two toggles.
void CheckListBox::OnDoubleClickAt(const wxPoint& point) {
  const int row = RowAt(point);
  if (row != wxNOT_FOUND && InCheckZone(row, point)) ToggleByUser(row);
}

void CheckListBox::OnKey(wxKeyEvent& event) {
  if (event.GetKeyCode() == WXK_SPACE && GetSelection() != wxNOT_FOUND) {
    ToggleByUser(GetSelection());
    return;
  }
  event.Skip();
}

void CheckListBox::OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const {
  // The check box's strip; the rest is the row's own.
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(GetBackgroundColour());
  // Fills the row without regard to selection; DrawRow paints the highlight later, so the strip
  // under the check box stays unhighlighted.
  dc.DrawRectangle(rect);
  (void)n;
}

void CheckListBox::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const {
  const int row = static_cast<int>(n);
  if (row >= GetCount()) return;
  if (IsFixedRow(row)) {
    DrawRow(dc, rect, row);
    return;
  }
  const wxSize box = wxRendererNative::Get().GetCheckBoxSize(const_cast<CheckListBox*>(this));
  // Centres the box vertically: a 16-pixel box in a 24-pixel row starts 4 pixels down.
  const wxRect boxRect(rect.x + FromDIP(1), rect.y + (rect.height - box.y) / 2, box.x, box.y);
  int flags = rows_[row].checked ? static_cast<int>(wxCONTROL_CHECKED) : 0;
  if (!IsEnabled()) flags |= wxCONTROL_DISABLED;
  wxRendererNative::Get().DrawCheckBox(const_cast<CheckListBox*>(this), dc, boxRect, flags);
  wxRect rest = rect;
  // Must match the width used in InCheckZone, or clicks and drawing would disagree.
  const int past = box.x + FromDIP(2);
  rest.x += past;
  rest.width -= past;
  DrawRow(dc, rest, row);
}

void CheckListBox::DrawRow(wxDC& dc, const wxRect& rect, int row) const {
  const bool selected = IsSelected(row);
  dc.SetTextForeground(selected ? wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT)
                                : GetForegroundColour());
  if (selected) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
    dc.DrawRectangle(rect);
  }
  dc.DrawText(wxString::FromUTF8(rows_[row].text), rect.x + FromDIP(2), rect.y + FromDIP(1));
}

wxCoord CheckListBox::OnMeasureItem(size_t) const { return GetRowHeight(); }

}  // namespace kit
