// The favourite drawing tools dialog: every tool of the drawing-tool table
// as an icon on a task panel, in command order, with the tool's favourite
// picture while it is on the chart frame's "Drawing" bar and its normal one
// otherwise. A click on an icon takes that tool off the bar, or appends it
// at the bar's end; the bar changes at once. Modeless, one in the process:
// the bar's "Favourites" button opens it or brings the open one forward.
#pragma once

#include <map>

#include <wx/dialog.h>
#include <wx/weakref.h>

#include "qv_orbisk/common/ui/road_probe.h"

class CChartProFrame;
namespace kit {
class TaskPanel;
}

class FavouritesDialog : public wxDialog {
 public:
  static constexpr int kResource = 4046;
  static constexpr int kTextControl = 1001;
  static constexpr int kPanelHost = 1002;
  static constexpr int kToolsGroup = 1;
  static constexpr int kIconsPerRow = 9;

  // Opens the dialog for the frame, or brings the one open to the front;
  // null when its layout is missing from the resources.
  static FavouritesDialog* Open(CChartProFrame& frame);
  // The open dialog; null when none.
  static FavouritesDialog* Current();

  kit::TaskPanel& Panel() const { return *panel_; }
  // The picture id the tool's icon shows; 0 for a command it does not hold.
  int IconOf(int command) const;
  // As a click on the tool's icon.
  void ClickTool(int command);

 private:
  explicit FavouritesDialog(CChartProFrame& owner);
  bool Build();
  void ShowIcon(int command, bool favourite);
  void AddProbe();

  wxWeakRef<CChartProFrame> owner_;
  kit::TaskPanel* panel_ = nullptr;
  std::map<int, int> icons_;  // the picture each tool's icon shows
  qv2::RoadProbeRegistration probe_;
};
