/*
 * Runs the search box as a temporary editor that listens to the whole program's mouse presses
 * while open. Create registers it as the current box and as an event filter; a choice, Escape, a
 * lost focus or a press outside all end in CloseSoon, which undoes both and posts the destruction.
 */
#include "qv_orbisk/listviews/in_place_counter_search_combo.h"

#include <wx/app.h>

#include "kit/wx/report_control.h"

namespace qv2 {
namespace {

CInPlaceCounterSearchComob*& current() {
  static CInPlaceCounterSearchComob* combo = nullptr;
  return combo;
}

}  // namespace

CInPlaceCounterSearchComob::CInPlaceCounterSearchComob() = default;

CInPlaceCounterSearchComob::~CInPlaceCounterSearchComob() {
  // Still set only if the box is destroyed without CloseSoon; wxWidgets would go on calling a
  // filter left in its list.
  if (filtering_) wxEvtHandler::RemoveFilter(this);
  if (current() == this) current() = nullptr;
}

bool CInPlaceCounterSearchComob::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                        const wxSize& size, long style) {
  if (!CCounterSearchCombo::Create(parent, id, pos, size, style)) return false;
  current() = this;
  wxEvtHandler::AddFilter(this);
  filtering_ = true;
  hooks().escape = [this] { CloseSoon(); };
  return true;
}

CInPlaceCounterSearchComob* CInPlaceCounterSearchComob::Current() { return current(); }

void CInPlaceCounterSearchComob::CloseSoon() {
  if (closing_) return;
  // Set before Close(), so that a focus loss during closing finds the work already begun and
  // returns.
  closing_ = true;
  Close();
  if (filtering_) {
    wxEvtHandler::RemoveFilter(this);
    filtering_ = false;
  }
  if (current() == this) current() = nullptr;
  // Posted because the caller may be one of the box's own handlers, which still needs the object
  // when this returns.
  CallAfter([this] { Destroy(); });
}

void CInPlaceCounterSearchComob::OnChoose() {
  CCounterSearchCombo::OnChoose();
  CloseSoon();
}

void CInPlaceCounterSearchComob::OnFocusLost() {
  CCounterSearchCombo::OnFocusLost();
  CloseSoon();
}

int CInPlaceCounterSearchComob::FilterEvent(wxEvent& event) {
  const wxEventType type = event.GetEventType();
  if (closing_ || (type != wxEVT_LEFT_DOWN && type != wxEVT_RIGHT_DOWN)) return Event_Skip;
  auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
  // The drop-down is compared separately, as its chain of parents need not lead through the box. A
  // press whose event object is no window matches neither and closes the box.
  const wxWindow* drop_down = GetGrid() ? GetGrid()->GetParent() : nullptr;
  for (const wxWindow* w = window; w; w = w->GetParent()) {
    if (w == this || w == drop_down) return Event_Skip;
  }
  // The press goes on to its window (not consumed): the user's click lands
  // where it was aimed, and the box closes.
  CloseSoon();
  return Event_Skip;
}

}  // namespace qv2
