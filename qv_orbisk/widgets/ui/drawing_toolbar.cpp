/*
 * Turns raw mouse events into clicks and button moves, in place of the base toolbar's own click
 * handling. A press stores the command and its point and captures the mouse, motion places the
 * marker, and the release compares the button under the pointer with the stored one to run it or
 * move it. The value 0 stands for no button throughout, and events that belong to no pressed
 * button are skipped on to the base class.
 */
#include "qv_orbisk/widgets/ui/drawing_toolbar.h"

#include <cstdlib>
#include <limits>

#include <wx/settings.h>

#include "kit/wx/part_tooltip.h"

DrawingToolbar::DrawingToolbar(wxWindow* parent, wxWindowID id, long style)
    : wxAuiToolBar(parent, id, wxDefaultPosition, wxDefaultSize, style) {
  // Ahead of the bar's own handlers, which would run a click a second time.
  Bind(wxEVT_LEFT_DOWN, &DrawingToolbar::OnLeftDown, this);
  Bind(wxEVT_MOTION, &DrawingToolbar::OnMotion, this);
  Bind(wxEVT_LEFT_UP, &DrawingToolbar::OnLeftUp, this);
  // No release will follow a lost capture, so the press is forgotten here; otherwise later motion
  // would still count as a drag.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
    pressed_ = 0;
    HideMarker();
  });
  kit::SetToolTipPartsOfToolBar(*this);
}

// Gives 0 for separators, embedded controls and points on no item.
int DrawingToolbar::CommandAt(const wxPoint& point) const {
  wxAuiToolBarItem* item = FindToolByPosition(point.x, point.y);
  return item && item->GetKind() != wxITEM_SEPARATOR && !item->GetWindow() ? item->GetId() : 0;
}

// Separators are left out, so a position in the result is not an index into m_items.
std::vector<int> DrawingToolbar::GetCommands() const {
  std::vector<int> commands;
  for (std::size_t i = 0; i < m_items.GetCount(); ++i)
    if (m_items[i].GetKind() != wxITEM_SEPARATOR) commands.push_back(m_items[i].GetId());
  return commands;
}

bool DrawingToolbar::MoveButton(int command, int before) {
  if (command == before || command == kFavourites || before == kFavourites) return false;
  const int from = GetToolIndex(command);
  if (from == wxNOT_FOUND || GetToolIndex(before) == wxNOT_FOUND) return false;
  // A copy, because the next line removes the original from the array.
  const wxAuiToolBarItem moved = m_items[static_cast<std::size_t>(from)];
  m_items.RemoveAt(static_cast<std::size_t>(from));
  // The index of `before` is looked up again after the removal, which shifts later items down.
  // With F, 1, 2, 3, moving 1 before 3 removes index 1, finds 3 at index 2 and gives F, 2, 1, 3.
  m_items.Insert(moved, static_cast<std::size_t>(GetToolIndex(before)));
  Realize();
  Refresh();
  return true;
}

wxRect DrawingToolbar::GetDropMarker() const {
  return marker_ && marker_->IsShown() ? marker_->GetRect() : wxRect();
}

void DrawingToolbar::OnLeftDown(wxMouseEvent& event) {
  pressed_ = CommandAt(event.GetPosition());
  pressPoint_ = event.GetPosition();
  if (!pressed_) {
    event.Skip();  // the gripper and the overflow button are the bar's
    return;
  }
  // With the capture, the bar still gets the motion and the release when the pointer has left it.
  if (!HasCapture()) CaptureMouse();
}

void DrawingToolbar::OnMotion(wxMouseEvent& event) {
  // A pressed "Favourites" still runs on release, but its motion shows no marker.
  if (!pressed_ || pressed_ == kFavourites) {
    event.Skip();
    return;
  }
  const wxPoint delta = event.GetPosition() - pressPoint_;
  const int far = FromDIP(kDragDip);
  // Either axis is enough, and the distance must exceed the limit: at normal scale 16 pixels show
  // nothing, 17 do.
  if (std::abs(delta.x) > far || std::abs(delta.y) > far)
    ShowMarker(event.GetPosition());
}

void DrawingToolbar::ShowMarker(const wxPoint& point) {
  // Before the button whose centre is nearest along the bar.
  const bool vertical = HasFlag(wxAUI_TB_VERTICAL);
  int nearest = 0;
  int best = std::numeric_limits<int>::max();
  for (int command : GetCommands()) {
    const wxRect r = GetToolRect(command);
    if (r.IsEmpty()) continue;
    // Only the distance along the bar counts, so a pointer far below a horizontal bar still finds
    // a button.
    const int distance = vertical ? std::abs(r.y + r.height / 2 - point.y)
                                  : std::abs(r.x + r.width / 2 - point.x);
    if (distance < best) {
      best = distance;
      nearest = command;
    }
  }
  const int thick = FromDIP(kMarkerDip);
  wxRect marker;
  if (nearest == 0) {
    const wxRect client = GetClientRect();
    marker = wxRect(client.x + 2, client.y + 2, thick, std::max(1, client.height - 4));
  } else if (nearest != pressed_) {
    const wxRect r = GetToolRect(nearest);
    marker = vertical ? wxRect(r.x, r.y, r.width, thick) : wxRect(r.x, r.y, thick, r.height);
  }
  if (marker.IsEmpty()) return HideMarker();
  if (!marker_) {
    // Made on first need as a child of the bar, which destroys it; later calls only move, show or
    // hide it.
    marker_ = new wxWindow(this, wxID_ANY, marker.GetPosition(), marker.GetSize(), wxBORDER_NONE);
    marker_->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
    // The marker lets the mouse through to the bar.
    marker_->Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
      // From the marker's coordinates to the bar's, in which pressPoint_ is kept: (3, 10) in a
      // marker at (40, 0) becomes (43, 10).
      e.SetPosition(e.GetPosition() + marker_->GetPosition());
      OnMotion(e);
    });
  }
  marker_->SetSize(marker);
  marker_->Show();
}

void DrawingToolbar::HideMarker() {
  if (marker_) marker_->Hide();
}

void DrawingToolbar::OnLeftUp(wxMouseEvent& event) {
  // The state is cleared before the command runs, so its handler finds no press pending.
  const int pressed = pressed_;
  pressed_ = 0;
  pressPoint_ = wxPoint();
  HideMarker();
  if (HasCapture()) ReleaseMouse();
  if (!pressed) {
    event.Skip();
    return;
  }
  const int target = CommandAt(event.GetPosition());
  if (!target) return;
  if (target == pressed) {
    if (GetToolEnabled(pressed)) Run(pressed);
    return;
  }
  // MoveButton itself refuses when either button is "Favourites".
  MoveButton(pressed, target);
}

void DrawingToolbar::Run(int command) {
  wxCommandEvent run(wxEVT_TOOL, command);
  run.SetEventObject(this);
  ProcessWindowEvent(run);
}
