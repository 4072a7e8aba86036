// The chart's right-click menu as data: its entries in order with their
// command ids, groups, check and enabled states and sub-menus, built afresh
// from the frame's state at each right click. The window shows it and hands
// the chosen id back; the menu's own entries are carried out by the frame's
// model, every other id is one of the frame's commands.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/chart/frame/chart_duration.h"
#include "qv_orbisk/chart/frame/chart_frame_parts.h"

struct ChartMenuEntry {
  int id = 0;  // 0: a sub-menu without a command
  std::string caption;
  bool group = false;  // a separator above it
  // Its check and enabled states are set here; the others take theirs
  // from the frame's command-update handlers while the menu is shown.
  bool manual = false;
  bool checked = false;
  bool enabled = true;
  // A plain command ("Setup...", "Save as...") has no check mark.
  bool checkable = true;
  bool subMenu = false;
  std::vector<ChartMenuEntry> items;
};

// The commands only the menu has.
enum ChartMenuCommand : int {
  kMenuToolbars = 42311,
  kMenuSetupBars = 42312,
  kMenuSetupIndicators = 42313,
  kMenuHideStudies = 42314,
  kMenuEraseAll = 42315,
  kMenuSetupDrawings = 42316,
  kMenuFirstIndicator = 42317,
  kMenuFirstView = 44333,
};

// What the menu is built from.
struct ChartMenuInputs {
  std::uint32_t features = 0;
  bool toolbarsShown = false;
  bool hasOptionBar = false;
  bool optionBarOpen = false;
  std::vector<CItemInfo::Item> chartStyles;
  std::vector<CItemInfo::Item> themes;
  std::vector<CDurationItemInfo::Item> durations;
  // The data-cycle names, the cycle box's text (a cycle the user typed) and
  // the cycle shown; no provider: no cycle checked.
  std::vector<std::string> cycleNames;
  std::string cycleBoxText;
  bool hasCycle = false;
  DataCycle cycle;
  bool hasIndicatorPanel = false;
  std::vector<ChartFrameTaskPanels::IndicatorEntry> indicators;
  bool hasDrawingPanel = false;
  bool drawingsShown = true;
  // The sub-menus' captions and lists.
  std::string templateCaption;
  std::string templateName;
  std::vector<CItemInfo::Item> layouts;
  bool layoutSaveAs = true;
  std::string studiesCaption;
  std::string studiesName;
  std::vector<CItemInfo::Item> studies;
  bool studiesSaveAs = true;
};

struct ChartContextMenu {
  std::vector<ChartMenuEntry> entries;
  // What a choice needs of the state the menu was built from.
  bool toolbarsShown = false;
  std::vector<std::string> views;  // the "View" captions, from kMenuFirstView
  std::vector<ChartFrameTaskPanels::IndicatorEntry> indicators;  // from kMenuFirstIndicator

  // One line an entry, as a menu reads: "caption", with " [off]" for a
  // disabled and " [on]" for a checked manual entry, "-" for a separator,
  // a sub-menu's entries indented by two blanks.
  std::vector<std::string> Describe() const;
  // The entry of the id, searched in the sub-menus too; null when none.
  const ChartMenuEntry* Find(int id) const;
};

ChartContextMenu build_chart_context_menu(const ChartMenuInputs& in);

// A "View" caption ("05 Minute", "3minute") as a data cycle.
DataCycle view_caption_cycle(const std::string& caption);
