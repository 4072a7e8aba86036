// A toolbar whose buttons the user reorders by dragging them: a press and a
// release on the same button run its command once (also after a long move
// away and back); a release on another button moves the pressed one in front
// of it; beyond 16 pixels from the press a drop marker shows where it would
// go. The "Favourites" button (12320) neither moves nor takes a drop. The
// chart frame's "Drawing" bar and the scanner's bars are drawing toolbars.
#pragma once

#include <wx/aui/auibar.h>

class DrawingToolbar : public wxAuiToolBar {
 public:
  static constexpr int kFavourites = 12320;
  static constexpr int kDragDip = 16;
  static constexpr int kMarkerDip = 6;

  DrawingToolbar(wxWindow* parent, wxWindowID id, long style);

  // The marker now shown (client coordinates); empty when none.
  wxRect GetDropMarker() const;
  // The commands of the buttons in their order.
  std::vector<int> GetCommands() const;
  // Moves the button of `command` in front of the one of `before`; false
  // when either is missing or is "Favourites".
  bool MoveButton(int command, int before);

 private:
  void OnLeftDown(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  int CommandAt(const wxPoint& point) const;
  void ShowMarker(const wxPoint& point);
  void HideMarker();
  void Run(int command);

  int pressed_ = 0;  // the command pressed, 0: none
  wxPoint pressPoint_;
  wxWindow* marker_ = nullptr;
};
