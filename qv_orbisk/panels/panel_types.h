// The panel types: every panel the user can place in a frame or in the main
// window has a type code. The type table names each code and gives its icon;
// the recipes say how the factory makes the panel of a code (the type it is
// stored under, its sizes, flag changes and the right it needs). Codes
// without a recipe, and panels the user has no right to, are made as the
// no-access panel, so a stored layout always gets a pane back for each entry.
#pragma once

#include <span>
#include <string>

#include "kit/wx/docking_pane_manager.h"

class Panelet;
class UserPrivileges;

struct PanelTypeRow {
  int icon_id;  // an icon of the resource bundle
  int code;
  const char* name;
};

// The rows in search order (29), and the row of every other code.
std::span<const PanelTypeRow> panel_type_rows();
const PanelTypeRow& default_panel_type_row();
// The first row of the code, else the default row.
const PanelTypeRow& lookup_panel_type(int code);

// The right a panel needs.
enum class PanelRight { kNone, kQuoteMovement, kCustomScript };

struct PanelRecipe {
  int code;
  int stored_type;             // the panelet type, and "PaneType" of layouts
  kit::PaneSize default_size;  // {0, 0}: the panelet's own default
  bool track_sizes;            // the caption strip: fixed height instead
  unsigned add_flags;
  unsigned remove_flags;
  PanelRight right;
};

// The recipe of a code; null for codes that have no panel of their own.
const PanelRecipe* find_panel_recipe(int code);
bool has_panel_right(PanelRight right, const UserPrivileges& privileges);

// What the factory makes for a code: the panelet type to construct, whether
// it is the no-access panel, and the settings it gets.
struct PanelPlan {
  int code = 0;
  int type = 0;
  bool no_access = true;
  const PanelRecipe* recipe = nullptr;  // null: none
  unsigned flags = 0;
  int icon = 0;
  std::string caption;
};
PanelPlan plan_panel(int code, unsigned flags, const UserPrivileges& privileges);

// The sizes, icon, caption and flags of the plan, in that order.
void apply_panel_plan(Panelet& panelet, const PanelPlan& plan);
