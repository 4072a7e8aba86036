// What a report grid does on a right click: over a column header, the
// header menu (sort, hide, alignment, column selection, best fit, saved
// views) built anew for the clicked column and its chosen command run on the
// grid; over the body of a grid whose columns are all hidden, the default
// layout comes back.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <wx/gdicmn.h>

#include "qv_orbisk/widgets/report_header_menu.h"

class wxMenu;

namespace widget {

class ColumnChooser;
class ReportCtrl;

class ReportHeaderHandler {
 public:
  explicit ReportHeaderHandler(ReportCtrl& grid);
  ~ReportHeaderHandler();
  ReportHeaderHandler(const ReportHeaderHandler&) = delete;
  ReportHeaderHandler& operator=(const ReportHeaderHandler&) = delete;

  // The kit's header right click on the column of `item` (-1 for none):
  // builds the menu, tracks it and runs the chosen command. Without a
  // column there is no menu.
  void OnHeaderContextMenu(int item);
  // The menu for a right click on the column of `item`; empty for none.
  std::vector<MenuEntry> BuildMenu(int item);
  // Runs a command of the menu for the clicked column; anything else
  // (a cancelled menu) does nothing.
  void RunCommand(int item, int command);

  // A context menu of the grid's body at a screen point (wxDefaultPosition
  // when it came from the keyboard): with no column visible, the default
  // layout is applied.
  void OnContextMenu(const wxPoint& screen_point);

  // The column chooser, made on first use.
  void ShowColumnChooser();
  ColumnChooser* GetColumnChooser() const { return chooser_.get(); }

  // Shows the menu and gives the chosen command, 0 when none was chosen.
  // By default a popup menu at the pointer; tests put in their own choice.
  using MenuTracker = std::function<int(wxMenu& menu)>;
  void SetMenuTracker(MenuTracker tracker) { tracker_ = std::move(tracker); }

 private:
  int TrackMenu(wxMenu& menu);
  void BestFitAll();

  ReportCtrl& grid_;
  std::unique_ptr<ColumnChooser> chooser_;
  MenuTracker tracker_;
};

}  // namespace widget
