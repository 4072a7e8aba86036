/*
 * Offers a list of interval texts and an edit field in which just the two leading count positions
 * can be typed over. SetDataCycle puts the unit and its mask in place; until it has done so,
 * OnChar lets the keys through to the native field. After that OnChar passes navigation keys on
 * and gives the rest to TypeChar. A pick and Enter both end in SendText, which normalizes the
 * text, calls the owner and closes the list.
 */
#include "qv_orbisk/chart/ui/data_cycle_combo_box.h"

#include <algorithm>

#include "qv_orbisk/chart/frame/data_cycle_text.h"

namespace {
// Digits in the first two positions only: "90" of the mask.
constexpr long kCountPositions = 2;
}  // namespace

CDataCycleComboBox::CDataCycleComboBox(wxWindow* parent, wxWindowID id,
                                       const std::vector<std::string>& intervals, Send send)
    : send_(std::move(send)) {
  wxArrayString choices;
  for (const std::string& text : intervals) choices.Add(wxString::FromUTF8(text));
  Create(parent, id, wxString(), wxDefaultPosition, parent->FromDIP(wxSize(96, -1)), choices,
         wxCB_DROPDOWN | wxTE_PROCESS_ENTER);
  // Wide enough for the longest name and a three-digit count ("120 Minute")
  // beside the drop-down button.
  int widest = GetTextExtent("120 Minute").x;
  for (const wxString& text : choices) widest = std::max(widest, GetTextExtent(text).x);
  const wxSize fit = GetSizeFromTextSize(widest);
  // The box only ever grows here; a width that already fits is kept.
  if (fit.x > GetSize().x) {
    SetMinSize(wxSize(fit.x, -1));
    SetSize(wxSize(fit.x, GetSize().y));
  }
  Bind(wxEVT_COMBOBOX, [this](wxCommandEvent& event) {
    if (event.GetSelection() >= 0) SendText(GetString(static_cast<unsigned>(event.GetSelection())));
  });
  Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { PressEnter(); });
  Bind(wxEVT_CHAR, &CDataCycleComboBox::OnChar, this);
  Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
    Dismiss();
    event.Skip();
  });
}

// A cycle without a text leaves the field as it is. The mask is rebuilt only when the unit
// changes: going from "05 Minute" to "15 Minute" replaces the text alone, and maskChanges_ stays.
void CDataCycleComboBox::SetDataCycle(const DataCycle& cycle) {
  const CycleDisplayText shown = cycle_display_text(cycle);
  if (shown.text.empty()) return;
  if (shown.unit != unit_) {
    unit_ = shown.unit;
    mask_ = "90 " + unit_;
    literal_ = "__ " + unit_;
    ++maskChanges_;
  }
  ChangeValue(wxString::FromUTF8(shown.text));
}

void CDataCycleComboBox::PickEntry(int index) {
  if (index < 0 || index >= static_cast<int>(GetCount())) return;
  SetSelection(index);
  SendText(GetString(static_cast<unsigned>(index)));
}

void CDataCycleComboBox::PressEnter() { SendText(GetValue()); }

void CDataCycleComboBox::SendText(const wxString& text) {
  const std::string cycle = normalize_cycle_text(text.utf8_string());
  if (send_) send_(kSource, cycle);
  Dismiss();
}

// Overwrites in place, so the text keeps its length and the unit its position: "05 Minute" with
// the caret at 0 and a typed 1 becomes "15 Minute", caret at 1.
void CDataCycleComboBox::TypeChar(int key) {
  if (unit_.empty()) return;  // no mask yet: the field takes what it is given
  wxString text = GetValue();
  if (text.length() < static_cast<std::size_t>(kCountPositions)) return;
  long at = GetInsertionPoint();
  if (key == WXK_BACK || key == WXK_DELETE) {
    // The position emptied keeps its place in the mask.
    if (key == WXK_BACK) --at;
    // Backspace clears the position before the caret, Delete the one after it. On "15 Minute"
    // Backspace at 2 gives "1_ Minute" with the caret at 1; at 0 it does nothing.
    if (at < 0 || at >= kCountPositions) return;
    text[static_cast<std::size_t>(at)] = '_';
    ChangeValue(text);
    SetInsertionPoint(key == WXK_BACK ? at : at + 1);
    return;
  }
  if (key < '0' || key > '9' || at >= kCountPositions) return;
  text[static_cast<std::size_t>(at)] = static_cast<wchar_t>(key);
  ChangeValue(text);
  SetInsertionPoint(at + 1);
}

void CDataCycleComboBox::OnChar(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER || key == WXK_TAB || key == WXK_LEFT ||
      key == WXK_RIGHT || key == WXK_HOME || key == WXK_END || key == WXK_UP || key == WXK_DOWN ||
      event.HasModifiers() || unit_.empty()) {
    event.Skip();
    return;
  }
  TypeChar(key);
}
